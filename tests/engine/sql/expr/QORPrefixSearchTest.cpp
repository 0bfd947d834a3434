// Locate with a partial key ("begins with") in the order of an index on the searched column: the
// planner walks the index from a bound instead of testing every record, and must still stop at
// the record that the one-by-one test finds first.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/core/QORCompareBuffers.h"
#include "engine/sql/expr/QORExpression.h"
#include "tests/engine/memory/QORIndexedTableSupport.h"

namespace {

// Pieces that differ in case, accent (composed and decomposed), expansion ("ß" and "ss"),
// script and byte length, so that prefixes end inside every kind of character.
const char* const kPieces[] = {"the ", "The ", "THE ", "th\u00E9", "e\u0301", "\u00E9", "\u00DF", "ss",
                               "\u00F8", "o",   "\u65E5\u672C", "a", "A", "b", "\u0438\u0306", "\u0439",
                               " ",     "-",    "z",  "Z"};

struct TOrder {
    const char* name;
    const char* field;
    bool descending;
    bool caseInsensitive;
    std::int32_t indexedSize;
};

const TOrder kOrders[] = {
    {"ByT", "T", false, true, 20},      {"ByTCase", "T", false, false, 20}, {"ByTDesc", "T", true, true, 20},
    {"ByTShort", "T", false, true, 6},  {"ByW", "W", false, true, 20},
};

class PrefixSearch : public testing::Test {
protected:
    std::mt19937 rng_{20261213};

    std::string RandomText() {
        std::string text;
        for (int i = 1 + int(rng_() % 9); i > 0; --i)
            text += kPieces[rng_() % std::size(kPieces)];
        return text;
    }

    // The first code points of text, with the case of some ASCII letters turned.
    std::string PrefixOf(const std::string& text) {
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
        starts.push_back(text.size());
        std::string prefix = text.substr(0, starts[1 + rng_() % (starts.size() - 1)]);
        for (char& c : prefix)
            if (std::isalpha(static_cast<unsigned char>(c)) && rng_() % 3 == 0)
                c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
        return prefix;
    }

    static void CreateTable(TIndexedTable& table) {
        TQORFieldDefs fields;
        fields.AddField("T", fdtString, 60);
        fields.AddField("W", fdtWideString, 60);
        TQORIndexDefs indexes;
        for (const TOrder& order : kOrders)
            indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef(
                order.name, {{order.field, order.descending, order.caseInsensitive, order.indexedSize}})));
        table.Create(fields, indexes);
    }

    static TQORVariant ValueFor(const TQORFieldDef& field, const std::string& text) {
        TQORVariant value;
        value.SetAsString(text);
        value.ConvertTo(field.BaseType);
        return value;
    }

    // Brute force: the first record in the order's sequence whose value begins with prefix, as
    // the partial comparison decides it.
    static std::optional<TQORRecordID> FirstMatch(TIndexedTable& table, const TOrder& order,
                                                  const TQORVariant& prefix) {
        TQORMemoryTestCursor& cursor = table.Cursor();
        const std::int32_t n = cursor.FieldDefs.IndexOfName(order.field);
        const TQORFieldDef& field = cursor.FieldDefs.Field(n);
        using TRow = TIndexedTable::TStoredRecord;
        std::vector<TRow> rows = table.AllRecords();
        std::stable_sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
            int c = QORThreeWay(CompareBuffers(a.record.get() + field.MemoryOffset, field.MemoryDataSize,
                                               field.BaseType, b.record.get() + field.MemoryOffset,
                                               field.MemoryDataSize, field.BaseType, order.caseInsensitive, -1,
                                               IsFieldNull(n, a.record.get()), IsFieldNull(n, b.record.get())));
            if (order.descending) c = -c;
            return c != 0 ? c < 0 : a.id < b.id;
        });
        // The comparison the partial equality makes: both values cut to the prefix's length.
        TQORBuffer key = cursor.AllocRecordBuffer();
        cursor.InitRecordBuffer(key.get(), false);
        cursor.SetFieldValue(prefix, n, key.get(), true);
        for (const TRow& row : rows)
            if (!IsFieldNull(n, row.record.get()) &&
                CompareBuffers(row.record.get() + field.MemoryOffset, field.MemoryDataSize, field.BaseType,
                               key.get() + field.MemoryOffset, field.MemoryDataSize, field.BaseType,
                               order.caseInsensitive, prefix.StringLength(), false, false) == QOR_CMP_EQUAL)
                return row.id;
        return std::nullopt;
    }

    // Locates prefix in the order's sequence; the record found, if any.
    static std::optional<TQORRecordID> Locate(TIndexedTable& table, const TOrder& order, const TQORVariant& prefix) {
        TQORMemoryTestCursor& cursor = table.Cursor();
        cursor.IndexDefs.Assign(table.Table().IndexManager().IndexDefs());
        cursor.SetIndexName(order.name);
        TQORExpression locate;
        locate.BuildLocate(cursor, order.field, {prefix}, true, order.caseInsensitive);
        if (!table.Table().LocateRecord(cursor, &locate)) return std::nullopt;
        return cursor.RecordID;
    }
};

TEST_F(PrefixSearch, LocateFindsTheFirstRecordThatBeginsWithTheKeyInIndexOrder) {
    for (int round = 0; round < 40; ++round) {
        TIndexedTable table;
        CreateTable(table);
        std::vector<std::string> texts;
        for (int r = 1 + int(rng_() % 120); r > 0; --r) {
            texts.push_back(RandomText());
            table.Insert({TTestValue::Text(texts.back()), TTestValue::Text(texts.back())});
        }
        for (int query = 0; query < 20; ++query) {
            const std::string text = rng_() % 4 == 0 ? RandomText() : PrefixOf(texts[rng_() % texts.size()]);
            const TOrder& order = kOrders[rng_() % std::size(kOrders)];
            const TQORFieldDef& field =
                table.Cursor().FieldDefs.Field(table.Cursor().FieldDefs.IndexOfName(order.field));
            const TQORVariant prefix = ValueFor(field, text);
            const auto expected = FirstMatch(table, order, prefix);
            const auto found = Locate(table, order, prefix);
            ASSERT_EQ(found.has_value(), expected.has_value()) << "'" << text << "' in " << order.name;
            if (expected) EXPECT_EQ(*found, *expected) << "'" << text << "' in " << order.name;
        }
    }
}

// The walk starts near the key and ends past the range that can begin with it: a look-up reads a
// few records however large the table, also when nothing matches.
TEST_F(PrefixSearch, ALocateThroughTheIndexReadsFewRecords) {
    TIndexedTable table;
    CreateTable(table);
    for (int i = 0; i < 2000; ++i)
        table.Insert({TTestValue::Text("Title " + std::to_string(100000 + i * 7)), TTestValue::Null()});
    const TOrder& byT = kOrders[0];
    const TQORFieldDef& field = table.Cursor().FieldDefs.Field(0);
    for (const auto& [text, matches] : std::vector<std::pair<std::string, bool>>{
             {"title 1139", true}, {"TITLE 11396", true}, {"title 2", false}, {"Title 113966", false}}) {
        const std::int64_t before = table.Table().RecordReads();
        const auto found = Locate(table, byT, ValueFor(field, text));
        EXPECT_EQ(found.has_value(), matches) << text;
        EXPECT_LT(table.Table().RecordReads() - before, 20) << text;
        if (found)
            EXPECT_EQ(table.Cursor().GetFieldValue(0, true).AsString().rfind("Title " + text.substr(6), 0), 0u)
                << text;
    }
}

} // namespace
