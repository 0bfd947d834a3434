// The cursor engine against a brute-force filter: random memory tables (with and without
// indexes, NULLs, duplicates, mixed case, strings longer than their indexed size with accents and
// multi-byte characters at the cut) and random conjunctions of comparisons, offered to the
// planner as key conditions on the indexes that can answer them. The rows a filtered cursor
// visits, forward and backward, with and without a record bitmap, must be exactly the rows the
// filter keeps, in the cursor's order.
#include <algorithm>
#include <random>

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORSearchExpression.h"
#include "tests/engine/memory/QORIndexedTableSupport.h"

namespace {
const char* const kWords[] = {"apple", "Apple", "APPLE", "banana", "Banana", "cherry"};
// Pieces of strings that share most of their first 20 bytes and differ in case, accent (composed
// and decomposed), base letter or a multi-byte character near the cut.
const char* const kStemLetters[] = {"a", "A", "e", "\u00E9", "E", "e\u0301"};
const char* const kTails[] = {"",       " ",          "b",      "B",      "c",
                              "\u20AC", "\U0001F600", "\u0438", "\u0439", "\u0438\u0306"};

// One comparison "field op value"; NULL fields never satisfy it. A conjunct that only stands for
// "field IS NOT NULL" comes with every comparison, so that a key condition never has to answer
// for NULLs (which sort before every value in an index).
struct TConjunct {
    std::int32_t field = 0;
    TQORKeyOperation op = kopEqual; // in value order
    TTestValue value;
    bool caseInsensitive = false;
    bool notNullOnly = false;
    bool removed = false;
};

int CompareField(const TQORFieldDef& field, const std::uint8_t* a, bool aNull, const std::uint8_t* b,
                 bool bNull, bool caseInsensitive) {
    return QORThreeWay(CompareBuffers(a, field.MemoryDataSize, field.BaseType, b, field.MemoryDataSize,
                                      field.BaseType, caseInsensitive, -1, aNull, bNull));
}

TQORKeyOperation Mirror(TQORKeyOperation op) {
    switch (op) {
    case kopLess:
        return kopGreater;
    case kopGreater:
        return kopLess;
    case kopLessEqual:
        return kopGreaterEqual;
    case kopGreaterEqual:
        return kopLessEqual;
    default:
        return op;
    }
}

class TConjunction : public TQORSearchExpression {
public:
    TConjunction(TIndexedTable& table, std::vector<TConjunct> comparisons) : table_(table) {
        for (TConjunct& c : comparisons) {
            TConjunct notNull = c;
            notNull.notNullOnly = true;
            conjuncts_.push_back(c);
            conjuncts_.push_back(notNull);
        }
        TQORMemoryTestCursor& cursor = table.Cursor();
        for (const TConjunct& c : conjuncts_) {
            keys_.push_back(cursor.AllocRecordBuffer());
            std::vector<TTestValue> values(std::size_t(c.field) + 1);
            if (!c.notNullOnly) values[std::size_t(c.field)] = c.value;
            table.Fill(cursor, keys_.back().get(), values);
        }
    }

    // The oracle: every comparison, evaluated directly.
    bool Matches(const std::uint8_t* record) const {
        for (std::size_t i = 0; i < conjuncts_.size(); ++i)
            if (!ConjunctHolds(i, record)) return false;
        return true;
    }

    bool IsTrue(TQORCursor&, const std::uint8_t* record) override {
        for (std::size_t i = 0; i < conjuncts_.size(); ++i)
            if (!conjuncts_[i].removed && !ConjunctHolds(i, record)) return false;
        return true;
    }
    void MatchIndexes(TQORCursor& cursor, const TQORIndexDefs& indexDefs,
                      TQORScanSearchConditionArray& conditions) override {
        const TQORFieldDefs& fields = cursor.FieldDefs;
        for (std::size_t i = 0; i < conjuncts_.size(); ++i) {
            const TConjunct& c = conjuncts_[i];
            for (std::int32_t n = 0; n < indexDefs.Count(); ++n) {
                const TQORIndexDef& def = indexDefs.Index(n);
                const TQORIndexColumn& first = def.Columns[0];
                // An index answers comparisons of its own case sensitivity only.
                if (fields.IndexOfName(first.FieldName) != c.field ||
                    first.CaseInsensitive != c.caseInsensitive)
                    continue;
                // NOT NULL: every value, which is after NULL ascending and before it descending.
                TQORKeyOperation op = c.notNullOnly ? kopGreater : c.op;
                if (first.Descending) op = Mirror(op);
                auto condition = TQORScanSearchCondition::MakeKey(op, keys_[i].get(), cursor.RecordBufferSize,
                                                                  1, def.ObjectID, false);
                condition.AddConjunct(this, Node(i));
                conditions.Add(std::move(condition));
            }
        }
    }
    bool ExtendKeyCondition(TQORCursor&, const TQORIndexDef&, TQORScanSearchCondition&) override {
        return false;
    }
    void RemoveConjunct(TQORExpressionNode* node) override { conjuncts_[Index(node)].removed = true; }
    void RestoreConjunct(TQORExpressionNode* node) override { conjuncts_[Index(node)].removed = false; }
    bool HasConjunctsLeft() const override {
        return std::any_of(conjuncts_.begin(), conjuncts_.end(),
                           [](const TConjunct& c) { return !c.removed; });
    }
    bool AllRestored() const {
        return std::none_of(conjuncts_.begin(), conjuncts_.end(),
                            [](const TConjunct& c) { return c.removed; });
    }

private:
    // Conjunct i stands behind the opaque node i + 1.
    static TQORExpressionNode* Node(std::size_t i) { return reinterpret_cast<TQORExpressionNode*>(i + 1); }
    static std::size_t Index(TQORExpressionNode* node) { return reinterpret_cast<std::size_t>(node) - 1; }

    bool ConjunctHolds(std::size_t i, const std::uint8_t* record) const {
        const TConjunct& c = conjuncts_[i];
        const TQORFieldDef& field = table_.Cursor().FieldDefs.Field(c.field);
        if (IsFieldNull(c.field, record)) return false;
        if (c.notNullOnly) return true;
        const std::uint8_t* key = keys_[i].get();
        return QORKeyOperationHolds(c.op, CompareField(field, record + field.MemoryOffset, false,
                                                       key + field.MemoryOffset, false, c.caseInsensitive));
    }

    TIndexedTable& table_;
    std::vector<TConjunct> conjuncts_;
    std::vector<TQORBuffer> keys_;
};

struct TIndexChoice {
    const char* name;
    std::vector<TTestColumn> columns;
};

const std::vector<TIndexChoice> kIndexChoices = {
    {"IA", {{"A"}}},
    {"IADesc", {{"A", true}}},
    {"IB", {{"B"}}},
    {"IS", {{"S"}}},
    {"ISNoCase", {{"S", false, true}}},
    {"IAB", {{"A"}, {"B"}}},
    {"ISDesc", {{"S", true, false, 3}}},
    {"IT", {{"T"}}},
    {"ITNoCase", {{"T", false, true}}},
    {"ITDescNoCase", {{"T", true, true}}},
    {"ITA", {{"T"}, {"A"}}},
    {"IW", {{"W"}}},
    {"IWDesc", {{"W", true}}},
};

class CursorSearchDifferential : public testing::Test {
protected:
    std::mt19937 rng_{424242};

    TTestValue RandomValue(std::int32_t field) {
        if (rng_() % 8 == 0) return TTestValue::Null();
        if (field == 2) return TTestValue::Text(kWords[rng_() % 6]);
        if (field >= 3) return TTestValue::Text(LongText());
        return TTestValue::Int(std::int32_t(rng_() % (field == 0 ? 10 : 4)));
    }

    // 17 to 21 characters, mostly "a", then up to two tails: around the 20-byte cut.
    std::string LongText() {
        std::string text;
        for (int i = 17 + int(rng_() % 5); i > 0; --i)
            text += rng_() % 5 == 0 ? kStemLetters[rng_() % std::size(kStemLetters)] : "a";
        for (int i = int(rng_() % 3); i > 0; --i)
            text += kTails[rng_() % std::size(kTails)];
        return text;
    }

    static void CreateTable(TIndexedTable& table, const TQORIndexDefs& indexes) {
        TQORFieldDefs fields;
        fields.AddField("A", fdtInteger);
        fields.AddField("B", fdtInteger);
        fields.AddField("S", fdtString, 12);
        fields.AddField("T", fdtString, 80);
        fields.AddField("W", fdtWideString, 40);
        table.Create(fields, indexes);
    }

    // Brute force: the records that match, in the cursor's order (natural or its index).
    std::vector<TQORRecordID> Expected(TIndexedTable& table, TConjunction& filter,
                                       const TIndexChoice* order) {
        using TRow = TIndexedTable::TStoredRecord;
        std::vector<TRow> rows = table.AllRecords();
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const TRow& row) { return !filter.Matches(row.record.get()); }),
                   rows.end());
        const TQORFieldDefs& fields = table.Cursor().FieldDefs;
        std::stable_sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
            if (order)
                for (const TTestColumn& column : order->columns) {
                    const std::int32_t n = fields.IndexOfName(column.field);
                    const TQORFieldDef& field = fields.Field(n);
                    int c = CompareField(field, a.record.get() + field.MemoryOffset,
                                         IsFieldNull(n, a.record.get()), b.record.get() + field.MemoryOffset,
                                         IsFieldNull(n, b.record.get()), column.caseInsensitive);
                    if (column.descending) c = -c;
                    if (c != 0) return c < 0;
                }
            return a.id < b.id;
        });
        std::vector<TQORRecordID> ids;
        for (const TRow& row : rows)
            ids.push_back(row.id);
        return ids;
    }

    // At most one step more than the table has records: a walk that comes round again stops.
    static std::vector<TQORRecordID> Walk(TIndexedTable& table, bool forward) {
        TQORMemoryTestCursor& cursor = table.Cursor();
        std::vector<TQORRecordID> ids;
        if (forward)
            cursor.First();
        else
            cursor.Last();
        const std::int64_t limit = table.Table().RecordManager()->RecordCount() + 1;
        while (std::int64_t(ids.size()) < limit && cursor.GetRecord(forward ? grmNext : grmPrior) == grrFound)
            ids.push_back(cursor.RecordID);
        if (!forward) std::reverse(ids.begin(), ids.end());
        return ids;
    }

    // The filter on the cursor (in the order of the index named, natural without one) shows the
    // rows brute force finds: counted, walked both ways with and without a bitmap, and located.
    void ExpectFilterMatches(TIndexedTable& table, TConjunction& filter, const TIndexChoice* order,
                             const std::string& where) {
        TQORMemoryTestCursor& cursor = table.Cursor();
        table.Order(order ? order->name : ""); // selects the cursor's index
        const std::vector<TQORRecordID> expected = Expected(table, filter, order);

        cursor.Filter = &filter;
        cursor.ResetRecordBitmap();
        EXPECT_EQ(cursor.GetRecordCount(), std::int64_t(expected.size())) << where;
        EXPECT_EQ(Walk(table, true), expected) << where << " with bitmap";
        // Without a bitmap every step is planned and executed afresh.
        auto bitmap = std::move(cursor.RecordBitmap);
        EXPECT_EQ(Walk(table, true), expected) << where << " forward";
        EXPECT_EQ(Walk(table, false), expected) << where << " backward";
        cursor.RecordBitmap = std::move(bitmap);
        EXPECT_TRUE(filter.AllRestored()) << where;
        cursor.Filter = nullptr;

        // Locate finds the first match in the cursor's order.
        if (table.Table().LocateRecord(cursor, &filter)) {
            ASSERT_FALSE(expected.empty()) << where;
            EXPECT_EQ(cursor.RecordID, expected.front()) << where << " locate";
        } else {
            EXPECT_TRUE(expected.empty()) << where << " locate";
        }
    }
};

TEST_F(CursorSearchDifferential, FilteredRowsEqualABruteForceFilterInSetAndOrder) {
    for (int round = 0; round < 300; ++round) {
        TIndexedTable table;
        TQORIndexDefs indexes;
        std::vector<const TIndexChoice*> chosen;
        for (const TIndexChoice& choice : kIndexChoices)
            if (rng_() % 3 == 0) {
                indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef(choice.name, choice.columns)));
                chosen.push_back(&choice);
            }
        CreateTable(table, indexes);
        const int records = 1 + int(rng_() % 150);
        std::vector<TQORRecordID> live;
        for (int r = 0; r < records; ++r)
            live.push_back(table.Insert(
                {RandomValue(0), RandomValue(1), RandomValue(2), RandomValue(3), RandomValue(4)}));
        // Some deletes leave holes in the natural order.
        for (int d = 0; d < records / 10; ++d) {
            const std::size_t victim = rng_() % live.size();
            table.Delete(live[victim]);
            live.erase(live.begin() + std::ptrdiff_t(victim));
        }

        for (int query = 0; query < 8; ++query) {
            std::vector<TConjunct> comparisons(1 + rng_() % 3);
            for (TConjunct& c : comparisons) {
                c.field = std::int32_t(rng_() % 5);
                c.op = TQORKeyOperation(1 + rng_() % 5);
                c.caseInsensitive = c.field >= 2 && rng_() % 3 == 0;
                do
                    c.value = RandomValue(c.field);
                while (c.value.IsNull());
            }
            TConjunction filter(table, comparisons);
            const TIndexChoice* order =
                chosen.empty() || rng_() % 2 ? nullptr : chosen[rng_() % chosen.size()];
            ExpectFilterMatches(table, filter, order,
                                "round " + std::to_string(round) + " query " + std::to_string(query) +
                                    " order " + (order ? order->name : "natural"));
        }
    }
}

// Values that share their first 20 bytes up to case or accent, or differ only beyond them, under
// a comparison whose constant orders the other way from the rows' prefixes.
TEST_F(CursorSearchDifferential, FiltersThroughIndexesOfCutStringsFindTheRowsOfTheFullValues) {
    const std::string a22(22, 'a'), A22(22, 'A'), e21(21, 'e');
    struct TCase {
        std::vector<std::string> rows;
        TQORKeyOperation op;
        std::string value;
        bool caseInsensitive;
    };
    const TCase cases[] = {
        {{a22 + "B", A22}, kopGreater, A22, false},
        {{a22 + "B", A22}, kopLess, a22 + "B", false},
        {{"\u00E9" + e21 + "Z", e21 + "e"}, kopGreater, e21 + "e", true},
        {{"\u00E9" + e21 + "Z", e21 + "e"}, kopLessEqual, e21 + "e", true},
        // The cut falls inside "é" (bytes 20 and 21) on one side, after "e" on the other.
        {{std::string(19, 'e') + "\u00E9", std::string(19, 'e') + "f", std::string(20, 'e')},
         kopGreaterEqual,
         std::string(19, 'e') + "\u00E9",
         false},
    };
    for (const TCase& c : cases) {
        const std::string where = c.rows.front() + (c.caseInsensitive ? " no case" : "");
        for (const TIndexChoice& choice : {TIndexChoice{"ByT", {{"T", false, c.caseInsensitive}}},
                                           TIndexChoice{"ByTDesc", {{"T", true, c.caseInsensitive}}}}) {
            TIndexedTable table;
            TQORIndexDefs indexes;
            indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef(choice.name, choice.columns)));
            CreateTable(table, indexes);
            for (const std::string& row : c.rows)
                table.Insert({TTestValue::Null(), TTestValue::Null(), TTestValue::Null(),
                              TTestValue::Text(row), TTestValue::Text(row)});
            TConjunct comparison;
            comparison.field = 3;
            comparison.op = c.op;
            comparison.value = TTestValue::Text(c.value);
            comparison.caseInsensitive = c.caseInsensitive;
            TConjunction filter(table, {comparison});
            ASSERT_FALSE(Expected(table, filter, nullptr).empty()) << where;
            ExpectFilterMatches(table, filter, &choice, where + " " + choice.name);
            ExpectFilterMatches(table, filter, nullptr, where + " natural");
            EXPECT_EQ(table.CheckIndex(choice.name), "") << where;
        }
    }
}

// Searches without a bitmap, from the current record, in the order of an index that cuts the
// values: each step moves on to a row it has not shown.
TEST_F(CursorSearchDifferential, ASearchFromTheCurrentRecordNeverReturnsItAgain) {
    const TIndexChoice byT{"ByT", {{"T"}}};
    TIndexedTable table;
    TQORIndexDefs indexes;
    indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef(byT.name, byT.columns)));
    CreateTable(table, indexes);
    const std::string a22(22, 'a'), A22(22, 'A');
    for (const std::string& row : {A22 + "b", a22 + "c", A22 + " ", A22 + "c", a22 + " ", a22 + "B"})
        table.Insert({TTestValue::Null(), TTestValue::Null(), TTestValue::Null(), TTestValue::Text(row)});
    TConjunct comparison;
    comparison.field = 3;
    comparison.op = kopGreater;
    comparison.value = TTestValue::Text(a22 + "c");
    TConjunction filter(table, {comparison});
    TQORMemoryTestCursor& cursor = table.Cursor();
    table.Order(byT.name);
    const std::vector<TQORRecordID> expected = Expected(table, filter, &byT);
    ASSERT_EQ(expected.size(), 1u);
    cursor.Filter = &filter;
    cursor.RecordBitmap.reset();
    EXPECT_EQ(Walk(table, true), expected);
    EXPECT_EQ(Walk(table, false), expected);
    cursor.Filter = nullptr;
}

TEST_F(CursorSearchDifferential, ContradictoryBoundsEndAtOnceAndAUniqueEqualityReadsOneRecord) {
    TIndexedTable table;
    TQORFieldDefs fields;
    fields.AddField("Year", fdtInteger);
    fields.AddField("Code", fdtInteger);
    TQORIndexDefs indexes;
    indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByYear", {{"Year"}})));
    indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByCode", {{"Code"}}, true)));
    table.Create(fields, indexes);
    std::vector<TQORRecordID> ids;
    for (int n = 0; n < 2000; ++n)
        ids.push_back(table.Insert({TTestValue::Int(1950 + n % 70), TTestValue::Int(n)}));
    TQORMemoryTestCursor& cursor = table.Cursor();
    TQORTableData& data = table.Table();

    TConjunction contradiction(
        table, {{0, kopGreaterEqual, TTestValue::Int(2000)}, {0, kopLess, TTestValue::Int(1990)}});
    std::int64_t reads = data.RecordReads();
    EXPECT_FALSE(data.LocateRecord(cursor, &contradiction));
    EXPECT_EQ(data.RecordReads(), reads);

    TConjunction unique(table, {{1, kopEqual, TTestValue::Int(1234)}});
    reads = data.RecordReads();
    ASSERT_TRUE(data.LocateRecord(cursor, &unique));
    EXPECT_EQ(cursor.RecordID, ids[1234]);
    EXPECT_EQ(data.RecordReads() - reads, 1);
}
} // namespace
