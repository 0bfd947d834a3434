/*
 * Tests the page-chained internal files of a database. Transacted files hold writes per session,
 * and other sessions see them only after ApplyChanges. Direct files are sized once, then read,
 * written and byte-locked straight on disk. Each test starts from a fresh database that SetUp
 * creates in a scratch folder through pm_. Chain follows committed next-page links to count a
 * file's pages and find them. The first page of a chain holds a 10-byte file header before its
 * content, so it carries kD - 10 content bytes and each later page carries kD.
 */
#include <cstring>
#include <numeric>

#include "engine/core/QORException.h"
#include "engine/compression/QORCompressionCodec.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORInternalDBDirectAccessFile.h"
#include "engine/disk/QORInternalDBTransactedAccessFile.h"
#include "engine/disk/QORInternalFileLayout.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

constexpr int kD = 4096 - 40; // page data size

class InternalFileTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        pm_.CreateDatabaseFile(PathOf("files.QOR"));
    }
    // Gives the same bytes for the same seed, and each seed step shifts every byte by 7, so
    // content from two writes cannot be confused; seed 1 gives 7 at i = 0 and, through the i >> 8
    // term, 6 at i = 256.
    static std::vector<std::uint8_t> Pattern(std::size_t n, int seed = 1) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<std::uint8_t>((i * 31 + seed * 7) ^ (i >> 8));
        return v;
    }
    // The page numbers of a chain, from the committed file.
    std::vector<std::int32_t> Chain(std::int32_t first) {
        std::vector<std::int32_t> chain;
        // The walk stops at the -1 end marker, or after 100 pages so that a chain looping back on
        // itself ends the walk rather than the test.
        for (std::int32_t n = first; n != -1 && chain.size() < 100;) {
            chain.push_back(n);
            TQORPage* page = pm_.GetPage(0, n, true, QOR_PAGE_ANY);
            n = page->NextPage();
            pm_.PutPage(page);
        }
        return chain;
    }

    TQORDiskPageManager pm_;
};

TEST_F(InternalFileTest, ChainsBreakWhereThePositionRuleSays) {
    TQORInternalDBTransactedAccessFile file(pm_, QOR_PAGE_TABLE_METADATA);
    file.CreateFile(0);
    // Each case is a content size and the pages it needs: kD - 10 fills the first page, kD - 9
    // spills one byte onto a second, 2 * kD - 10 fills exactly two, and 2 * kD needs 10 bytes of a
    // third; an empty file still keeps one page.
    const std::pair<int, std::size_t> cases[] = {
        {0, 1}, {kD - 10, 1}, {kD - 9, 2}, {2 * kD - 10, 2}, {2 * kD, 3}};
    for (const auto& [size, pages] : cases) {
        const auto content = Pattern(static_cast<std::size_t>(size), size);
        file.WriteFile(0, content.data(), 0, 0, size);
        // Chain reads the committed file, so each write is applied before its pages are counted.
        pm_.ApplyChanges(0);
        EXPECT_EQ(Chain(file.FirstPageNo()).size(), pages) << size;
        std::vector<std::uint8_t> back(static_cast<std::size_t>(size));
        file.ReadFile(0, back.data(), true, size);
        EXPECT_EQ(back, content) << size;
    }
    // Content byte D - 10 is the first byte of the second page's data area.
    auto content = Pattern(kD);
    file.WriteFile(0, content.data(), 0, 0, kD);
    pm_.ApplyChanges(0);
    TQORPage* second = pm_.GetPage(0, Chain(file.FirstPageNo())[1], true, QOR_PAGE_TABLE_METADATA);
    EXPECT_EQ(second->Data()[0], content[kD - 10]);
    pm_.PutPage(second);

    // Shrinking gives the surplus pages back at commit.
    const auto before = Chain(file.FirstPageNo());
    file.WriteFile(0, content.data(), 0, 0, 5);
    pm_.ApplyChanges(0);
    EXPECT_EQ(Chain(file.FirstPageNo()).size(), 1u);
    EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(before[1]));
    EXPECT_EQ(file.GetSize(0), 5);
}

TEST_F(InternalFileTest, CompressedContentKeepsBothSizes) {
    TQORInternalDBTransactedAccessFile file(pm_, QOR_PAGE_TABLE_METADATA);
    file.CreateFile(0);
    std::vector<std::uint8_t> text(20000);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = "metadata "[i % 9];
    // The repetitive text must compress to under a tenth of its 20000 bytes with each algorithm,
    // while GetFileInfo still reports the original size and the algorithm used.
    for (const int algorithm : {QOR_COMPRESSION_ZLIB, QOR_COMPRESSION_BZIP}) {
        file.WriteFile(0, text.data(), 6, algorithm, static_cast<std::int32_t>(text.size()));
        pm_.ApplyChanges(0);
        const auto info = file.GetFileInfo(0, true);
        EXPECT_EQ(info.originalSize, 20000);
        EXPECT_LT(info.storedSize, 2000);
        EXPECT_EQ(info.algorithm, algorithm);
        std::vector<std::uint8_t> back(text.size());
        file.ReadFile(0, back.data(), true, static_cast<std::int32_t>(back.size()));
        EXPECT_EQ(back, text);
    }
}

TEST_F(InternalFileTest, TransactedFilesFollowTheirSession) {
    TQORInternalDBTransactedAccessFile file(pm_, QOR_PAGE_TABLE_LIST);
    file.CreateFile(0);
    const auto first = Pattern(100, 1);
    file.WriteFile(0, first.data(), 0, 0, 100);
    pm_.ApplyChanges(0);

    // Three pages of uncommitted content from session 0 make the chain grow with new pages.
    const auto second = Pattern(3 * kD, 2);
    file.WriteFile(0, second.data(), 0, 0, 3 * kD);
    // Another session still reads the committed content.
    std::vector<std::uint8_t> seen(100);
    file.ReadFile(1, seen.data(), true, 100);
    EXPECT_EQ(seen, first);
    const auto lastUsed = pm_.Header().lastUsedPageNo;
    // Cancelling hands back the pages the uncommitted growth took, so the last used page number
    // drops, and session 0 reads the committed 100 bytes again from a one-page chain.
    pm_.CancelChanges(0);
    EXPECT_LT(pm_.Header().lastUsedPageNo, lastUsed);
    file.ReadFile(0, seen.data(), true, 100);
    EXPECT_EQ(seen, first);
    EXPECT_EQ(Chain(file.FirstPageNo()).size(), 1u);
}

TEST_F(InternalFileTest, TransactedErrors) {
    TQORInternalDBTransactedAccessFile file(pm_, QOR_PAGE_TABLE_LIST);
    std::uint8_t buffer[16] = {};
    // Reading or writing before CreateFile fails with 30389, creating twice fails with 30383, and
    // asking for 11 bytes of a 10-byte file fails with 30387.
    EXPECT_QOR_ERROR(30389, file.ReadFile(0, buffer, true, 1));
    EXPECT_QOR_ERROR(30389, file.WriteFile(0, buffer, 0, 0, 1));
    file.CreateFile(0);
    EXPECT_QOR_ERROR(30383, file.CreateFile(0));
    file.WriteFile(0, buffer, 0, 0, 10);
    pm_.ApplyChanges(0);
    EXPECT_QOR_ERROR(30387, file.ReadFile(0, buffer, true, 11));

    // Sizes that claim more content than the chain holds, or a damaged compressed content, are
    // reported, never read past.
    auto damage = [&](TQORInternalFileHeader header, bool fill) {
        // Encodes the given header at the start of the first page's data area, and with fill set
        // overwrites 4000 bytes after the 10 header bytes; the page stays an uncommitted change of
        // session 0, undone by the CancelChanges below.
        TQORPage* page = pm_.GetPage(0, file.FirstPageNo(), true, QOR_PAGE_TABLE_LIST);
        header.Encode(page->Data());
        if (fill) std::memset(page->Data() + 10, 0x77, 4000);
        page->SetDirty(true);
        pm_.PutPage(page);
    };
    std::vector<std::uint8_t> big(50000);
    damage({50000, 50000, 0}, false);
    EXPECT_QOR_ERROR(20237, file.ReadFile(0, big.data(), true, 50000)); // more pages than the file has
    damage({100, 50, 0}, false);
    EXPECT_QOR_ERROR(20237, file.ReadFile(0, big.data(), true, 50)); // stored as is, yet sizes differ
    // The first header field is read as the stored byte count: 4100 exceeds the kD - 10 = 4046
    // bytes the first page carries, so the compressed content would run onto a second page this
    // file does not have.
    damage({4100, 2000000000, QOR_COMPRESSION_ZLIB}, true);
    EXPECT_QOR_ERROR(30388, file.ReadFile(0, big.data(), true, 100)); // needs a second page
    // A stored size of 100 fits the page, so the read gets as far as the 0x77 fill and reports it
    // as damaged compressed content.
    damage({100, 2000000000, QOR_COMPRESSION_ZLIB}, true);
    EXPECT_QOR_ERROR(20189, file.ReadFile(0, big.data(), true, 100));
    pm_.CancelChanges(0);
}

TEST_F(InternalFileTest, DirectFilesReadAndWriteOnTheDiskAtPositions) {
    TQORInternalDBDirectAccessFile small(pm_, QOR_PAGE_ACTIVE_SESSIONS);
    // Direct files take their size when created and are committed by the system session; after
    // that their bytes change on disk without a transaction.
    small.CreateFile(500);
    TQORInternalDBDirectAccessFile large(pm_, QOR_PAGE_TABLE_LOCKS);
    large.CreateFile(3 * kD);
    pm_.ApplyChanges(QOR_SYSTEM_SESSION);

    TQORInternalDBDirectAccessFile reopened(pm_, QOR_PAGE_ACTIVE_SESSIONS);
    reopened.OpenFile(small.FirstPageNo());
    EXPECT_EQ(reopened.GetSize(), 500);
    EXPECT_EQ(reopened.UsableSize(), kD - 10); // one page: its whole content area
    const auto data = Pattern(500);
    EXPECT_EQ(reopened.DirectWriteBuffer(data.data(), 500, 0), 500);
    // Writes must end within GetSize, so 2 bytes at 499 of 500 fail. Reads may reach the end of
    // the page's usable area: at kD - 10 a read returns 0 bytes, and kD - 9 lies past that area.
    EXPECT_QOR_ERROR(20158, reopened.DirectWriteBuffer(data.data(), 2, 499));
    EXPECT_QOR_ERROR(20159, reopened.DirectReadBuffer(nullptr, 1, kD - 9));
    std::uint8_t byte;
    EXPECT_EQ(reopened.DirectReadBuffer(&byte, 1, kD - 10), 0);

    TQORInternalDBDirectAccessFile spanning(pm_, QOR_PAGE_TABLE_LOCKS);
    spanning.OpenFile(large.FirstPageNo());
    const auto wide = Pattern(3 * kD, 3);
    EXPECT_EQ(spanning.DirectWriteBuffer(wide.data(), 3 * kD, 0), 3 * kD);
    std::vector<std::uint8_t> back(3 * kD);
    EXPECT_EQ(spanning.DirectReadBuffer(back.data(), 3 * kD, 0), 3 * kD);
    EXPECT_EQ(back, wide);
    // Straight on the disk: the bytes are in the file without any commit.
    const auto file = ReadAll(PathOf("files.QOR"));
    const auto second = Chain(large.FirstPageNo())[1];
    // The raw file byte just after the second page's 40-byte header already holds content byte kD
    // - 10.
    EXPECT_EQ(file[380 + second * 4096 + 40], wide[kD - 10]);

    TQORInternalDBDirectAccessFile wrongType(pm_, QOR_PAGE_TABLE_LOCKS);
    // A file object opened for another page type refuses this file's first page, and one that
    // never opened a file refuses to lock.
    EXPECT_QOR_ERROR(20155, wrongType.OpenFile(small.FirstPageNo()));
    EXPECT_QOR_ERROR(20156, wrongType.LockByte(0));
}

TEST_F(InternalFileTest, DirectFileByteLocksExcludeOtherHolders) {
    TQORInternalDBDirectAccessFile locks(pm_, QOR_PAGE_TABLE_LOCKS);
    locks.CreateFile(2 * kD);
    pm_.ApplyChanges(QOR_SYSTEM_SESSION);

    TQORDiskPageManager other;
    TQOROpenDatabaseOptions options{.multiUser = true};
    // pm_ is reopened with multiUser set, like the second manager, so both hold the same file at
    // once.
    pm_.CloseDatabaseFile();
    pm_.OpenDatabaseFile(PathOf("files.QOR"), "", options);
    TQOROpenDatabaseOptions otherOptions{.multiUser = true};
    other.OpenDatabaseFile(PathOf("files.QOR"), "", otherOptions);
    TQORInternalDBDirectAccessFile mine(pm_, QOR_PAGE_TABLE_LOCKS), theirs(other, QOR_PAGE_TABLE_LOCKS);
    mine.OpenFile(locks.FirstPageNo());
    theirs.OpenFile(locks.FirstPageNo());

    ASSERT_TRUE(mine.LockByte(kD)); // on the second page
    EXPECT_FALSE(theirs.LockByte(kD));
    EXPECT_TRUE(theirs.IsByteLocked(kD));
    // A region counts as locked only if it covers a locked byte: kD - 20 with length 21 ends at
    // kD, length 20 stops at kD - 1, and length 0 covers nothing.
    EXPECT_TRUE(theirs.IsRegionLocked(kD - 20, 21));
    EXPECT_FALSE(theirs.IsRegionLocked(kD - 20, 20));
    EXPECT_FALSE(theirs.IsRegionLocked(kD, 0));
    // Locks are taken per byte, so the byte next to another holder's lock is still free.
    EXPECT_TRUE(theirs.LockByte(kD + 1));
    // Only one holder at a time gets the whole-file lock; the other gets it after UnlockFile.
    EXPECT_TRUE(mine.LockFile());
    EXPECT_FALSE(theirs.LockFile());
    EXPECT_TRUE(mine.UnlockFile());
    EXPECT_TRUE(theirs.LockFile());

    // Deleting frees every page of the chain at the system session's commit.
    const auto chain = Chain(locks.FirstPageNo());
    mine.DeleteFile();
    pm_.ApplyChanges(QOR_SYSTEM_SESSION);
    for (const auto n : chain)
        EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(n));
}
} // namespace
