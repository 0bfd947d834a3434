/*
 * Tests the two BLOB stores on a scratch database. Shared pages pack several small entries, each a
 * header plus bytes under a slot identifier. Large BLOBs take chains of whole data pages plus a
 * list of those pages. QORBlobLayout::IsSmall decides which store a stored image goes to, using
 * the usable page size kD. Each fixture test creates a fresh file and cancels unapplied changes in
 * TearDown; damage tests overwrite page bytes, expect a given error, then restore what they
 * overwrote.
 */
#include <algorithm>
#include <vector>

#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORLargeBlob.h"
#include "engine/disk/QORSmallBlobPage.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

// Usable bytes per page, used as the capacity of a shared page and of each large-BLOB data page.
constexpr int kD = 4096 - 40;

// i * 7 repeats every 256 bytes; adding i >> 9 makes bytes 512 apart differ by one, so a block
// read from the wrong 512-aligned offset does not compare equal.
std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 9));
    return v;
}

// The original size is set to twice the stored size, so reads can check both fields apart (300
// stored gives 600 original).
TQORBlobHeader HeaderFor(std::size_t storedSize) {
    return {0, 0, static_cast<std::int64_t>(storedSize), static_cast<std::int64_t>(storedSize) * 2};
}

class BlobStorageTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        pm_.CreateDatabaseFile(PathOf("blobs.QOR"));
    }
    void TearDown() override {
        pm_.CancelChanges(0);
        TQORScratchFolderTest::TearDown();
    }
    TQORDiskPageManager pm_;
};

// A stored image of 4031 bytes still goes to a shared page; 4032 is the smallest large BLOB.
TEST(BlobLayoutTest, SharedPagesTakeStoredImagesBelowTheThreshold) {
    EXPECT_TRUE(QORBlobLayout::IsSmall(4031, kD));
    EXPECT_FALSE(QORBlobLayout::IsSmall(4032, kD));
}

TEST_F(BlobStorageTest, SmallBlobsKeepTheirSlotIdentifiersThroughCompaction) {
    TQORPinnedPage page(pm_, pm_.AddPage(0, QOR_PAGE_TABLE_BLOB));
    TQORSmallBlobPage view(page.Get());
    const auto a = Pattern(100, 1), b = Pattern(300, 2);
    EXPECT_EQ(view.Append(HeaderFor(a.size()), a.data(), 0), 0);
    EXPECT_EQ(view.Append(HeaderFor(b.size()), b.data(), 0), 1);
    // Used bytes are a two-byte count plus, for each entry, a 22-byte header and its data: 2 + 122
    // + 322 = 446.
    EXPECT_EQ(view.UsedBytes(), 2 + 22 + 100 + 22 + 300);

    // Remove returns the bytes freed, header included: 22 + 100 = 122.
    EXPECT_EQ(view.Remove(0), 122);
    EXPECT_EQ(view.EntryCount(), 1);
    // The second entry moved down to the first position and is still slot 1.
    EXPECT_EQ(view.FindEntry(1), TQORSmallBlobPage::kEntriesOffset);
    const TQORBlobHeader header = view.EntryHeader(view.FindEntry(1));
    EXPECT_EQ(header.storedSize, 300);
    EXPECT_EQ(header.originalSize, 600);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), view.EntryBytes(view.FindEntry(1))));
    // The next identifier starts at the entry count and skips the one in use.
    EXPECT_EQ(view.Append(HeaderFor(a.size()), a.data(), 0), 2);
    // Slot 0 was already removed, so removing it again throws 20171.
    EXPECT_QOR_ERROR(20171, view.Remove(0));

    // big is one byte longer than the space left after a 22-byte header, so it is refused with
    // 20290; one byte shorter fills the page exactly to kD.
    const auto big = Pattern(kD - view.UsedBytes() - 22 + 1, 3);
    EXPECT_QOR_ERROR(20290, view.Append(HeaderFor(big.size()), big.data(), 0));
    EXPECT_EQ(view.Append(HeaderFor(big.size() - 1), big.data(), 0), 3);
    EXPECT_EQ(view.UsedBytes(), kD);
}

TEST_F(BlobStorageTest, DamagedSharedPagesFailClearly) {
    TQORPinnedPage page(pm_, pm_.AddPage(0, QOR_PAGE_TABLE_BLOB));
    TQORSmallBlobPage view(page.Get());
    const auto a = Pattern(50, 1);
    view.Append(HeaderFor(a.size()), a.data(), 0);
    // The intact page image lets each damage start from the same bytes.
    std::vector<std::uint8_t> saved(page->Data(), page->Data() + kD);
    // {data offset, bytes}: a count beyond the page, a stored size past the page end, a negative size.
    const std::pair<int, std::vector<std::uint8_t>> damage[] = {
        {0, {0xFF, 0x7F}},
        {2 + 6, {0xF0, 0x0F, 0, 0, 0, 0, 0, 0}},
        {2 + 6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    // Both UsedBytes and Remove must detect every damage with 20300 rather than read past the
    // page.
    for (const auto& [offset, bytes] : damage) {
        std::copy(saved.begin(), saved.end(), page->Data());
        std::copy(bytes.begin(), bytes.end(), page->Data() + offset);
        EXPECT_QOR_ERROR(20300, view.UsedBytes());
        EXPECT_QOR_ERROR(20300, view.Remove(0));
    }
}

TEST_F(BlobStorageTest, LargeBlobsRoundTripAndFreeEveryPage) {
    TQORLargeBlob blobs(pm_, 0);
    // 4032 is the smallest large BLOB; D - 32 + D fills two data pages exactly, so its list
    // starts on a page of its own; 5000 data pages need a list of several pages.
    for (const std::size_t size : {std::size_t(4032), std::size_t(kD - 32 + kD),
                                   std::size_t(kD - 32 + kD - 2), std::size_t(5000) * kD - 100}) {
        const auto bytes = Pattern(size, static_cast<int>(size));
        // Write returns the first page, and ApplyChanges commits the pages so the free-space map
        // can be checked after removal.
        const std::int32_t first = blobs.Write(HeaderFor(size), bytes.data());
        pm_.ApplyChanges(0);

        const TQORLargeBlob::Pages pages = blobs.Inspect(first);
        EXPECT_TRUE(blobs.LooksLarge(first));
        EXPECT_EQ(pages.data.size(), static_cast<std::size_t>(TQORLargeBlob::DataPagesFor(size, kD)));
        const TQORBuffer back = blobs.ReadBytes(pages);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.get())) << size;
        EXPECT_EQ(pages.header.originalSize, static_cast<std::int64_t>(size) * 2);

        TQORPinnedPage head(pm_, pm_.GetPage(0, first, true, QOR_PAGE_TABLE_BLOB));
        // In the head page, offset 22 holds the page where the list starts and offset 26 its
        // offset within that page.
        const std::int32_t listStart = QORReadLE<std::int32_t>(head->Data() + 22);
        const int listOffset = QORReadLE<std::uint16_t>(head->Data() + 26);
        // At this size the data fills its pages exactly, so the list begins at offset 0 of a page
        // that holds no data; at the other sizes it starts in the last data page.
        if (size == kD - 32 + kD) {
            EXPECT_EQ(listOffset, 0);
            EXPECT_EQ(std::count(pages.data.begin(), pages.data.end(), listStart), 0);
        } else {
            EXPECT_EQ(listStart, pages.data.back());
        }
        head.Release();

        // After removal and apply, every data page and every list page must be free again.
        blobs.Remove(pages);
        pm_.ApplyChanges(0);
        for (const auto& list : {pages.data, pages.listPages})
            for (const std::int32_t pageNo : list)
                EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(pageNo)) << size << " page " << pageNo;
    }
}

TEST_F(BlobStorageTest, DamagedLargeBlobsFreeNothing) {
    TQORLargeBlob blobs(pm_, 0);
    const auto bytes = Pattern(3 * kD, 4);
    const std::int32_t first = blobs.Write(HeaderFor(bytes.size()), bytes.data());
    // A page of the record table, which a list entry can wrongly name.
    TQORPage* record = pm_.AddPage(0, QOR_PAGE_TABLE_RECORD);
    const std::int32_t other = record->PageNo();
    pm_.PutPage(record);
    pm_.ApplyChanges(0);
    const TQORLargeBlob::Pages good = blobs.Inspect(first);
    const std::int32_t listPage = good.data.back();

    // {page, data offset, int32 written}: a list entry naming another table's page, a wrong data
    // page count, a list start that is not where the size puts it, a stored size of -1.
    struct Damage {
        std::int32_t pageNo;
        int offset;
        std::int32_t value;
        int code;
    };
    const int listOffset = QORReadLE<std::uint16_t>(
        TQORPinnedPage(pm_, pm_.GetPage(0, first, true, QOR_PAGE_TABLE_BLOB))->Data() + 26);
    const Damage damage[] = {
        {listPage, listOffset + 4, other, 20153},
        {first, 28, 7, 20301},
        {first, 22, first, 20301},
        {first, 6, -1, 20301},
    };
    // Each damage is undone before the next, so exactly one fault is present per check; the inner
    // scope releases the pin before Inspect runs.
    for (const Damage& d : damage) {
        std::int32_t saved;
        {
            TQORPinnedPage page(pm_, pm_.GetPage(0, d.pageNo, true, QOR_PAGE_TABLE_BLOB));
            saved = QORReadLE<std::int32_t>(page->Data() + d.offset);
            QORWriteLE(page->Data() + d.offset, d.value);
        }
        SCOPED_TRACE(d.offset);
        EXPECT_QOR_ERROR(d.code, blobs.Inspect(first));
        TQORPinnedPage page(pm_, pm_.GetPage(0, d.pageNo, true, QOR_PAGE_TABLE_BLOB));
        QORWriteLE(page->Data() + d.offset, saved);
    }
    // After all damage is undone, Inspect gives the same data pages as before.
    EXPECT_EQ(blobs.Inspect(first).data, good.data);
}

} // namespace
