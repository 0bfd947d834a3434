#pragma once
// The parsed form of INSERT, UPDATE and DELETE. UPDATE and DELETE find their rows with a SELECT
// of their own, built over a lexer of their own from their table and WHERE tokens.
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/lexer/QORLexer.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "engine/sql/parser/QORStatementParser.h"

// INSERT INTO table [(columns)] VALUES (values) {, (values)} | [(columns)] query.
class TQORSQLInsert : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    TQORTableClause Target;
    std::vector<std::string> Columns; // empty: the table's fields in order
    std::vector<std::vector<TQORParsedExpression>> Rows;
    std::unique_ptr<TQORSQLUnion> Source; // the query whose rows are inserted, instead of Rows
};

// UPDATE table SET column = value {, column = value} [WHERE condition], or
// UPDATE table SET (columns) = (subquery) [WHERE condition].
class TQORSQLUpdate : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    TQORTableClause Target;
    std::vector<std::string> SetColumns;
    std::vector<TQORParsedExpression> Values; // one per column, or empty for the subquery form
    TQORParsedExpression RowSubquery;         // the subquery of the column-list form
    std::string WhereText;                    // the WHERE condition as written, empty without one
    // select * from the target, with the WHERE of the UPDATE, over its own lexer.
    std::unique_ptr<TQORLexer> SelectLexer;
    std::unique_ptr<TQORSQLSelect> Select;
};

// DELETE followed by what follows "select *" in a SELECT: its rows are deleted.
class TQORSQLDelete : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    std::unique_ptr<TQORLexer> SelectLexer;
    std::unique_ptr<TQORSQLSelect> Select;
};
