#pragma once
// The parsed form of queries: SELECT with its clauses, table references with their joins, and
// the tree of set operations (UNION, EXCEPT or MINUS, INTERSECT) over SELECTs that every query
// statement, derived table and subquery is.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/sql/parser/QORSQLCommand.h"

class TQORSQLUnion;
class TQORLexer;
struct TQORParseContext;

// A column named with an optional table qualifier (GROUP BY).
struct TQORColumnName {
    std::string TableName;
    std::string FieldName;
};

// ORDER BY item: a column by name, or by its 1-based number in the result (ColumnNumber > 0).
struct TQORSortKey {
    std::string TableName;
    std::string ColumnName;
    std::int32_t ColumnNumber = 0;
    bool Descending = false;
};

// INTO [MEMORY [IMMEDIATE]] [database "."] table.
struct TQORIntoTarget {
    std::string TableName; // empty without INTO
    std::string DatabaseName;
    bool InMemory = false;
    bool Immediate = false;
};

// A select-list item: a plain column (FieldName), all columns of a table (AllColumns), or an
// expression. A column that repeats an earlier one's table and field is kept as an expression
// (Duplicate) and, without an alias of its own, named field_1, field_2, ...
struct TQORSelectListItem {
    std::string TableName;
    bool AllColumns = false;
    std::string FieldName;
    bool IsExpression = false;
    TQORParsedExpression Expression; // the item's expression, for plain columns too
    std::string Alias;
    bool Duplicate = false;
};

enum class TQORJoinKind : std::uint8_t { None = 0, Inner = 1, Left = 2, Right = 3, Full = 4 };

// One entry of FROM: a table, a derived table (Derived) or a parenthesised reference (Nested),
// joined to Joined when Joined is set. A chain a JOIN b ON x JOIN c ON y is a -> b -> c, each
// join described on the reference before it, applied left to right.
struct TQORTableReference {
    TQORJoinKind JoinKind = TQORJoinKind::None;
    bool Natural = false;
    bool Cross = false;
    std::string DatabaseName;
    std::string TableName;
    std::string Alias;
    std::string Password;
    bool InMemory = false;
    TQORParsedExpression On;
    std::vector<std::string> Using;
    std::unique_ptr<TQORTableReference> Joined;
    std::unique_ptr<TQORSQLUnion> Derived;
    std::unique_ptr<TQORTableReference> Nested;

    // The name the query's expressions qualify its columns with: the alias, else the table name.
    const std::string& Qualifier() const { return Alias.empty() ? TableName : Alias; }
};

// A query command: its ORDER BY and INTO target.
class TQORSQLCursorCommand : public TQORSQLCommand {
public:
    std::vector<TQORSortKey> SortKeys;
    TQORIntoTarget Into;

protected:
    // ORDER BY after the "ORDER" keyword; nothing when ORDER does not follow.
    void ParseOrderBy(TQORStatementParser& parser);
    void PrintOrderBy(std::string& out) const;
};

class TQORSQLSelect : public TQORSQLCursorCommand {
public:
    // SELECT through HAVING; ORDER BY belongs to the query expression around the SELECT, except
    // for a SELECT parsed on its own (ParseWithOrderBy).
    void Parse(TQORStatementParser& parser) override;
    void ParseWithOrderBy(TQORStatementParser& parser);
    void Print(std::string& out) const override;
    // The clauses from FROM on (DELETE prints its SELECT this way).
    void PrintFrom(std::string& out) const;

    // The table qualifiers that expressions of this SELECT (and of its subqueries) use without
    // a table reference of their own to answer them: upper-cased.
    void CollectOuterQualifiers(std::set<std::string>& outer) const;

    bool Distinct = false;
    std::int64_t Top = -1;
    std::int64_t TopSecond = -1;
    std::vector<TQORSelectListItem> SelectList;
    bool SelectAll = false;
    std::vector<TQORTableReference> TableReferences;
    TQORParsedExpression Where;
    std::vector<TQORColumnName> GroupBy;
    TQORParsedExpression Having;

private:
    void ParseSelectList(TQORStatementParser& parser);
    void NameDuplicates();
    void ParseInto(TQORStatementParser& parser);
    void ParseFrom(TQORStatementParser& parser);
    // Field names in a condition that equal select-list aliases name the aliased columns.
    void ResolveAliases(TQORExpression& condition) const;
};

enum class TQORSetOperation : std::uint8_t { None = 0, Union = 1, Except = 2, Intersect = 3 };

// A leaf holds one SELECT; an inner node a set operation over Left and Right.
struct TQORQueryExprNode {
    TQORSetOperation Kind = TQORSetOperation::None;
    std::unique_ptr<TQORSQLSelect> Select;
    std::unique_ptr<TQORQueryExprNode> Left;
    std::unique_ptr<TQORQueryExprNode> Right;
    bool All = false;
    bool Corresponding = false;
    std::vector<std::string> CorrespondingBy;
};

// A query statement: set operations over SELECTs and an ORDER BY of the whole. A single SELECT
// keeps its INTO as the command's INTO.
class TQORSQLUnion : public TQORSQLCursorCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    // A subquery at the lexer's position (its SELECT): parsed and left on the token after it.
    static std::shared_ptr<const TQORSQLUnion> ParseSubquery(TQORLexer& lexer, TQORParseContext& context);

    // The table qualifiers its expressions use that none of its own table references answer.
    std::set<std::string> OuterQualifiers() const;
    // The SELECT of a query without set operations; nullptr otherwise.
    const TQORSQLSelect* SingleSelect() const;

    std::unique_ptr<TQORQueryExprNode> Root;
    int CommandIndex = 0;
    int TokenIndex = 0; // where its text starts in the lexer

private:
    std::unique_ptr<TQORQueryExprNode> QueryExpression(TQORStatementParser& parser);
    std::unique_ptr<TQORQueryExprNode> QueryTerm(TQORStatementParser& parser);
    std::unique_ptr<TQORQueryExprNode> QueryPrimary(TQORStatementParser& parser);
    void SetOptions(TQORStatementParser& parser, TQORQueryExprNode& node);
};
