// Queries whose operators keep more rows than memory allows: with a small row limit, or a small
// memory figure, every operator that keeps rows moves them to work tables, and the results are
// those of the same query with its rows in memory. A cross product of larger tables runs through
// work tables and can be cancelled.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/QORSystemMemory.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/operators/QOROperatorTestSupport.h"

using namespace qortest;

namespace {

// Rows of a key with repeats and NULLs and a text: id = n % modulo (NULL every seventh row).
std::vector<std::vector<std::string>> KeyedRows(int count, int modulo, const std::string& prefix) {
    std::vector<std::vector<std::string>> rows;
    for (int n = 0; n < count; ++n)
        rows.push_back(
            {n % 7 == 3 ? "~" : std::to_string((n * 5) % modulo), prefix + std::to_string(n % 13)});
    return rows;
}

class QueryMemoryBounds : public ::testing::Test {
protected:
    QueryMemoryBounds() {
        tables_.Create("t1", {{"id", fdtInteger}, {"a", fdtString, 10}}, KeyedRows(60, 11, "a"));
        tables_.Create("t2", {{"id", fdtInteger}, {"b", fdtString, 10}}, KeyedRows(45, 8, "b"));
    }

    // The rows and the number of work tables the query made.
    std::pair<std::vector<std::string>, int> Run(const std::string& sql, std::int64_t memoryRowLimit) {
        const int before = tables_.WorkTables();
        std::vector<std::string> rows = ReadRows(*RunQuery(tables_, sql, memoryRowLimit).Cursor);
        return {rows, tables_.WorkTables() - before};
    }

    TTestTables tables_;
};

struct TCase {
    const char* Sql;
    bool Ordered;
};

TEST_F(QueryMemoryBounds, ResultsThroughWorkTablesEqualThoseInMemory) {
    const TCase cases[] = {
        // Joins: merge joins of every kind with repeated and NULL keys, a second key, joins without
        // keys (the right side read again for every left row), three tables.
        {"SELECT t1.a, t2.b FROM t1, t2 WHERE t1.id = t2.id", false},
        {"SELECT t1.a, t2.b FROM t1 JOIN t2 ON t1.id = t2.id AND t2.b <> 'b3'", false},
        {"SELECT t1.a, t2.b FROM t1 LEFT JOIN t2 ON t1.id = t2.id AND t2.b < 'b5'", false},
        {"SELECT t1.a, t2.b FROM t1 RIGHT JOIN t2 ON t1.id = t2.id AND t1.a > 'a2'", false},
        {"SELECT t1.a, t2.b FROM t1 FULL JOIN t2 ON t1.id = t2.id AND t1.a <> 'a1'", false},
        {"SELECT t1.id, t2.id FROM t1 FULL JOIN t2 ON t1.id = t2.id AND t1.a = t2.b", false},
        {"SELECT t1.a, t2.b FROM t1, t2 WHERE t1.id < t2.id AND t2.b < 'b4'", false},
        {"SELECT t1.a, t2.b FROM t1 RIGHT JOIN t2 ON t1.id > t2.id + 8", false},
        {"SELECT COUNT(*), MIN(x.a), MAX(t2.b) FROM t1, t2, t1 AS x WHERE x.id = t2.id", false},
        // DISTINCT, ORDER BY and TOP, grouping.
        {"SELECT DISTINCT a FROM t1 ORDER BY a DESC", true},
        {"SELECT DISTINCT t1.id, t2.b FROM t1, t2 WHERE t1.id = t2.id", false},
        {"SELECT TOP 7, 4 t1.a, t2.b FROM t1, t2 WHERE t1.id = t2.id ORDER BY t2.b, t1.a DESC", false},
        {"SELECT id, COUNT(*), MIN(a) FROM t1 GROUP BY id ORDER BY 2 DESC, 1", true},
        // Set operations.
        {"SELECT id FROM t1 UNION SELECT id FROM t2 ORDER BY 1", true},
        {"SELECT id, a FROM t1 UNION ALL SELECT id, b FROM t2", false},
        {"SELECT id FROM t1 INTERSECT ALL SELECT id FROM t2", false},
        {"SELECT id FROM t1 EXCEPT SELECT id FROM t2 WHERE b <> 'b1'", false},
        {"SELECT id, a FROM t1 EXCEPT ALL CORRESPONDING SELECT b, id FROM t2", false},
        // Derived tables and subqueries.
        {"SELECT d.x, t2.b FROM (SELECT id AS x FROM t1 WHERE a < 'a5') d, t2 WHERE d.x = t2.id", false},
        {"SELECT a FROM t1 WHERE id IN (SELECT id FROM t2 WHERE b > 'b6')", false},
        {"SELECT a FROM t1 WHERE id = (SELECT MAX(id) FROM t2)", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        auto [inMemory, inMemoryTables] = Run(c.Sql, 0);
        EXPECT_LE(inMemoryTables, 1); // the result's own
        for (const std::int64_t limit : {1, 5}) {
            SCOPED_TRACE("memory row limit " + std::to_string(limit));
            auto [bounded, boundedTables] = Run(c.Sql, limit);
            EXPECT_GT(boundedTables, 1);
            std::vector<std::string> expected = inMemory;
            if (!c.Ordered) {
                std::sort(bounded.begin(), bounded.end());
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(bounded, expected);
        }
    }
}

// Forces a small free-memory figure for the life of the object.
class TSmallMemory {
public:
    explicit TSmallMemory(std::uint64_t bytes) { QORSetFreePhysicalMemoryOverride(bytes); }
    ~TSmallMemory() { QORSetFreePhysicalMemoryOverride(std::nullopt); }
};

TEST(QueryMemoryLimits, ACrossProductBeyondMemoryRunsThroughWorkTablesAndCanBeCancelled) {
    TTestTables tables;
    std::vector<std::vector<std::string>> rows;
    for (int n = 0; n < 400; ++n)
        rows.push_back({std::to_string(n), std::string(40, char('a' + n % 26))});
    tables.Create("big1", {{"n", fdtInteger}, {"s", fdtString, 40}}, rows);
    tables.Create("big2", {{"n", fdtInteger}, {"s", fdtString, 40}}, rows);
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript("SELECT COUNT(*), SUM(big1.n), MAX(big2.s) FROM big1, big2 WHERE big1.s <= big2.s",
                          &params);
    const auto& query = dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0));

    // The row limit stays at its default; a small memory figure alone makes the right side spill.
    const TSmallMemory memory(256 << 10);
    TQORQueryExecutor executor(tables);
    const int before = tables.WorkTables();
    EXPECT_EQ(ReadRows(*executor.Execute(query).Cursor),
              std::vector<std::string>{"83080|16476840|" + std::string(40, 'z')});
    EXPECT_GT(tables.WorkTables(), before + 1);

    // Cancelled a few thousand rows in, it stops at the next row.
    TQORQueryExecutor cancelled(tables);
    std::atomic<bool> cancel{false};
    cancelled.SetCancelFlag(&cancel);
    std::int64_t seen = 0;
    cancelled.SetProgress([&](std::int64_t rowsRead) {
        seen = rowsRead;
        if (rowsRead >= 20000) cancel = true;
    });
    EXPECT_QOR_ERROR(20357, cancelled.Execute(query));
    EXPECT_LT(seen, 40000);
}

} // namespace
