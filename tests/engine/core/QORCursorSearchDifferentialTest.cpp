// The cursor engine against a brute-force filter: random memory tables (with and without
// indexes, NULLs, duplicates, mixed case) and random conjunctions of comparisons, offered to the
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

// One comparison "field op value"; NULL fields never satisfy it. A conjunct that only stands for
// "field IS NOT NULL" comes with every comparison, so that a key condition never has to answer
// for NULLs (which sort before every value in an index).
struct TConjunct {
    std::int32_t field = 0;
    TQORKeyOperation op = kopEqual; // in value order
    TTestValue value;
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
                // A case-insensitive index cannot answer a case-sensitive comparison.
                if (fields.IndexOfName(first.FieldName) != c.field || first.CaseInsensitive) continue;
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
                                                       key + field.MemoryOffset, false, false));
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
};

class CursorSearchDifferential : public testing::Test {
protected:
    std::mt19937 rng_{424242};

    TTestValue RandomValue(std::int32_t field) {
        if (rng_() % 8 == 0) return TTestValue::Null();
        if (field == 2) return TTestValue::Text(kWords[rng_() % 6]);
        return TTestValue::Int(std::int32_t(rng_() % (field == 0 ? 10 : 4)));
    }

    // Brute force: the records that match, in the cursor's order (natural or its index).
    std::vector<TQORRecordID> Expected(TIndexedTable& table, TConjunction& filter,
                                       const TIndexChoice* order) {
        struct TRow {
            TQORRecordID id;
            TQORBuffer record;
        };
        std::vector<TRow> rows;
        TQORMemoryTestCursor& cursor = table.Cursor();
        TQORRecordRequest request;
        request.Mode = grmNext;
        request.BeforeFirst = true;
        for (;;) {
            TQORBuffer record = cursor.AllocRecordBuffer();
            request.RecordBuffer = record.get();
            table.Table().RecordManager()->GetRecord(0, request);
            if (request.Result != grrFound) break;
            if (filter.Matches(record.get())) rows.push_back({request.RecordID, std::move(record)});
        }
        const TQORFieldDefs& fields = cursor.FieldDefs;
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

    static std::vector<TQORRecordID> Walk(TQORMemoryTestCursor& cursor, bool forward) {
        std::vector<TQORRecordID> ids;
        if (forward)
            cursor.First();
        else
            cursor.Last();
        while (cursor.GetRecord(forward ? grmNext : grmPrior) == grrFound)
            ids.push_back(cursor.RecordID);
        if (!forward) std::reverse(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(CursorSearchDifferential, FilteredRowsEqualABruteForceFilterInSetAndOrder) {
    for (int round = 0; round < 300; ++round) {
        TIndexedTable table;
        TQORFieldDefs fields;
        fields.AddField("A", fdtInteger);
        fields.AddField("B", fdtInteger);
        fields.AddField("S", fdtString, 12);
        TQORIndexDefs indexes;
        std::vector<const TIndexChoice*> chosen;
        for (const TIndexChoice& choice : kIndexChoices)
            if (rng_() % 3 == 0) {
                indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef(choice.name, choice.columns)));
                chosen.push_back(&choice);
            }
        table.Create(fields, indexes);
        const int records = 1 + int(rng_() % 150);
        std::vector<TQORRecordID> live;
        for (int r = 0; r < records; ++r)
            live.push_back(table.Insert({RandomValue(0), RandomValue(1), RandomValue(2)}));
        // Some deletes leave holes in the natural order.
        for (int d = 0; d < records / 10; ++d) {
            const std::size_t victim = rng_() % live.size();
            table.Delete(live[victim]);
            live.erase(live.begin() + std::ptrdiff_t(victim));
        }

        for (int query = 0; query < 8; ++query) {
            std::vector<TConjunct> comparisons(1 + rng_() % 3);
            for (TConjunct& c : comparisons) {
                c.field = std::int32_t(rng_() % 3);
                c.op = TQORKeyOperation(1 + rng_() % 5);
                do
                    c.value = RandomValue(c.field);
                while (c.value.IsNull());
            }
            TConjunction filter(table, comparisons);
            TQORMemoryTestCursor& cursor = table.Cursor();
            const TIndexChoice* order =
                chosen.empty() || rng_() % 2 ? nullptr : chosen[rng_() % chosen.size()];
            table.Order(order ? order->name : ""); // selects the cursor's index
            const std::vector<TQORRecordID> expected = Expected(table, filter, order);
            const std::string where = "round " + std::to_string(round) + " query " + std::to_string(query) +
                                      " order " + (order ? order->name : "natural");

            cursor.Filter = &filter;
            cursor.ResetRecordBitmap();
            EXPECT_EQ(cursor.GetRecordCount(), std::int64_t(expected.size())) << where;
            EXPECT_EQ(Walk(cursor, true), expected) << where << " with bitmap";
            // Without a bitmap every step is planned and executed afresh.
            auto bitmap = std::move(cursor.RecordBitmap);
            EXPECT_EQ(Walk(cursor, true), expected) << where << " forward";
            EXPECT_EQ(Walk(cursor, false), expected) << where << " backward";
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
    }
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
