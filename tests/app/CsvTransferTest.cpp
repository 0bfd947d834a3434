// "Import from CSV..." and "Export to CSV..." of the main window, on the test catalogue: an awkward
// sample goes in through the menu and comes out with the same content, the current view exports
// only its entries, a cancelled import keeps whole batches only, and damaged input or an
// unwritable file is told in words while the committed entries stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/CsvTransfer.h"
#include "app/FormMain.h"
#include "app/MainMenu.h"
#include "components/QORCsvReader.h"
#include "platform/dataset/QORField.h"
#include "tests/app/MarqueeTestCatalogue.h"
#include "tests/app/MarqueeTestWindow.h"
#include "tests/support/QORCatalogueTitles.h"

namespace {

// Quotes, commas and line breaks (LF, CRLF, a blank line) in summaries, accents and CJK text,
// NULLs, Booleans.
constexpr const char* kAwkwardSample =
    "Title,Category,Director,Summary,Marked,Year\n"
    "Am\xC3\xA9lie,Comedy,Jean-Pierre Jeunet,\"A shy waitress in Montmartre, Paris, changes \"\"other "
    "people's\"\" lives.\",True,2001\n"
    "\xE5\x8D\x83\xE3\x81\xA8\xE5\x8D\x83\xE5\xB0\x8B,Fiction,\xE5\xAE\xAE\xE5\xB4\x8E\xE9\xA7\xBF,\"A "
    "girl "
    "in the spirit world.\r\nShe works in a bathhouse, \"\"No-Face\"\" follows her.\",False,2001\n"
    "\"Heat, the film\",Drama,Michael Mann,\"Two men,\none city.\",,1995\n"
    "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,Drama,,\"Line one\n\nline three, after a blank line\",True,\n"
    "Plain,Action,Someone,,False,1980\n";

using TRecord = std::map<std::string, std::string>;

// The records of a CSV text, each as its header names' fields (a NULL is an empty text).
std::vector<TRecord> ParseCsv(const std::string& text) {
    std::istringstream in(text);
    TQORCsvReader reader(in);
    std::vector<TQORCsvField> header, fields;
    std::vector<TRecord> records;
    if (!reader.ReadRecord(header)) return records;
    while (reader.ReadRecord(fields)) {
        TRecord record;
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i)
            record[header[i].text] = fields[i].text;
        records.push_back(record);
    }
    return records;
}

// The fields of records that names, and only those.
std::vector<TRecord> Only(const std::vector<TRecord>& records, const std::vector<std::string>& names) {
    std::vector<TRecord> kept;
    for (const TRecord& record : records) {
        TRecord part;
        for (const std::string& name : names)
            part[name] = record.count(name) ? record.at(name) : "<missing>";
        kept.push_back(part);
    }
    return kept;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class CsvTransferTest : public ::testing::Test {
protected:
    // The window, its transfer's questions answered by the fields below.
    std::unique_ptr<TFormMain> Start() {
        auto form = window_.Start();
        TCsvTransfer& csv = *form->csvTransfer;
        csv.ChooseOpenFile = [this](QWidget*, const QString&, const QString&) { return openFile_; };
        csv.ChooseSaveFile = [this](QWidget*, const QString&, const QString&) { return saveFile_; };
        csv.ChooseScope = [this](QWidget*) { return scope_; };
        return form;
    }

    std::string File(const std::string& name) const { return catalogue_.Folder() + name; }

    // Writes text to a file beside the catalogue and has the next import choose it.
    void ChooseForImport(const std::string& name, const std::string& text) {
        std::ofstream(File(name), std::ios::binary) << text;
        openFile_ = QString::fromStdString(File(name));
    }

    // Exports the scope through the menu into a file beside the catalogue; returns the file's path.
    std::string ExportThroughMenu(TFormMain& form, TCsvTransfer::TScope scope, const std::string& name) {
        scope_ = scope;
        saveFile_ = QString::fromStdString(File(name));
        form.menu->fileExportCsv->trigger();
        return File(name);
    }

    // The titles stored after the test catalogue's own entries.
    std::vector<std::string> AddedTitles() const {
        const std::vector<std::string> titles = QORCatalogueTitles(catalogue_.Path());
        EXPECT_GE(titles.size(), catalogue_.Entries().size());
        for (std::size_t i = 0; i < catalogue_.Entries().size() && i < titles.size(); ++i)
            EXPECT_EQ(titles[i], catalogue_.Entries()[i].title);
        return {titles.begin() +
                    static_cast<std::ptrdiff_t>(std::min(titles.size(), catalogue_.Entries().size())),
                titles.end()};
    }

    // Cancels the transfer's progress dialog when its label first reads label.
    static void CancelWhenLabelReads(TFormMain& form, const QString& label) {
        auto* timer = new QTimer(&form);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [&form, label, timer] {
            auto* dialog = form.findChild<QProgressDialog*>("CsvProgress");
            if (dialog == nullptr || dialog->labelText() != label) return;
            dialog->cancel();
            timer->deleteLater();
        });
        timer->start();
    }

    static std::string Panel0(const TFormMain& form) { return form.statusCount->text().toStdString(); }

    TMarqueeTestCatalogue catalogue_;
    TMarqueeTestWindow window_{catalogue_};
    const std::vector<std::string>& told_ = window_.told;
    QString openFile_, saveFile_;
    std::optional<TCsvTransfer::TScope> scope_;
};

TEST_F(CsvTransferTest, TheAwkwardSampleImportsAndExportsBackToTheSameContent) {
    const std::vector<std::string> columns = {"Title", "Category", "Director", "Summary", "Marked", "Year"};
    const std::vector<TRecord> sample = ParseCsv(kAwkwardSample);
    ASSERT_EQ(sample.size(), 5u);
    auto form = Start();
    EXPECT_EQ(Panel0(*form), "Total Entries: 300");

    ChooseForImport("sample.csv", kAwkwardSample);
    form->menu->fileImportCsv->trigger();
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_.back(), "Entries added to the catalogue: 5.");
    // The view runs again and counts the new entries.
    EXPECT_EQ(Panel0(*form), "Total Entries: 305");

    const std::string whole = ExportThroughMenu(*form, TCsvTransfer::TScope::WholeCatalogue, "whole.csv");
    EXPECT_EQ(told_.back(), "Entries written to " + whole + ": 305.");
    const std::vector<TRecord> exported = ParseCsv(ReadFile(whole));
    ASSERT_EQ(exported.size(), 305u);
    EXPECT_EQ(Only({exported.end() - 5, exported.end()}, columns), sample);
    EXPECT_EQ(exported[0].at("Title"), catalogue_.Entries()[0].title);
    // Every column of Details is written, NULL as an empty field.
    EXPECT_EQ(exported[0].size(), 32u);
    EXPECT_EQ(exported[0].at("Summary"), "");

    // The current view: a category whose one entry came from the sample.
    TCategoryList& list = *form->browsePages->lbCats;
    list.setCurrentItem(list.findItems("Fiction", Qt::MatchExactly).at(0));
    form->CategoryReleased(Qt::LeftButton);
    ASSERT_EQ(Panel0(*form), "Entries in Category: 1");
    const std::string view = ExportThroughMenu(*form, TCsvTransfer::TScope::CurrentView, "view.csv");
    EXPECT_EQ(told_.back(), "Entries written to " + view + ": 1.");
    EXPECT_EQ(Only(ParseCsv(ReadFile(view)), columns), std::vector<TRecord>{sample[1]});
    // The window's view is left as it was.
    EXPECT_EQ(Panel0(*form), "Entries in Category: 1");
    EXPECT_TRUE(window_.boxes.empty());
}

TEST_F(CsvTransferTest, ACancelledImportKeepsWholeBatchesOnlyAndACancelledExportWritesNothing) {
    std::string rows = "Title,Category\n";
    for (int i = 0; i < 9; ++i)
        rows += "Entry " + std::to_string(i) + ",Drama\n";
    {
        auto form = Start();
        form->csvTransfer->BatchRows = 2;
        ChooseForImport("rows.csv", rows);
        // Cancelled while the third batch runs: the dialog is looked at after each whole batch.
        CancelWhenLabelReads(*form, "Entries imported: 4");
        form->menu->fileImportCsv->trigger();
        ASSERT_EQ(told_.size(), 1u);
        EXPECT_EQ(told_.back(),
                  "The import was cancelled. Entries added: 4 (only whole batches of 2 are kept).");
        EXPECT_EQ(Panel0(*form), "Total Entries: 304");

        // An export cancelled part-way leaves the file that was there as it was.
        const std::string path = File("kept.csv");
        std::ofstream(path) << "before";
        form->csvTransfer->BatchRows = 1;
        CancelWhenLabelReads(*form, "Entries exported: 2");
        ExportThroughMenu(*form, TCsvTransfer::TScope::WholeCatalogue, "kept.csv");
        EXPECT_EQ(told_.back(), "The export was cancelled: " + path + " was not written.");
        EXPECT_EQ(ReadFile(path), "before");
        form->close();
    }
    EXPECT_EQ(AddedTitles(), (std::vector<std::string>{"Entry 0", "Entry 1", "Entry 2", "Entry 3"}));
}

TEST_F(CsvTransferTest, DamagedInputUnwritableFilesAndAnEntryBeingEditedAreToldAndKeepWhatWasCommitted) {
    {
        auto form = Start();
        form->csvTransfer->BatchRows = 2;
        // A quote inside an unquoted field on the sixth line, after two whole batches.
        ChooseForImport("damaged.csv", "Title,Category\nA,Drama\nB,Drama\nC,Drama\nD,Drama\nE \"x\",Drama\n");
        form->menu->fileImportCsv->trigger();
        ASSERT_EQ(told_.size(), 1u);
        EXPECT_EQ(told_.back(),
                  "The import stopped at an error:\n" + File("damaged.csv") +
                      ": line 6: a quote inside an unquoted field\n\nEntries added before it: 4.");
        EXPECT_EQ(Panel0(*form), "Total Entries: 304");

        // Input that is no CSV at all, or no file, changes nothing.
        ChooseForImport("binary.csv", std::string("Title\n\"A\0B\"\n", 11));
        form->menu->fileImportCsv->trigger();
        EXPECT_EQ(told_.back(),
                  "The import stopped at an error:\n" + File("binary.csv") +
                      ": line 2: contains a NUL byte: not a text file\n\nEntries added before it: 0.");
        ChooseForImport("header.csv", "Title,\"Category\n");
        form->menu->fileImportCsv->trigger();
        EXPECT_EQ(told_.back(),
                  File("header.csv") + " is not a CSV file (line 1: a quoted field is not closed).");
        openFile_ = QString::fromStdString(File("absent.csv"));
        form->menu->fileImportCsv->trigger();
        EXPECT_EQ(told_.back(), File("absent.csv") + " cannot be read.");
        // An entry being edited keeps its typing: the import waits for it to be saved.
        form->Query1.Edit();
        form->Query1.FieldByName("Title").SetAsString("typed");
        ChooseForImport("more.csv", "Title\nE\n");
        form->menu->fileImportCsv->trigger();
        EXPECT_EQ(told_.back(), "Save the current entry before importing.");
        EXPECT_EQ(form->Query1.State(), TDataSetState::Edit);
        EXPECT_EQ(form->Query1.FieldByName("Title").AsString(), "typed");
        form->Query1.Cancel();

        const std::string unwritable = File("no-such-folder/out.csv");
        ExportThroughMenu(*form, TCsvTransfer::TScope::WholeCatalogue, "no-such-folder/out.csv");
        EXPECT_EQ(told_.back().rfind(unwritable + " cannot be written: ", 0), 0u) << told_.back();
        EXPECT_EQ(told_.size(), 6u);
        EXPECT_TRUE(window_.boxes.empty());
        form->close();
    }
    EXPECT_EQ(AddedTitles(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

} // namespace
