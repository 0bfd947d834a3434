// Live results ordered through an index whose leading columns the WHERE equalities fix: the same
// rows in the same order as the query's work table, and a first page and record count that read
// about what they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/engine/sql/operators/QOROperatorTestSupport.h"

using namespace qortest;

namespace {

struct TIndexShape {
    const char* Name;
    std::vector<TQORIndexColumn> Columns;
};

// AddCreated hands back a base reference; the cast reaches Name and Columns so the shape can be
// copied in.
TQORIndexDefs MakeIndexes(const std::vector<TIndexShape>& shapes) {
    TQORIndexDefs indexes;
    for (const TIndexShape& shape : shapes) {
        auto& index = static_cast<TQORIndexDef&>(indexes.AddCreated());
        index.Name = shape.Name;
        index.Columns = shape.Columns;
    }
    return indexes;
}

struct TRun {
    std::vector<std::string> Rows;
    std::int64_t Count = 0;
    std::string Explain;
};

// Parses with no parameters and runs the first command as a union; live asks for a live cursor,
// which must then not be read-only. The braced list is evaluated in order, so the count is taken
// after every row has been read.
TRun Execute(TTestTables& tables, const std::string& sql, bool live) {
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript(sql, &params);
    TQORQueryExecutor executor(tables);
    TQORQueryResult result =
        executor.Execute(dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0)), live);
    EXPECT_EQ(result.ReadOnly, !live) << sql;
    TRun run{ReadRows(*result.Cursor), result.Cursor->GetRecordCount(), result.Explain};
    return run;
}

TEST(LiveOrderIndex, LiveResultsThroughFixedLeadingColumnsEqualTheWorkTable) {
    // Categories and titles that differ only in case, NULLs, and repeated titles within a category.
    const TQORIndexDefs indexes = MakeIndexes({
        {"CatTitle", {{"Category", false, false, 4}, {"Title", false, false, 4}}},
        {"CatTitleDown", {{"Category", false, false, 4}, {"Title", true, false, 4}}},
        {"LooseCatTitle", {{"Category", false, true, 4}, {"Title", false, false, 4}}},
        {"NoCase", {{"Category", false, true, 4}, {"Title", false, true, 4}}},
        {"NumCatTitle", {{"n", false, false, 0}, {"Category", false, false, 4}, {"Title", false, false, 4}}},
        {"CatTitleN", {{"Category", false, false, 4}, {"Title", false, false, 4}, {"n", false, false, 0}}},
    });
    struct TQueryCase {
        std::string Sql;
        const char* Index; // the index the live result must be ordered through, or nullptr
    };
    // The literal may stand left of the column, an extra non-equality condition keeps the index,
    // and a fixed leading column may also appear in ORDER BY. A value with no rows still goes
    // through the index. DESC picks CatTitleDown, which differs from CatTitle only in Title's
    // second flag.
    const std::vector<TQueryCase> queries = {
        {"SELECT * FROM T WHERE Category = 'a' ORDER BY Title", "CatTitle"},
        {"SELECT * FROM T WHERE 'A' = Category ORDER BY Title DESC", "CatTitleDown"},
        {"SELECT * FROM T WHERE Category = 'ab' AND n > 1 ORDER BY Title", "CatTitle"},
        {"SELECT * FROM T WHERE n = 2 AND Category = 'b' ORDER BY Title", "NumCatTitle"},
        {"SELECT * FROM T WHERE n = 2 AND Category = 'B' ORDER BY Category, Title", "NumCatTitle"},
        {"SELECT * FROM T WHERE Category = 'b' ORDER BY Title, n", "CatTitleN"},
        {"SELECT * FROM T WHERE Category = 'zz' ORDER BY Title", "CatTitle"},
        // Not fixed: a range, an OR, a partial comparison, an order the indexes do not give.
        {"SELECT * FROM T WHERE Category >= 'a' ORDER BY Title", nullptr},
        {"SELECT * FROM T WHERE Category = 'a' OR Category = 'b' ORDER BY Title", nullptr},
        {"SELECT * FROM T WHERE Category LIKE 'a%' ORDER BY Title", nullptr},
        {"SELECT * FROM T WHERE Category = 'a' ORDER BY n, Title", nullptr},
        {"SELECT * FROM T WHERE Category IS NULL ORDER BY Title", nullptr},
    };
    // Eight data sets of 20 + 15·seed rows (35 for seed 1, up to 140 for seed 8), each run through
    // every query.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](const std::vector<std::string>& values) {
            return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
        };
        std::vector<std::vector<std::string>> rows;
        const int count = 20 + int(seed) * 15;
        // The values differ only in case, with "~" for NULL, so the live order and matching must
        // agree with the work table on exactly these.
        for (int i = 0; i < count; ++i)
            rows.push_back({pick({"a", "A", "b", "B", "ab", "~"}), pick({"x", "X", "y", "xy", "Xy", "~"}),
                            pick({"1", "2", "3", "~"})});
        TTestTables tables;
        tables.Create("T", {{"Category", fdtString, 4}, {"Title", fdtString, 4}, {"n", fdtInteger}}, rows,
                      indexes);
        for (const TQueryCase& query : queries) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ": " + query.Sql);
            const TRun live = Execute(tables, query.Sql, true);
            // The same query without live gives the work table that the live result is compared
            // against.
            const TRun work = Execute(tables, query.Sql, false);
            EXPECT_EQ(live.Rows, work.Rows);
            // The live cursor's count must match the rows read, not just the rows themselves.
            EXPECT_EQ(live.Count, std::int64_t(work.Rows.size()));
            // This phrase in the explain text marks a live order through an index; it must appear
            // exactly for the cases that name one.
            const bool ranged = live.Explain.find("within the WHERE equalities") != std::string::npos;
            EXPECT_EQ(ranged, query.Index != nullptr) << live.Explain;
            if (query.Index) {
                // The trailing blank keeps CatTitle from matching inside CatTitleN or
                // CatTitleDown.
                EXPECT_NE(live.Explain.find(std::string("index ") + query.Index + " "), std::string::npos)
                    << live.Explain;
            }
        }
    }
}

TEST(LiveOrderIndex, FirstRowsAndCountOfACategoryReadOnlyWhatTheyShow) {
    // 4000 rows in 8 categories: the category has 500, of which the first page shows 50.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> expected;
    for (int i = 0; i < 4000; ++i) {
        // 7919 shares no factor with 4000, so i * 7919 % 4000 gives each i a different title; for
        // i = 3, 23757 % 4000 = 3757, so cat3 gets "title 3757". Every eighth row falls in cat3,
        // 500 in all.
        rows.push_back({"cat" + std::to_string(i % 8), "title " + std::to_string((i * 7919) % 4000)});
        if (i % 8 == 3) expected.push_back(rows.back()[1]);
    }
    std::sort(expected.begin(), expected.end()); // digits and one blank: byte order is the collation's
    expected.resize(50);
    TTestTables tables;
    tables.Create("T", {{"Category", fdtString, 10}, {"Title", fdtString, 20}}, rows,
                  MakeIndexes({{"Exact", {{"Category", false, false, 10}, {"Title", false, false, 20}}}}));
    // Opened only to reach the table's shared data and its read counter.
    const std::unique_ptr<TQORCursor> probe = tables.OpenTable("", "T", false);
    const TQORTableData& table = *probe->TableData();
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript("SELECT * FROM T WHERE Category = 'cat3' ORDER BY Title", &params);
    TQORQueryExecutor executor(tables);

    // Counted from before execution, so opening the result, counting it and reading the page all
    // fall under the limit below.
    const std::int64_t before = table.RecordReads();
    TQORQueryResult result =
        executor.Execute(dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0)), true);
    TQORCursor& cursor = *result.Cursor;
    // The count of 500 must come without reading the category's records.
    EXPECT_EQ(cursor.GetRecordCount(), 500);
    std::vector<std::string> shown;
    // As in ReadRows, First comes before the first grmNext, which then yields row one.
    cursor.First();
    for (int i = 0; i < 50 && cursor.GetRecord(grmNext) == grrFound; ++i)
        shown.push_back(ValueText(cursor.GetFieldValue(1, true)));
    EXPECT_EQ(shown, expected);
    // The page's 50 rows and a few more, not the category's 500 nor the table's 4000.
    EXPECT_LT(table.RecordReads() - before, 60);
}

TEST(LiveOrderIndex, ARecordEditedOutOfTheRangeKeepsItsNeighbours) {
    // "c" moves to a category after the range or before it; either way the step from it finds the
    // neighbours it had, counted (through the record bitmap) or not.
    for (const bool counted : {false, true})
        for (const TQORGetRecordMode mode : {grmNext, grmPrior})
            for (const char* moveTo : {"zz", "aa"}) {
                SCOPED_TRACE(std::string(counted ? "counted, " : "") +
                             (mode == grmNext ? "next, " : "prior, ") + moveTo);
                TTestTables tables;
                // Titles are stored out of order with an "out" row among them; within "in" the
                // index gives a, b, c, d, e.
                tables.Create(
                    "T", {{"Category", fdtString, 5}, {"Title", fdtString, 5}},
                    {{"in", "d"}, {"in", "a"}, {"out", "bb"}, {"in", "e"}, {"in", "c"}, {"in", "b"}},
                    MakeIndexes({{"Exact", {{"Category", false, false, 5}, {"Title", false, false, 5}}}}));
                TQORSQLProcessor processor;
                TQORSQLParams params;
                processor.ParseScript("SELECT * FROM T WHERE Category = 'in' ORDER BY Title", &params);
                TQORQueryExecutor executor(tables);
                TQORQueryResult result =
                    executor.Execute(dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0)), true);
                ASSERT_NE(result.Explain.find("index Exact "), std::string::npos) << result.Explain;
                TQORCursor& cursor = *result.Cursor;
                // In the counted runs the count is taken before the edit, so the later count must
                // reflect the edit.
                if (counted) {
                    ASSERT_EQ(cursor.GetRecordCount(), 5);
                }
                cursor.First();
                // Steps forward to c, the third record in the range.
                for (const char* title : {"a", "b", "c"}) {
                    ASSERT_EQ(cursor.GetRecord(grmNext), grrFound);
                    ASSERT_EQ(ValueText(cursor.GetFieldValue(1, true)), title);
                }
                TQORVariant category;
                category.SetAsString(moveTo);
                // Field 0 is Category; "zz" sorts after "in" and "aa" before it, so either way c
                // leaves the range.
                cursor.SetFieldValue(category, 0, cursor.RecordBuffer.get(), true);
                // Post(false) writes the edit; 0 means it succeeded.
                ASSERT_EQ(cursor.Post(false), 0);
                ASSERT_EQ(cursor.GetRecord(mode), grrFound);
                // From the edited record, the step still lands on c's old neighbours: d forward, b
                // backward.
                EXPECT_EQ(ValueText(cursor.GetFieldValue(1, true)), mode == grmNext ? "d" : "b");
                if (counted) {
                    // Four records remain in the range once c has left it.
                    EXPECT_EQ(cursor.GetRecordCount(), 4);
                }
            }
}

} // namespace
