// Printing from the main window: the print dialog's choices in both layouts written to PDF and read
// back (band texts, entries, order, page counts), titles that need quoting, entries that share a
// title, printing without a current entry, the "Print" button and the preview's "Save as PDF...",
// and cancelling a long report.
#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>

#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/FormMain.h"
#include "app/FormPrintPrefs.h"
#include "app/MainMenu.h"
#include "app/PrintRep.h"
#include "app/PrintSimple.h"
#include "platform/widgets/QORReportPreview.h"
#include "tests/app/MarqueeTestCatalogue.h"
#include "tests/app/MarqueeTestWindow.h"
#include "tests/support/QORPdfText.h"

namespace {

// One fixed date is given to both reports, so the "Printed:" line can be compared exactly.
const QDate kDate(2026, 3, 7);

// Maps column names to text values; Marked is kept apart because it is bound as a boolean.
struct TExtraEntry {
    std::map<std::string, std::string> fields;
    bool marked;
};

// Entries stored after the catalogue's own, in this order.
const std::vector<TExtraEntry>& ExtraEntries() {
    // Built once on first use. The summary is 150 distinct words, "s1000 " up to "s1149 ", and
    // each one starts with "s1", which the detailed test uses to count lines and to check order.
    static const std::vector<TExtraEntry> entries = [] {
        std::string summary;
        for (int i = 0; i < 150; ++i)
            summary += "s" + std::to_string(1000 + i) + " ";
        // Titles chosen to test matching: "Café" and "Cafe" differ only in an accent, "Duplicate
        // Title" is stored twice in different categories, and "Wild*" is a prefix of "Wildlife"
        // when the star is read as a wildcard.
        return std::vector<TExtraEntry>{
            {{{"Title", "O'Brien's 100% Café"},
              {"Category", "Drama"},
              {"Director", "Ana Núñez"},
              {"Producer", "Paul Sørensen"},
              {"Year", "1999"},
              {"User1", "First custom"},
              {"User2", "Second custom"},
              {"User3", "Third custom"},
              {"User4", "Fourth custom"},
              {"Runtime", "125"},
              {"Format", "DVD"},
              {"Multiset", "True"},
              {"Tapes", "2"},
              {"Rated", "PG - Parental Guidance"},
              {"Rating", "* * * Fair"},
              {"Price", "9.99"},
              {"ID", "M-77"},
              {"Summary", summary}},
             true},
            {{{"Title", "O'Brien's 100% Cafe"}, {"Category", "Comedy"}}, false},
            {{{"Title", "Duplicate Title"}, {"Category", "Drama"}}, true},
            {{{"Title", "Duplicate Title"}, {"Category", "Comedy"}}, false},
            {{{"Title", "Wild*"}, {"Category", "Comedy"}}, false},
            {{{"Title", "Wildlife"}, {"Category", "Comedy"}}, false},
        };
    }();
    return entries;
}

// Builds one insert per entry whose columns are Marked plus exactly the entry's keys. Both loops
// walk the same std::map in key order, so each placeholder name matches a bound value.
void StoreExtraEntries(const std::string& path) {
    TQORDatabase database;
    database.SetDatabaseName("print-test-fill");
    database.SetDatabaseFileName(path);
    database.Open();
    // No transaction is used: each insert runs on its own.
    for (const TExtraEntry& entry : ExtraEntries()) {
        std::string columns = "Marked";
        std::string values = ":Marked";
        for (const auto& [column, value] : entry.fields) {
            columns += ", " + column;
            values += ", :" + column;
        }
        TQORQuery insert;
        insert.SetDatabaseName("print-test-fill");
        insert.SetSQL({"insert into details (" + columns + ") values (" + values + ")"});
        insert.Params().ParamByName("Marked").SetAsBoolean(entry.marked);
        for (const auto& [column, value] : entry.fields)
            insert.Params().ParamByName(column).SetAsString(value);
        insert.ExecSQL();
    }
    database.Close();
}

struct TStored {
    std::string title;
    std::string category;
    bool marked;
};

bool Has(const std::string& page, const std::string& text) {
    return page.find(text) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping hits count: "aa" in "aaa" gives
// 2.
int Count(const std::string& page, const std::string& text) {
    int count = 0;
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1))
        ++count;
    return count;
}

class PrintingTest : public ::testing::Test {
protected:
    // The extra entries are written before the window starts, so the form opens a catalogue of 306
    // entries. stored_ mirrors storage order: catalogue entries 0 to 299, then the six extras at
    // 300 to 305.
    PrintingTest() {
        StoreExtraEntries(catalogue_.Path());
        for (const TMarqueeTestEntry& entry : catalogue_.Entries())
            stored_.push_back({entry.title, entry.category, entry.marked});
        for (const TExtraEntry& entry : ExtraEntries())
            stored_.push_back({entry.fields.at("Title"), entry.fields.at("Category"), entry.marked});
        form_ = window_.Start();
        dialog_ = form_->FormPrintPrefs;
        dialog_->FormPrintSimple->Report.SetDate(kDate);
        dialog_->FormPrintRep->Report.SetDate(kDate);
        // Replaces the file dialog, so "Save as PDF..." writes straight to pdf_.
        dialog_->AskPdfFile = [this](QWidget*) { return QString::fromStdString(pdf_); };
    }

    // Makes the entry with that title current and starts the print command from the tool button.
    void OpenDialogOn(const std::string& title) {
        // A failing ASSERT here only leaves this helper; the calling test goes on.
        ASSERT_TRUE(form_->Query1.Locate("Title", TVariant(title), {})) << title;
        QTest::mouseClick(form_->butPrint, Qt::LeftButton);
        ASSERT_TRUE(dialog_->isVisible());
    }

    // Chooses the layout and selection and saves the report through the dialog's own button.
    std::vector<std::string> SavePdf(bool detailed, QRadioButton* what) {
        (detailed ? dialog_->rbDetailed : dialog_->rbSimple)->setChecked(true);
        // Checking a radio button in the group clears the others, so only the layout and selection
        // chosen here count.
        what->setChecked(true);
        // The old file is removed first, so a save that writes nothing cannot pass by reading an
        // earlier report.
        QFile::remove(QString::fromStdString(pdf_));
        QTest::mouseClick(dialog_->butSavePdf, Qt::LeftButton);
        EXPECT_FALSE(dialog_->isVisible());
        return QORPdfPages(pdf_);
    }

    // The stored titles in the order they print.
    static std::vector<std::string> TitlesIn(const std::vector<std::string>& pages,
                                             const std::vector<TStored>& known) {
        // For each page, every hit of every known title is collected with its position and then
        // sorted, which gives the printed order. A title already found is skipped: "Duplicate
        // Title" is in known twice, and without the skip each printed copy would be listed twice,
        // 4 instead of 2.
        std::vector<std::string> titles;
        for (const std::string& page : pages) {
            std::vector<std::pair<std::size_t, std::string>> found;
            for (const TStored& entry : known) {
                if (std::any_of(found.begin(), found.end(),
                                [&](const auto& f) { return f.second == entry.title; }))
                    continue;
                for (std::size_t at = page.find(entry.title); at != std::string::npos;
                     at = page.find(entry.title, at + 1))
                    found.emplace_back(at, entry.title);
            }
            // The pairs sort by position first, so titles come out in reading order on the page.
            std::sort(found.begin(), found.end());
            for (const auto& [at, title] : found)
                titles.push_back(title);
        }
        return titles;
    }

    // The expected titles, in storage order, for the entries that keep accepts.
    std::vector<std::string> Titles(bool (*keep)(const TStored&, const TStored&),
                                    const TStored& selected) const {
        std::vector<std::string> titles;
        for (const TStored& entry : stored_)
            if (keep(entry, selected)) titles.push_back(entry.title);
        return titles;
    }

    TMarqueeTestCatalogue catalogue_;
    TMarqueeTestWindow window_{catalogue_};
    std::vector<TStored> stored_;
    std::unique_ptr<TFormMain> form_;
    TFormPrintPrefs* dialog_ = nullptr;
    // Declared after catalogue_, so the folder exists when this is set.
    std::string pdf_ = catalogue_.Folder() + "/report.pdf";
};

TEST_F(PrintingTest, TheDialogShowsItsChoicesAndTheSelectedEntry) {
    OpenDialogOn("O'Brien's 100% Café");
    EXPECT_EQ(dialog_->windowTitle(), "Marquee Print Preferences");
    EXPECT_TRUE(dialog_->isModal());
    EXPECT_EQ(dialog_->rgPrintWhat->title(), "Print what?");
    EXPECT_TRUE(dialog_->rbSimple->isChecked());
    EXPECT_TRUE(dialog_->rbSelectedEntry->isChecked());
    // fromUtf8 is needed for the accented "é" in the title.
    EXPECT_EQ(dialog_->lblSelectedEntry->text(), QString::fromUtf8("Selected Entry: O'Brien's 100% Café"));
    EXPECT_EQ(dialog_->lblSelectedCategory->text(), "Selected Category: Drama");
    QStringList texts;
    for (const QLabel* label : dialog_->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(
        texts.contains("The Simple Report includes\nonly the most basic information\nbut many more entries "
                       "can be\nprinted per page."));
    EXPECT_TRUE(texts.contains(
        "The Detailed Report includes\nall details but only a few entries\nare printed per page."));
    const std::pair<QAbstractButton*, const char*> captions[] = {
        {dialog_->rbSimple, "Print Simple Layout"},
        {dialog_->rbDetailed, "Print Detailed Layout"},
        {dialog_->rbSelectedEntry, "Selected Entry"},
        {dialog_->rbSelectedCategory, "Selected Category"},
        {dialog_->rbMarkedEntries, "Marked Entries"},
        {dialog_->rbEntireLibrary, "Entire Library"},
        {dialog_->butPrint, "Print"},
        {dialog_->butPreview, "Preview..."},
        {dialog_->butSetup, "Print Setup..."},
        {dialog_->butSavePdf, "Save as PDF..."},
        {dialog_->butCancel, "Cancel"},
    };
    for (const auto& [button, caption] : captions)
        EXPECT_EQ(button->text(), caption);

    // "Help" hands the desktop the address of help topic 200; the recorder keeps it instead of
    // opening it.
    QTest::mouseClick(dialog_->butHelp, Qt::LeftButton);
    ASSERT_FALSE(window_.opened.empty());
    EXPECT_EQ(window_.opened.back(), form_->Help().TopicAddress(200).toString().toStdString());
    QTest::mouseClick(dialog_->butCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());

    // "File" > "Print..." starts the same command.
    ASSERT_TRUE(form_->Query1.Locate("Title", TVariant(std::string("Wildlife")), {}));
    // The menu action also records the current entry's title and category on the form.
    form_->menu->filePrint->trigger();
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(form_->SelectedTitle, "Wildlife");
    EXPECT_EQ(form_->SelectedCategory, "Comedy");
}

TEST_F(PrintingTest, EveryChoiceInBothLayoutsPrintsItsEntriesInStorageOrderWithTheirBands) {
    // Catalogue entry 12 is "charlie alpha 1012" in category "Comedy" (12 % 5 = 2) and is unmarked
    // (12 % 7 = 5). Its category also holds four of the extra entries.
    const TStored& selected = stored_[12];
    struct TChoice {
        // A pointer to a member, so each choice can name its button before the dialog is read.
        QRadioButton* TFormPrintPrefs::*button;
        bool (*keep)(const TStored&, const TStored&);
    };
    // "Entire Library" comes after "Marked Entries": the marked filter is off again.
    const TChoice choices[] = {
        {&TFormPrintPrefs::rbSelectedEntry,
         [](const TStored& e, const TStored& s) { return e.title == s.title; }},
        {&TFormPrintPrefs::rbSelectedCategory,
         [](const TStored& e, const TStored& s) { return e.category == s.category; }},
        {&TFormPrintPrefs::rbMarkedEntries, [](const TStored& e, const TStored&) { return e.marked; }},
        {&TFormPrintPrefs::rbEntireLibrary, [](const TStored&, const TStored&) { return true; }},
    };
    const std::string date = "Printed: " + TQORReport::DateText(kDate).toStdString();
    for (const bool detailed : {false, true}) {
        for (const TChoice& choice : choices) {
            const std::vector<std::string> expected = Titles(choice.keep, selected);
            SCOPED_TRACE(std::string(detailed ? "detailed, " : "simple, ") + std::to_string(expected.size()));
            // The dialog closes after each save, so it is opened again for every layout and
            // choice.
            OpenDialogOn(selected.title);
            const std::vector<std::string> pages = SavePdf(detailed, dialog_->*choice.button);
            ASSERT_FALSE(pages.empty());
            EXPECT_EQ(TitlesIn(pages, stored_), expected);

            // Details per page: simple 24 below the first page's header, title and column header,
            // 26 on later pages; detailed 4 on every page, unless a grown summary takes more room.
            const std::size_t first = detailed ? 4 : 24;
            // Pages needed: 1 if count fits on the first page, otherwise 1 plus the rest divided
            // by later, rounded up. Simple "Comedy" has 60 + 4 = 64 entries: 1 + (64 - 24 + 25) /
            // 26 = 3 pages, holding 24, 26 and 14.
            const std::size_t later = detailed ? 4 : 26;
            const std::size_t count = expected.size();
            // The long summary of "O'Brien's 100% Café" makes its detailed band taller, so page
            // and per-page counts are not checked when it prints.
            const bool grown =
                detailed && std::count(expected.begin(), expected.end(), "O'Brien's 100% Café");
            if (!grown) {
                ASSERT_EQ(pages.size(), count <= first ? 1 : 1 + (count - first + later - 1) / later);
            }
            for (std::size_t i = 0; i < pages.size(); ++i) {
                const std::string& page = pages[i];
                const std::size_t onPage = TitlesIn({page}, stored_).size();
                if (!grown) {
                    // Entries printed on earlier pages: page 2 of the simple "Comedy" report
                    // starts after 24 + 26 = 50.
                    const std::size_t before = i == 0 ? 0 : first + (i - 1) * later;
                    EXPECT_EQ(onPage, std::min(i == 0 ? first : later, count - before)) << i;
                }
                // The page header's "Marquee Library" on every page, the title band's on the first.
                EXPECT_EQ(Count(page, "Marquee Library"), i == 0 ? 2 : 1) << i;
                // Only the simple layout prints the date line.
                EXPECT_EQ(Has(page, date), !detailed) << i;
                // The detailed layout prints "Category:" only next to an entry, so a detailed page
                // without entries must not contain it.
                EXPECT_EQ(Has(page, "Category:"), !detailed || onPage > 0) << i;
                if (!detailed) {
                    for (const char* heading : {"Title", "Runtime", "Rated", "Director"})
                        EXPECT_TRUE(Has(page, heading)) << heading;
                }
            }
        }
    }
}

TEST_F(PrintingTest, TheDetailedLayoutPrintsEveryLabelAndFieldWithTheWholeSummary) {
    OpenDialogOn("O'Brien's 100% Café");
    const std::vector<std::string> pages = SavePdf(true, dialog_->rbSelectedEntry);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    const std::map<std::string, std::string>& fields = ExtraEntries()[0].fields;
    const std::pair<const char*, const char*> labelled[] = {
        {"Title:", "Title"},
        {"Category:", "Category"},
        {"Director:", "Director"},
        {"Producer(s):", "Producer"},
        {"Year:", "Year"},
        {"Custom1:", "User1"},
        {"Custom2:", "User2"},
        {"RunTime:", "Runtime"},
        {"Media:", "Format"},
        {"Multi-Set?:", "Multiset"},
        {"Media Pieces:", "Tapes"},
        {"Custom3:", "User3"},
        {"Custom4:", "User4"},
        {"Rated:", "Rated"},
        {"Personal Rating:", "Rating"},
        {"Price:", "Price"},
        {"ID:", "ID"},
    };
    for (const auto& [label, column] : labelled) {
        // The label and its field on one printed line, in that order.
        bool found = false;
        // QORPdfLines splits the page into its printed lines, so the label and its value must
        // share one line.
        for (const std::string& line : QORPdfLines(page)) {
            const std::size_t at = line.find(label);
            // The value is searched only after the label, which checks their order on the line.
            if (at != std::string::npos && line.find(fields.at(column), at) != std::string::npos)
                found = true;
        }
        EXPECT_TRUE(found) << label;
    }
    EXPECT_TRUE(Has(page, "Summary:"));
    // The summary box grows: all its words print, in order, over many lines.
    std::size_t at = page.find("Summary:");
    int lines = 0;
    // Lines after "Summary:" that hold a summary word are counted; more than 10 show that the box
    // grew and wrapped.
    for (const std::string& line : QORPdfLines(page.substr(at)))
        lines += Has(line, "s1");
    // Each word is searched from where the previous one was found, so a missing or out-of-order
    // word fails.
    for (int i = 0; i < 150; ++i) {
        const std::size_t next = page.find("s" + std::to_string(1000 + i), at);
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
    }
    EXPECT_GT(lines, 10);
    // What the detailed report does not print: the date, the column headings.
    EXPECT_FALSE(Has(page, "Printed:"));
    // The detailed label is "Director:"; "Director " with a space can match only a column heading.
    EXPECT_FALSE(Has(page, "Director "));
}

// "Cafe" must not pick up "Café", both copies of "Duplicate Title" print, and "Wild*" is matched
// literally, not as a pattern that would also take "Wildlife".
TEST_F(PrintingTest, ASelectedEntryPrintsExactlyTheEntriesWithItsTitle) {
    const struct {
        const char* title;
        std::vector<std::string> printed;
    } cases[] = {
        {"O'Brien's 100% Café", {"O'Brien's 100% Café"}},
        {"O'Brien's 100% Cafe", {"O'Brien's 100% Cafe"}},
        {"Duplicate Title", {"Duplicate Title", "Duplicate Title"}},
        {"Wild*", {"Wild*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        for (const bool detailed : {false, true}) {
            OpenDialogOn(c.title);
            const std::vector<std::string> pages = SavePdf(detailed, dialog_->rbSelectedEntry);
            EXPECT_EQ(TitlesIn(pages, stored_), c.printed);
            // at(0) throws if no page was written, which fails the test rather than reading past
            // the end.
            EXPECT_FALSE(Has(pages.at(0), "Wildlife"));
        }
    }
}

TEST_F(PrintingTest, WithoutACurrentEntryTheSelectedEntryReportIsEmpty) {
    // "Fiction" has no entries.
    TCategoryList& list = *form_->browsePages->lbCats;
    const QList<QListWidgetItem*> fiction = list.findItems("Fiction", Qt::MatchExactly);
    ASSERT_EQ(fiction.size(), 1);
    list.setCurrentItem(fiction[0]);
    // Releasing the mouse on the category filters the form's query; "Fiction" has no entries, so
    // no entry is current.
    form_->CategoryReleased(Qt::LeftButton);
    ASSERT_TRUE(form_->Query1.IsEmpty());
    QTest::mouseClick(form_->butPrint, Qt::LeftButton);
    // With no current entry, both labels show only their captions.
    EXPECT_EQ(dialog_->lblSelectedEntry->text(), "Selected Entry: ");
    EXPECT_EQ(dialog_->lblSelectedCategory->text(), "Selected Category: ");
    const std::vector<std::string> pages = SavePdf(false, dialog_->rbSelectedEntry);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(TitlesIn(pages, stored_).empty());
    // An empty report still prints the page header, the title band and the column headings on a
    // single page.
    EXPECT_EQ(Count(pages[0], "Marquee Library"), 2);
    EXPECT_TRUE(Has(pages[0], "Director"));
}

TEST_F(PrintingTest, PrintAndThePreviewsSaveAsPdfWriteTheSameReport) {
    OpenDialogOn("Duplicate Title");
    // Leaving "Selected Category" checked means the dialog opens with it selected on the next two
    // runs as well.
    dialog_->rbSelectedCategory->setChecked(true);
    const std::vector<std::string> saved = SavePdf(false, dialog_->rbSelectedCategory);
    const std::vector<std::string> expected = TitlesIn(saved, stored_);
    ASSERT_FALSE(expected.empty());

    OpenDialogOn("Duplicate Title");
    const std::string printed = catalogue_.Folder() + "/printed.pdf";
    // The dialog's printer writes to a PDF file, so "Print" can be checked without a printing
    // device.
    dialog_->Printer().setOutputFormat(QPrinter::PdfFormat);
    dialog_->Printer().setOutputFileName(QString::fromStdString(printed));
    QTest::mouseClick(dialog_->butPrint, Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(TitlesIn(QORPdfPages(printed), stored_), expected);

    OpenDialogOn("Duplicate Title");
    QFile::remove(QString::fromStdString(pdf_));
    bool previewed = false;
    // The preview is modal and runs its own event loop; a zero-delay timer fires inside that loop,
    // when the preview is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<TQORReportPreview*>(QApplication::activeModalWidget());
        // A failing ASSERT only leaves the lambda; previewed stays false and the check after the
        // click fails.
        ASSERT_NE(preview, nullptr);
        previewed = true;
        preview->SaveAsPdfAction->trigger();
        // Rejecting closes the preview, which lets the click on "Preview..." return.
        preview->reject();
    });
    QTest::mouseClick(dialog_->butPreview, Qt::LeftButton);
    EXPECT_TRUE(previewed);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(TitlesIn(QORPdfPages(pdf_), stored_), expected);
}

TEST_F(PrintingTest, ALongReportShowsProgressAndCanBeCancelled) {
    OpenDialogOn("Duplicate Title");
    // With no minimum duration the progress dialog may show at once, long before the report ends.
    dialog_->Progress->setMinimumDuration(0);
    int shownAt = -1;
    QTimer canceller;
    canceller.setInterval(0);
    // A zero-interval timer fires whenever events are processed, including during the report; the
    // first time the progress is visible it records the value and clicks the dialog's push button
    // once.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (shownAt < 0 && dialog_->Progress->isVisible()) {
            shownAt = dialog_->Progress->value();
            dialog_->Progress->findChild<QPushButton*>()->click();
        }
    });
    canceller.start();
    const std::vector<std::string> pages = SavePdf(true, dialog_->rbEntireLibrary);
    canceller.stop();
    EXPECT_GE(shownAt, 0);
    // The value must be below 306, the whole library's size, showing the report stopped before its
    // end.
    EXPECT_LT(shownAt, static_cast<int>(stored_.size()));
    // A cancelled report writes no file and reports nothing: there are no pages and no information
    // box.
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf_)));
    EXPECT_FALSE(dialog_->Progress->isVisible());
    EXPECT_TRUE(window_.told.empty());
}

} // namespace
