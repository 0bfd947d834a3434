// CSV import and export through their progress callbacks: a stop keeps exactly the whole batches
// committed before it, a refused row reports the rows kept, and an export ends where it was
// stopped.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "components/QORCatalogueDatabase.h"
#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"
#include "components/QORTableExporter.h"
#include "components/QORTableImporter.h"
#include "tests/support/QORCatalogueTitles.h"
#include "tests/support/QORTestProcess.h"

namespace {

std::string Title(int i) {
    return "Entry " + std::to_string(100 + i);
}

// rows records of Title and Marked; the one at badRow (if any) has a Marked that is no Boolean.
std::string EntriesCsv(int rows, int badRow = -1) {
    std::string text = "Title,Marked,Summary\n";
    for (int i = 0; i < rows; ++i)
        text += Title(i) + "," +
                (i == badRow ? "maybe"
                 : i % 2     ? "True"
                             : "False") +
                ",\"Line one,\nline two\"\n";
    return text;
}

class TableTransferTest : public ::testing::Test {
protected:
    void SetUp() override { NewCatalogue("videos.QOR"); }

    // Makes an empty catalogue that the transfers below then use.
    void NewCatalogue(const std::string& name) {
        path_ = dir_.File(name);
        QORCreateCatalogueDatabase(path_);
    }
    const std::string& Path() const { return path_; }

    // Imports text into Details in batches of batchRows, calling progress as the import does.
    TQORTransferResult Import(const std::string& text, int batchRows, const TQORTransferProgress& progress) {
        TQORLocalSession session;
        session.DatabaseName = "import";
        session.DatabaseFileName = Path();
        TQORLocalCursor cursor(session, kQORCatalogueTableName);
        cursor.OpenTable(nullptr, nullptr, nullptr);
        std::istringstream in(text);
        TQORCsvReader reader(in);
        std::vector<TQORCsvField> header;
        EXPECT_TRUE(reader.ReadRecord(header));
        return TQORTableImporter(session, cursor, "entries.csv", batchRows).Import(header, reader, progress);
    }

    static std::vector<std::string> FirstTitles(int count) {
        std::vector<std::string> titles;
        for (int i = 0; i < count; ++i)
            titles.push_back(Title(i));
        return titles;
    }

    TQORTempDir dir_;
    std::string path_;
};

TEST_F(TableTransferTest, AStopKeepsExactlyTheBatchesCommittedBeforeIt) {
    struct TCase {
        int rows, batch, stopAt, kept;
        bool stopped;
    };
    const TCase cases[] = {
        {10, 4, 8, 8, true},    // at the end of the second batch
        {10, 4, 6, 4, true},    // inside the second batch: its rows are taken back
        {10, 4, 1, 0, true},    // inside the first batch
        {10, 4, 10, 8, true},   // on the last row of a short last batch: it was never committed
        {10, 4, -1, 10, false}, // never asked: the last, short batch is committed too
        {12, 4, 12, 12, true},  // on the last row of a full last batch
    };
    for (const TCase& c : cases) {
        const std::string name = "rows" + std::to_string(c.rows) + "-stop" + std::to_string(c.stopAt);
        SCOPED_TRACE(name);
        NewCatalogue(name + ".QOR");
        std::vector<std::int64_t> seen;
        const TQORTransferResult result =
            Import(EntriesCsv(c.rows), c.batch, [&](std::int64_t done, std::int64_t total) {
                seen.push_back(done);
                EXPECT_EQ(total, 0);
                return done != c.stopAt;
            });
        EXPECT_EQ(result.rows, c.kept);
        EXPECT_EQ(result.stopped, c.stopped);
        EXPECT_EQ(QORCatalogueTitles(Path()), FirstTitles(c.kept));
        // Every row is reported, up to the one that stopped the import.
        const int reported = c.stopAt < 0 ? c.rows : c.stopAt;
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(reported));
        EXPECT_EQ(seen.back(), reported);
    }
}

TEST_F(TableTransferTest, ARefusedRowReportsTheRowsOfTheWholeBatchesKept) {
    try {
        Import(EntriesCsv(10, 7), 3, {});
        FAIL() << "the import took a Marked of 'maybe'";
    } catch (const TQORImportFailure& e) {
        EXPECT_EQ(e.CommittedRows(), 6);
        EXPECT_EQ(std::string(e.what()),
                  "entries.csv: line 16, column Marked: 'maybe' is not a Boolean (True, False, 1 or 0)");
    }
    EXPECT_EQ(QORCatalogueTitles(Path()), FirstTitles(6));
}

TEST_F(TableTransferTest, AStoppedExportEndsAfterTheRecordItStoppedOn) {
    ASSERT_FALSE(Import(EntriesCsv(5), 100, {}).stopped);
    TQORLocalSession session;
    session.DatabaseName = "export";
    session.DatabaseFileName = Path();
    TQORLocalCursor cursor(session, kQORCatalogueTableName);
    cursor.OpenTable(nullptr, nullptr, nullptr);
    for (const int stopAt : {3, 5, -1}) {
        SCOPED_TRACE(stopAt);
        std::ostringstream out;
        const TQORTransferResult result =
            TQORTableExporter(cursor).Export(out, [&](std::int64_t done, std::int64_t total) {
                EXPECT_EQ(total, 5);
                return done != stopAt;
            });
        const int written = stopAt < 0 ? 5 : stopAt;
        EXPECT_EQ(result.rows, written);
        EXPECT_EQ(result.stopped, stopAt > 0);
        std::istringstream in(out.str());
        TQORCsvReader reader(in);
        std::vector<TQORCsvField> fields;
        ASSERT_TRUE(reader.ReadRecord(fields));
        EXPECT_EQ(fields[0].text, "Title");
        for (int i = 0; i < written; ++i) {
            ASSERT_TRUE(reader.ReadRecord(fields));
            EXPECT_EQ(fields[0].text, Title(i));
            EXPECT_EQ(fields[12].text, "Line one,\nline two");
        }
        EXPECT_FALSE(reader.ReadRecord(fields));
    }
}

} // namespace
