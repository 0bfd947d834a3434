/*
 * Checks the three system files a new database gets and the table list kept in one of them. The
 * fixture drives a page manager and a system-files object over one scratch file. Create makes
 * both. Reopen closes the system files before the page manager and opens them in the reverse
 * order, so a test sees only what reached the file. The first test reads raw header and page
 * bytes. The second adds, renames and removes table-list entries across reopens.
 */
#include "engine/disk/QORDiskSystemFiles.h"
#include "engine/disk/QORDiskPageManager.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

class DiskSystemFilesTest : public TQORScratchFolderTest {
protected:
    void Create(int connections = 500) {
        pm_.CreateDatabaseFile(PathOf("system.QOR"));
        files_.Create(connections);
    }
    void Reopen() {
        files_.Close();
        pm_.CloseDatabaseFile();
        TQOROpenDatabaseOptions options;
        pm_.OpenDatabaseFile(PathOf("system.QOR"), {}, options);
        files_.Open();
    }
    TQORDiskPageManager pm_;
    TQORDiskSystemFiles files_{pm_};
};

TEST_F(DiskSystemFilesTest, ANewDatabaseHasItsSystemFilesOnPagesTwoToFour) {
    Create();
    files_.Close();
    pm_.CloseDatabaseFile();
    const auto bytes = ReadAll(PathOf("system.QOR"));
    // The file is the 380-byte area before page 0 plus six pages of 4096 bytes: 380 + 6 * 4096 =
    // 24956.
    ASSERT_EQ(bytes.size(), 24956u);
    EXPECT_EQ(At<std::int32_t>(bytes, 30), 6); // TotalPageCount
    EXPECT_EQ(At<std::int32_t>(bytes, 34), 4); // LastUsedPageNo
    EXPECT_EQ(At<std::int32_t>(bytes, 38), 1); // CommitCounter
    EXPECT_EQ(bytes[42], 2);                   // FileState
    // Page n starts at byte 380 + n * 4096, and its type is the 16-bit value 8 bytes into that
    // page.
    const auto typeOf = [&](int page) { return At<std::uint16_t>(bytes, 380 + page * 4096 + 8); };
    EXPECT_EQ(typeOf(0), QOR_PAGE_PFS);
    EXPECT_EQ(typeOf(1), QOR_PAGE_EAM);
    EXPECT_EQ(typeOf(2), QOR_PAGE_DIRECTORY);
    EXPECT_EQ(typeOf(3), QOR_PAGE_ACTIVE_SESSIONS);
    EXPECT_EQ(typeOf(4), QOR_PAGE_TABLE_LIST);
    // The directory lists the sessions file (kind 2) and the table list (kind 1).
    const std::size_t directory = 380 + 2 * 4096 + 40 + 10;
    // Each directory entry is one kind byte followed by a 32-bit page number, so the second entry
    // starts 5 bytes after the first.
    EXPECT_EQ(bytes[directory], 2);
    EXPECT_EQ(At<std::int32_t>(bytes, directory + 1), 3);
    EXPECT_EQ(bytes[directory + 5], 1);
    EXPECT_EQ(At<std::int32_t>(bytes, directory + 6), 4);

    // The files are opened directly rather than through Reopen, because both were already closed
    // above to read the raw bytes.
    TQOROpenDatabaseOptions options;
    pm_.OpenDatabaseFile(PathOf("system.QOR"), {}, options);
    files_.Open();
    EXPECT_EQ(files_.ActiveSessions().Connections(), 500);
    EXPECT_TRUE(files_.TableList().Entries().empty());
}

TEST_F(DiskSystemFilesTest, TableListEntriesSurviveReopeningAndCompareWithoutCase) {
    Create(4);
    TQORTableList& list = files_.TableList();
    list.Add(QOR_SYSTEM_SESSION, {"Details", 7, 10, 11, 12});
    list.Add(QOR_SYSTEM_SESSION, {"Äpfel", 8, 20, 21, 22});
    // The duplicate differs from "Details" only in case, so the add is refused. The lookups with
    // "details" and "äPFEL" below show that the comparison also folds non-ASCII letters.
    EXPECT_QOR_ERROR(30395, list.Add(QOR_SYSTEM_SESSION, {"DETAILS", 9, 1, 1, 1}));
    // Entries reach the file only when ApplyChanges runs for the session that made them. Reopen
    // then reads them back from disk.
    pm_.ApplyChanges(QOR_SYSTEM_SESSION);
    Reopen();
    ASSERT_EQ(files_.TableList().Entries().size(), 2u);
    const TQORTableListEntry* found = files_.TableList().Find("details");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "Details");
    EXPECT_EQ(found->objectID, 7);
    EXPECT_EQ(found->locksPageNo, 12);
    EXPECT_NE(files_.TableList().Find("äPFEL"), nullptr);

    // Renaming by "DETAILS" finds "Details", so afterwards the old name is gone and renaming it
    // again fails. Removing "äpfel" a second time fails the same way.
    files_.TableList().Rename(QOR_SYSTEM_SESSION, "DETAILS", "Films");
    EXPECT_QOR_ERROR(30397, files_.TableList().Rename(QOR_SYSTEM_SESSION, "Details", "X"));
    files_.TableList().Remove(QOR_SYSTEM_SESSION, "äpfel");
    EXPECT_QOR_ERROR(30405, files_.TableList().Remove(QOR_SYSTEM_SESSION, "äpfel"));
    EXPECT_QOR_ERROR(30393, files_.TableList().OpenFile(4));
    pm_.ApplyChanges(QOR_SYSTEM_SESSION);
    Reopen();
    ASSERT_EQ(files_.TableList().Entries().size(), 1u);
    EXPECT_EQ(files_.TableList().Entries()[0].name, "Films");
}

} // namespace
