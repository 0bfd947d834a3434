// qor repair on damaged catalogue files: the rebuilt file is clean, holds exactly the records that
// could still be read, and the damaged original stays beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/disk/QORDiskDatabaseData.h"
#include "engine/disk/QORDiskTableData.h"
#include "tests/engine/disk/QORDiskTestCursor.h"
#include "tests/tools/qor/QORToolFixture.h"

namespace {

// Where the Details table of a database file keeps its records and indexes.
struct TableLayout {
    // Pairs of page number and that page's record count, one per entry of the record page index,
    // in the order GotoFirst and Next walk it.
    std::vector<std::pair<std::int32_t, int>> recordPages; // in storage order, with their record counts
    // Stays -1 until LayoutOf reads the root of the record page index.
    std::int32_t recordIndexRoot = -1;
    std::vector<std::int32_t> indexRoots; // the table's own indexes
};

// Rows are long: a difference is told by the counts and the first row that differs.
void ExpectSameRows(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    EXPECT_EQ(actual.size(), expected.size());
    // With both ranges given, std::mismatch stops at the shorter end, so when one list is a prefix
    // of the other only the size check above fails; otherwise the first differing row is reported,
    // cut to 80 characters to keep the message short.
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a != actual.end() && e != expected.end())
        ADD_FAILURE() << "row " << (a - actual.begin()) << " is\n  " << a->substr(0, 80) << "\nnot\n  "
                      << e->substr(0, 80);
}

class QorRepairTest : public QorToolFixture {
protected:
    // Reads the layout in-process rather than through qor: a session joins a database object for
    // the file, a test cursor opens Details, and the page index of its disk records is walked from
    // its first entry.
    static TableLayout LayoutOf(const std::string& path) {
        TableLayout layout;
        auto* database = new TQORDiskDatabaseData("layout", path, {});
        TQORBaseSession session;
        database->AddSession(session);
        {
            // The inner block ends the cursor's life before the session is removed from the
            // database.
            TQORDiskTestCursor cursor(session, *database, "Details");
            cursor.OpenTable(nullptr, nullptr, nullptr);
            auto& index = static_cast<TQORDiskTableData*>(cursor.TableData())->DiskRecords()->PageIndex();
            layout.recordIndexRoot = index.RootPageNo();
            // GetValue(0) gives the count stored beside each page; the do-while runs only when
            // GotoFirst finds an entry, so an empty index leaves recordPages empty.
            if (index.GotoFirst(0)) do
                    layout.recordPages.emplace_back(index.CurrentPage(0), index.GetValue(0));
                while (index.Next(0));
            // Roots of the indexes defined on Details, in definition order; the title damage below
            // aims at indexRoots[0].
            for (std::int32_t i = 0; i < cursor.GetIndexDefs().Count(); ++i)
                layout.indexRoots.push_back(cursor.GetIndexDefs().Index(i).RootPageNo);
        }
        // The database object made with new is let go through RemoveSession and FreeIfUnused, not
        // through delete.
        database->RemoveSession(session);
        database->FreeIfUnused();
        return layout;
    }
    // The rows of qor export, header left out.
    std::vector<std::string> Rows(const std::string& path, const std::string& options = "") {
        const RunResult exported = Qor("export " + path + " Details" + options);
        EXPECT_EQ(exported.status, 0) << exported.err;
        std::vector<std::string> rows;
        std::istringstream lines(exported.out);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line))
            rows.push_back(line);
        return rows;
    }
};

TEST_F(QorRepairTest, EachKindOfDamageComesBackAsACleanFileWithEveryReadableRecord) {
    const std::string path = MakeCatalogue("videos.QOR");
    const TableLayout layout = LayoutOf(path);
    // At least four pages, because the first damage kind writes into the second and fourth record
    // pages.
    ASSERT_GE(layout.recordPages.size(), 4u);
    ASSERT_FALSE(layout.indexRoots.empty());
    // good keeps the undamaged bytes; each damage kind starts over from a copy of them, so damages
    // never add up.
    const auto good = ReadAll(path);
    const std::vector<std::string> allRows = Rows(path);
    ASSERT_EQ(allRows.size(), 600u);

    // The rows of the second and fourth record pages, in storage order.
    std::vector<std::string> withoutTwoPages;
    {
        // row walks allRows alongside the pages by each page's count, so export order must match
        // storage order; with four pages of 150 rows, rows 150 to 299 and 450 to 599 are dropped
        // and 300 stay.
        std::size_t row = 0;
        for (std::size_t page = 0; page < layout.recordPages.size(); ++page)
            for (int n = 0; n < layout.recordPages[page].second; ++n, ++row)
                if (page != 1 && page != 3) withoutTwoPages.push_back(allRows[row]);
    }
    // Maps a page number and a byte within that page to a file offset: page 3, byte 8 gives 380 +
    // 3 * 4096 + 8 = 12676.
    const auto pageByte = [](std::int32_t pageNo, std::size_t offset) {
        return 380 + pageNo * 4096 + offset;
    };
    struct Damage {
        const char* what;
        std::vector<std::size_t> offsets;
        std::uint8_t value; // what each of those bytes becomes
        // Exit status repair must give: 1 in the one kind that loses records, 0 where everything
        // is read back.
        int status;
        const std::vector<std::string>* rows;
    };
    // Index damage and the torn commit lose no records, so those kinds expect every row back; only
    // the record page damage expects rows gone.
    const Damage damage[] = {
        {"two record pages of another type",
         {pageByte(layout.recordPages[1].first, 8), pageByte(layout.recordPages[3].first, 8)},
         0x5A,
         1,
         &withoutTwoPages},
        {"the record page index",
         {pageByte(layout.recordIndexRoot, 8), DataOffset(layout.recordIndexRoot, 0)},
         0x5A,
         0,
         &allRows},
        {"the title index",
         {pageByte(layout.indexRoots[0], 8), DataOffset(layout.indexRoots[0], 20)},
         0x5A,
         0,
         &allRows},
        {"a commit torn in the middle (FileState 1)", {42}, 1, 0, &allRows},
    };
    for (const Damage& d : damage) {
        SCOPED_TRACE(d.what);
        auto bytes = good;
        for (const std::size_t offset : d.offsets)
            bytes[offset] = d.value;
        WriteAll(path, bytes);
        const RunResult repaired = Qor("repair " + path);
        EXPECT_EQ(repaired.status, d.status) << repaired.out << repaired.err;
        // lost is 0 for every kind whose rows are allRows, so the message is looked for only after
        // the page damage.
        const std::size_t lost = allRows.size() - d.rows->size();
        if (lost > 0)
            EXPECT_NE(repaired.out.find(std::to_string(lost) + " records could not be read"),
                      std::string::npos)
                << repaired.out;
        const RunResult check = Qor("check " + path);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        ExpectSameRows(Rows(path), *d.rows);
        // The damaged input must be left under path + .damaged, byte for byte what was written
        // above.
        EXPECT_TRUE(ReadAll(path + ".damaged") == bytes) << "the damaged original is kept as it was";
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        EXPECT_FALSE(std::filesystem::exists(path + ".repair"));
        // Removed so the next kind is checked against its own .damaged file.
        std::filesystem::remove(path + ".damaged");
    }
}

TEST_F(QorRepairTest, AnEncryptedFileIsRebuiltWithItsCipherAndPassword) {
    const std::string password = PathOf("password.txt");
    {
        std::ofstream out(password);
        out << "correct horse\n";
    }
    const std::string path = MakeCatalogue("secret.QOR", 60, " --cipher 4 --password-file " + password);
    const std::vector<std::string> rows = Rows(path, " --password-file " + password);
    auto bytes = ReadAll(path);
    // The same change as the torn-commit kind above, now in an encrypted file.
    bytes[42] = 1;
    WriteAll(path, bytes);

    const RunResult repaired = Qor("repair " + path + " --password-file " + password);
    ASSERT_EQ(repaired.status, 0) << repaired.out << repaired.err;
    const RunResult info = Qor("info " + path + " --password-file " + password);
    // The rebuilt file must keep cipher 4 and still open with the same password file.
    EXPECT_NE(info.out.find("Encrypted: yes, cipher 4"), std::string::npos) << info.out;
    EXPECT_EQ(Qor("check " + path + " --password-file " + password).status, 0);
    ExpectSameRows(Rows(path, " --password-file " + password), rows);
}

TEST_F(QorRepairTest, UsageAndFilesThatCannotBeRebuiltExitWithTwoAndChangeNothing) {
    // No file argument and a missing file are usage errors with status 2 as well.
    EXPECT_EQ(Qor("repair").status, 2);
    EXPECT_EQ(Qor("repair " + PathOf("missing.QOR")).status, 2);
    const std::string text = PathOf("notes.txt");
    {
        std::ofstream out(text);
        out << "not a database\n";
    }
    // A text file is no database: repair must refuse with status 2 before writing anything, so no
    // .tmp, .repair or .damaged file appears and the text stays byte for byte.
    const auto before = ReadAll(text);
    const RunResult refused = Qor("repair " + text);
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.err.find("nothing was rebuilt"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadAll(text), before);
    EXPECT_FALSE(std::filesystem::exists(text + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(text + ".repair"));
    EXPECT_FALSE(std::filesystem::exists(text + ".damaged"));
}

} // namespace
