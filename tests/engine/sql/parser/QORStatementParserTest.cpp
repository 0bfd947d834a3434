/*
 * Tests the statement parser through TQORSQLProcessor. ParseScript turns a script into a list of
 * command objects, placing the values of a shared parameter set into the commands as constants,
 * and PrintedCommands prints them back in one canonical spelling. The helpers Printed, Parsed,
 * Only and SelectOf give the printed text, the whole processor, the sole command cast to its type,
 * and a union's single SELECT. The tests cover round-trip printing, the parts each command keeps,
 * error codes with line and column, nesting limits, and that a script with a failing command keeps
 * none of its commands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/parser/QORDDLCommands.h"
#include "engine/sql/parser/QORParsedSubquery.h"
#include "engine/sql/parser/QORSQLDataCommands.h"
#include "engine/sql/parser/QORSQLProcessor.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "tests/QORExpectError.h"

namespace {

// The parameters the catalogue sends: a category and a search pattern.
struct TParams {
    TQORSQLParams list;
    // Four named parameters: theTxt '%ea%' serves as a LIKE pattern, n = 3 serves as a TOP count
    // and in comparisons, and below = -2.5 serves as a float operand.
    TParams() {
        auto& cat = list.AddParam();
        cat.Name = "theCat";
        cat.SetAsString("Drama");
        auto& txt = list.AddParam();
        txt.Name = "theTxt";
        txt.SetAsString("%ea%");
        auto& n = list.AddParam();
        n.Name = "n";
        n.SetAsInteger(3);
        auto& below = list.AddParam();
        below.Name = "below";
        below.SetAsFloat(-2.5);
    }
};

std::string Printed(std::string_view text) {
    // A static local is built once and shared by all calls. Parsed holds its own static copy with
    // the same values.
    static const TParams params;
    TQORSQLProcessor processor;
    processor.ParseScript(text, &params.list);
    return processor.PrintedCommands();
}

// The size check only records a failure. If there are no commands, at(0) throws std::out_of_range,
// and if the command has another type, the reference dynamic_cast throws std::bad_cast.
template <typename T> const T& Only(const TQORSQLProcessor& processor) {
    EXPECT_EQ(processor.Commands().size(), 1u);
    return dynamic_cast<const T&>(*processor.Commands().at(0));
}

const TQORSQLSelect& SelectOf(const TQORSQLProcessor& processor) {
    // A SELECT statement parses as a TQORSQLUnion even without a set operation; SingleSelect gives
    // its lone SELECT.
    const TQORSQLSelect* select = Only<TQORSQLUnion>(processor).SingleSelect();
    EXPECT_NE(select, nullptr);
    return *select;
}

// The processor is returned by value, so the commands it holds outlive the call.
TQORSQLProcessor Parsed(std::string_view text) {
    static const TParams params;
    TQORSQLProcessor processor;
    processor.ParseScript(text, &params.list);
    return processor;
}

} // namespace

// Every statement kind and clause, and the catalogue's own texts: each parses, and its printed
// form parses into a command that prints the same again.
TEST(StatementParser, StatementsParseAndPrintBackToTheSameCommand) {
    const char* statements[] = {
        "select * from details",
        "select * from details WHERE Category=:theCat ORDER BY title",
        "select * from details ORDER BY title",
        "select * from details WHERE Marked = True",
        "select * from details WHERE Star1 LIKE :theTxt OR Star2 LIKE :theTxt OR Star3 LIKE :theTxt OR Star4 LIKE :theTxt",
        "select * from details WHERE User1 LIKE :theTxt",
        "select ALL Title, [Year] + 1 AS Next, 'x' label, [Date] from details d",
        "select DISTINCT Category from details",
        "select TOP 3 * from details ORDER BY title",
        "select TOP 3, 2 Title from details ORDER BY 1 DESC, Title ASC",
        "select TOP :n * from details",
        "select * from details where Price > :below and [Year] < :n",
        "select a, a, t.a, b AS a_1, a from t",
        "select t.*, u.b from t, u where t.id = u.id",
        "select `select`, `a b`, [c]]d], `` from `from` where `select` = 1",
        "select * INTO MEMORY IMMEDIATE res FROM t",
        "select a INTO db.res FROM MEMORY other.t x PASSWORD 'secret'",
        "select * from (select a, b from t where a > 1) AS d where d.b = 2",
        "select * from (t INNER JOIN u ON t.id = u.id) j",
        "select * from t NATURAL JOIN u, v CROSS JOIN w",
        "select * from t LEFT OUTER JOIN u ON t.id = u.id RIGHT JOIN v USING (id, k) FULL JOIN w ON w.z = v.z",
        "select * from t NATURAL LEFT JOIN u",
        "select Category, COUNT(*) AS n from details GROUP BY Category HAVING COUNT(*) > 1 ORDER BY n DESC",
        "select Category AS c from details WHERE c = 'Drama' GROUP BY details.Category",
        "select a from t union select a from u",
        "select a from t UNION ALL select a from u EXCEPT select a from v MINUS select a from w ORDER BY 1",
        "select a from t INTERSECT CORRESPONDING BY (a) select a from u UNION CORRESPONDING select a from v",
        "(select a from t) union ((select a from u) intersect all select a from v)",
        "select * from t where a IN (select b from u where u.c = t.c) and exists (select * from v)",
        "select * from t where a in (select b from u, v :theCat PASSWORD :theCat) and b = :theCat",
        "select a, (select max(b) from u) AS m from t where a > ALL (select b from u) and a = (select min(b) from u)",
        "select * from t where a in (1, 2, 3) and b between 1 and 5 and c is not null and d not like 'a_b%' escape '!'",
        "INSERT INTO details (Title) VALUES ('Heat')",
        "INSERT INTO t VALUES (1, NULL), (3, 4)",
        "INSERT INTO MEMORY db.t PASSWORD :theCat (a, [b c]) select x, y from u",
        "INSERT INTO t (select * from u)",
        "INSERT INTO t select a from u union select a from v",
        "INSERT INTO t ((select a from u union select a from v) intersect select a from w)",
        "UPDATE details SET Marked = FALSE WHERE Marked = TRUE",
        "UPDATE t x SET a = 1, b = b + 1",
        "UPDATE MEMORY db.t SET (a, b) = (select c, d from u where u.id = 1) WHERE a > 1",
        "DELETE FROM details WHERE Category = 'Drama'",
        "DELETE FROM details",
        "CREATE TABLE t (id AUTOINC(INTEGER, INCREMENT 1, INITIALVALUE 100), name VARCHAR(40) NOT NULL DEFAULT 'x', "
        "PRIMARY KEY pk (id))",
        "CREATE TABLE IF NOT EXISTS MEMORY t (a INTEGER PRIMARY KEY, b CHAR(5) UNIQUE NULL, c DATE DEFAULT NOW, "
        "d FLOAT DEFAULT 1.5 MINVALUE -2 MAXVALUE 10, e LARGEINT DEFAULT 2 * 3, f BLOB BLOBBLOCKSIZE 512 "
        "BLOBCOMPRESSIONMODE 5 BLOBCOMPRESSIONALGORITHM ZLIB, g MEMO, h WIDESTRING(10) DEFAULT NULL, "
        "i INTEGER CHECK (i > 0) NOMINVALUE NOMAXVALUE, j AUTOINC(NOMINVALUE, MAXVALUE 9, CYCLED), "
        "k AUTOINCWORD, UNIQUE INDEX u1 (b DESC NOCASE, c), INDEX i2 (d))",
        "CREATE TABLE t (a TIMESTAMP DEFAULT 'NOW', b BOOLEAN DEFAULT TRUE, c BYTES(16), d GUID)",
        "DROP TABLE t",
        "DROP TABLE IF EXISTS db.t PASSWORD 'pw'",
        "TRUNCATE t",
        "TRUNCATE TABLE MEMORY t",
        "RENAME t TO u",
        "RENAME TABLE t TO u",
        "ALTER TABLE t ADD (a IF NOT EXISTS INTEGER, b VARCHAR(10) DEFAULT 'b')",
        "ALTER TABLE t MODIFY (a LARGEINT NOT NULL)",
        "ALTER TABLE t DROP (a, b)",
        "ALTER TABLE t RENAME COLUMN a TO b",
        "ALTER TABLE t RENAME a TO b",
        "ALTER TABLE t RENAME TO u",
        "CREATE INDEX i ON t (a, b DESC)",
        "CREATE UNIQUE INDEX i ON db.t (a NOCASE) PASSWORD 'pw'",
        "DROP INDEX t.i",
        "DROP INDEX db.t.i PASSWORD 'pw'",
        "START TRANSACTION",
        "COMMIT",
        "COMMIT FLUSH",
        "ROLLBACK",
        "select * from t; select a from u;",
    };
    for (const char* text : statements) {
        SCOPED_TRACE(text);
        std::string printed;
        // The printed text must parse again and print identically, so printing must be a fixed
        // point after one pass.
        ASSERT_NO_THROW(printed = Printed(text));
        std::string again;
        ASSERT_NO_THROW(again = Printed(printed)) << printed;
        EXPECT_EQ(again, printed);
    }
    // The printed form shows the structure in one canonical spelling.
    EXPECT_EQ(Printed("select a,a from t x left join u on x.id=u.id where a>1 order by 2 desc"),
              "SELECT a, a AS a_1 FROM t AS x LEFT OUTER JOIN u ON x . id = u . id WHERE a > 1 ORDER BY 2 DESC");
    // Like the canonical spelling in the check before, the printed form replaces :theCat with its
    // value 'Drama', so the printed text no longer needs the parameter list.
    EXPECT_EQ(Printed("select * from t where Category=:theCat"), "SELECT * FROM t WHERE Category = 'Drama'");
}

TEST(StatementParser, SelectKeepsItsClauses) {
    auto star = Parsed("select * from details WHERE Star1 LIKE :theTxt OR Star2 LIKE :theTxt OR Star3 LIKE "
                       ":theTxt OR Star4 LIKE :theTxt");
    const TQORSQLSelect& search = SelectOf(star);
    ASSERT_TRUE(search.Where);
    // An OR of four LIKE nodes: three binary ORs, left to right.
    const TQORExprNode* node = search.Where.Tree->Root();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(node->Kind(), ekOr);
        EXPECT_EQ(node->Child(1).Kind(), ekLike);
        node = &node->Child(0);
    }
    EXPECT_EQ(node->Kind(), ekLike);

    auto order = Parsed("select TOP 3, 2 * from details x where x.a = 1 ORDER BY 2 DESC, t.title");
    const auto& sorted = Only<TQORSQLUnion>(order);
    // The sort keys belong to the union, not to the SELECT. "2 DESC" is kept as column number 2,
    // and "t.title" is kept as a table and column name, ascending by default.
    ASSERT_EQ(sorted.SortKeys.size(), 2u);
    EXPECT_EQ(sorted.SortKeys[0].ColumnNumber, 2);
    EXPECT_TRUE(sorted.SortKeys[0].Descending);
    EXPECT_EQ(sorted.SortKeys[1].TableName, "t");
    EXPECT_EQ(sorted.SortKeys[1].ColumnName, "title");
    EXPECT_FALSE(sorted.SortKeys[1].Descending);
    EXPECT_EQ(SelectOf(order).Top, 3);
    // "TOP 3, 2" stores both numbers: 3 in Top and 2 in TopSecond.
    EXPECT_EQ(SelectOf(order).TopSecond, 2);
    EXPECT_EQ(SelectOf(order).TableReferences.at(0).Alias, "x");

    // A repeated column is kept as an expression named after the first free field_n.
    auto repeated = Parsed("select a, a, b AS a_1, a, t.* from t");
    const auto& items = SelectOf(repeated).SelectList;
    // In "a, a, b AS a_1, a, t.*", the alias a_1 is already taken by b. The second a therefore
    // becomes a_2, and the fourth becomes a_3.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_FALSE(items[0].IsExpression);
    EXPECT_TRUE(items[1].Duplicate);
    EXPECT_EQ(items[1].Alias, "a_2");
    EXPECT_EQ(items[3].Alias, "a_3");
    EXPECT_TRUE(items[4].AllColumns);
    EXPECT_EQ(items[4].TableName, "t");

    // WHERE names an alias of the select list: it reads the aliased column.
    auto aliased = Parsed("select Category AS c from details WHERE c = 'Drama'");
    // Child(0) is the left side of c = 'Drama'. It is a field node that names Category, not the
    // alias c.
    const auto* field = dynamic_cast<const TQORExprNodeField*>(&SelectOf(aliased).Where.Tree->Root()->Child(0));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->FieldName(), "Category");

    // Joins chain left to right, each described on the reference before it.
    auto joins = Parsed("select * from t LEFT JOIN u ON t.id = u.id CROSS JOIN v, w NATURAL FULL OUTER JOIN x");
    const auto& from = SelectOf(joins).TableReferences;
    // The comma splits FROM into two references. t carries the LEFT JOIN to u, and u describes the
    // CROSS JOIN to v through its own Joined. w carries the NATURAL FULL OUTER JOIN to x.
    ASSERT_EQ(from.size(), 2u);
    EXPECT_EQ(from[0].JoinKind, TQORJoinKind::Left);
    ASSERT_TRUE(from[0].Joined && from[0].On);
    EXPECT_TRUE(from[0].Joined->Cross);
    EXPECT_EQ(from[0].Joined->Joined->TableName, "v");
    EXPECT_TRUE(from[1].Natural);
    EXPECT_EQ(from[1].JoinKind, TQORJoinKind::Full);

    // Set operations: INTERSECT binds tighter than UNION; a single SELECT keeps its INTO.
    auto sets = Parsed("select a from t union all select a from u intersect select a from v");
    const auto& root = *Only<TQORSQLUnion>(sets).Root;
    EXPECT_EQ(root.Kind, TQORSetOperation::Union);
    EXPECT_TRUE(root.All);
    // "t UNION ALL u INTERSECT v" groups as t UNION ALL (u INTERSECT v), so the intersection is
    // the right child of the union.
    EXPECT_EQ(root.Right->Kind, TQORSetOperation::Intersect);
    auto into = Parsed("select * into MEMORY res from t");
    EXPECT_EQ(Only<TQORSQLUnion>(into).Into.TableName, "res");
    EXPECT_TRUE(Only<TQORSQLUnion>(into).Into.InMemory);
}

TEST(StatementParser, SubqueriesAreParsedWhereTheyStand) {
    auto query = Parsed("select * from t where a in (select b from u where u.c = t.c) and b = (select max(b) "
                        "from u) and exists (select * from v where v.x in (select y from w where w.z = t.z))");
    const TQORExprNode& where = *SelectOf(query).Where.Tree->Root();
    ASSERT_EQ(where.Kind(), ekAnd);
    // Conjunct 0 is the IN with its subquery as child 1, conjunct 1 is the comparison with its
    // subquery as child 1, and conjunct 2 is EXISTS with its subquery as child 0. Each node is
    // cast down to the parsed subquery it holds.
    const auto subquery = [&](int conjunct, int child) -> const TQORParsedSubquery& {
        const auto& node = dynamic_cast<const TQORExprNodeSubquery&>(where.Child(conjunct).Child(child));
        return dynamic_cast<const TQORParsedSubquery&>(node.Subquery());
    };
    const TQORParsedSubquery& in = subquery(0, 1);
    EXPECT_TRUE(in.IsCorrelated()); // t.c is the outer row's
    ASSERT_NE(in.Select().SingleSelect(), nullptr);
    EXPECT_EQ(in.Select().SingleSelect()->SelectList.at(0).FieldName, "b");
    EXPECT_FALSE(subquery(1, 1).IsCorrelated());
    // The outer reference of a nested subquery makes the one around it correlated too.
    EXPECT_TRUE(subquery(2, 0).IsCorrelated());
    // Running one is query execution's.
    EXPECT_QOR_ERROR(30040, const_cast<TQORParsedSubquery&>(in).Execute());
}

TEST(StatementParser, DataCommandsKeepTheirParts) {
    auto insert = Parsed("INSERT INTO t VALUES (1, 2), (3, 4)");
    EXPECT_EQ(Only<TQORSQLInsert>(insert).Rows.size(), 2u);
    auto select = Parsed("INSERT INTO t (a) select b from u");
    EXPECT_EQ(Only<TQORSQLInsert>(select).Columns, std::vector<std::string>{"a"});
    // With a SELECT source, the insert keeps the source and leaves Rows for the VALUES form.
    EXPECT_NE(Only<TQORSQLInsert>(select).Source, nullptr);
    // DELETE is the SELECT that finds its rows.
    EXPECT_EQ(Only<TQORSQLDelete>(Parsed("DELETE FROM t WHERE a > 1")).Select->Printed(),
              SelectOf(Parsed("select * FROM t WHERE a > 1")).Printed());
    auto update = Parsed("UPDATE t x SET a = 1, b = b + 1 WHERE x.c = :theCat");
    const auto& set = Only<TQORSQLUpdate>(update);
    EXPECT_EQ(set.SetColumns, (std::vector<std::string>{"a", "b"}));
    // The UPDATE's select keeps the table alias x, and its WHERE holds the parameter's value, not
    // its name.
    EXPECT_EQ(set.Select->Printed(), "SELECT * FROM t AS x WHERE x . c = 'Drama'");

    auto create = Parsed("CREATE TABLE t (id AUTOINC(INTEGER, INCREMENT 1, INITIALVALUE 100), name VARCHAR(40) "
                         "NOT NULL DEFAULT 'x', n INTEGER DEFAULT 7, PRIMARY KEY pk (id))");
    const auto& table = Only<TQORDDLCreateTable>(create);
    // PRIMARY KEY pk (id) becomes an index and not a field, so only id, name and n are counted.
    ASSERT_EQ(table.Fields.size(), 3u);
    EXPECT_EQ(table.Fields[0].DataType, fdtAutoinc);
    EXPECT_EQ(table.Fields[0].InitialValue, 100);
    EXPECT_EQ(table.Fields[1].Size, 40);
    EXPECT_EQ(table.Fields[1].Required, true);
    EXPECT_EQ(table.Fields[1].Default->Kind, TQORDefaultKind::Text);
    // DEFAULT 7 is stored as a LARGEINT value, though the expression parser types a literal 7 as
    // INTEGER.
    EXPECT_EQ(table.Fields[2].Default->Value.DataType(), bdtLargeInt);
    ASSERT_EQ(table.Indexes.size(), 1u);
    EXPECT_TRUE(table.Indexes[0].Primary);
    EXPECT_EQ(table.Indexes[0].Name, "pk");
    // The type inside AUTOINC selects the field type: SMALLINT gives fdtAutoincSmallInt, and
    // INTEGER above gave fdtAutoinc.
    EXPECT_EQ(Only<TQORDDLCreateTable>(Parsed("CREATE TABLE t (a AUTOINC(SMALLINT))")).Fields[0].DataType,
              fdtAutoincSmallInt);
}

// Statements that fail, each with its code and the line and column of the token at fault.
TEST(StatementParser, ErrorsNameTheirPlace) {
    struct TCase {
        const char* text;
        int code;
        int line, column;
    };
    // A line of 0 means the message is not checked for a place. An error at the end of the text
    // points one column past its last character: "select * from t where" has 21 characters and
    // reports column 22, and "CREATE" reports column 7.
    const TCase cases[] = {
        {"SHOW TABLES", 30154, 1, 1},
        {"WHERE a = 1", 30153, 1, 1},
        {"-- nothing", 30145, 0, 0},
        {"CREATE VIEW v", 30147, 1, 8},
        {"CREATE", 30148, 1, 7},
        {"ALTER INDEX i", 30149, 1, 7},
        {"DROP", 30152, 1, 5},
        {"select a from t x y", 20260, 1, 19},
        {"select", 30164, 1, 7},
        {"select a, from t", 30163, 1, 11},
        {"select a, , b from t", 30160, 1, 11},
        {"select TOP x * from t", 30158, 1, 12},
        {"select a t", 30184, 1, 11},
        {"select a AS , b from t", 30162, 1, 13},
        {"select * from", 30180, 1, 14},
        {"select * from t,", 30181, 1, 17},
        {"select * from t NATURAL u", 30175, 1, 25},
        {"select * from t NATURAL CROSS JOIN u", 30168, 1, 25},
        {"select * from t OUTER JOIN u", 30174, 1, 17},
        {"select * from t JOIN u USING a", 30167, 1, 30},
        {"select * from t where", 30118, 1, 22},
        {"select * from t GROUP a", 30185, 1, 23},
        {"SELECT COUNT(*) FROM details GROUP BY UPPER(Category)", 10409, 1, 39},
        {"select * from t order a", 30188, 1, 23},
        {"select * from t order by", 30191, 1, 25},
        {"select * from t order by a,", 30190, 1, 28},
        {"select * from t order by t.", 30186, 1, 28},
        {"select * from t order by +", 30187, 1, 26},
        {"select a into x from t union select b from u", 20272, 0, 0},
        {"select a from t union b", 30194, 1, 23},
        {"select a from t union corresponding by a select b from u", 30193, 1, 40},
        {"INSERT t VALUES (1)", 30206, 1, 8},
        {"INSERT INTO t (a, b) VALUES (1)", 20259, 1, 29},
        {"INSERT INTO t (a,, b) VALUES (1)", 10406, 1, 18},
        {"INSERT INTO t (a b) VALUES (1, 2)", 2156, 1, 16},
        {"INSERT INTO t VALUES 1", 30214, 1, 22},
        {"INSERT INTO t (select a from u x y)", 20256, 1, 34},
        {"INSERT INTO t VALUES (1,)", 30357, 1, 25},
        {"INSERT INTO t PASSWORD x VALUES (1)", 30210, 1, 24},
        {"UPDATE t SET a = 1 b = 2", 30222, 1, 20},
        {"UPDATE t a = 1", 30220, 1, 12},
        {"UPDATE t SET (a b) = (select c, d from u)", 10406, 1, 15},
        {"UPDATE t SET (a, b) (select c, d from u)", 30495, 1, 21},
        {"DELETE", 30224, 1, 7},
        {"DELETE FROM t WHERE", 30118, 1, 20},
        {"CREATE TABLE t (name VARCHAR)", 30233, 1, 29},
        {"CREATE TABLE t (a FOO)", 30232, 1, 19},
        {"CREATE TABLE t (a AUTOINC(DATE))", 30295, 1, 27},
        {"CREATE TABLE t (a AUTOINC(INCREMENT x))", 30292, 1, 37},
        {"CREATE TABLE t (a INTEGER NOT 5)", 2011, 1, 31},
        {"CREATE TABLE t (a INTEGER DEFAULT 1 DEFAULT 2)", 30299, 0, 0},
        {"CREATE TABLE t (a INTEGER = 1)", 30229, 1, 29},
        {"CREATE TABLE t a INTEGER", 30226, 1, 16},
        {"CREATE TABLE IF EXISTS t (a INTEGER)", 30486, 1, 17},
        {"CREATE TABLE t (UNIQUE x (a))", 30267, 1, 24},
        {"CREATE INDEX i t (a)", 30270, 1, 16},
        {"DROP INDEX i", 30498, 1, 13},
        {"ALTER TABLE t CHANGE a", 30252, 1, 15},
        {"ALTER TABLE t RENAME a b", 30352, 1, 24},
        {"START", 30459, 1, 6},
        {"select * from t where a in (select)", 30164, 1, 35},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Parsed(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const EQORException& e) {
            // Parsed's result is discarded; reaching ADD_FAILURE means the text parsed without an
            // error.
            EXPECT_EQ(e.Code(), c.code) << e.what();
            if (c.line > 0)
                EXPECT_NE(e.Text().find("line " + std::to_string(c.line) + ", column " + std::to_string(c.column)),
                          std::string::npos)
                    << e.what();
        }
    }
}

TEST(StatementParser, DeepNestingIsAnErrorAndAScriptIsParsedWhole) {
    const int depth = 20000;
    std::string subqueries = "select * from t where a in ";
    for (int i = 0; i < depth; ++i)
        subqueries += "(select a from t where a in ";
    // "(1)" closes the innermost IN list, and the 20000 closing parentheses then close each nested
    // subquery in turn.
    subqueries += "(1)" + std::string(depth, ')');
    EXPECT_QOR_ERROR(30507, Parsed(subqueries));
    std::string parentheses = std::string(depth, '(') + "select a from t" + std::string(depth, ')');
    EXPECT_QOR_ERROR(30507, Parsed(parentheses));
    std::string derived = "select * from " + std::string(depth, '(') + "t" + std::string(depth, ')');
    EXPECT_QOR_ERROR(30507, Parsed(derived));
    std::string unions = "select a from t";
    for (int i = 0; i < depth; ++i)
        unions += " union select a from t";
    EXPECT_QOR_ERROR(30507, Parsed(unions));
    // Nesting within the bound parses.
    std::string nested = "select * from t where a in ";
    for (int i = 0; i < 20; ++i)
        nested += "(select a from t where a in ";
    nested += "(1)" + std::string(20, ')');
    // The same structure with 20 levels must parse, so the code is not raised for any nesting at
    // all.
    EXPECT_NO_THROW(Parsed(nested));

    // A command that does not parse stops the script before any of it is kept.
    TQORSQLProcessor processor;
    // The same processor is used again. Its second ParseScript parses DELETE and then fails on the
    // UPDATE, which lacks a comma. Afterwards no commands remain: neither the earlier SELECT nor
    // the DELETE.
    processor.ParseScript("select * from t", nullptr);
    ASSERT_EQ(processor.Commands().size(), 1u);
    EXPECT_QOR_ERROR(30222, processor.ParseScript("DELETE FROM t; UPDATE t SET a = 1 b = 2", nullptr));
    EXPECT_TRUE(processor.Commands().empty());
}
