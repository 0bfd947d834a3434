/*
 * Tests the memory record manager and memory tables. The record manager tests cover slot
 * allocation, record numbers that skip freed slots, approximate positions and scans. The table
 * tests work through a TQORMemoryTestCursor on a table "Details" with a not-null Title and a Year
 * checked between 1900 and 2100; its posts run the constraint check before writing. They cover
 * constraint names and messages, where the cursor lands after updates and deletes, and how a
 * filter, record counts and record numbers follow records added by a second cursor.
 */
#include <gtest/gtest.h>

#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORSearchExpression.h"
#include "engine/memory/QORMemoryDatabaseData.h"
#include "engine/memory/QORMemoryRecordManager.h"
#include "engine/memory/QORMemoryTableData.h"
#include "tests/QORExpectError.h"
#include "tests/engine/memory/QORMemoryTestCursor.h"

namespace {
// Writes a four-byte record filled with one byte, matching the record size of 4 given to the
// manager, and returns the ID it was stored under.
TQORRecordID Insert(TQORMemoryRecordManager& records, std::uint8_t byte) {
    std::uint8_t buffer[4] = {byte, byte, byte, byte};
    TQORRecordID id;
    EXPECT_TRUE(records.InsertRecord(0, buffer, id));
    return id;
}

TEST(MemoryRecordManager, SlotsAreNeverReusedAndRecordNumbersSkipFreeSlots) {
    TQORMemoryRecordManager records(4, 3);
    for (std::uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(Insert(records, i).Number, i);
    TQORRecordID slot0{0, 0};
    ASSERT_TRUE(records.DeleteRecord(0, slot0));
    // Slot 0 is free, yet the new record goes to slot 5: freed slots are not handed out again
    // while other records remain.
    EXPECT_EQ(Insert(records, 9).Number, 5);
    TQORRecordID slot1{1, 0};
    ASSERT_TRUE(records.DeleteRecord(0, slot1));
    EXPECT_FALSE(records.DeleteRecord(0, slot1)) << "a free slot cannot be deleted twice";
    // Live slots 2, 3, 4, 5: record number 3 (0-based 2) is slot 4, slot 5 is number 4.
    EXPECT_EQ(records.RecordNoToSlot(2), 4);
    EXPECT_EQ(records.SlotToRecordNo(5), 4);
    // Only four records are live, so 0-based record number 4 has no slot, and freed slot 1 has no
    // record number.
    EXPECT_EQ(records.RecordNoToSlot(4), -1);
    EXPECT_EQ(records.SlotToRecordNo(1), -1);
    EXPECT_EQ(records.MinRecordNo(), 2);
    // The approximate number stays within the count however sparse the slots are.
    for (std::int32_t slot = 2; slot <= 5; ++slot) {
        const std::int64_t n = records.GetApproxRecordNo(0, {slot, 0});
        EXPECT_GE(n, 1);
        EXPECT_LE(n, records.RecordCount());
    }
    TQORRecordRequest request;
    request.Mode = grmNext;
    request.BeforeFirst = true;
    // A scan from before the first record skips the freed slots 0 and 1.
    records.GetRecord(0, request);
    EXPECT_EQ(request.Result, grrFound);
    EXPECT_EQ(request.RecordID.Number, 2);
}

TEST(MemoryRecordManager, DeletingTheOnlyRecordStartsAgainAtSlotZero) {
    TQORMemoryRecordManager records(4, 10);
    Insert(records, 1);
    TQORRecordID id{0, 0};
    ASSERT_TRUE(records.DeleteRecord(0, id));
    EXPECT_EQ(records.RecordCount(), 0);
    EXPECT_EQ(records.MinRecordNo(), 0);
    EXPECT_EQ(records.MaxRecordNo(), 0);
    TQORRecordRequest request;
    request.Mode = grmNext;
    request.BeforeFirst = true;
    records.GetRecord(0, request);
    EXPECT_EQ(request.Result, grrEndReached);
    // Unlike the test above, emptying the manager resets it, so the next insert goes to slot 0.
    EXPECT_EQ(Insert(records, 2).Number, 0);
    // A manager built with a first argument of 0 is rejected with 10011.
    EXPECT_QOR_ERROR(10011, TQORMemoryRecordManager(0, 10));
}

// A filter on the integer field Year: Year >= minimum.
class TYearAtLeast : public TQORSearchExpression {
public:
    TYearAtLeast(const TQORFieldDefs& fields, std::int32_t minimum) : fields_(fields), minimum_(minimum) {}
    // Reads field 1 at its MemoryOffset with memcpy, which avoids an unaligned integer read; a
    // null year never passes.
    bool IsTrue(TQORCursor&, const std::uint8_t* record) override {
        const TQORFieldDef& year = fields_.Field(1);
        if (IsFieldNull(1, record)) return false;
        std::int32_t value;
        std::memcpy(&value, record + year.MemoryOffset, 4);
        return value >= minimum_;
    }
    // These overrides offer no index matches or key conditions, so the filter acts only through
    // IsTrue.
    void MatchIndexes(TQORCursor&, const TQORIndexDefs&, TQORScanSearchConditionArray&) override {}
    bool ExtendKeyCondition(TQORCursor&, const TQORIndexDef&, TQORScanSearchCondition&) override {
        return false;
    }
    void RemoveConjunct(TQORExpressionNode*) override {}
    void RestoreConjunct(TQORExpressionNode*) override {}
    bool HasConjunctsLeft() const override { return true; }

private:
    const TQORFieldDefs& fields_;
    std::int32_t minimum_;
};

class MemoryTable : public ::testing::Test {
protected:
    MemoryTable() : database_(nullptr) {
        session_.SessionID = 0;
        fields_.AddField("Title", fdtString, 30);
        fields_.AddField("Year", fdtInteger);
        // The not-null constraint is given no name, so a generated one is used; the first test
        // expects "$C_NotNull$Details$Title".
        constraints_.AddNotNull("", "Title", 0);
        constraints_.AddCheck("YearRange", "Year", 0, Int(1900), Int(2100));
        cursor_ = std::make_unique<TQORMemoryTestCursor>(session_, database_, "Details");
        cursor_->CreateTable(fields_, indexes_, constraints_);
        cursor_->OpenTable(nullptr, nullptr, nullptr);
    }
    static TQORVariant Int(std::int32_t v) {
        TQORVariant value;
        value.SetAsInteger(v);
        return value;
    }
    // Clears the buffer first so that a null title leaves field 0 null. The post runs the
    // constraint check, which throws on a violation rather than returning a code.
    int Add(TQORMemoryTestCursor& cursor, const char* title, std::int32_t year) {
        cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
        if (title) {
            TQORVariant text;
            text.SetAsString(title);
            cursor.SetFieldValue(text, 0, cursor.RecordBuffer.get(), true);
        }
        cursor.SetFieldValue(Int(year), 1, cursor.RecordBuffer.get(), true);
        return cursor.Post(true);
    }
    std::vector<std::string> Titles(TQORMemoryTestCursor& cursor) {
        std::vector<std::string> titles;
        // Reading with grmNext from First also yields the first record, as the expected lists
        // show, so First leaves the cursor before it.
        cursor.First();
        while (cursor.GetRecord(grmNext) == grrFound)
            titles.push_back(cursor.GetFieldValue(0, true).AsString());
        return titles;
    }

    TQORBaseSession session_;
    TQORMemoryDatabaseData database_;
    TQORFieldDefs fields_;
    TQORIndexDefs indexes_;
    TQORConstraintDefs constraints_;
    std::unique_ptr<TQORMemoryTestCursor> cursor_;
};

TEST_F(MemoryTable, ConstraintsAreNamedAndCheckedWithTheirMessages) {
    TQORTableData& table = *cursor_->TableData();
    EXPECT_EQ(table.ConstraintManager().ConstraintDefs().Constraint(0).Name, "$C_NotNull$Details$Title");
    ASSERT_EQ(Add(*cursor_, "Alien", 1979), 0);
    try {
        Add(*cursor_, nullptr, 1980);
        ADD_FAILURE() << "a null title passed";
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30026);
        EXPECT_EQ(e.Text(),
                  "Constraint '$C_NotNull$Details$Title' violated. Value in field 'Title' cannot be null");
    }
    try {
        Add(*cursor_, "Metropolis", 1800);
        ADD_FAILURE() << "a year below the bound passed";
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30029);
        EXPECT_EQ(e.Text(),
                  "Constraint 'YearRange' violated. Value in field 'Year' cannot be lower than '1900'");
    }
    // A year above the upper bound of 2100 raises 30030, a code distinct from the lower bound's
    // 30029; rejected posts store nothing.
    EXPECT_QOR_ERROR(30030, Add(*cursor_, "Future", 2200));
    EXPECT_EQ(table.GetRecordCount(cursor_.get()), 1);
}

TEST_F(MemoryTable, InsertUpdateDeleteKeepTheCursorOnTheRightRecord) {
    for (const char* title : {"A", "B", "C"})
        ASSERT_EQ(Add(*cursor_, title, 2000), 0);
    EXPECT_EQ(Titles(*cursor_), (std::vector<std::string>{"A", "B", "C"}));
    // Record numbers start at 1, so 2 is "B", which the post below rewrites as "B2".
    cursor_->SetRecNo(2);
    TQORVariant text;
    text.SetAsString("B2");
    cursor_->SetFieldValue(text, 0, cursor_->RecordBuffer.get(), true);
    ASSERT_EQ(cursor_->Post(false), 0);
    ASSERT_EQ(cursor_->Delete(), 0);
    EXPECT_EQ(cursor_->GetFieldValue(0, true).AsString(), "C") << "the next record follows a delete";
    ASSERT_EQ(cursor_->Delete(), 0);
    EXPECT_EQ(cursor_->GetFieldValue(0, true).AsString(), "A") << "after the last record, the prior one";
    ASSERT_EQ(cursor_->Delete(), 0);
    // Deleting the last remaining record leaves the cursor before the first.
    EXPECT_TRUE(cursor_->BeforeFirst);
    // DeleteTable(0, false) is expected to raise 20017 while this cursor still has the table open.
    EXPECT_QOR_ERROR(20017, cursor_->TableData()->DeleteTable(0, false));
}

TEST_F(MemoryTable, FilterCountsRecNoAndStaleBitmapFollowOtherCursors) {
    for (std::int32_t year : {1950, 2001, 1960, 2005, 2010})
        ASSERT_EQ(Add(*cursor_, ("Y" + std::to_string(year)).c_str(), year), 0);
    TYearAtLeast filter(cursor_->FieldDefs, 2000);
    // Each filter change is followed by ResetRecordBitmap so the visible records are worked out
    // again under it.
    cursor_->Filter = &filter;
    cursor_->ResetRecordBitmap();
    // Of 1950, 2001, 1960, 2005 and 2010, three years reach 2000.
    EXPECT_EQ(cursor_->GetRecordCount(), 3);
    EXPECT_EQ(Titles(*cursor_), (std::vector<std::string>{"Y2001", "Y2005", "Y2010"}));
    cursor_->SetRecNo(2);
    EXPECT_EQ(cursor_->GetFieldValue(0, true).AsString(), "Y2005");
    // Record numbers count only visible records: Y2005 is the second of them.
    EXPECT_EQ(cursor_->GetRecNo(), 2);
    cursor_->SetRecNo(99);
    EXPECT_EQ(cursor_->GetFieldValue(0, true).AsString(), "Y2010")
        << "beyond the count: the last visible record";

    TQORMemoryTestCursor other(session_, database_, "Details");
    other.OpenTable(nullptr, nullptr, nullptr);
    ASSERT_EQ(Add(other, "Y2020", 2020), 0);
    ASSERT_EQ(Add(other, "Y1930", 1930), 0);
    // The other cursor adds one record that passes the filter and one that fails. This cursor's
    // bitmap is marked stale, and the count and list then show just Y2020 added after the earlier
    // records.
    EXPECT_TRUE(cursor_->RecordBitmap->IsStale());
    EXPECT_EQ(cursor_->GetRecordCount(), 4);
    EXPECT_EQ(Titles(*cursor_), (std::vector<std::string>{"Y2001", "Y2005", "Y2010", "Y2020"}));

    TYearAtLeast none(cursor_->FieldDefs, 3000);
    cursor_->Filter = &none;
    cursor_->ResetRecordBitmap();
    cursor_->First();
    EXPECT_EQ(cursor_->GetRecord(grmNext), grrEndReached);
    EXPECT_EQ(cursor_->GetRecordCount(), 0);
    // With no visible record, the record number is -1.
    EXPECT_EQ(cursor_->GetRecNo(), -1);
    // Cleared before the local filters are destroyed, so the fixture's cursor keeps no pointer to
    // them.
    cursor_->Filter = nullptr;
}
} // namespace
