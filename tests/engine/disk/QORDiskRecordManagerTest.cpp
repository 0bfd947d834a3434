#include <vector>

#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORDiskRecordManager.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

constexpr int kObjectID = 7;

class DiskRecordManagerTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        pm_.CreateDatabaseFile(PathOf("records.QOR"));
        // A null bitmap byte, a 4-byte number and a 95-byte string: 100 stored bytes, 40 a page.
        fields_.AddField("ID", fdtInteger);
        fields_.AddField("Title", fdtString, 95);
        fields_.CalcOffsets();
        records_ = std::make_unique<TQORDiskRecordManager>(pm_, fields_, kObjectID);
        records_->SetRecordSize();
        records_->CreatePageIndex(0);
        pm_.ApplyChanges(0);
    }
    void TearDown() override {
        pm_.CancelChanges(0);
        TQORScratchFolderTest::TearDown();
    }
    TQORRecordID Insert(std::int32_t id) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(fields_.MemoryRecordSize()));
        SetFieldData(0, fields_, &id, buffer.data());
        TQORRecordID rid;
        EXPECT_TRUE(records_->InsertRecord(0, buffer.data(), rid));
        return rid;
    }
    // The ID of the record a navigation step lands on, or -result - 1 when it lands on none.
    std::int32_t Step(TQORGetRecordMode mode, TQORRecordID from, bool first = false, bool last = false) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(fields_.MemoryRecordSize()));
        TQORRecordRequest request;
        request.Mode = mode;
        request.RecordID = from;
        request.RecordBuffer = buffer.data();
        request.BeforeFirst = first;
        request.AfterLast = last;
        records_->GetRecord(0, request);
        if (request.Result != grrFound) return -static_cast<int>(request.Result) - 1;
        std::int32_t id = 0;
        GetFieldData(0, fields_, &id, buffer.data());
        return id;
    }

    TQORDiskPageManager pm_;
    TQORFieldDefs fields_;
    std::unique_ptr<TQORDiskRecordManager> records_;
};

constexpr std::int32_t kBeginning = -2, kEnd = -3, kNotFound = -4;

TEST_F(DiskRecordManagerTest, RecordsFillPagesInOrderAndCountByOrdinal) {
    ASSERT_EQ(records_->RecordsPerPage(), 40);
    EXPECT_EQ(Step(grmNext, {}, true), kEnd); // empty table
    EXPECT_EQ(Step(grmPrior, {}, false, true), kEnd);

    std::vector<TQORRecordID> ids;
    for (int i = 0; i < 41; ++i)
        ids.push_back(Insert(i));
    EXPECT_EQ(ids[0].Slot, 0);
    EXPECT_EQ(ids[39].Number, ids[0].Number);
    EXPECT_EQ(ids[39].Slot, 39);
    EXPECT_NE(ids[40].Number, ids[0].Number); // the 41st opens a second page
    EXPECT_EQ(ids[40].Slot, 0);
    EXPECT_EQ(records_->RecordCount(), 41);
    EXPECT_EQ(records_->GetRecordNo(0, ids[40]), 41);
    EXPECT_EQ(records_->GetRecordIDByNo(0, 41), ids[40]);
    EXPECT_EQ(records_->GetRecordIDByNo(0, 17), ids[16]);

    EXPECT_EQ(Step(grmNext, {}, true), 0);
    EXPECT_EQ(Step(grmPrior, {}, false, true), 40);
    EXPECT_EQ(Step(grmNext, ids[39]), 40); // across the page boundary
    EXPECT_EQ(Step(grmPrior, ids[40]), 39);
    EXPECT_EQ(Step(grmNext, ids[40]), kEnd);
    EXPECT_EQ(Step(grmPrior, ids[0]), kBeginning);
    EXPECT_EQ(Step(grmCurrent, ids[5]), 5);
    EXPECT_EQ(Step(grmCurrent, {}, true), kNotFound);

    TQORRecordID gone = ids[5];
    EXPECT_TRUE(records_->DeleteRecord(0, gone));
    EXPECT_FALSE(records_->DeleteRecord(0, gone));
    EXPECT_EQ(Step(grmCurrent, ids[5]), kNotFound);
    EXPECT_EQ(Step(grmNext, ids[4]), 6);
    // Pages with room are filled before a new page is taken: the index offers the last page
    // first, and the first page once the last one is full.
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(Insert(100 + i).Number, ids[40].Number);
    EXPECT_EQ(Insert(99), ids[5]);
}

TEST_F(DiskRecordManagerTest, AnEmptiedPageIsFreedAtCommit) {
    std::vector<TQORRecordID> ids;
    for (int i = 0; i < 42; ++i)
        ids.push_back(Insert(i));
    pm_.ApplyChanges(0);
    const std::int32_t second = ids[40].Number;
    for (int i = 40; i < 42; ++i)
        records_->DeleteRecord(0, ids[i]);
    pm_.ApplyChanges(0);
    EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(second));
    EXPECT_EQ(Step(grmNext, ids[39]), kEnd);
    // Next from a record whose page is gone answers the end; prior lands on the last record.
    EXPECT_EQ(Step(grmNext, ids[40]), kEnd);
    EXPECT_EQ(Step(grmPrior, ids[40]), 39);
}

TEST_F(DiskRecordManagerTest, RebuildRestoresADamagedPageIndex) {
    std::vector<TQORRecordID> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(Insert(i));
    for (int i = 0; i < 100; i += 3)
        records_->DeleteRecord(0, ids[static_cast<std::size_t>(i)]);
    pm_.ApplyChanges(0);
    const std::int64_t count = records_->RecordCount();

    // Damage: the index loses its pages and the count is wrong.
    records_->PageIndex().Clear(0);
    records_->SetCounters(5, records_->ChangeCounter());
    EXPECT_QOR_ERROR(20292, records_->PageIndex().CheckTotal(0, count));
    records_->RebuildPageIndex(0);
    EXPECT_EQ(records_->RecordCount(), count);
    EXPECT_NO_THROW(records_->PageIndex().CheckTotal(0, count));
    EXPECT_EQ(Step(grmNext, {}, true), 1);
    EXPECT_EQ(Step(grmPrior, {}, false, true), 98);
    EXPECT_EQ(records_->GetRecordNo(0, ids[98]), count);
}

TEST_F(DiskRecordManagerTest, AListedPageThatIsNoLongerOursIsReportedNotSkipped) {
    std::vector<TQORRecordID> ids;
    for (int i = 0; i < 45; ++i)
        ids.push_back(Insert(i));
    pm_.ApplyChanges(0);
    {
        TQORPinnedPage page(pm_, pm_.GetPage(0, ids[44].Number, true, QOR_PAGE_TABLE_RECORD));
        page->SetOwner(kObjectID + 1);
        page->SetDirty(true);
    }
    // Walking off the first page would end the scan early with 40 of 45 records.
    EXPECT_QOR_ERROR(20303, Step(grmNext, ids[39]));
    EXPECT_QOR_ERROR(20303, Step(grmCurrent, ids[44]));
}

TEST_F(DiskRecordManagerTest, RecordsThatFitNoPageAreRefused) {
    TQORFieldDefs wide;
    wide.AddField("Text", fdtString, 4096);
    wide.CalcOffsets();
    TQORDiskRecordManager records(pm_, wide, kObjectID);
    EXPECT_QOR_ERROR(20174, records.SetRecordSize());
}

} // namespace
