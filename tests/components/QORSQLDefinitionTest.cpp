// CREATE, ALTER, DROP, TRUNCATE and RENAME TABLE, CREATE and DROP INDEX run through the statement
// runner on a database file: the tables, columns, indexes and contents they leave.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/QORException.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORSQLScriptDatabase.h"

namespace {

using TNames = std::vector<std::string>;

// gtest builds a new fixture for each test, so each test starts from its own script database.
class SQLDefinitionTest : public ::testing::Test {
protected:
    TQORSQLScriptDatabase db_;
};

// The unique column constraint gives C_Unique$code and the table's primary key gives C_PK$id; both
// are listed before the indexes named in the definition. The two failing inserts repeat id 1 and
// code 'a', so only the first row is stored.
TEST_F(SQLDefinitionTest, ColumnConstraintsGiveIndexesNamedAfterTheirKindAndColumns) {
    db_.Run("create table t (id integer, code varchar(10) unique, n integer, primary key (id),"
            " unique index un (n, code), index ic (code desc))");
    EXPECT_EQ(db_.Indexes("t"), (TNames{"C_Unique$code", "C_PK$id", "un", "ic"}));
    EXPECT_EQ(db_.Columns("t"), (TNames{"id", "code", "n"}));
    db_.Run("insert into t values (1, 'a', 1)");
    EXPECT_THROW(db_.Run("insert into t values (1, 'b', 2)"), std::exception);
    EXPECT_THROW(db_.Run("insert into t values (2, 'a', 2)"), std::exception);
    EXPECT_EQ(db_.Table("t"), (TNames{"1|a|1"}));
}

// The failing create and the IF NOT EXISTS one both leave the first definition and its row
// untouched.
TEST_F(SQLDefinitionTest, CreateOfAnExistingTableFailsUnlessIfNotExists) {
    db_.Run("create table t (a integer); insert into t values (1)");
    EXPECT_QOR_ERROR(30247, db_.Run("create table t (b integer)"));
    db_.Run("create table if not exists t (b integer)");
    EXPECT_EQ(db_.Columns("t"), (TNames{"a"}));
    EXPECT_EQ(db_.Table("t"), (TNames{"1"}));
}

// Dropping a missing table raises no error with or without IF EXISTS, so the script runs on to
// create and drop t.
TEST_F(SQLDefinitionTest, DropOfAMissingTableDoesNothing) {
    db_.Run("drop table nosuch; drop table if exists nosuch; create table t (a integer); drop table t");
    EXPECT_FALSE(db_.Session().TableExists("t"));
}

// Worked: c's default 2 + 5 is stored as 7. A d of 9 sits on the upper bound and passes, while 10
// fails. Leaving out the NOT NULL column a also fails, so only the two passing rows remain.
TEST_F(SQLDefinitionTest, NewRecordsTakeDefaultsAndKeepToBoundsAndNotNull) {
    db_.Run("create table t (a integer not null, b varchar(5) default 'x', c integer default 2 + 5,"
            " d integer minvalue 0 maxvalue 9)");
    db_.Run("insert into t (a) values (1)");
    EXPECT_EQ(QORErrorCode([&] { db_.Run("insert into t (a, d) values (2, 9)"); }), 0);
    EXPECT_THROW(db_.Run("insert into t (a, d) values (3, 10)"), std::exception);
    EXPECT_THROW(db_.Run("insert into t (b) values ('y')"), std::exception);
    EXPECT_EQ(db_.Table("t"), (TNames{"1|x|7|NULL", "2|x|7|9"}));
}

// Row 1 exists before e is added, yet the update matches 2 rows, so the added column's default
// filled the existing row too. The quoted 'now' is taken as a time as well. The texts '1+1' and
// 'it''s' are stored as written, with the doubled quote made single, and '40' becomes the integer
// 40.
TEST_F(SQLDefinitionTest, ExpressionDefaultsAreEvaluatedForEachNewRecordAndTextsStayTexts) {
    db_.Run("create table t (a integer, d datetime default now, w datetime default 'now',"
            " s varchar(10) default '1+1', q varchar(10) default 'it''s', i integer default '40')");
    db_.Run("insert into t (a) values (1); alter table t add (e date default now)");
    db_.Run("insert into t (a) values (2)");
    EXPECT_EQ(db_.Run("update t set a = a where d <= now and d > now - 1 and w <= now and w > now - 1"
                      " and e = current_date"),
              2);
    // Reads through a processor of its own. Both rows share the same s, q and i, so the first row
    // found shows them.
    TQORLocalSQLProcessor processor(db_.Session(), false);
    processor.ExecuteScript("select s, q, i from t", TQORSQLParams());
    TQORLocalCursor& rows = *processor.ResultCursor();
    rows.First();
    ASSERT_EQ(rows.GetRecord(grmNext), grrFound);
    EXPECT_EQ(rows.GetFieldValue(0, true).AsString(), "1+1");
    EXPECT_EQ(rows.GetFieldValue(1, true).AsString(), "it's");
    EXPECT_EQ(rows.GetFieldValue(2, true).AsInteger(), 40);
}

// The message of the error that f raises, or "" when it raises none.
std::string ErrorMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A statement that must fail, paired with a piece of the message it must give.
struct TCheckViolation {
    const char* statement;
    const char* message; // a part of the error's message
};

// Checks become bounds: a < 10 on an integer is reported as greater than '9', 2.5 >= c becomes an
// upper bound, and d = 3 becomes both bounds. NULL values pass every check, as the third row
// shows.
TEST_F(SQLDefinitionTest, CheckConditionsHoldForEveryInsertAndUpdateAndAFailingStatementChangesNothing) {
    db_.Run("create table t (a integer check (a >= 0 and a < 10), b varchar(5) check (b between 'b' and 'm'),"
            " c float check (2.5 >= c))");
    db_.Run("insert into t values (0, 'b', 2.5), (9, 'm', -1), (NULL, NULL, NULL)");
    db_.Run("alter table t add (d integer check (d = 3))");
    const TNames rows{"0|b|2.5|NULL", "9|m|-1|NULL", "NULL|NULL|NULL|NULL"};
    ASSERT_EQ(db_.Table("t"), rows);
    // The first insert adds a valid row 1 before 10 fails, and the update fails on the row holding
    // 9. The table compare after each one shows that the whole statement is undone.
    const TCheckViolation violations[] = {
        {"insert into t (a) values (1), (10)", "cannot be greater than '9' - Native error: 30030"},
        {"insert into t (a) values (-1)", "cannot be lower than '0' - Native error: 30029"},
        {"insert into t (b) values ('a')", "cannot be lower than 'b'"},
        {"insert into t (c) values (2.75)", "cannot be greater than"},
        {"insert into t (d) values (4)", "cannot be greater than '3'"},
        {"update t set a = a + 1", "Value in field 'a' cannot be greater than '9'"},
        {"update t set b = 'n' where a = 0", "Value in field 'b' cannot be greater than 'm'"},
    };
    for (const TCheckViolation& v : violations) {
        SCOPED_TRACE(v.statement);
        // The streamed message runs the statement a second time, only to show its text when the
        // search fails.
        EXPECT_NE(ErrorMessage([&] { db_.Run(v.statement); }).find(v.message), std::string::npos)
            << ErrorMessage([&] { db_.Run(v.statement); });
        EXPECT_EQ(db_.Table("t"), rows);
    }
    // A row within every bound, with d at 3, is still accepted after the failures.
    db_.Run("insert into t (a, d) values (1, 3)");
    EXPECT_EQ(db_.Table("t").size(), 4u);
}

// None of these conditions can be written as a lower or upper bound: an inequality, a disjunction,
// a comparison with a column, a list and a subquery. The check starting with b goes on column c of
// a table that declares b as a float, and the others go on a. Either way the create fails with
// code 30248 and leaves no table u.
TEST_F(SQLDefinitionTest, CheckConditionsThatNoBoundsCanHoldAreRefused) {
    for (const char* check :
         {"a <> 1", "a >= 1 or a <= -1", "a > b", "b > 1.5", "a in (1, 2)", "a >= (select 1 from t)"}) {
        SCOPED_TRACE(check);
        const std::string create =
            std::string("create table u (a integer, b float check (b >= 0), c integer check (") + check +
            "))";
        const std::string refused = std::string("create table u (a integer check (") + check + "), b float)";
        const std::string what = ErrorMessage([&] { db_.Run(check[0] == 'b' ? create : refused); });
        EXPECT_NE(what.find("Not implemented yet"), std::string::npos) << what;
        EXPECT_EQ(QORErrorCode([&] { db_.Run(check[0] == 'b' ? create : refused); }), 30248);
        EXPECT_FALSE(db_.Session().TableExists("u"));
    }
}

// The test expects ZLIB to give algorithm 1 and bzip to give 2, while an unknown name gives 0
// without failing the create. The 5000-character values read back whole.
TEST_F(SQLDefinitionTest, BlobColumnsTakeTheirCompressionAlgorithmByName) {
    const std::string text(5000, 'q');
    db_.Run("create table z (p memo blobcompressionalgorithm ZLIB blobcompressionmode 6,"
            " q memo blobcompressionalgorithm bzip blobcompressionmode 9, r memo blobcompressionalgorithm "
            "nosuch);"
            "insert into z values ('" +
            text + "', '" + text + "', 'r')");
    // Opens the table directly to read its stored field definitions.
    TQORLocalCursor cursor(db_.Session(), "z");
    cursor.OpenTable(nullptr, nullptr, nullptr);
    EXPECT_EQ(cursor.FieldDefs.Field(0).BlobCompressionAlgorithm, 1);
    EXPECT_EQ(cursor.FieldDefs.Field(0).BlobCompressionMode, 6);
    EXPECT_EQ(cursor.FieldDefs.Field(1).BlobCompressionAlgorithm, 2);
    EXPECT_EQ(cursor.FieldDefs.Field(2).BlobCompressionAlgorithm, 0);
    EXPECT_EQ(db_.Table("z"), (TNames{text + "|" + text + "|r"}));
}

// Worked: with initial value 100 and increment 10, the first row gets 110 and the second 120, so
// the increment is added before the first number is given.
TEST_F(SQLDefinitionTest, AutoIncrementColumnsNumberNewRecords) {
    db_.Run("create table t (id autoinc(integer, increment 10, initialvalue 100), a integer);"
            "insert into t (a) values (1), (2)");
    EXPECT_EQ(db_.Table("t"), (TNames{"110|1", "120|2"}));
}

// Both rows hold 'x', so a unique index on b fails, while a is unique, so ua is made and the
// repeated a = 2 is then refused. The index to drop is named with its table as t.ab.
TEST_F(SQLDefinitionTest, IndexesAreMadeAndDropped) {
    db_.Run("create table t (a integer, b varchar(5)); insert into t values (1, 'x'), (2, 'x');"
            "create index ab on t (a desc, b nocase)");
    EXPECT_EQ(db_.Indexes("t"), (TNames{"ab"}));
    EXPECT_THROW(db_.Run("create unique index ub on t (b)"), std::exception);
    db_.Run("create unique index ua on t (a); drop index t.ab");
    EXPECT_EQ(db_.Indexes("t"), (TNames{"ua"}));
    EXPECT_THROW(db_.Run("insert into t values (2, 'y')"), std::exception);
}

// Truncate removes the rows but keeps the column, and the rename carries the definition over to u.
TEST_F(SQLDefinitionTest, TruncateAndRenameKeepTheDefinitions) {
    db_.Run(
        "create table t (a integer); insert into t values (1), (2); truncate table t; rename table t to u");
    EXPECT_FALSE(db_.Session().TableExists("t"));
    EXPECT_EQ(db_.Columns("u"), (TNames{"a"}));
    EXPECT_EQ(db_.Table("u"), TNames{});
}

// One ALTER TABLE case, run on a new t with columns a and b and rows 1|one and 2|two.
struct TAlterCase {
    const char* name;
    const char* statement;
    int error; // the code of the failure, 0 for none
    TNames columns;
    TNames rows;
};

// The failing cases leave columns and rows as they were; adding an existing column and modifying a
// missing one both give 30265.
const TAlterCase kAlterCases[] = {
    {"add appends columns that start with their defaults",
     "alter table t add (c integer, d varchar(3) default 'z')",
     0,
     {"a", "b", "c", "d"},
     {"1|one|NULL|z", "2|two|NULL|z"}},
    {"add of an existing column fails",
     "alter table t add (a integer)",
     30265,
     {"a", "b"},
     {"1|one", "2|two"}},
    {"add if not exists passes over an existing column",
     "alter table t add (a if not exists integer, c integer)",
     0,
     {"a", "b", "c"},
     {"1|one|NULL", "2|two|NULL"}},
    {"drop removes a column with its values", "alter table t drop (a)", 0, {"b"}, {"one", "two"}},
    {"modify changes a column in place",
     "alter table t modify (b varchar(10) not null)",
     0,
     {"a", "b"},
     {"1|one", "2|two"}},
    {"modify of a missing column fails",
     "alter table t modify (x integer)",
     30265,
     {"a", "b"},
     {"1|one", "2|two"}},
    {"rename column keeps the values",
     "alter table t rename column b to title",
     0,
     {"a", "title"},
     {"1|one", "2|two"}},
    {"modify with a primary key makes its index",
     "alter table t modify (a integer primary key)",
     0,
     {"a", "b"},
     {"1|one", "2|two"}},
};

// Takes db_ from SQLDefinitionTest, so each case starts from a new database.
class SQLAlterTest : public SQLDefinitionTest, public ::testing::WithParamInterface<TAlterCase> {};

TEST_P(SQLAlterTest, LeavesTheColumnsAndRowsAsExpected) {
    const TAlterCase& c = GetParam();
    SCOPED_TRACE(c.name);
    db_.Run("create table t (a integer, b varchar(5)); insert into t values (1, 'one'), (2, 'two')");
    // QORErrorCode gives 0 when the statement raises nothing, which is what the passing cases
    // expect.
    EXPECT_EQ(QORErrorCode([&] { db_.Run(c.statement); }), c.error);
    EXPECT_EQ(db_.Columns("t"), c.columns);
    EXPECT_EQ(db_.Table("t"), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Statements, SQLAlterTest, ::testing::ValuesIn(kAlterCases));

TEST_F(SQLDefinitionTest, RenameToGivesTheTableItsNewName) {
    db_.Run("create table t (a integer); insert into t values (1); alter table t rename to u");
    EXPECT_FALSE(db_.Session().TableExists("t"));
    EXPECT_EQ(db_.Table("u"), (TNames{"1"}));
}

// A memory table is not made in the file's session. Reading it with the memory prefix shows the
// update applied only to the row holding 2, and after the drop the read throws.
TEST_F(SQLDefinitionTest, MemoryTablesAreMadeAndFilledInTheInMemoryDatabase) {
    db_.Run("create table memory m (a integer); insert into memory m values (1), (2);"
            "update memory m set a = a * 10 where a = 2");
    EXPECT_FALSE(db_.Session().TableExists("m"));
    EXPECT_EQ(db_.Table("memory m"), (TNames{"1", "20"}));
    db_.Run("drop table memory m");
    EXPECT_THROW(db_.Table("memory m"), std::exception);
}

// Opening a second database named archive lets the archive. prefix send creates, changes, indexes
// and drops to it, while db_'s own session gets no table t.
TEST_F(SQLDefinitionTest, ADatabaseNameBeforeTheTableReachesAnotherOpenDatabase) {
    TQORSQLScriptDatabase other("archive");
    db_.Run("create table archive.t (a integer); insert into archive.t values (1), (2);"
            "update archive.t set a = a + 10 where a = 2; create index ia on archive.t (a)");
    EXPECT_FALSE(db_.Session().TableExists("t"));
    EXPECT_EQ(other.Table("t"), (TNames{"1", "12"}));
    EXPECT_EQ(other.Indexes("t"), (TNames{"ia"}));
    db_.Run("delete from archive.t where a = 1; drop table archive.t");
    EXPECT_FALSE(other.Session().TableExists("t"));
}
} // namespace
