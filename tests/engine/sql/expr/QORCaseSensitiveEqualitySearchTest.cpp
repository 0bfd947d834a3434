// A case-sensitive equality on a column whose index ignores case: the index narrows the walk to
// the entries equal ignoring case, and the comparison still decides each row, so the cursor finds
// exactly the rows a test of every record finds, reading only the few in that range.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/QORCompareBuffers.h"
#include "engine/sql/expr/QORExpression.h"
#include "tests/engine/memory/QORIndexedTableSupport.h"

namespace {

// Variants of one title in case and accent, beside unrelated titles.
const char* const kTitles[] = {"Heat", "HEAT", "heat", "H\u00E9at", "He\u0301at", "Heat ", "Heath", "Hea"};

class CaseSensitiveEqualitySearch : public testing::Test {
protected:
    void SetUp() override {
        TQORFieldDefs fields;
        fields.AddField("T", fdtString, 30);
        TQORIndexDefs indexes;
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByT", {{"T", false, true, 30}})));
        table_.Create(fields, indexes);
        for (int copy = 0; copy < 3; ++copy)
            for (const char* title : kTitles)
                table_.Insert({TTestValue::Text(title)});
        for (int i = 0; i < 1000; ++i)
            table_.Insert({TTestValue::Text("Title " + std::to_string(i))});
        table_.Insert({TTestValue::Null()});
    }

    // The rows the cursor delivers with "T = value" (case-sensitive) as its SQL filter.
    std::vector<TQORRecordID> Filtered(const std::string& value, const std::string& indexName) {
        TQORMemoryTestCursor& cursor = table_.Cursor();
        TQORVariant constant;
        constant.SetAsString(value);
        TQORExpression filter;
        filter.BuildFieldCondition(cursor, "T", constant, ekEqual);
        cursor.SetSQLFilter(&filter);
        std::vector<TQORRecordID> ids = table_.Order(indexName);
        cursor.SetSQLFilter(nullptr);
        return ids;
    }

    // Brute force: the records whose value the case-sensitive comparison finds equal, in natural order.
    std::vector<TQORRecordID> Expected(const std::string& value) {
        TQORMemoryTestCursor& cursor = table_.Cursor();
        TQORVariant constant;
        constant.SetAsString(value);
        std::vector<TQORRecordID> ids;
        for (const auto& row : table_.AllRecords()) {
            if (IsFieldNull(0, row.record.get())) continue;
            TQORVariant stored;
            stored.SetAsString(
                reinterpret_cast<const char*>(row.record.get() + cursor.FieldDefs.Field(0).MemoryOffset));
            if (stored.Compare(constant, false, false, false) == QOR_CMP_EQUAL) ids.push_back(row.id);
        }
        return ids;
    }

    TIndexedTable table_;
};

TEST_F(CaseSensitiveEqualitySearch, FindsExactlyTheRowsEqualWithCaseReadingFew) {
    for (const std::string value :
         {"Heat", "HEAT", "heat", "H\u00E9at", "Heat ", "Hea", "hEAT", "Title 500"}) {
        const std::vector<TQORRecordID> expected = Expected(value);
        const std::int64_t before = table_.Table().RecordReads();
        const std::vector<TQORRecordID> found = Filtered(value, "");
        EXPECT_EQ(found, expected) << value;
        EXPECT_LT(table_.Table().RecordReads() - before, 60) << value;
        // In the order of the index, too.
        std::vector<TQORRecordID> inIndexOrder = Filtered(value, "ByT");
        std::sort(inIndexOrder.begin(), inIndexOrder.end());
        EXPECT_EQ(inIndexOrder, expected) << value;
    }
    EXPECT_TRUE(Expected("hEAT").empty());
    EXPECT_FALSE(Expected("Heat").empty());
}

} // namespace
