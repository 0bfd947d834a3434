// The row store: rows read back in their order or sorted (stably), the same whether they stayed in
// memory or went through batches of work tables and merges of batches, read again after a
// rewind; values wider than their declared columns, and of a type only the values tell.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/sql/operators/QORRowStore.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/operators/QOROperatorTestSupport.h"

using namespace qortest;

namespace {

TQORVariant Int(int n) {
    TQORVariant value;
    value.SetAsInteger(n);
    return value;
}

TQORVariant Text(const std::string& text) {
    TQORVariant value;
    value.SetAsString(text);
    return value;
}

TQORVariant Null() {
    TQORVariant value(bdtInteger);
    value.SetNull();
    return value;
}

std::string RowText(const TQORRow& row) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i)
        text += (i ? "|" : "") + ValueText(row[i]);
    return text;
}

std::vector<std::string> ReadAll(TQORRowStore& store) {
    std::vector<std::string> rows;
    TQORRow row;
    while (store.Next(row))
        rows.push_back(RowText(row));
    return rows;
}

TQORFieldDef Column(const std::string& name, TQORFieldDataType type, std::int32_t size = 0) {
    TQORFieldDef def;
    def.Name = name;
    def.SetFieldType(type, size);
    return def;
}

class RowStore : public ::testing::Test {
protected:
    RowStore() { context_.Tables = &tables_; }

    // Rows of a key with repeats and NULLs, their number, and a text that grows with the number.
    static std::vector<TQORRow> Rows(int count) {
        std::vector<TQORRow> rows;
        for (int n = 0; n < count; ++n)
            rows.push_back(
                {n % 9 == 4 ? Null() : Int((n * 37) % 11), Int(n), Text(std::string(1 + n % 5, 'x'))});
        return rows;
    }
    static std::vector<TQORFieldDef> Columns() {
        return {Column("Key", fdtInteger), Column("N", fdtInteger), Column("Text", fdtString, 1)};
    }

    TTestTables tables_;
    TQORExecContext context_;
};

struct TOrderCase {
    const char* Name;
    std::vector<TQORSortColumn> Order;
};

TEST_F(RowStore, ReadsRowsBackTheSameInMemoryAndThroughBatches) {
    const TOrderCase orders[] = {
        {"as added", {}}, {"by key", {{0, false}}}, {"by key descending, text", {{0, true}, {2, false}}}};
    constexpr int kRows = 600; // at a limit of 1, 300 batches: merges of two generations
    const std::vector<TQORRow> input = Rows(kRows);
    for (const TOrderCase& order : orders)
        for (const std::int64_t limit : {100000, 7, 1}) {
            SCOPED_TRACE(std::string(order.Name) + ", memory row limit " + std::to_string(limit));
            context_.MemoryRowLimit = limit;
            std::vector<TQORRow> sorted = input;
            QORSortRows(sorted, order.Order); // stable: the reference
            std::vector<std::string> expected;
            for (const TQORRow& row : sorted)
                expected.push_back(RowText(row));

            TQORRowStore store(context_, Columns(), order.Order);
            for (const TQORRow& row : input)
                store.Add(row);
            store.Finish();
            EXPECT_EQ(store.Spilled(), limit < kRows);
            EXPECT_EQ(store.Count(), kRows);
            EXPECT_EQ(ReadAll(store), expected);
            store.Rewind();
            EXPECT_EQ(ReadAll(store), expected);
        }
}

TEST_F(RowStore, KeepsValuesWiderThanTheirColumnAndLearnsUntypedColumns) {
    // The text column says one byte; its values are longer, some in several bytes per character.
    // The second column's type is told only by its values.
    const std::vector<std::string> texts = {"a", "日本語のテキスト", "ünïcødé", std::string(300, 'w'), "b"};
    std::vector<TQORFieldDef> columns = {Column("Text", fdtString, 1), TQORFieldDef()};
    context_.MemoryRowLimit = 1;
    TQORRowStore store(context_, columns);
    for (std::size_t i = 0; i < texts.size(); ++i)
        store.Add({Text(texts[i]), i == 0 ? TQORVariant() : Int(int(i))});
    store.Finish();
    ASSERT_TRUE(store.Spilled());
    TQORRow row;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(store.Next(row));
        EXPECT_EQ(row[0].AsString(), texts[i]);
        if (i > 0) {
            EXPECT_EQ(row[1].DataType(), bdtInteger);
            EXPECT_EQ(row[1].AsInteger(), int(i));
        }
    }
    // The fields for all the rows hold the widest value.
    const TQORFieldDefs fields = store.Fields().Fields();
    EXPECT_EQ(fields.Field(0).Size, 300);
    EXPECT_EQ(fields.Field(1).FieldType, fdtInteger);
}

TEST_F(RowStore, SpillsWhenTheRowsOutgrowTheByteLimit) {
    context_.MemoryByteLimit = 4096;
    TQORRowStore store(context_, Columns());
    for (const TQORRow& row : Rows(10))
        store.Add(row);
    EXPECT_FALSE(store.Spilled());
    for (const TQORRow& row : Rows(200))
        store.Add(row);
    EXPECT_TRUE(store.Spilled());
    store.Finish();
    EXPECT_EQ(ReadAll(store).size(), 210u);
}

TEST_F(RowStore, ClearDropsEveryRowAndTakesNewOnes) {
    context_.MemoryRowLimit = 2;
    TQORRowStore store(context_, Columns(), {{1, true}});
    for (const TQORRow& row : Rows(20))
        store.Add(row);
    store.Finish();
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(store.Spilled());
    for (const TQORRow& row : Rows(2))
        store.Add(row);
    store.Finish();
    EXPECT_EQ(ReadAll(store), (std::vector<std::string>{"4|1|xx", "0|0|x"}));
}

TEST_F(RowStore, StopsAddingWhenTheQueryIsCancelled) {
    std::atomic<bool> cancel{false};
    context_.Cancel = &cancel;
    TQORRowStore store(context_, Columns());
    store.Add(Rows(1)[0]);
    cancel = true;
    EXPECT_QOR_ERROR(20357, store.Add(Rows(1)[0]));
}

} // namespace
