// Random queries run both here and in SQLite over the same random tables, compared row for row
// (as multisets unless ORDER BY fixes the whole order). The generator keeps to the dialect both
// share: integer columns compared with integer constants or other columns (a column against a
// string constant follows a non-strict NULL rule here), no NOT (a comparison with NULL is FALSE
// here, unknown there), no division, lowercase one-letter strings (both orders agree on them),
// no INTERSECT ALL or EXCEPT ALL (SQLite has neither), and IN only over non-NULL values (IN finds
// a NULL among a subquery's rows here).
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/sql/operators/QOROperatorTestSupport.h"
#include "tests/support/QORSQLiteDatabase.h"

using namespace qortest;

namespace {

class TGenerator {
public:
    explicit TGenerator(std::uint32_t seed) : random_(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T> const T& Pick(const std::vector<T>& items) {
        return items[std::size_t(Below(int(items.size())))];
    }

    std::string IntValue() { return Chance(20) ? "~" : std::to_string(Below(5)); }
    std::string StringValue() { return Chance(20) ? "~" : std::string(1, char('a' + Below(3))); }

    // A condition over the integer columns given, ANDs and ORs of comparisons and NULL tests.
    std::string Condition(const std::vector<std::string>& columns, int depth = 0) {
        if (depth < 2 && Chance(35))
            return "(" + Condition(columns, depth + 1) + (Chance(50) ? " AND " : " OR ") +
                   Condition(columns, depth + 1) + ")";
        const std::string column = Pick(columns);
        if (Chance(15)) return column + (Chance(50) ? " IS NULL" : " IS NOT NULL");
        static const std::vector<std::string> kOperators = {"=", "<>", "<", ">", "<=", ">="};
        const std::string right = Chance(30) ? Pick(columns) : std::to_string(Below(5));
        return column + " " + Pick(kOperators) + " " + right;
    }

private:
    std::mt19937 random_;
};

struct TQuery {
    std::string Sql;
    bool Ordered = false; // ORDER BY fixes the order of every row
};

TQuery MakeQuery(TGenerator& g) {
    const std::vector<std::string> aInts = {"A.k", "A.v"}, bInts = {"B.k", "B.w"};
    std::vector<std::string> both = aInts;
    both.insert(both.end(), bInts.begin(), bInts.end());
    switch (g.Below(6)) {
    case 0: { // one table: WHERE, DISTINCT, ORDER BY over every column
        const bool distinct = g.Chance(40);
        std::string sql =
            std::string("SELECT ") + (distinct ? "DISTINCT " : "") + "A.k, A.v + 1 AS v1, A.s FROM A";
        if (g.Chance(70)) sql += " WHERE " + g.Condition(aInts);
        const bool ordered = g.Chance(60);
        if (ordered) sql += g.Chance(50) ? " ORDER BY 1, 2 DESC, 3" : " ORDER BY A.s DESC, v1, 1";
        return {sql, ordered};
    }
    case 1: { // joins, with the ON equality as merge keys and further conditions
        static const std::vector<std::string> kJoins = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
        std::string sql = "SELECT A.v, A.s, B.w, B.s FROM A " + g.Pick(kJoins) + " B ON A.k = B.k";
        if (g.Chance(40)) sql += " AND " + g.Condition({"A.v", "B.w"});
        if (g.Chance(50)) sql += " WHERE " + g.Condition(both);
        return {sql, false};
    }
    case 2: { // comma joins: WHERE equalities become keys, or a cross product
        std::string sql = "SELECT A.k, B.k, A.s FROM A, B";
        if (g.Chance(70))
            sql += " WHERE A.k = B.w" + std::string(g.Chance(50) ? " AND " + g.Condition(both) : "");
        else if (g.Chance(50))
            sql += " WHERE " + g.Condition(both);
        return {sql, false};
    }
    case 3: { // grouping
        std::string sql = "SELECT A.k, COUNT(*), COUNT(A.v), SUM(A.v), MIN(A.s), MAX(A.v) FROM A";
        if (g.Chance(50)) sql += " WHERE " + g.Condition(aInts);
        sql += " GROUP BY A.k";
        if (g.Chance(50)) sql += " HAVING COUNT(*) > " + std::to_string(g.Below(3));
        return {sql + " ORDER BY 1", true};
    }
    case 5: { // subqueries: IN, EXISTS and scalar, correlated or not
        std::string sql = "SELECT A.k, A.s FROM A WHERE ";
        switch (g.Below(3)) {
        case 0:
            sql += "A.v IS NOT NULL AND A.v IN (SELECT B.w FROM B WHERE B.w IS NOT NULL" +
                   std::string(g.Chance(50) ? " AND B.k = A.k" : "") + ")";
            break;
        case 1:
            sql += std::string(g.Chance(50) ? "" : "NOT ") + "EXISTS (SELECT * FROM B WHERE B.k = A.k AND " +
                   g.Condition({"B.w", "A.v"}) + ")";
            break;
        default:
            sql += "A.v < (SELECT COUNT(*) FROM B WHERE " + g.Condition({"B.w", "B.k", "A.k"}) + ")";
            break;
        }
        return {sql, false};
    }
    default: { // set operations
        static const std::vector<std::string> kOperations = {"UNION", "UNION ALL", "INTERSECT", "EXCEPT"};
        std::string sql = "SELECT A.k, A.s FROM A";
        if (g.Chance(50)) sql += " WHERE " + g.Condition(aInts);
        sql += " " + g.Pick(kOperations) + " SELECT B.w, B.s FROM B";
        if (g.Chance(50)) sql += " WHERE " + g.Condition(bInts);
        return {sql, false};
    }
    }
}

std::string SqlValue(const std::string& value, bool text) {
    if (value == "~") return "NULL";
    return text ? "'" + value + "'" : value;
}

TEST(QueryDifferential, RandomQueriesAgreeWithSQLite) {
    constexpr int kDataSets = 12, kQueriesPerSet = 30;
    for (int set = 0; set < kDataSets; ++set) {
        const std::uint32_t dataSeed = 1000u + std::uint32_t(set);
        TGenerator g(dataSeed);
        TTestTables tables;
        TQORSQLiteDatabase sqlite;
        sqlite.Exec(
            "CREATE TABLE A (k INTEGER, v INTEGER, s TEXT); CREATE TABLE B (k INTEGER, w INTEGER, s TEXT)");
        for (const char* name : {"A", "B"}) {
            std::vector<std::vector<std::string>> rows;
            const int count = g.Below(9) + (set == 0 ? 0 : 2); // the first set has an empty table or two
            for (int i = 0; i < count; ++i) {
                rows.push_back({g.IntValue(), g.IntValue(), g.StringValue()});
                sqlite.Exec(std::string("INSERT INTO ") + name + " VALUES (" +
                            SqlValue(rows.back()[0], false) + ", " + SqlValue(rows.back()[1], false) + ", " +
                            SqlValue(rows.back()[2], true) + ")");
            }
            tables.Create(name,
                          {{"k", fdtInteger}, {name[0] == 'A' ? "v" : "w", fdtInteger}, {"s", fdtString, 5}},
                          rows);
        }
        for (int q = 0; q < kQueriesPerSet; ++q) {
            const std::uint32_t querySeed = dataSeed * 1000u + std::uint32_t(q);
            TGenerator queryGenerator(querySeed);
            const TQuery query = MakeQuery(queryGenerator);
            SCOPED_TRACE("data seed " + std::to_string(dataSeed) + ", query seed " + std::to_string(querySeed) +
                         ": " + query.Sql);
            // Every query runs twice: with its rows in memory, and moved to work tables at once
            // (where a join walks both sides in key order, so only an ORDER BY fixes the order).
            std::vector<std::string> ours, spilled;
            try {
                ours = ReadRows(*RunQuery(tables, query.Sql).Cursor);
                spilled = ReadRows(*RunQuery(tables, query.Sql, 1).Cursor);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
                continue;
            }
            std::vector<std::string> theirs = sqlite.Rows(query.Sql);
            if (!query.Ordered) {
                std::sort(ours.begin(), ours.end());
                std::sort(spilled.begin(), spilled.end());
                std::sort(theirs.begin(), theirs.end());
            }
            EXPECT_EQ(ours, spilled);
            EXPECT_EQ(ours, theirs);
        }
    }
}

} // namespace
