// A memory table with several indexes (primary, unique, case-insensitive, descending, two
// columns) through random inserts, updates and deletes: the constraints reject exactly what a
// model says is a duplicate or a null key, with their messages, and every index stays sound and
// in model order.
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"
#include "tests/engine/memory/QORIndexedTableSupport.h"

namespace {
// One model row; an empty optional stands for a null field, which Values turns into
// TTestValue::Null.
struct TRow {
    std::optional<std::int32_t> code;
    std::optional<std::string> title;
    std::optional<std::int32_t> year;
};

// Compares titles through the engine's own CompareBuffers, so the model uses the same ordering and
// case folding as the indexes; a null title is passed as an empty buffer with its null flag set.
int CompareTitles(const std::optional<std::string>& a, const std::optional<std::string>& b, bool noCase) {
    return QORThreeWay(CompareBuffers(a ? a->c_str() : "", a ? std::int32_t(a->size()) : 0, bdtString,
                                      b ? b->c_str() : "", b ? std::int32_t(b->size()) : 0, bdtString, noCase,
                                      -1, !a, !b));
}

// Puts null before every value, so in the descending year order, whose model negates this result,
// null years come last.
int CompareInts(const std::optional<std::int32_t>& a, const std::optional<std::int32_t>& b) {
    if (a == b) return 0;
    return !a || (b && *a < *b) ? -1 : 1;
}

class MemoryIndexedTable : public testing::Test {
protected:
    void SetUp() override {
        TQORFieldDefs fields;
        fields.AddField("Code", fdtInteger);
        fields.AddField("Title", fdtString, 40);
        fields.AddField("Year", fdtInteger);
        TQORIndexDefs indexes;
        // The model orders these two indexes with CompareTitles ignoring case and with CompareInts
        // negated.
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByTitle", {{"Title", false, true}})));
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByYearDesc", {{"Year", true}})));
        table_.Create(fields, indexes);
        // Indexes added to a table bring their constraints along.
        table_.Table().AddIndex(MakeIndexDef("PK", {{"Code"}}, false, true), &table_.Cursor());
        // The message test shows that these two added indexes raise the 'C_PK$Code' primary key
        // and 'C_Unique$Title$Year' unique constraints.
        table_.Table().AddIndex(MakeIndexDef("TitleYear", {{"Title", false, true}, {"Year"}}, true),
                                &table_.Cursor());
    }

    std::vector<TTestValue> Values(const TRow& r) {
        return {r.code ? TTestValue::Int(*r.code) : TTestValue::Null(),
                r.title ? TTestValue::Text(*r.title) : TTestValue::Null(),
                r.year ? TTestValue::Int(*r.year) : TTestValue::Null()};
    }

    // The error the constraints must raise for a row (0 for none), ignoring the record `self`.
    int ExpectedError(const TRow& row, std::optional<TQORRecordID> self) {
        // The checks follow the order the engine is expected to report them in. A null code wins
        // over any duplicate, and a duplicate code wins over a duplicate title and year. For
        // example, a row with no code that repeats an existing title and year expects 30330.
        if (!row.code) return 30330;
        for (const auto& [id, other] : rows_)
            if (id != self && other.code == row.code) return 30319;
        // Titles match ignoring case, so "Alien" and "ALIEN" collide; std::optional equality makes
        // two null years equal as well.
        for (const auto& [id, other] : rows_)
            if (id != self && CompareTitles(other.title, row.title, true) == 0 && other.year == row.year)
                return 30320;
        return 0;
    }

    // Runs a post and returns the engine error code, 0 on success.
    template <typename F> int ErrorOf(F&& post) {
        // Only EQORException is caught; its text is kept so a failed assertion can show it.
        try {
            post();
        } catch (const EQORException& e) {
            lastMessage_ = e.Text();
            return e.Code();
        }
        return 0;
    }

    std::vector<TQORRecordID> ModelOrder(const std::function<int(const TRow&, const TRow&)>& compare) {
        // The map yields rows in record ID order, and ties on the key also fall back to the record
        // ID, so each index is expected to keep equal keys in record ID order.
        std::vector<std::pair<TQORRecordID, TRow>> sorted(rows_.begin(), rows_.end());
        std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            const int c = compare(a.second, b.second);
            return c != 0 ? c < 0 : a.first < b.first;
        });
        std::vector<TQORRecordID> ids;
        for (const auto& entry : sorted)
            ids.push_back(entry.first);
        return ids;
    }

    void ExpectIndexesMatchModel() {
        for (const char* name : {"ByTitle", "ByYearDesc", "PK", "TitleYear"})
            EXPECT_EQ(table_.CheckIndex(name), "") << name;
        EXPECT_EQ(table_.Order("ByTitle"), ModelOrder([](const TRow& a, const TRow& b) {
                      return CompareTitles(a.title, b.title, true);
                  }));
        EXPECT_EQ(table_.Order("ByYearDesc"),
                  ModelOrder([](const TRow& a, const TRow& b) { return -CompareInts(a.year, b.year); }));
        EXPECT_EQ(table_.Order("PK"),
                  ModelOrder([](const TRow& a, const TRow& b) { return CompareInts(a.code, b.code); }));
        EXPECT_EQ(table_.Order("TitleYear"), ModelOrder([](const TRow& a, const TRow& b) {
                      const int c = CompareTitles(a.title, b.title, true);
                      return c != 0 ? c : CompareInts(a.year, b.year);
                  }));
        // Leaves the shared cursor on natural order again before the random changes go on.
        table_.Cursor().SetIndexName("");
    }

    TRow RandomRow() {
        static const char* const titles[] = {"Alien", "alien", "ALIEN", "Brazil", "brazil", "Casablanca"};
        TRow r;
        // Each rng_ call draws a fresh number. About one code in 30 is null and codes run from 0
        // to 399, so duplicate codes become common as the table grows.
        if (rng_() % 30 != 0) r.code = std::int32_t(rng_() % 400);
        // The six titles fall into three groups ignoring case, so case-only variants sharing a
        // year hit the unique constraint; one title in ten and one year in eight are null, and
        // years run 1950 to 1989.
        if (rng_() % 10 != 0) r.title = titles[rng_() % 6];
        if (rng_() % 8 != 0) r.year = std::int32_t(1950 + rng_() % 40);
        return r;
    }

    TIndexedTable table_;
    std::mt19937 rng_{99};
    std::map<TQORRecordID, TRow> rows_;
    std::string lastMessage_;
};

TEST_F(MemoryIndexedTable, RandomChangesKeepEveryIndexAndConstraintRight) {
    TQORMemoryTestCursor& cursor = table_.Cursor();
    std::map<int, int> errorsSeen;
    for (int op = 1; op <= 3000; ++op) {
        // Kinds 0 to 4 insert, 5 to 7 update and 8 to 9 delete, about 50, 30 and 20 percent; an
        // empty model forces an insert because there is nothing to pick.
        const unsigned kind = rng_() % 10;
        if (kind < 5 || rows_.empty()) {
            const TRow row = RandomRow();
            const int expected = ExpectedError(row, std::nullopt);
            const int got = ErrorOf([&] { table_.Insert(Values(row)); });
            ASSERT_EQ(got, expected) << "insert at " << op << ": " << lastMessage_;
            // Relies on the cursor holding the new record's ID after a successful insert; a
            // rejected row stays out of the model.
            if (got == 0) rows_[cursor.RecordID] = row;
            ++errorsSeen[got];
        } else {
            auto it = rows_.begin();
            std::advance(it, rng_() % rows_.size());
            const TQORRecordID id = it->first;
            if (kind < 8) {
                const TRow row = RandomRow();
                // The updated record is left out of the duplicate search, so rewriting a row with
                // its own keys is no violation.
                const int expected = ExpectedError(row, id);
                const int got = ErrorOf([&] { table_.Update(id, Values(row)); });
                ASSERT_EQ(got, expected) << "update at " << op << ": " << lastMessage_;
                if (got == 0) it->second = row;
                ++errorsSeen[got];
            } else {
                table_.Delete(id);
                rows_.erase(it);
            }
        }
        // Every 500 operations, six times in all, each index is checked for soundness and against
        // the model's order.
        if (op % 500 == 0) ExpectIndexesMatchModel();
    }
    // Requires the run to have met success and each of the three errors, so every branch of
    // ExpectedError was exercised.
    for (const int code : {0, 30319, 30320, 30330})
        EXPECT_GT(errorsSeen[code], 0) << "the random changes never met error " << code;
}

TEST_F(MemoryIndexedTable, ConstraintMessagesNameTheConstraintAndTheFields) {
    const struct {
        TRow row;
        int code;
        const char* text;
    } cases[] = {
        {{1, "Alien", 1979}, 0, ""},
        {{1, "Brazil", 1985}, 30319, "Primary Key constraint 'C_PK$Code' violated. Duplicate found."},
        {{2, "ALIEN", 1979}, 30320, "Constraint unique 'C_Unique$Title$Year' violated. Duplicate found."},
        {{std::nullopt, "Brazil", 1985},
         30330,
         "Constraint 'C_PK$Code' violated. Value in field 'Code' cannot be null"},
        {{2, "ALIEN", 1986}, 0, ""},
    };
    // The cases run in sequence on one table. The second repeats code 1, the third repeats "Alien"
    // 1979 ignoring case, and the fourth has no code. The fifth passes because its year differs,
    // which leaves two records.
    for (const auto& c : cases) {
        // Cleared so that a successful insert, which sets no message, compares equal to the empty
        // expected text.
        lastMessage_.clear();
        EXPECT_EQ(ErrorOf([&] { table_.Insert(Values(c.row)); }), c.code) << c.text;
        EXPECT_EQ(lastMessage_, c.text);
    }
    EXPECT_EQ(table_.Table().GetRecordCount(&table_.Cursor()), 2);
}
} // namespace
