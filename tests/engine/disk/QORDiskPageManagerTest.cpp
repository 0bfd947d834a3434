/*
 * Exercises the disk page manager against real files in a scratch folder: header layout, commit
 * and rollback, visibility between sessions, the page cache, page stamps, finding and validating a
 * database inside a file, and moving a large transaction's dirty pages out of memory. Each test
 * drives pages through one cycle: GetPage or AddPage pins a page for a session, PutPage releases
 * it, and ApplyChanges or CancelChanges ends that session's transaction, which fails while the
 * session still holds a pin. File contents are checked byte by byte with ReadAll, at fixed header
 * offsets and at PageAt positions.
 */
#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/core/QORException.h"
#include "engine/disk/QORDiskPageManager.h"
#include "platform/os/QORSystemMemory.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {
// Size of a newly created file before any page is allocated, as the first test checks.
constexpr std::int64_t kPage0 = 380;
constexpr std::int64_t kPageSize = 4096;

class DiskPageManagerTest : public TQORScratchFolderTest {
protected:
    std::string path_;
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("test.QOR");
    }
    // Page n starts right after the header, so page 2 begins at 380 + 2 * 4096 = 8572.
    static std::int64_t PageAt(std::int64_t pageNo) { return kPage0 + pageNo * kPageSize; }

    // A committed page of the given type holding text at the start of its data area.
    static std::int32_t CommitPage(TQORDiskPageManager& pm, int type, const char* text) {
        // AddPage returns a pinned page; it is released before ApplyChanges, which refuses to
        // commit while the session holds a pin.
        TQORPage* page = pm.AddPage(0, type);
        std::memcpy(page->Data(), text, std::strlen(text));
        const std::int32_t pageNo = page->PageNo();
        pm.PutPage(page);
        pm.ApplyChanges(0);
        return pageNo;
    }
    // The texts are written without a terminator, so the length to read must be given.
    static std::string TextOf(TQORPage* page, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(page->Data()), size);
    }
};

// The damage cases below rely on these offsets: 18 format, 26 page size, 34 last used page, 42
// file state, 43 encryption flag, 76 and 356 part sizes.
TEST_F(DiskPageManagerTest, NewFileHeaderFieldByField) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    pm.CloseDatabaseFile();
    const auto b = ReadAll(path_);
    ASSERT_EQ(b.size(), 380u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 16), "QORSTORAGEENGINE");
    EXPECT_EQ(At<std::int16_t>(b, 16), 76);
    EXPECT_EQ(At<double>(b, 18), 5.12);
    EXPECT_EQ(At<std::int16_t>(b, 26), 4096);
    EXPECT_EQ(At<std::uint16_t>(b, 28), 8);
    EXPECT_EQ(At<std::int32_t>(b, 30), 0);  // TotalPageCount
    EXPECT_EQ(At<std::int32_t>(b, 34), -1); // LastUsedPageNo
    EXPECT_EQ(At<std::int32_t>(b, 38), 0);  // CommitCounter
    EXPECT_EQ(b[42], 2);                    // FileState
    EXPECT_EQ(b[43], 0);                    // not encrypted
    for (int i = 44; i < 76; ++i)
        EXPECT_EQ(b[i], 0) << i;
    // Part 2 starts at offset 76 and is 280 bytes long, so it ends at 356, where the part 3 size
    // is read.
    EXPECT_EQ(At<std::int16_t>(b, 76), 280);
    for (int i = 78; i < 356; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(At<std::int16_t>(b, 356), 20);
    EXPECT_EQ(At<std::int32_t>(b, 376), 0); // NextObjectID
}

TEST_F(DiskPageManagerTest, ChangesReachTheFileOnlyAtCommit) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    TQORPage* page = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
    // Pages 0 and 1 hold the QOR_PAGE_PFS and QOR_PAGE_EAM map pages checked below, so the first
    // page handed out is 2.
    EXPECT_EQ(page->PageNo(), 2);
    std::memcpy(page->Data(), "hello", 5);
    pm.PutPage(page);

    auto before = ReadAll(path_);
    // 380 + 6 * 4096 = 24956 bytes, although only pages 0 to 2 are in use.
    ASSERT_EQ(before.size(), kPage0 + 6 * kPageSize); // the first allocation grows the file to 6 pages
    EXPECT_EQ(At<std::uint16_t>(before, PageAt(0) + 8), QOR_PAGE_PFS);
    EXPECT_EQ(At<std::uint16_t>(before, PageAt(1) + 8), QOR_PAGE_EAM);
    // Data() begins 40 bytes into the page; before commit the file does not hold the text yet and
    // the commit counter at 38 is still 0.
    EXPECT_NE(std::memcmp(before.data() + PageAt(2) + 40, "hello", 5), 0);
    EXPECT_EQ(At<std::int32_t>(before, 38), 0);

    pm.ApplyChanges(0);
    const auto after = ReadAll(path_);
    // After commit the page starts with its signature and has its type at byte 8, and the header
    // counts 6 pages with page 2 as the last used.
    EXPECT_EQ(std::memcmp(after.data() + PageAt(2), "QORP", 4), 0);
    EXPECT_EQ(std::memcmp(after.data() + PageAt(2) + 40, "hello", 5), 0);
    EXPECT_EQ(At<std::uint16_t>(after, PageAt(2) + 8), QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(At<std::int32_t>(after, 38), 1); // CommitCounter
    EXPECT_EQ(after[42], 2);                   // FileState back to clean
    EXPECT_EQ(At<std::int32_t>(after, 30), 6);
    EXPECT_EQ(At<std::int32_t>(after, 34), 2);
}

TEST_F(DiskPageManagerTest, ReadOnlySessionCommitsWithoutTouchingTheFile) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    const auto pageNo = CommitPage(pm, QOR_PAGE_TABLE_RECORD, "x");
    const auto before = ReadAll(path_);
    // Session 1 pins and releases the page without marking it dirty, so its commit has nothing to
    // write and the file stays byte-identical.
    TQORPage* page = pm.GetPage(1, pageNo, true, QOR_PAGE_TABLE_RECORD);
    pm.PutPage(page);
    pm.ApplyChanges(1);
    EXPECT_EQ(ReadAll(path_), before);
}

TEST_F(DiskPageManagerTest, RollbackGivesAllocatedPagesBack) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    CommitPage(pm, QOR_PAGE_TABLE_RECORD, "keep");
    ASSERT_EQ(pm.Header().lastUsedPageNo, 2);
    for (int i = 0; i < 3; ++i)
        pm.PutPage(pm.AddPage(0, QOR_PAGE_TABLE_RECORD));
    // Three added pages move the last used page from 2 to 5.
    EXPECT_EQ(pm.Header().lastUsedPageNo, 5);
    pm.CancelChanges(0);
    // Rollback restores the last used page to 2 but leaves the total at 6: the file keeps its size
    // while page 3 returns to the free space.
    EXPECT_EQ(pm.GetTotalPageCount(), 6);
    EXPECT_EQ(pm.Header().lastUsedPageNo, 2);
    EXPECT_FALSE(pm.FreeSpace().IsPageUsed(3));
    // Rolled-back pages are not served from any cache: the next allocation starts clean.
    TQORPage* again = pm.AddPage(0, QOR_PAGE_TABLE_INDEX);
    EXPECT_EQ(again->PageNo(), 3);
    // A zero first data byte shows the reused page 3 does not come from a rolled-back copy.
    EXPECT_EQ(again->Data()[0], 0);
    pm.PutPage(again);
    pm.CancelChanges(0);
}

TEST_F(DiskPageManagerTest, RemovedPageStaysReadableUntilCommitThenCarriesTheFreedStamp) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    const auto first = CommitPage(pm, QOR_PAGE_TABLE_RECORD, "first");
    CommitPage(pm, QOR_PAGE_TABLE_RECORD, "second");
    // Removal takes effect only at commit; until then the page is still used and its old text
    // reads back.
    pm.RemovePage(0, first);
    TQORPage* page = pm.GetPage(0, first, true, QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(TextOf(page, 5), "first");
    pm.PutPage(page);
    EXPECT_TRUE(pm.FreeSpace().IsPageUsed(first));
    pm.ApplyChanges(0);
    EXPECT_FALSE(pm.FreeSpace().IsPageUsed(first));
    // The committed removal leaves 0x7FFFFFFF in the stamp field at byte 4 of the page.
    EXPECT_EQ(At<std::int32_t>(ReadAll(path_), PageAt(first) + 4), 0x7FFFFFFF);
}

TEST_F(DiskPageManagerTest, PageTypesAndMapPagesAreChecked) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    const auto pageNo = CommitPage(pm, QOR_PAGE_TABLE_BLOB, "blob");
    pm.CloseDatabaseFile();
    TQOROpenDatabaseOptions options;
    pm.OpenDatabaseFile(path_, "", options); // a fresh cache: pages come from the file
    // The stored page is a BLOB page, so asking for a record page raises 20153, while QOR_PAGE_ANY
    // accepts any type.
    EXPECT_QOR_ERROR(20153, pm.GetPage(0, pageNo, true, QOR_PAGE_TABLE_RECORD));
    TQORPage* any = pm.GetPage(0, pageNo, true, QOR_PAGE_ANY);
    EXPECT_EQ(any->PageType(), QOR_PAGE_TABLE_BLOB);
    pm.PutPage(any);
    // Map page 0 cannot be read and map page 1 cannot be removed (30434); a negative session
    // number gives 20186.
    EXPECT_QOR_ERROR(30434, pm.GetPage(0, 0, true, QOR_PAGE_ANY));
    EXPECT_QOR_ERROR(30434, pm.RemovePage(0, 1));
    EXPECT_QOR_ERROR(20186, pm.GetPage(-1, pageNo, true, QOR_PAGE_ANY));

    // Beyond the end of the file a page reads as type 0 with the freed stamp.
    TQORPage* beyond = pm.GetPage(0, 100, true, QOR_PAGE_UNKNOWN);
    EXPECT_EQ(beyond->PageType(), QOR_PAGE_UNKNOWN);
    EXPECT_EQ(beyond->Stamp(), 0x7FFFFFFF);
    pm.PutPage(beyond);
    // Type checks still apply beyond the end: page 101 reads as unknown, which does not match a
    // record page.
    EXPECT_QOR_ERROR(20153, pm.GetPage(0, 101, true, QOR_PAGE_TABLE_RECORD));
}

TEST_F(DiskPageManagerTest, PinnedPagesAreGuarded) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    const auto pageNo = CommitPage(pm, QOR_PAGE_TABLE_RECORD, "x");
    TQORPage* mine = pm.GetPage(0, pageNo, true, QOR_PAGE_TABLE_RECORD);
    // While session 0 holds the pin, another session's GetPage fails with 20090; below, a session
    // holding its own pin can neither commit (20086) nor roll back (20088).
    EXPECT_QOR_ERROR(20090, pm.GetPage(1, pageNo, true, QOR_PAGE_TABLE_RECORD));
    pm.PutPage(mine);

    TQORPage* dirty = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
    EXPECT_QOR_ERROR(20086, pm.ApplyChanges(0));
    EXPECT_QOR_ERROR(20088, pm.CancelChanges(0));
    pm.PutPage(dirty);
    pm.CancelChanges(0);
}

TEST_F(DiskPageManagerTest, SessionsSeeOnlyCommittedPagesOfOthers) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    const auto pageNo = CommitPage(pm, QOR_PAGE_TABLE_RECORD, "old");
    TQORPage* page = pm.GetPage(0, pageNo, true, QOR_PAGE_TABLE_RECORD);
    std::memcpy(page->Data(), "new", 3);
    page->SetDirty(true);
    pm.PutPage(page);

    // Session 1 still reads the committed old text while session 0's change is uncommitted, and
    // reads the new text once session 0 commits.
    TQORPage* other = pm.GetPage(1, pageNo, true, QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(TextOf(other, 3), "old");
    pm.PutPage(other);
    pm.ApplyChanges(0);
    other = pm.GetPage(1, pageNo, true, QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(TextOf(other, 3), "new");
    pm.PutPage(other);
}

TEST_F(DiskPageManagerTest, CacheKeepsAtMostItsCapacityOfUnpinnedPages) {
    // The free memory reported while the manager is built sets its cache capacity: 4 * 65536 bytes
    // give room for 4 pages, and the capacity stays 4 after the override is lifted.
    QORSetFreePhysicalMemoryOverride(4 * 65536);
    TQORDiskPageManager pm;
    QORSetFreePhysicalMemoryOverride(std::nullopt);
    ASSERT_EQ(pm.CacheCapacity(), 4u);
    pm.CreateDatabaseFile(path_);
    std::vector<std::int32_t> pages;
    for (int i = 0; i < 10; ++i) {
        TQORPage* page = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
        pages.push_back(page->PageNo());
        pm.PutPage(page);
    }
    pm.ApplyChanges(0);
    // After commit at most 4 of the 10 new pages stay cached; reading and releasing each page in
    // turn leaves exactly 4.
    EXPECT_LE(pm.CachedPageCount(), 4u);
    for (const auto n : pages)
        pm.PutPage(pm.GetPage(0, n, true, QOR_PAGE_TABLE_RECORD));
    EXPECT_EQ(pm.CachedPageCount(), 4u);
    // Pinned pages are never evicted, so the cache may exceed its capacity while they are held.
    std::vector<TQORPage*> pinned;
    for (const auto n : pages)
        pinned.push_back(pm.GetPage(0, n, true, QOR_PAGE_TABLE_RECORD));
    // With all ten pinned at once the cache holds 10 pages, and releasing them trims it back to 4.
    EXPECT_EQ(pm.CachedPageCount(), pages.size());
    for (auto* p : pinned)
        pm.PutPage(p);
    EXPECT_EQ(pm.CachedPageCount(), 4u);
}

TEST_F(DiskPageManagerTest, StampAdvancesAndWrapsOnWrite) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(path_);
    TQORPage* page = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
    // A new page gets a stamp between 0 and 0x3FFFFFFE.
    EXPECT_GE(page->Stamp(), 0);
    EXPECT_LE(page->Stamp(), 0x3FFFFFFE);
    page->SetStamp(0x7FFFFFFC);
    const auto pageNo = page->PageNo();
    pm.PutPage(page);
    pm.ApplyChanges(0);
    // Written with 0x7FFFFFFC, the page is found on disk with stamp 0, not the freed stamp
    // 0x7FFFFFFF.
    EXPECT_EQ(At<std::int32_t>(ReadAll(path_), PageAt(pageNo) + 4), 0);
}

TEST_F(DiskPageManagerTest, DatabaseInsideALargerFileIsFound) {
    {
        // The inner scope ends this manager's lifetime before the file is read back and rewritten.
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        CommitPage(pm, QOR_PAGE_TABLE_RECORD, "inside");
    }
    auto db = ReadAll(path_);
    // A prefix longer than one scan chunk, with a decoy signature that lacks the size field.
    std::vector<std::uint8_t> combined(12345 + db.size(), 0xAB);
    // The scan has to reject this copy and go on; the database copied in at 12345 becomes the base
    // that page offsets are counted from.
    std::memcpy(combined.data() + 9990, "QORSTORAGEENGINE", 16);
    std::copy(db.begin(), db.end(), combined.begin() + 12345);
    WriteAll(path_, combined);

    TQORDiskPageManager pm;
    TQOROpenDatabaseOptions options;
    pm.OpenDatabaseFile(path_, "", options);
    EXPECT_EQ(pm.DatabaseBase(), 12345);
    EXPECT_FALSE(options.needsRepair);
    TQORPage* page = pm.GetPage(0, 2, true, QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(TextOf(page, 6), "inside");
    pm.PutPage(page);
}

TEST_F(DiskPageManagerTest, HeaderDamageIsReportedOrFlaggedForRepair) {
    {
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        CommitPage(pm, QOR_PAGE_TABLE_RECORD, "x");
    }
    const auto good = ReadAll(path_);
    // A code of 0 means the file must open with needsRepair as given; any other code is the error
    // OpenDatabaseFile must raise, after which the manager stays closed.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        int code; // 0: opens
        bool needsRepair;
    };
    const Case cases[] = {
        {"commit in progress", [](auto& b) { b[42] = 1; }, 0, true},
        {"old format", [](auto& b) { QORWriteLE(b.data() + 18, 2.5); }, 0, true},
        {"part 2 size 300", [](auto& b) { QORWriteLE<std::int16_t>(b.data() + 76, 300); }, 20237, false},
        {"no signature", [](auto& b) { b[0] = 'X'; }, 10470, false},
        {"truncated inside part 2", [](auto& b) { b.resize(200); }, 30439, false},
        {"empty", [](auto& b) { b.clear(); }, 10470, false},
        {"tiny page size", [](auto& b) { QORWriteLE<std::int16_t>(b.data() + 26, 8); }, 20237, false},
        {"last used beyond total", [](auto& b) { QORWriteLE<std::int32_t>(b.data() + 34, 99); }, 20237,
         false},
        {"negative part 3 size", [](auto& b) { QORWriteLE<std::int16_t>(b.data() + 356, -5); }, 20237, false},
        // The zero check block of a plain file deciphers to bytes whose CRC is not its zero CRC.
        {"encrypted flag on a plain file", [](auto& b) { b[43] = 0xFF; }, 30445, false},
        {"unknown cipher number", [](auto& b) { b[43] = 0xFF, b[76 + 2] = 8; }, 30455, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy of the good file, so damages never accumulate.
        auto bytes = good;
        c.damage(bytes);
        WriteAll(path_, bytes);
        TQORDiskPageManager pm;
        TQOROpenDatabaseOptions options;
        if (c.code == 0) {
            pm.OpenDatabaseFile(path_, "", options);
            EXPECT_EQ(options.needsRepair, c.needsRepair);
        } else {
            EXPECT_QOR_ERROR(c.code, pm.OpenDatabaseFile(path_, "", options));
            EXPECT_FALSE(pm.IsOpen());
        }
    }
}

TEST_F(DiskPageManagerTest, ObjectNumbersFromAReadOnlyFileNeverChangeIt) {
    {
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        // A new file numbers objects from 1.
        EXPECT_EQ(pm.GetNextObjectID(), 1);
        EXPECT_EQ(pm.GetNextObjectID(), 2);
    }
    const auto before = ReadAll(path_);
    TQORDiskPageManager pm;
    TQOROpenDatabaseOptions options;
    options.readOnly = true;
    pm.OpenDatabaseFile(path_, "", options);
    // A read-only open still hands out numbers of at least 3 and below 10003 without writing a
    // counter back, so the file stays byte-identical.
    for (int i = 0; i < 5; ++i) {
        const auto id = pm.GetNextObjectID();
        EXPECT_GE(id, 3);
        EXPECT_LT(id, 3 + 10000);
    }
    EXPECT_EQ(ReadAll(path_), before);
}

// Creation over a taken name fails before anything is written: neither the file nor the journal
// beside it (which may still hold an interrupted commit of that file) is touched.
TEST_F(DiskPageManagerTest, CreateReplacesAnExistingFileOnlyWhenAsked) {
    {
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        CommitPage(pm, 7, "kept");
        pm.CloseDatabaseFile();
    }
    // The journal named after the database file gets three bytes that must survive a refused
    // create.
    const std::string journal = TQORRollbackJournal::NameFor(path_);
    WriteAll(journal, {1, 2, 3});
    const auto before = ReadAll(path_);
    TQORDiskPageManager pm;
    // Without the replace option a taken name raises 30361 and leaves the manager closed.
    EXPECT_QOR_ERROR(30361, pm.CreateDatabaseFile(path_));
    EXPECT_FALSE(pm.IsOpen());
    EXPECT_EQ(ReadAll(path_), before);
    EXPECT_EQ(ReadAll(journal), (std::vector<std::uint8_t>{1, 2, 3}));

    // With TQORExistingFile::Replace the old file becomes a bare 380-byte header and the journal
    // beside it is deleted.
    pm.CreateDatabaseFile(path_, {}, 8, 4096, TQORExistingFile::Replace);
    pm.CloseDatabaseFile();
    EXPECT_EQ(ReadAll(path_).size(), 380u);
    EXPECT_FALSE(std::filesystem::exists(journal));
}

TEST_F(DiskPageManagerTest, OperationsOnAClosedOrBusyManagerFail) {
    TQORDiskPageManager pm;
    // With no file open each operation raises its own error, and PageOffset refuses a negative
    // page number.
    EXPECT_QOR_ERROR(10459, pm.ReadHeader());
    EXPECT_QOR_ERROR(10460, pm.WriteHeader());
    EXPECT_QOR_ERROR(30399, pm.GetNextObjectID());
    EXPECT_QOR_ERROR(10471, pm.PageOffset(-1));
    pm.CreateDatabaseFile(path_);
    // Once a file is open, neither create nor open may be called again on the same manager.
    EXPECT_QOR_ERROR(10461, pm.CreateDatabaseFile(path_));
    TQOROpenDatabaseOptions options;
    EXPECT_QOR_ERROR(10462, pm.OpenDatabaseFile(path_, "", options));
    std::uint8_t buffer[8];
    // 4090 + 8 = 4098 runs past the 4096-byte page (10476); a negative offset is refused as well
    // (10477).
    EXPECT_QOR_ERROR(10476, pm.ReadPageBytes(2, 4090, 8, buffer));
    EXPECT_QOR_ERROR(10477, pm.WritePageBytes(2, -1, 2, buffer));
}

TEST_F(DiskPageManagerTest, CommitIsRefusedWhileAnotherHolderHasTheDatabaseLock) {
    {
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        CommitPage(pm, QOR_PAGE_TABLE_RECORD, "x");
    }
    TQOROpenDatabaseOptions shared;
    shared.multiUser = true;
    TQORDiskPageManager first, second;
    // Both managers open the same file with multiUser set, each with its own options object.
    first.OpenDatabaseFile(path_, "", shared);
    TQOROpenDatabaseOptions shared2 = shared;
    second.OpenDatabaseFile(path_, "", shared2);
    // While first holds the lock, second can neither commit (20213) nor read the page count
    // (20236); after the unlock the same commit goes through.
    ASSERT_TRUE(first.LockDatabase());
    TQORPage* page = second.GetPage(0, 2, true, QOR_PAGE_TABLE_RECORD);
    page->SetDirty(true);
    second.PutPage(page);
    EXPECT_QOR_ERROR(20213, second.ApplyChanges(0));
    EXPECT_QOR_ERROR(20236, second.GetTotalPageCount());
    first.UnlockDatabase();
    second.ApplyChanges(0);
}

TEST_F(DiskPageManagerTest, MultiUserReadersRevalidateCachedPagesByStamp) {
    {
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        CommitPage(pm, QOR_PAGE_TABLE_RECORD, "v1");
    }
    TQOROpenDatabaseOptions a{.multiUser = true}, b{.multiUser = true};
    TQORDiskPageManager writer, reader;
    writer.OpenDatabaseFile(path_, "", a);
    reader.OpenDatabaseFile(path_, "", b);
    TQORPage* seen = reader.GetPage(0, 2, true, QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(TextOf(seen, 2), "v1");
    reader.PutPage(seen);

    TQORPage* page = writer.GetPage(0, 2, true, QOR_PAGE_TABLE_RECORD);
    std::memcpy(page->Data(), "v2", 2);
    page->SetDirty(true);
    writer.PutPage(page);
    writer.ApplyChanges(0);

    // The reader cached page 2 with v1; after the writer commits v2, the reader's next GetPage
    // returns v2 rather than its cached copy.
    seen = reader.GetPage(0, 2, true, QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(TextOf(seen, 2), "v2");
    reader.PutPage(seen);
}
} // namespace

namespace {
// Reuses the page manager fixture, with its path_, under its own name.
class SpillTest : public DiskPageManagerTest {};

TEST_F(SpillTest, ALargeTransactionMovesPagesOutOfMemoryAndStillCommitsOrRollsBack) {
    // Built under the same low memory report as the cache test; the assertion below requires the
    // spill limit to be under the 100 committed pages.
    QORSetFreePhysicalMemoryOverride(4 * 65536);
    TQORDiskPageManager pm;
    QORSetFreePhysicalMemoryOverride(std::nullopt);
    pm.CreateDatabaseFile(path_);
    // Committed pages, more than the session may hold dirty in memory.
    std::vector<std::int32_t> existing;
    for (int i = 0; i < 100; ++i)
        existing.push_back(CommitPage(pm, QOR_PAGE_TABLE_RECORD, ("committed" + std::to_string(i)).c_str()));
    const std::vector<std::uint8_t> committedFile = ReadAll(path_);
    const std::size_t limit = pm.SpillLimit();
    ASSERT_LT(limit, existing.size());

    // Copies the text with its terminating zero so text() can read it back as a C string.
    auto set = [&](TQORPage* page, const std::string& text) {
        std::memcpy(page->Data(), text.c_str(), text.size() + 1);
        page->SetDirty(true);
        pm.PutPage(page);
    };
    // Adds 200 new pages and rewrites all 100 committed ones, tagged with the version letter: R5
    // for new page 5, Rx5 for existing page 5.
    auto fill = [&](char version) {
        std::vector<std::int32_t> pages;
        for (int i = 0; i < 200; ++i) {
            TQORPage* page = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
            pages.push_back(page->PageNo());
            set(page, version + std::to_string(i));
        }
        // Changed existing pages leave memory too, but never for the database file.
        for (std::size_t i = 0; i < existing.size(); ++i)
            set(pm.GetPage(0, existing[i], true, QOR_PAGE_TABLE_RECORD),
                version + std::string("x") + std::to_string(i));
        return pages;
    };
    auto text = [&](int session, std::int32_t pageNo) {
        TQORPage* page = pm.GetPage(session, pageNo, true, QOR_PAGE_ANY);
        std::string t = reinterpret_cast<const char*>(page->Data());
        pm.PutPage(page);
        return t;
    };
    // Compares each committed page's 4096 bytes at its file offset with the snapshot taken before
    // the transaction.
    auto existingUntouched = [&] {
        const std::vector<std::uint8_t> now = ReadAll(path_);
        for (const std::int32_t pageNo : existing) {
            const auto at = static_cast<std::size_t>(pm.PageOffset(pageNo));
            ASSERT_LE(at + 4096, now.size());
            ASSERT_TRUE(std::equal(now.begin() + at, now.begin() + at + 4096, committedFile.begin() + at))
                << "page " << pageNo;
        }
    };

    auto pages = fill('R');
    // However many pages were changed, the session keeps no more than the limit dirty in memory.
    EXPECT_LE(pm.DirtyPageCount(0), limit);
    existingUntouched();
    EXPECT_EQ(text(0, pages[0]), "R0");     // read back from the file into the session's own list
    EXPECT_EQ(text(0, existing[0]), "Rx0"); // read back from the scratch file
    EXPECT_EQ(text(1, existing[1]), "committed1");
    // Rollback drops both kinds of moved change: the last used page returns to the last committed
    // page, and existing page 0 reads its committed text again.
    pm.CancelChanges(0);
    EXPECT_EQ(pm.Header().lastUsedPageNo, existing.back());
    EXPECT_EQ(text(0, existing[0]), "committed0");

    pages = fill('C');
    existingUntouched();
    // Changed again after parking: the newest content is the one committed.
    set(pm.GetPage(0, existing[0], true, QOR_PAGE_TABLE_RECORD), "again");
    // Commit writes every moved page plus the in-memory change; reopening gives a fresh cache, so
    // every check below reads from the file.
    pm.ApplyChanges(0);
    pm.CloseDatabaseFile();
    TQOROpenDatabaseOptions options;
    pm.OpenDatabaseFile(path_, "", options);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(text(0, pages[i]), "C" + std::to_string(i));
    // existing[0] was changed twice in this transaction and holds the later text.
    EXPECT_EQ(text(0, existing[0]), "again");
    for (std::size_t i = 1; i < existing.size(); ++i)
        ASSERT_EQ(text(0, existing[i]), "Cx" + std::to_string(i));
}
} // namespace
