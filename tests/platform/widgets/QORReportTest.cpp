// The banded report engine, written to PDF and read back as text: which bands print on which page,
// details in the dataset's order across pages, memos wrapping across lines and pages, empty
// reports, cancelling and a file that cannot be written.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "platform/widgets/QORReport.h"
#include "tests/platform/widgets/QORWidgetTestCatalogue.h"
#include "tests/support/QORPdfText.h"

namespace {

// A fixed date, so the header's printed text can be compared with DateText of the same value.
const QDate kDate(2026, 3, 7);

// Titles ("Film 123") in the order they appear in the pages' text.
std::vector<std::string> FilmsIn(const std::vector<std::string>& pages) {
    std::vector<std::string> films;
    // Static, so the pattern is compiled once. It takes exactly three digits after "Film ", which
    // matches the titles in use.
    static const QRegularExpression film("Film \\d\\d\\d");
    // Pages are taken in order and matches in text order within each page, so the list follows
    // print order.
    for (const std::string& page : pages)
        for (auto match = film.globalMatch(QString::fromStdString(page)); match.hasNext();)
            films.push_back(match.next().captured().toStdString());
    return films;
}

bool Has(const std::string& page, const std::string& text) {
    return page.find(text) != std::string::npos;
}

// The fixture report has five bands. The page header holds a label, the date, a right-aligned page
// number and a disabled label. Then come a title band, a column header, a detail band that prints
// the title field, and a summary. Each test opens its own query and may add elements to the detail
// band.
class QORReportTest : public TQORWidgetTestCatalogue {
protected:
    QORReportTest() {
        report_.SetDataSet(&query_);
        report_.SetDate(kDate);
        TQORReportBand& header = report_.AddBand(TQORBandKind::PageHeader, 40);
        header.lineBelow = true;
        header.Add(TQORReportElementKind::Label, {0, 0, 150, 17}, "Head of page");
        header.Add(TQORReportElementKind::SystemDate, {250, 0, 200, 17}, "Printed: ");
        header.Add(TQORReportElementKind::PageNumber, {560, 0, 160, 17}, "Page ").alignment = Qt::AlignRight;
        // A disabled element: the tests expect its text on no page.
        header.Add(TQORReportElementKind::Label, {0, 20, 150, 17}, "Hidden text").enabled = false;
        report_.AddBand(TQORBandKind::Title, 60)
            .Add(TQORReportElementKind::Label, {250, 10, 200, 24}, "Title band");
        report_.AddBand(TQORBandKind::ColumnHeader, 22)
            .Add(TQORReportElementKind::Label, {0, 2, 150, 17}, "Column head");
        // The detail band is kept so tests can change its height and add elements to it.
        detail_ = &report_.AddBand(TQORBandKind::Detail, 20);
        // Field names are matched without regard to case.
        detail_->Add(TQORReportElementKind::DataField, {0, 0, 200, 17}).fieldName = "tItLe";
        report_.AddBand(TQORBandKind::Summary, 30)
            .Add(TQORReportElementKind::Label, {0, 5, 200, 17}, "End of report");
    }

    // Writes the PDF, expects Done, and returns each page's text in page order.
    std::vector<std::string> Save() {
        EXPECT_EQ(report_.SavePdf(QString::fromStdString(pdf_)), TQORReport::TResult::Done);
        return QORPdfPages(pdf_);
    }

    // Closes and reopens the shared query with the new SQL, so the report reads that result.
    void OpenQuery(const std::string& sql) {
        query_.Close();
        query_.SetSQL({sql});
        query_.Open();
    }

    TQORReport report_;
    TQORReportBand* detail_ = nullptr;
    std::string pdf_ = dir_.File("report.pdf");
};

TEST_F(QORReportTest, BandsRepeatPerPageAndDetailsFollowTheDataSetAcrossPages) {
    OpenQuery("select * from details"); // storage order: Film 299 down to Film 000
    std::vector<std::pair<int, int>> progress;
    ASSERT_EQ(report_.SavePdf(QString::fromStdString(pdf_),
                              [&](int printed, int total) {
                                  // Records every progress call; returning true lets the run go
                                  // on.
                                  progress.emplace_back(printed, total);
                                  return true;
                              }),
              TQORReport::TResult::Done);
    const std::vector<std::string> pages = QORPdfPages(pdf_);

    // 960 pixels of letter page inside the margins; the first page keeps 960 - 40 - 60 - 22 for
    // 41 details of 20, later pages 960 - 40 - 22 for 44: 41 + 6 * 44 >= 300 > 41 + 5 * 44.
    ASSERT_EQ(pages.size(), 7u);
    // After the run, PageCount matches the number of pages in the file.
    EXPECT_EQ(report_.PageCount(), 7);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Has(pages[i], "Head of page"));
        // The date element prints its label text followed by DateText of the report's date.
        EXPECT_TRUE(Has(pages[i], "Printed: " + TQORReport::DateText(kDate).toStdString()));
        EXPECT_TRUE(Has(pages[i], "Page " + std::to_string(i + 1)));
        EXPECT_TRUE(Has(pages[i], "Column head"));
        EXPECT_FALSE(Has(pages[i], "Hidden text"));
        // The title band prints only on the first page and the summary only on the last.
        EXPECT_EQ(Has(pages[i], "Title band"), i == 0);
        EXPECT_EQ(Has(pages[i], "End of report"), i + 1 == pages.size());
    }
    EXPECT_EQ(FilmsIn({pages[0]}).size(), 41u);
    EXPECT_EQ(FilmsIn({pages[1]}).size(), 44u);
    std::vector<std::string> expected;
    for (int i = kEntries - 1; i >= 0; --i)
        expected.push_back(QORTestTitle(i));
    // Details print in the dataset's storage order, Film 299 down to Film 000, with none lost or
    // repeated across page breaks.
    EXPECT_EQ(FilmsIn(pages), expected);
    // The summary follows the last detail.
    const std::string& last = pages.back();
    // Film 000 is the last detail, and the summary prints after it.
    EXPECT_LT(last.find(QORTestTitle(0)), last.find("End of report"));

    // There is one call before any detail and one after each detail. With 300 entries that makes
    // 301 calls, the i-th reporting i printed of 300.
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(kEntries + 1));
    for (int i = 0; i <= kEntries; ++i)
        EXPECT_EQ(progress[i], std::make_pair(i, kEntries));
}

TEST_F(QORReportTest, AMemoWrapsAcrossLinesAndPagesAndPushesDownWhatLiesBelowIt) {
    QString words;
    for (int i = 0; i < 1500; ++i)
        words += QString("w%1 ").arg(i, 4, 10, QChar('0'));
    TQORQuery update;
    update.SetDatabaseName("videos");
    // The long text goes into Film 001's Summary through a separate query, before the report's
    // query is opened.
    update.SetSQL({"update details set Summary = :s where Title = 'Film 001'"});
    update.Params().ParamByName("s").SetAsString(words.toStdString());
    update.ExecSQL();
    OpenQuery("select * from details where Title <= 'Film 002'");
    // The band grows to 60 so the memo at y 20 and the labels at y 40 fit. The memo's own height
    // of 20 is only a start; it grows with its text.
    detail_->height = 60;
    TQORReportElement& memo = detail_->Add(TQORReportElementKind::Memo, {20, 20, 300, 20});
    memo.fieldName = "Summary";
    // This label overlaps the memo's columns and lies below its top, so the growing memo pushes it
    // down.
    detail_->Add(TQORReportElementKind::Label, {20, 40, 200, 17}, "Below the memo");
    // Beside the memo, not below it: stays in place.
    detail_->Add(TQORReportElementKind::Label, {400, 40, 200, 17}, "Beside the memo");

    const std::vector<std::string> pages = Save();
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(report_.PageCount(), static_cast<int>(pages.size()));
    std::string all;
    for (const std::string& page : pages) {
        EXPECT_TRUE(Has(page, "Head of page"));
        all += page;
    }
    // Every word once, in order, several to a line.
    static const QRegularExpression word("w\\d{4}");
    std::vector<int> found;
    for (auto match = word.globalMatch(QString::fromStdString(all)); match.hasNext();)
        found.push_back(match.next().captured().mid(1).toInt());
    std::vector<int> expected(1500);
    for (int i = 0; i < 1500; ++i)
        expected[i] = i;
    // Each word appears exactly once and in order, so wrapping across lines and pages loses or
    // repeats none.
    EXPECT_EQ(found, expected);
    int memoLines = 0;
    for (const std::string& page : pages)
        for (const std::string& line : QORPdfLines(page))
            if (line.rfind("w", 0) == 0) {
                ++memoLines;
                EXPECT_GT(line.size(), 6u) << line;
            }
    // More than 60 lines but far fewer than 1500 shows that the memo wraps and holds several words
    // to a line.
    EXPECT_GT(memoLines, 60);
    EXPECT_LT(memoLines, 1500);

    // Three entries stored as Film 002, Film 001, Film 000: the memo's entry is the second.
    EXPECT_EQ(FilmsIn(pages), (std::vector<std::string>{"Film 002", "Film 001", "Film 000"}));
    const std::string& last = pages.back();
    const std::size_t lastWord = last.find("w1499");
    ASSERT_NE(lastWord, std::string::npos);
    // On the last page the pushed-down label prints after the memo's last word and before the next
    // detail's title.
    const std::size_t below = last.find("Below the memo", lastWord);
    EXPECT_NE(below, std::string::npos);
    EXPECT_LT(below, last.find("Film 000"));
    // The label beside the memo prints with the memo's first lines, on the first page.
    const std::size_t beside = all.find("Beside the memo", all.find("Film 001"));
    // The label beside the memo prints before word 100, so it keeps its place in the band rather
    // than following the memo.
    EXPECT_LT(beside, all.find("w0100"));
}

TEST_F(QORReportTest, AnEmptyDataSetStillPrintsOnePageWithItsBands) {
    // No row matches, so only the bands that need no data can print.
    OpenQuery("select * from details where Title = 'none'");
    const std::vector<std::string> pages = Save();
    ASSERT_EQ(pages.size(), 1u);
    for (const char* text : {"Head of page", "Title band", "Column head", "End of report"})
        EXPECT_TRUE(Has(pages[0], text)) << text;
    EXPECT_TRUE(FilmsIn(pages).empty());
}

TEST_F(QORReportTest, ACancelledRunLeavesNoFileAndAFileThatCannotBeWrittenFails) {
    OpenQuery("select * from details");
    int calls = 0;
    EXPECT_EQ(report_.SavePdf(QString::fromStdString(pdf_),
                              [&](int printed, int total) {
                                  ++calls;
                                  EXPECT_EQ(total, kEntries);
                                  // The callback returns false once 5 details are printed.
                                  // Counting the call before any detail, calls for 0 to 5 make six
                                  // in all.
                                  return printed < 5;
                              }),
              TQORReport::TResult::Cancelled);
    EXPECT_EQ(calls, 6);
    // A cancelled run leaves no file behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf_)));

    // A folder that does not exist makes writing fail with DeviceFailed.
    EXPECT_EQ(report_.SavePdf(QString::fromStdString(dir_.File("no-such-folder/report.pdf"))),
              TQORReport::TResult::DeviceFailed);
}

} // namespace
