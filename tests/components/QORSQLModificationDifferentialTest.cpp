// Random scripts of table and index definitions, inserts (single rows, several rows, from a
// query), updates and deletes (with subqueries too), added columns and transactions run both here
// (on a database file) and in SQLite, after which both engines' tables are compared row for row.
//
// The scripts keep to what both engines do alike: integer columns compared with integer
// constants or other integer columns (no NOT, whose NULL rule differs; no division), one-letter
// lowercase strings, new columns added only outside transactions (a definition inside a
// transaction is refused here), and a statement text per engine where the dialects differ:
// START TRANSACTION and BEGIN, ALTER TABLE t ADD (c INTEGER) and ADD COLUMN c INTEGER.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/QORSQLScriptDatabase.h"
#include "tests/support/QORSQLiteDatabase.h"

namespace {

class TScriptGenerator {
public:
    explicit TScriptGenerator(std::uint32_t seed) : random_(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Below(100) < percent; }
    const std::string& Pick(const std::vector<std::string>& items) {
        return items[std::size_t(Below(int(items.size())))];
    }

    std::string IntValue() { return Chance(15) ? "NULL" : std::to_string(Below(6)); }
    std::string StringValue() {
        return Chance(15) ? "NULL" : "'" + std::string(1, char('a' + Below(3))) + "'";
    }
    std::string Row() { return "(" + IntValue() + ", " + IntValue() + ", " + StringValue() + ")"; }

    std::string Condition(const std::vector<std::string>& columns, int depth = 0) {
        if (depth < 2 && Chance(30))
            return "(" + Condition(columns, depth + 1) + (Chance(50) ? " AND " : " OR ") +
                   Condition(columns, depth + 1) + ")";
        const std::string& column = Pick(columns);
        if (Chance(15)) return column + (Chance(50) ? " IS NULL" : " IS NOT NULL");
        static const std::vector<std::string> kOperators = {"=", "<>", "<", ">", "<=", ">="};
        return column + " " + Pick(kOperators) + " " +
               (Chance(30) ? Pick(columns) : std::to_string(Below(6)));
    }

private:
    std::mt19937 random_;
};

// One statement in the text of each engine.
struct TStatement {
    std::string Ours;
    std::string Theirs;
};

class TScriptRun {
public:
    explicit TScriptRun(std::uint32_t seed) : g_(seed) {}

    TStatement Next() {
        const std::string table = g_.Chance(70) ? "A" : "B";
        const std::string other = table == "A" ? "B" : "A";
        const std::vector<std::string> ints = {"k", "v"};
        switch (g_.Below(inTransaction_ ? 10 : 12)) {
        case 0: // SQLite wants a value for every column without a column list
            return Same("INSERT INTO " + table + (Added(table) ? " (k, v, s)" : "") + " VALUES " + g_.Row());
        case 1: {
            std::string rows = g_.Row();
            for (int i = g_.Below(4); i >= 0; --i)
                rows += ", " + g_.Row();
            return Same("INSERT INTO " + table + " (k, v, s) VALUES " + rows);
        }
        case 2:
            return Same("INSERT INTO " + table + " (k, v, s) SELECT v, k, s FROM " +
                        (g_.Chance(50) ? table : other) + " WHERE " + g_.Condition(ints));
        case 3: {
            static const std::vector<std::string> kSets = {"v = v + 1", "k = v, v = k", "s = 'c'",
                                                           "k = k + 10", "s = NULL, v = 2"};
            return Same("UPDATE " + table + " SET " + g_.Pick(kSets) +
                        (g_.Chance(80) ? " WHERE " + g_.Condition(ints) : ""));
        }
        case 4:
            return Same("DELETE FROM " + table + (g_.Chance(85) ? " WHERE " + g_.Condition(ints) : ""));
        case 5:
            if (inTransaction_) {
                inTransaction_ = false;
                return g_.Chance(50) ? Same("COMMIT") : Same("ROLLBACK");
            }
            return Same("UPDATE " + table + " SET v = k WHERE " + g_.Condition(ints));
        case 6:
        case 7:
            if (inTransaction_) return Same("UPDATE " + table + " SET k = v + 1 WHERE " + g_.Condition(ints));
            inTransaction_ = true;
            return {"START TRANSACTION", "BEGIN"};
        case 8: // subqueries over the other table or the same one; IN finds a NULL among the
                // subquery's values here, so the subquery gives none
            if (g_.Chance(50)) {
                const std::string& column = g_.Pick(ints);
                return Same("DELETE FROM " + table + " WHERE " + g_.Pick(ints) + " IN (SELECT " + column +
                            " FROM " + (g_.Chance(50) ? table : other) + " WHERE " + column +
                            " IS NOT NULL AND " + g_.Condition(ints) + ")");
            }
            return Same("UPDATE " + table + " SET v = (SELECT MAX(k) FROM " + other + " WHERE " + other +
                        ".v = " + table + ".k)" + (g_.Chance(70) ? " WHERE " + g_.Condition(ints) : ""));
        case 9: // (SQLite lets a SET subquery over the table itself see the rows already changed)
            return Same("UPDATE " + table + " SET k = (SELECT COUNT(*) FROM " + other + " o WHERE o.k < " +
                        table + ".k)" + (g_.Chance(70) ? " WHERE " + g_.Condition(ints) : ""));
        case 10: {
            const std::string index = "ix" + std::to_string(++indexes_);
            return Same("CREATE INDEX " + index + " ON " + table + " (" + g_.Pick(ints) + ")");
        }
        default: {
            bool& added = Added(table);
            if (added) return Same("DELETE FROM " + table + " WHERE x IS NULL AND " + g_.Condition(ints));
            added = true;
            return {"ALTER TABLE " + table + " ADD (x INTEGER)",
                    "ALTER TABLE " + table + " ADD COLUMN x INTEGER"};
        }
        }
    }

    // What ends an open transaction at the end of the script.
    bool InTransaction() const { return inTransaction_; }

private:
    static TStatement Same(const std::string& sql) { return {sql, sql}; }
    bool& Added(const std::string& table) { return table == "A" ? addedA_ : addedB_; }

    TScriptGenerator g_;
    bool inTransaction_ = false;
    bool addedA_ = false, addedB_ = false;
    int indexes_ = 0;
};

std::vector<std::string> Sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(SQLModificationDifferential, RandomScriptsLeaveTheSameTablesAsSQLite) {
    constexpr int kScripts = 40, kStatements = 30;
    for (int script = 0; script < kScripts; ++script) {
        const std::uint32_t seed = 5000u + std::uint32_t(script);
        TScriptRun run(seed);
        TQORSQLScriptDatabase ours;
        TQORSQLiteDatabase theirs;
        const std::string create = "CREATE TABLE A (k INTEGER, v INTEGER, s VARCHAR(5));"
                                   "CREATE TABLE B (k INTEGER, v INTEGER, s VARCHAR(5))";
        ours.Run(create);
        theirs.Exec(create);
        std::string done;
        for (int i = 0; i < kStatements; ++i) {
            const TStatement statement = run.Next();
            done += statement.Ours + ";\n";
            SCOPED_TRACE("seed " + std::to_string(seed) + ", statements so far:\n" + done);
            try {
                ours.Run(statement.Ours);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
                break;
            }
            theirs.Exec(statement.Theirs);
            for (const char* table : {"A", "B"})
                ASSERT_EQ(ours.Table(table),
                          Sorted(theirs.Rows(std::string("SELECT * FROM ") + table, "NULL")))
                    << "table " << table;
        }
        if (run.InTransaction()) ours.Run("ROLLBACK");
    }
}

} // namespace
