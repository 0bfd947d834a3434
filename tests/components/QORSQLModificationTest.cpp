// INSERT, UPDATE, DELETE and transactions run through the statement runner on a database file;
// each case compares the whole table afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/QORException.h"
#include "platform/dataset/QORDatabaseError.h"
#include "tests/support/QORSQLScriptDatabase.h"

namespace {

using TRows = std::vector<std::string>;

// The four records SetUp inserts, written as Table() gives a row: fields joined by '|' in column
// order, with NULL for a missing value.
const TRows kFilms = {"1|Alien|5|SF", "2|Brazil|3|SF", "3|Casablanca|4|DR", "4|Vertigo|5|DR"};

// Appends more to a copy of rows; the order of the result does not matter, since every expected
// table goes through Sorted before the comparison.
TRows With(TRows rows, const TRows& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// Sorts by plain string comparison, so "11|Alien|5|SF" comes before "2|Brazil|3|SF", and a row
// starting with "NULL" comes after every row starting with a digit; the check in the test body
// holds only if Table() lists the rows in this same order.
TRows Sorted(TRows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

class SQLModificationTest : public ::testing::Test {
protected:
    // Runs before every case, so each script starts from the same four records. Title holds at
    // most 20 characters: 'Casablanca' plus twelve 'x' is 22, while 'Alien' (17) and 'Brazil' (18)
    // still fit.
    void SetUp() override {
        db_.Run("create table films (Id integer, Title varchar(20), Rating integer, Category varchar(8));"
                "insert into films values (1, 'Alien', 5, 'SF'), (2, 'Brazil', 3, 'SF'), (3, 'Casablanca', "
                "4, 'DR'),"
                " (4, 'Vertigo', 5, 'DR')");
    }

    // The expectations below read this count as the rows affected, summed over every statement of
    // the script: 5 is 4 rows copied into narrow plus 1 inserted into films.
    std::int64_t Run(const std::string& script) { return db_.Run(script); }
    TRows Table() { return db_.Table("films"); }
    // Gives the test body the session's transaction flag, so it can end a transaction that a
    // failing script left open.
    TQORLocalSession& Session() { return db_.Session(); }

    TQORSQLScriptDatabase db_;
};

// One parameter of SQLModificationScriptTest; name only labels the failure trace.
struct TScriptCase {
    const char* name;
    const char* script;
    std::int64_t affected; // -1: the script fails with an engine error
    // Expected rows in any order, in the form of kFilms; for a failing script it is the table as
    // SetUp left it.
    TRows table;
};

// The counts are sums over each script: the picks case is 2 inserted plus 2 deleted, the notes
// case 3 inserted plus 3 updated, and a transaction case counts every statement, as in 3 + 1 + 1 +
// 1 = 6. The running-sum update reads the old ratings 5, 3, 4, 5 and gives 5, 8, 12, 17. In the
// index update only ratings 5, 4 and 5 exceed 3, so three records change once each, to 15, 14 and
// 15.
const TScriptCase kCases[] = {
    {"insert with a column list leaves the other fields as a new record starts",
     "insert into films (Title) values ('Heat')", 1, With({"NULL|Heat|NULL|NULL"}, kFilms)},
    {"insert of NULL clears the field", "insert into films values (5, 'Heat', NULL, 'CR')", 1,
     With(kFilms, {"5|Heat|NULL|CR"})},
    {"insert of several rows", "insert into films values (5, 'Heat', 2, 'CR'), (6, 'Fargo', 1, 'CR')", 2,
     With(kFilms, {"5|Heat|2|CR", "6|Fargo|1|CR"})},
    {"insert from a query over the target itself",
     "insert into films select Id + 10, Title, Rating, Category from films where Category = 'SF'", 2,
     With(kFilms, {"11|Alien|5|SF", "12|Brazil|3|SF"})},
    {"insert from a query into named columns",
     "insert into films (Id, Title) select Id + 20, Category from films where Id = 1", 1,
     With(kFilms, {"21|SF|NULL|NULL"})},
    {"insert from a query of a wider column takes the texts that fit",
     "create table narrow (t varchar(12)); insert into narrow select Title from films;"
     " insert into films (Id, Title) select 9, t from narrow where t = 'Casablanca'",
     5, With(kFilms, {"9|Casablanca|NULL|NULL"})},
    {"update whose change takes each record out of the filter",
     "update films set Rating = 0 where Rating = 5",
     2,
     {"1|Alien|0|SF", "2|Brazil|3|SF", "3|Casablanca|4|DR", "4|Vertigo|0|DR"}},
    {"update computes every value from the record before the change",
     "update films set Rating = Id, Id = Rating where Id = 1",
     1,
     {"2|Brazil|3|SF", "3|Casablanca|4|DR", "4|Vertigo|5|DR", "5|Alien|1|SF"}},
    {"update raising the key of the index its search walks changes each record once",
     "create index byRating on films (Rating); update films set Rating = Rating + 10 where Rating > 3",
     3,
     {"1|Alien|15|SF", "2|Brazil|3|SF", "3|Casablanca|14|DR", "4|Vertigo|15|DR"}},
    {"delete through an index search",
     "create index byRating on films (Rating); delete from films where Rating >= 4",
     3,
     {"2|Brazil|3|SF"}},
    {"delete removes exactly the matching records",
     "delete from films where Category = 'DR'",
     2,
     {"1|Alien|5|SF", "2|Brazil|3|SF"}},
    {"delete without a condition removes every record", "delete from films", 4, {}},
    {"update that fails on its third record changes nothing",
     "update films set Title = Title + 'xxxxxxxxxxxx'", -1, kFilms},
    {"insert of several rows that fails on its second changes nothing",
     "insert into films values (5, 'Heat', 2, 'CR'), (6, 'a title much too long for it', 1, 'CR')", -1,
     kFilms},
    {"delete with a subquery in its condition",
     "create table picks (Id integer); insert into picks values (2), (4); delete from films where Id in "
     "(select Id "
     "from picks)",
     4,
     {"1|Alien|5|SF", "3|Casablanca|4|DR"}},
    {"update with a correlated subquery in its condition",
     "update films f set Rating = 0 where exists (select * from films g where g.Category = f.Category and "
     "g.Rating "
     "> f.Rating)",
     2,
     {"1|Alien|5|SF", "2|Brazil|0|SF", "3|Casablanca|0|DR", "4|Vertigo|5|DR"}},
    {"update whose subquery reads the table itself sees it as it was before the statement",
     "update films f set Rating = (select sum(Rating) from films g where g.Id <= f.Id)",
     4,
     {"1|Alien|5|SF", "2|Brazil|8|SF", "3|Casablanca|12|DR", "4|Vertigo|17|DR"}},
    {"update with an uncorrelated subquery in a value",
     "update films set Rating = (select max(Rating) from films) - Rating",
     4,
     {"1|Alien|0|SF", "2|Brazil|2|SF", "3|Casablanca|1|DR", "4|Vertigo|0|DR"}},
    {"update of a column list from the first row of a correlated subquery, NULL without a row",
     "create table notes (Id integer, Name varchar(20), Score integer); insert into notes values (1, 'Alien "
     "2', 7),"
     " (3, 'Casa', 1), (3, 'Other', 2); update films set (Title, Rating) = (select Name, Score from notes "
     "where "
     "notes.Id = films.Id order by Score) where Id <> 2",
     6,
     {"1|Alien 2|7|SF", "2|Brazil|3|SF", "3|Casa|1|DR", "4|NULL|NULL|DR"}},
    {"update of a column list from a subquery with too few columns changes nothing",
     "update films set (Title, Rating) = (select Category from films where Id = 1)", -1, kFilms},
    {"rollback takes back a delete", "start transaction; delete from films; rollback", 4, kFilms},
    {"commit keeps an insert",
     "start transaction; insert into films values (5, 'Heat', 2, 'CR'); commit flush", 1,
     With(kFilms, {"5|Heat|2|CR"})},
    {"a record inserted and deleted again in one transaction leaves the others",
     "delete from films where Id > 1; start transaction; insert into films values (5, 'Heat', 2, 'CR'); "
     "insert into films values (6, 'Fargo', 1, 'CR'); delete from films where Id = 5; commit",
     6,
     {"1|Alien|5|SF", "6|Fargo|1|CR"}},
    {"records inserted into an empty table in a transaction are seen before the commit",
     "delete from films; start transaction; insert into films values (5, 'Heat', 2, 'CR'); "
     "update films set Rating = 9 where Id = 5; commit",
     6,
     {"5|Heat|9|CR"}},
    {"a failed statement leaves its transaction to the rollback",
     "start transaction; delete from films where Id = 1; update films set Title = Title + 'xxxxxxxxxxxx'; "
     "rollback",
     -1, kFilms},
};

// Gives each TScriptCase a fresh fixture, so SetUp's table is rebuilt before every script.
class SQLModificationScriptTest : public SQLModificationTest,
                                  public ::testing::WithParamInterface<TScriptCase> {};

TEST_P(SQLModificationScriptTest, LeavesTheWholeTableAsExpected) {
    const TScriptCase& c = GetParam();
    SCOPED_TRACE(c.name);
    // A negative count marks a script that must throw; whatever it changed before throwing is
    // still caught by the comparison below.
    if (c.affected < 0) {
        EXPECT_THROW(Run(c.script), EQORException);
        // What the failure left of an explicit transaction is taken back.
        if (Session().InTransaction) Run("rollback");
    } else {
        EXPECT_EQ(Run(c.script), c.affected);
    }
    // Compares every row, so a failing script passes only if the table holds exactly the expected
    // rows after any rollback above.
    EXPECT_EQ(Table(), Sorted(c.table));
}

// Runs every entry of kCases as its own test of the suite Scripts.
INSTANTIATE_TEST_SUITE_P(Scripts, SQLModificationScriptTest, ::testing::ValuesIn(kCases));

// With the unique index ui on Id, each statement fails either on a Title over 12 characters or on
// a repeated key: 8 - Id * 2 maps Id 1 to 6 and Id 2 to 4, which Vertigo still holds, and 6 - Id
// maps 1 to 5 and 2 to 4 alike.
TEST_F(SQLModificationTest, FailingStatementsLeaveAMemoryTableAsItWas) {
    Run("create table memory m (Id integer, Title varchar(12)); create unique index ui on memory m (Id);"
        "insert into memory m select Id, Title from films");
    // Taken after the copy from films, so before holds the four copied rows in the order Table
    // gives them.
    const TRows before = db_.Table("memory m");
    ASSERT_EQ(before.size(), 4u);
    for (const char* statement : {
             "update memory m set Title = Title + Title",                     // too long after the first
             "update memory m set Id = 8 - Id * 2",                           // duplicate key on the second
             "insert into memory m select Id + 10, Title + Title from films", // too long after the first
             "insert into memory m select 6 - Id, Title from films",          // duplicate key on the second
             "insert into memory m values (7, 'a'), (8, 'a title too long')", // too long on the second
         }) {
        SCOPED_TRACE(statement);
        // Any exception type is accepted here, unlike the script cases, which require
        // EQORException.
        EXPECT_ANY_THROW(Run(statement));
        // Compared with the same list after every statement, so a change left by one failure would
        // also break the checks of the statements after it.
        EXPECT_EQ(db_.Table("memory m"), before);
    }
    Run("drop table memory m");
}

// Only one explicit transaction may be open on the session; the second start raises
// EDatabaseError, not the EQORException the script cases expect.
TEST_F(SQLModificationTest, SecondStartTransactionIsRefused) {
    Run("start transaction");
    EXPECT_THROW(Run("start transaction"), EDatabaseError);
    // Ends the first transaction, which stays open after the refused second start.
    Run("rollback");
}

} // namespace
