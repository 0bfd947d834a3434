/*
 * Exercises the disk BLOB manager on a freshly created database with one memo field. The fixture
 * creates the file and the BLOB page index and commits them; its helpers write and read stored
 * BLOBs in session 0. The tests cover the size at which BLOBs stop sharing pages, slot numbering
 * and deletion on shared pages, an address whose slot can be read two ways, and field values
 * assigned in memory and written by StoreModifiedBlobs. TearDown cancels session 0's uncommitted
 * changes.
 */
#include <vector>

#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORDiskBlobManager.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORSmallBlobPage.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

// Byte i is (i * 13 + seed) cut to 8 bits, so seed 1 gives 1, 14, 27 and so on; different seeds
// give different contents for the same length.
std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return v;
}

class DiskBlobManagerTest : public TQORScratchFolderTest {
protected:
    // Offsets are computed before the manager is built from the field definitions, and the page
    // index is committed so each test starts with no pending changes.
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        pm_.CreateDatabaseFile(PathOf("blobs.QOR"));
        fields_.AddField("Notes", fdtMemo);
        fields_.CalcOffsets();
        blobs_ = std::make_unique<TQORDiskBlobManager>(pm_, fields_);
        blobs_->CreatePageIndex(0);
        pm_.ApplyChanges(0);
    }
    void TearDown() override {
        pm_.CancelChanges(0);
        TQORScratchFolderTest::TearDown();
    }
    // Stores bytes.size() bytes in session 0 with 99 as the original size, which ReadStored
    // reports back.
    TQORBlobAddress Write(const std::vector<std::uint8_t>& bytes) {
        return blobs_->WriteStored(0, {0, 1, static_cast<std::int64_t>(bytes.size()), 99}, bytes.data());
    }
    // Copies exactly storedSize bytes out of the descriptor.
    std::vector<std::uint8_t> Read(const TQORBlobAddress& address) {
        const TQORBlobDescriptor d = blobs_->ReadStored(0, address);
        return {d.bytes.get(), d.bytes.get() + d.storedSize};
    }
    TQORDiskPageManager pm_;
    TQORFieldDefs fields_;
    std::unique_ptr<TQORDiskBlobManager> blobs_;
};

TEST_F(DiskBlobManagerTest, SharedPagesUpToTheThresholdThenPagesOfTheirOwn) {
    // 4031 bytes still go to a shared page, while 4032 bytes get a page of their own (kLargeSlot).
    const auto shared = Bytes(4031, 1), own = Bytes(4032, 2);
    const TQORBlobAddress a = Write(shared);
    const TQORBlobAddress b = Write(own);
    EXPECT_NE(a.slot, TQORBlobAddress::kLargeSlot);
    EXPECT_EQ(b.slot, TQORBlobAddress::kLargeSlot);
    pm_.ApplyChanges(0);
    EXPECT_EQ(Read(a), shared);
    EXPECT_EQ(Read(b), own);
    EXPECT_EQ(blobs_->ReadStored(0, b).originalSize, 99);
}

TEST_F(DiskBlobManagerTest, SmallBlobsShareAPageAndKeepTheirSlots) {
    const auto first = Bytes(100, 1), second = Bytes(200, 2);
    const TQORBlobAddress a = Write(first);
    const TQORBlobAddress b = Write(second);
    EXPECT_EQ(a.pageNo, b.pageNo);
    EXPECT_EQ(a.slot, 0);
    EXPECT_EQ(b.slot, 1);
    // Deleting slot 0 moves the other entry down, yet b keeps slot 1; deleting a again raises
    // 20171.
    blobs_->DeleteStored(0, a);
    EXPECT_EQ(Read(b), second); // moved down, still slot 1
    EXPECT_QOR_ERROR(20171, blobs_->DeleteStored(0, a));
    pm_.ApplyChanges(0);
    blobs_->DeleteStored(0, b);
    pm_.ApplyChanges(0);
    EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(b.pageNo)); // the emptied page went at commit
    // The emptied page is also gone from the BLOB page index.
    EXPECT_FALSE(blobs_->PageIndex().Find(0, b.pageNo));
}

TEST_F(DiskBlobManagerTest, AnAmbiguousAddressIsDeletedOnlyWhenOneReadingHolds) {
    const auto large = Bytes(3 * 4056, 3);
    const TQORBlobAddress big = Write(large);
    const TQORBlobAddress small = Write(Bytes(10, 4));
    pm_.ApplyChanges(0);
    // Slot 255 on a shared page that has no entry 255, and on a large BLOB's first page.
    EXPECT_QOR_ERROR(20305, blobs_->DeleteStored(0, {small.pageNo, 255}));
    // The same address reads the large BLOB on big's first page, and deleting it there succeeds
    // while small's page stays in use.
    EXPECT_EQ(Read({big.pageNo, 255}), large);
    blobs_->DeleteStored(0, {big.pageNo, 255});
    pm_.ApplyChanges(0);
    EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(big.pageNo));
    EXPECT_TRUE(pm_.FreeSpace().IsPageUsed(small.pageNo));
}

TEST_F(DiskBlobManagerTest, AssignedValuesAreStoredOnPostAndEmptyValuesAreNull) {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(fields_.MemoryRecordSize()), 0);
    const auto value = Bytes(500, 5);
    // The value stays as a live descriptor until StoreModifiedBlobs writes it, reports its new
    // address in written and releases the descriptor.
    blobs_->AssignBlob(record.data(), 0, 1, 900, value.data(), static_cast<std::int64_t>(value.size()));
    EXPECT_EQ(blobs_->LiveDescriptors(), 1u);
    std::vector<TQORBlobAddress> replaced, written;
    blobs_->StoreModifiedBlobs(0, record.data(), replaced, written);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(replaced.empty());
    EXPECT_EQ(blobs_->LiveDescriptors(), 0u);
    const TQORBlobDescriptor* loaded = blobs_->ReadBlob(0, record.data(), 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->originalSize, 900);
    EXPECT_NO_THROW(blobs_->FreeRecordBlobCache(record.data(), false));
    EXPECT_NO_THROW(blobs_->CheckReleased());

    // An empty value: the field becomes NULL and the old value is handed back for deletion.
    blobs_->AssignBlob(record.data(), 0, 0, 0, nullptr, 0);
    // CheckReleased raises 20150 while an assigned value still waits to be stored.
    EXPECT_QOR_ERROR(20150, blobs_->CheckReleased());
    replaced.clear();
    written.clear();
    blobs_->StoreModifiedBlobs(0, record.data(), replaced, written);
    EXPECT_TRUE(written.empty());
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_TRUE(IsFieldNull(0, record.data()));
    // The field's address bytes decode to the Deleted address, and ReadBlob then returns null.
    EXPECT_EQ(TQORBlobAddress::Decode(record.data() + fields_.Field(0).MemoryOffset),
              TQORBlobAddress::Deleted());
    EXPECT_EQ(blobs_->ReadBlob(0, record.data(), 0), nullptr);
}

} // namespace
