// Query execution on small tables: each query's rows against the expected rows (in order where
// ORDER BY fixes it, else as a multiset), result column names, and the errors of invalid queries.
#include <gtest/gtest.h>

#include "engine/memory/QORTemporaryTableData.h"
#include "platform/os/QORSystemMemory.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/operators/QOROperatorTestSupport.h"

using namespace qortest;

namespace {

// Each test gets a fresh fixture, so every test starts from these tables unchanged, even though
// some tests insert rows into tables_ or set its lock counters.
class QueryExecution : public ::testing::Test {
protected:
    // A "~" value is stored as NULL, since the IS NULL case finds Eraserhead. details has one NULL
    // Category and three SF rows. t1 and t2 each hold key 2 twice, one NULL key and a key the
    // other table lacks (1 in t1, 3 in t2), so the joins show duplicate pairing, NULLs never
    // matching, and outer joins padding.
    QueryExecution() {
        tables_.Create("details", {{"Title", fdtString, 30}, {"Released", fdtInteger}, {"Category", fdtString, 20}},
                       {{"Alien", "1979", "SF"},
                        {"Brazil", "1985", "Comedy"},
                        {"Casablanca", "1942", "Drama"},
                        {"Dune", "1984", "SF"},
                        {"Eraserhead", "1977", "~"},
                        {"Fargo", "1996", "Drama"},
                        {"Gattaca", "1997", "SF"}});
        tables_.Create("t1", {{"id", fdtInteger}, {"a", fdtString, 10}},
                       {{"1", "x"}, {"2", "y"}, {"2", "y2"}, {"~", "n"}, {"4", "z"}});
        tables_.Create("t2", {{"id", fdtInteger}, {"b", fdtString, 10}},
                       {{"2", "p"}, {"2", "q"}, {"3", "r"}, {"~", "s"}, {"4", "t"}});
    }
    // Runs the query against the fixture's tables and reads every result row as one string, with
    // values joined by "|" and NULL written "~", as the expected rows show.
    std::vector<std::string> Rows(const std::string& sql) { return ReadRows(*RunQuery(tables_, sql).Cursor); }

    TTestTables tables_;
};

// One query and its expected rows. When Ordered is false, both sides are sorted before the
// comparison, so only the multiset of rows counts.
struct TCase {
    const char* Sql;
    std::vector<std::string> Expected;
    bool Ordered;
};

TEST_F(QueryExecution, QueriesGiveTheirRows) {
    // Worked numbers: the equi-join gives 2×2 pairs for key 2 plus one for key 4, five rows, and
    // the cross product gives 5×5=25. TOP 3, 2 returns three rows starting at the second in Title
    // order. t1's ids 1,2,2,NULL,4 give COUNT DISTINCT 3, COUNT 4 and SUM 9. Against t2's
    // 2,3,NULL,4, INTERSECT ALL keeps NULL, 2 and 4 once each, and EXCEPT ALL leaves 1 and one 2.
    // Grouped results put the NULL group first.
    const TCase cases[] = {
        // Single table: WHERE, ORDER BY by name, number and descending, DISTINCT, TOP.
        {"SELECT Title FROM details WHERE Released > 1984 AND Category = 'SF'", {"Gattaca"}, false},
        {"SELECT Title, Released FROM details ORDER BY Released DESC",
         {"Gattaca|1997", "Fargo|1996", "Brazil|1985", "Dune|1984", "Alien|1979", "Eraserhead|1977",
          "Casablanca|1942"},
         true},
        {"SELECT Title FROM details ORDER BY 1 DESC",
         {"Gattaca", "Fargo", "Eraserhead", "Dune", "Casablanca", "Brazil", "Alien"},
         true},
        {"SELECT Title FROM details ORDER BY Category, Title",
         {"Eraserhead", "Brazil", "Casablanca", "Fargo", "Alien", "Dune", "Gattaca"},
         true},
        {"SELECT DISTINCT Category FROM details", {"SF", "Comedy", "Drama", "~"}, false},
        {"SELECT TOP 3 * FROM details ORDER BY Title",
         {"Alien|1979|SF", "Brazil|1985|Comedy", "Casablanca|1942|Drama"},
         true},
        {"SELECT TOP 3, 2 Title FROM details ORDER BY Title", {"Brazil", "Casablanca", "Dune"}, true},
        {"SELECT Title, Released + 1 FROM details WHERE Category IS NULL", {"Eraserhead|1978"}, false},
        // A column compared with a string constant follows the non-strict NULL rule: NULL <> 'SF'.
        {"SELECT Title FROM details WHERE Category <> 'SF'",
         {"Brazil", "Casablanca", "Eraserhead", "Fargo"},
         false},
        // Joins: duplicate keys pair up, NULL keys never meet, outer joins pad with NULLs.
        {"SELECT t1.a, t2.b FROM t1, t2 WHERE t1.id = t2.id", {"y|p", "y|q", "y2|p", "y2|q", "z|t"}, false},
        {"SELECT t1.a, t2.b FROM t1 JOIN t2 ON t1.id = t2.id AND t2.b <> 'q'", {"y|p", "y2|p", "z|t"}, false},
        {"SELECT t1.a, t2.b FROM t1 LEFT JOIN t2 ON t1.id = t2.id",
         {"x|~", "y|p", "y|q", "y2|p", "y2|q", "n|~", "z|t"},
         false},
        {"SELECT t1.a, t2.b FROM t1 RIGHT JOIN t2 ON t1.id = t2.id",
         {"y|p", "y|q", "y2|p", "y2|q", "~|r", "~|s", "z|t"},
         false},
        {"SELECT t1.a, t2.b FROM t1 FULL JOIN t2 ON t1.id = t2.id AND t2.b <> 'p'",
         {"x|~", "y|q", "y2|q", "n|~", "z|t", "~|p", "~|r", "~|s"},
         false},
        {"SELECT t1.a, t2.b FROM t1 LEFT JOIN t2 ON t1.id = t2.id WHERE t2.b IS NULL", {"x|~", "n|~"}, false},
        {"SELECT COUNT(*) FROM t1, t2", {"25"}, false},
        {"SELECT t1.a, t2.b FROM t1, t2 WHERE t1.id < t2.id AND t2.b = 'r'", {"x|r", "y|r", "y2|r"}, false},
        // Grouping: groups in order of their values, HAVING, aggregates with DISTINCT.
        {"SELECT Category, COUNT(*) FROM details GROUP BY Category",
         {"~|1", "Comedy|1", "Drama|2", "SF|3"},
         true},
        {"SELECT Category, MIN(Released), MAX(Title) FROM details GROUP BY Category HAVING COUNT(*) > 1",
         {"Drama|1942|Fargo", "SF|1979|Gattaca"},
         true},
        {"SELECT COUNT DISTINCT (id), COUNT(id), SUM(id) FROM t1", {"3|4|9"}, false},
        {"SELECT COUNT(*), SUM(Released) FROM details WHERE Released > 3000", {"0|~"}, false},
        {"SELECT id, COUNT(*) AS n FROM t1 GROUP BY id ORDER BY n DESC, id",
         {"2|2", "~|1", "1|1", "4|1"},
         true},
        // GROUP BY the alias of a select-list expression.
        {"SELECT UPPER(Category) AS c, COUNT(*) FROM details GROUP BY c",
         {"~|1", "COMEDY|1", "DRAMA|2", "SF|3"},
         true},
        {"SELECT UPPER(Category) AS c, MIN(Title) FROM details GROUP BY c HAVING COUNT(*) > 1 OR c = "
         "'COMEDY' "
         "ORDER BY c DESC",
         {"SF|Alien", "DRAMA|Casablanca", "COMEDY|Brazil"},
         true},
        // Set operations with and without ALL and CORRESPONDING.
        {"SELECT id FROM t1 UNION SELECT id FROM t2", {"~", "1", "2", "3", "4"}, false},
        {"SELECT id FROM t1 UNION ALL SELECT id FROM t2",
         {"1", "2", "2", "~", "4", "2", "2", "3", "~", "4"},
         false},
        {"SELECT id FROM t1 INTERSECT SELECT id FROM t2", {"~", "2", "4"}, false},
        {"SELECT id FROM t1 INTERSECT ALL SELECT id FROM t2 WHERE b <> 'q'", {"~", "2", "4"}, false},
        {"SELECT id FROM t1 EXCEPT SELECT id FROM t2", {"1"}, false},
        {"SELECT id FROM t1 EXCEPT ALL SELECT id FROM t2 WHERE b <> 'q'", {"1", "2"}, false},
        {"SELECT id FROM t1 MINUS SELECT id FROM t2 ORDER BY 1", {"1"}, true},
        {"SELECT a, id FROM t1 UNION CORRESPONDING SELECT id, b FROM t2 ORDER BY id DESC",
         {"4", "3", "2", "1", "~"},
         true},
        // Subqueries: scalar, IN, EXISTS, quantified, correlated (also through a join and a group).
        {"SELECT Title FROM details WHERE Released = (SELECT MAX(Released) FROM details)",
         {"Gattaca"},
         false},
        // IN finds a NULL in the subquery's rows for a NULL value.
        {"SELECT a FROM t1 WHERE id IN (SELECT id FROM t2 WHERE b <> 'p')", {"y", "y2", "n", "z"}, false},
        {"SELECT a FROM t1 WHERE EXISTS (SELECT * FROM t2 WHERE t2.id = t1.id AND t2.b = 't')", {"z"}, false},
        {"SELECT a FROM t1 WHERE NOT EXISTS (SELECT * FROM t2 WHERE t2.id = t1.id)", {"x", "n"}, false},
        {"SELECT a FROM t1 WHERE id > ALL (SELECT id FROM t2 WHERE id < 4)", {"z"}, false},
        {"SELECT Title FROM details d WHERE Released = (SELECT MIN(Released) FROM details e "
         "WHERE e.Category = d.Category)",
         {"Alien", "Brazil", "Casablanca"},
         false},
        {"SELECT t1.a, t2.b FROM t1, t2 WHERE t1.id = t2.id AND 1 < (SELECT COUNT(*) FROM t2 x WHERE x.id = "
         "t1.id)",
         {"y|p", "y|q", "y2|p", "y2|q"},
         false},
        {"SELECT Category FROM details d GROUP BY Category HAVING COUNT(*) = "
         "(SELECT COUNT(*) FROM details WHERE Released < 1980)",
         {"SF"},
         false},
        {"SELECT a, (SELECT COUNT(*) FROM t2 WHERE t2.id = t1.id) AS n FROM t1 WHERE id < 3",
         {"x|0", "y|2", "y2|2"},
         false},
        // Derived tables.
        {"SELECT d.c FROM (SELECT Category AS c FROM details WHERE Released < 1980) d ORDER BY c",
         {"~", "Drama", "SF"},
         true},
    };
    // SCOPED_TRACE adds the SQL to any failure in this iteration, so a failing case names its
    // query. The expected rows are copied because cases is const and may need sorting.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        std::vector<std::string> rows = Rows(c.Sql);
        std::vector<std::string> expected = c.Expected;
        if (!c.Ordered) {
            std::sort(rows.begin(), rows.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(rows, expected);
    }
}

// Expressions get generated names starting with "Expr", distinct from each other. An alias that no
// other result column uses, such as "Released" here, is kept as written.
TEST_F(QueryExecution, ResultColumnsAreNamedUniquely) {
    const TQORQueryResult result = RunQuery(tables_, "SELECT Title, Released * 2, Released + 1, Title AS Released FROM details");
    const TQORFieldDefs& fields = result.Cursor->FieldDefs;
    ASSERT_EQ(fields.Count(), 4);
    EXPECT_EQ(fields.Field(0).Name, "Title");
    EXPECT_EQ(fields.Field(1).Name.substr(0, 4), "Expr");
    EXPECT_EQ(fields.Field(2).Name.substr(0, 4), "Expr");
    EXPECT_NE(fields.Field(1).Name, fields.Field(2).Name);
    EXPECT_EQ(fields.Field(3).Name, "Released");
    // A repeated name is made unique in the field definitions ("id_1"), while DisplayNames keep
    // the names the query wrote. A plain SELECT result is read-only.
    const TQORQueryResult renamed = RunQuery(tables_, "SELECT id, a AS id FROM t1");
    EXPECT_EQ(renamed.Cursor->FieldDefs.Field(1).Name, "id_1");
    EXPECT_EQ(renamed.DisplayNames, (std::vector<std::string>{"id", "id"}));
    EXPECT_TRUE(renamed.ReadOnly);
}

// The explain text names the join method. An equality between the two tables' columns gives a
// merge join on both keys; no condition at all gives a cross join. Streaming the text into a
// failure prints the whole plan.
TEST_F(QueryExecution, ExplainNamesTheJoinAndItsKeys) {
    const std::string merge = RunQuery(tables_, "SELECT a FROM t1, t2 WHERE t1.id = t2.id").Explain;
    EXPECT_NE(merge.find("inner join, merge on id = id"), std::string::npos) << merge;
    const std::string cross = RunQuery(tables_, "SELECT a FROM t1, t2").Explain;
    EXPECT_NE(cross.find("cross join, every pair"), std::string::npos) << cross;
}

// Each invalid query must raise its own code through EXPECT_QOR_ERROR. Grouping by an aggregate's
// alias gets the same code as grouping by an unknown name.
TEST_F(QueryExecution, InvalidQueriesRaiseTheirErrors) {
    const std::pair<const char*, int> cases[] = {
        {"SELECT Title FROM details ORDER BY 5", 20243},
        {"SELECT Title FROM details ORDER BY Nothing", 30195},
        {"SELECT Title, COUNT(*) FROM details GROUP BY Category", 10342},
        {"SELECT Title || 'x', COUNT(*) FROM details GROUP BY Category", 20269},
        {"SELECT Category FROM details GROUP BY Nothing", 20245},
        {"SELECT COUNT(*) AS n FROM details GROUP BY n", 20245},
        {"SELECT Nothing FROM details", 10305},
        {"SELECT id FROM t1 UNION SELECT id, b FROM t2", 10338},
        {"SELECT * FROM missing", 10303},
    };
    for (const auto& [sql, code] : cases) {
        SCOPED_TRACE(sql);
        EXPECT_QOR_ERROR(code, RunQuery(tables_, sql));
    }
}

TEST_F(QueryExecution, TablesAreLockedWhileReadAndRetriedWhenRefused) {
    TQORSQLProcessor processor;
    TQORSQLParams params;
    // The query is parsed here instead of going through RunQuery, so that one executor, with its
    // lock-retry settings, can serve several runs.
    processor.ParseScript("SELECT t1.a FROM t1, t2 WHERE t1.id = t2.id", &params);
    // dynamic_cast on a reference throws std::bad_cast if the first command is not a TQORSQLUnion,
    // which fails the test.
    const auto& query = dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0));
    TQORQueryExecutor executor(tables_);
    executor.SetLockRetry({3, 1});
    // Two refusals: the third attempt takes both locks; they are released afterwards.
    tables_.RefusedLocks = 2;
    // With three attempts allowed, two refusals let the third attempt go through and return the
    // five join rows.
    EXPECT_EQ(ReadRows(*executor.Execute(query).Cursor).size(), 5u);
    EXPECT_EQ(tables_.HeldLocks, 0);
    tables_.RefusedLocks = 3;
    // Three refusals use up all three attempts, so the query fails, and still no lock is left
    // held.
    EXPECT_QOR_ERROR(20225, executor.Execute(query));
    EXPECT_EQ(tables_.HeldLocks, 0);

    // A wait that goes on past the notice's attempts is told once, with the refusing table.
    std::vector<std::string> notices;
    // With six attempts, two refusals end on attempt three, which is not past the notice point, so
    // notices stays empty. Five refusals end on attempt six.
    TQORLockRetry retry{6, 1};
    retry.NoticeAfterAttempts = 3;
    retry.OnLongWait = [&](const std::string& table) { notices.push_back(table); };
    executor.SetLockRetry(retry);
    tables_.RefusedLocks = 2;
    EXPECT_EQ(ReadRows(*executor.Execute(query).Cursor).size(), 5u);
    EXPECT_TRUE(notices.empty());
    tables_.RefusedLocks = 5;
    EXPECT_EQ(ReadRows(*executor.Execute(query).Cursor).size(), 5u);
    EXPECT_EQ(notices, std::vector<std::string>{"t1"});
}

// FailUnlocks makes unlocking fail, and the error code tells apart the two places where the unlock
// happens.
TEST_F(QueryExecution, AFailedUnlockRaisesTheCodeOfItsPlace) {
    tables_.FailUnlocks = true;
    EXPECT_QOR_ERROR(20226, RunQuery(tables_, "SELECT Title FROM details")); // rows went on as they came
    EXPECT_QOR_ERROR(20227, RunQuery(tables_, "SELECT DISTINCT Category FROM details")); // rows were kept
}

TEST_F(QueryExecution, ExplainGivesThePlanWithoutReadingOrMakingAnything) {
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript("SELECT t1.a, t2.b FROM t1, t2 WHERE t1.id = t2.id ORDER BY 1; "
                          "SELECT DISTINCT Category INTO archive FROM details; "
                          "SELECT d.c FROM (SELECT Category AS c FROM details) d UNION SELECT a FROM t1; "
                          "SELECT * FROM details WHERE Category = 'SF' ORDER BY Released DESC; "
                          "SELECT Nothing FROM details",
                          &params);
    auto query = [&](int i) -> const TQORSQLUnion& {
        return dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(std::size_t(i)));
    };
    TQORQueryExecutor executor(tables_);
    // One attempt per lock means that, with RefusedLocks at 1000, any lock request made while
    // explaining would fail at once.
    executor.SetLockRetry({1, 1});
    // Opens details through the test tables and counts its index definitions, to see whether a
    // live ordered query built a temporary index.
    auto indexCount = [&] { return tables_.OpenTable("", "details", false)->IndexDefs.Count(); };
    const int indexes = indexCount();
    std::string plans[4];
    // Every lock is refused: running would fail, explaining takes none and reads nothing.
    tables_.RefusedLocks = 1000;
    // The second argument asks for the plan of a live result, and only the fourth query asks for
    // it.
    for (int i = 0; i < 4; ++i)
        plans[i] = executor.Explain(query(i), i == 3);
    // The refusal counter is untouched, so no lock was even requested. No work table, INTO table
    // or index was made either.
    EXPECT_EQ(tables_.RefusedLocks, 1000);
    EXPECT_EQ(tables_.WorkTables(), 0);
    EXPECT_EQ(tables_.IntoTables, 0);
    EXPECT_EQ(indexCount(), indexes);
    // Explaining still resolves names, so the unknown column raises the same code that running the
    // query would.
    EXPECT_QOR_ERROR(10305, executor.Explain(query(4)));
    // Restores locking so the queries below can run.
    tables_.RefusedLocks = 0;

    EXPECT_NE(plans[0].find("inner join, merge on id = id"), std::string::npos) << plans[0];
    EXPECT_NE(plans[1].find("then copied into table archive"), std::string::npos) << plans[1];
    EXPECT_NE(plans[2].find("derived table d\n"), std::string::npos) << plans[2];
    EXPECT_NE(plans[2].find("union"), std::string::npos) << plans[2];
    EXPECT_EQ(plans[3], "live result on table details, WHERE as the cursor's filter, order through a new "
                        "temporary index\n");
    // The plans are those that running the queries reports.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(executor.Execute(query(i)).Explain, plans[i]);
    // Running query 1 carried out its INTO, so exactly one table was made.
    EXPECT_EQ(tables_.IntoTables, 1);
    // Once the live query made its index, the plan names it.
    EXPECT_NE(executor.Execute(query(3), true).Explain.find("temporary index TEMPORARY_INDEX_"),
              std::string::npos);
    EXPECT_EQ(indexCount(), indexes + 1);
    // The live run added one index to details. Explaining again names that existing index instead
    // of planning a new one, and running once more reports the same plan.
    const std::string again = executor.Explain(query(3), true);
    EXPECT_NE(again.find(", order through index TEMPORARY_INDEX_"), std::string::npos) << again;
    EXPECT_EQ(executor.Execute(query(3), true).Explain, again);
}

// Both the plain INTO form and the INTO MEMORY IMMEDIATE form give a result that is not read-only.
// The copies, read with SELECT * and no ORDER BY, come back in the Title order they were written
// in.
TEST_F(QueryExecution, IntoCopiesTheResultIntoANewTable) {
    for (const char* sql : {"SELECT Title, Released INTO archive FROM details WHERE Category = 'SF' ORDER BY Title",
                            "SELECT Title, Released INTO MEMORY IMMEDIATE archive2 FROM details WHERE Category = 'SF' "
                            "ORDER BY Title"}) {
        SCOPED_TRACE(sql);
        const TQORQueryResult result = RunQuery(tables_, sql);
        EXPECT_FALSE(result.ReadOnly);
    }
    for (const char* table : {"archive", "archive2"})
        EXPECT_EQ(Rows(std::string("SELECT * FROM ") + table),
                  (std::vector<std::string>{"Alien|1979", "Dune|1984", "Gattaca|1997"}));
}

TEST_F(QueryExecution, LiveResultsAreTheBaseTableBehindAFilterAndAnIndex) {
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript("SELECT * FROM details WHERE Category = 'SF' ORDER BY Title DESC; "
                          "SELECT DISTINCT Category FROM details; SELECT Title, Released + 1 FROM details",
                          &params);
    auto query = [&](int i) -> const TQORSQLUnion& {
        return dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(std::size_t(i)));
    };
    TQORQueryExecutor executor(tables_);
    // The true flag asks for a live result: the cursor works on details itself, with WHERE as its
    // filter and ORDER BY through an index, so the result is writable.
    TQORQueryResult live = executor.Execute(query(0), true);
    EXPECT_FALSE(live.ReadOnly);
    EXPECT_NE(live.Explain.find("live result"), std::string::npos) << live.Explain;
    EXPECT_EQ(ReadRows(*live.Cursor), (std::vector<std::string>{"Gattaca|1997|SF", "Dune|1984|SF", "Alien|1979|SF"}));
    // The record count covers only the three records that pass the filter, not the table's seven.
    EXPECT_EQ(live.Cursor->GetRecordCount(), 3);
    // A record inserted through the result is stored in the table.
    TQORCursor& cursor = *live.Cursor;
    // Prepares the buffer for a new record. Fields 0 and 2 are Title and Category, and Released
    // stays as InitRecordBuffer left it. A Post result of 0 counts as success.
    cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
    TQORVariant title, category;
    title.SetAsString("Zardoz");
    category.SetAsString("SF");
    cursor.SetFieldValue(title, 0, cursor.RecordBuffer.get(), true);
    cursor.SetFieldValue(category, 2, cursor.RecordBuffer.get(), true);
    ASSERT_EQ(cursor.Post(true), 0);
    // A separate query sees the new row, so the insert went into details rather than into a copy.
    EXPECT_EQ(Rows("SELECT Title FROM details WHERE Title = 'Zardoz'"), (std::vector<std::string>{"Zardoz"}));
    // Without the live flag, the same query gives a read-only result.
    EXPECT_TRUE(executor.Execute(query(0), false).ReadOnly);

    // DISTINCT live: one record per category, in category order.
    TQORQueryResult distinct = executor.Execute(query(1), true);
    EXPECT_FALSE(distinct.ReadOnly);
    std::vector<std::string> categories;
    distinct.Cursor->First();
    while (distinct.Cursor->GetRecord(grmNext) == grrFound)
        categories.push_back(ValueText(distinct.Cursor->GetFieldValue(0, false)));
    EXPECT_EQ(categories, (std::vector<std::string>{"~", "Comedy", "Drama", "SF"}));

    // A computed column makes the result a work table even when asked for live.
    EXPECT_TRUE(executor.Execute(query(2), true).ReadOnly);
}

TEST_F(QueryExecution, GroupingBeyondTheMemoryLimitGoesThroughAWorkTable) {
    const char* const sql = "SELECT Category, COUNT(*), MIN(Title), SUM(Released) FROM details GROUP BY Category";
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript(sql, &params);
    const auto& query = dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0));
    TQORQueryExecutor executor(tables_);
    // A limit of two rows is below the four groups, so grouping has to move rows into a work
    // table.
    executor.SetMemoryRowLimit(2);
    const int before = tables_.WorkTables();
    const std::vector<std::string> spilled = ReadRows(*executor.Execute(query).Cursor);
    EXPECT_GT(tables_.WorkTables(), before + 1); // the grouped rows' table and the result's
    // The spilled result must match the in-memory run exactly. For example, Drama sums
    // 1942+1996=3938 and SF sums 1979+1984+1997=5960.
    EXPECT_EQ(spilled, Rows(sql));
    EXPECT_EQ(spilled, (std::vector<std::string>{"~|1|Eraserhead|1977", "Comedy|1|Brazil|1985",
                                                 "Drama|2|Casablanca|3938", "SF|3|Alien|5960"}));
}

TEST_F(QueryExecution, CancelFlagStopsTheQuery) {
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript("SELECT * FROM t1, t2, t1 AS t3", &params);
    // The flag is already set before Execute, so the 5×5×5=125-row cross product stops with its
    // code instead of finishing.
    std::atomic<bool> cancel{true};
    TQORQueryExecutor executor(tables_);
    executor.SetCancelFlag(&cancel);
    EXPECT_QOR_ERROR(20357, executor.Execute(dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0))));
}

} // namespace

namespace {

// Forces a small free-memory figure for the life of the object.
class TSmallMemory {
public:
    explicit TSmallMemory(std::uint64_t bytes) { QORSetFreePhysicalMemoryOverride(bytes); }
    // Clearing the override in the destructor restores the real free-memory figure for later
    // tests, even when an ASSERT ends the test early.
    ~TSmallMemory() { QORSetFreePhysicalMemoryOverride(std::nullopt); }
};

TEST(QueryExecutionWorkTable, AnOrderedResultLargerThanMemorySpillsAndKeepsItsOrder) {
    // 2 << 20 reports 2 MiB of free memory.
    TSmallMemory memory(2 << 20);
    TTestTables tables;
    std::vector<std::vector<std::string>> rows;
    constexpr int kRows = 8000;
    for (int n = 0; n < kRows; ++n)
        rows.push_back({std::to_string(n), "title " + std::to_string((n * 7919) % 10007) + std::string(60, 'x')});
    tables.Create("big", {{"Num", fdtInteger}, {"Title", fdtString, 80}}, rows);

    // Num >= 10 drops rows 0 to 9, leaving 7990 rows, which the count check at the end expects as
    // kRows - 10.
    const TQORQueryResult result = RunQuery(tables, "SELECT Title, Num FROM big WHERE Num >= 10 ORDER BY Title DESC");
    // The result's table data must be a temporary table, or dynamic_cast on a reference throws
    // std::bad_cast. Its records report whether they spilled out of memory.
    auto& table = dynamic_cast<TQORTemporaryTableData&>(*result.Cursor->TableData());
    EXPECT_TRUE(table.TemporaryRecords()->Spilled());
    EXPECT_NE(result.Explain.find("ordered through index"), std::string::npos) << result.Explain;
    std::string last = "~";
    int count = 0;
    result.Cursor->First();
    while (result.Cursor->GetRecord(grmNext) == grrFound) {
        const std::string title = result.Cursor->GetFieldValue(0, true).AsString();
        // The first row has nothing before it, so the initial "~" is never compared. Each later
        // title must not exceed the one before it, in std::string order.
        if (count > 0) {
            EXPECT_GE(last, title);
        }
        last = title;
        ++count;
    }
    EXPECT_EQ(count, kRows - 10);
}

} // namespace
