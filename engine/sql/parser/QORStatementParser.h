#pragma once
// The token reading the statement commands share: a position in the lexer's current command,
// keyword and kind tests, the clauses several statements use (table clause, alias, column list)
// and the errors. Every error names the current token with its line and column; at the end of the
// command the same code is raised with "Unexpected end of SQL command found at line %d, column %d".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/QORErrorCatalogue.h"
#include "engine/sql/expr/QORExpression.h"
#include "engine/sql/lexer/QORLexer.h"
#include "engine/sql/parser/QORParseContext.h"
#include "engine/sql/parser/QORSQLCommand.h"

// [MEMORY] [database "."] table [[AS] alias] [PASSWORD password], as INSERT, UPDATE and the table
// definitions name their table.
struct TQORTableClause {
    std::string DatabaseName;
    std::string TableName;
    std::string Alias;
    std::string Password;
    bool InMemory = false;
};

// The codes of the table clause's errors, which differ by statement.
struct TQORTableClauseCodes {
    int tableName;     // "Table name expected"
    int afterMemory;   // the same after MEMORY
    int password;      // "Quoted password expected"
    bool alias = true; // whether an alias may follow
};

class TQORStatementParser {
public:
    TQORStatementParser(TQORLexer& lexer, TQORParseContext& context) : lexer_(lexer), context_(context) {}

    TQORLexer& Lexer() const { return lexer_; }
    TQORParseContext& Context() const { return context_; }

    const TQORToken& Tok(int ahead = 0) const { return lexer_.TokenAt(lexer_.GetPosition() + ahead); }
    bool AtEnd() const { return Tok().Kind == tkNone; }
    void Advance() { lexer_.SetPosition(lexer_.GetPosition() + 1); }
    bool Is(TQORTokenKind kind, int ahead = 0) const { return Tok(ahead).Kind == kind; }
    bool IsKeyword(TQORKeywordNumber keyword, int ahead = 0) const {
        return TQORLexer::IsKeyword(Tok(ahead), keyword);
    }
    bool IsSymbol(std::string_view symbol, int ahead = 0) const {
        return Tok(ahead).Kind == tkWord && Tok(ahead).Text == symbol;
    }
    bool Take(TQORTokenKind kind);
    bool TakeKeyword(TQORKeywordNumber keyword);
    bool TakeSymbol(std::string_view symbol);

    // A token that names a table, column or index: a word, string, bracketed name or keyword
    // (not an operator symbol), or a parameter whose value is used as the name.
    bool IsName(int ahead = 0) const;
    std::string TakeName();
    // A string or a parameter's value taken as text (a password).
    std::string TakeText();
    // A bare alias: a word, bracketed name or parameter (strings too when withStrings).
    bool IsBareAlias(bool withStrings) const;

    // Errors at the current token (the end-of-command text when the command has ended there).
    [[noreturn]] void Fail(int code, TQORErrorFormat format) const;
    // "Token '%s' expected, but '%s' found".
    [[noreturn]] void Expected(int code, std::string_view what) const;
    [[noreturn]] void UnexpectedEnd(int code) const;
    void Require(TQORKeywordNumber keyword, int code);
    void Require(TQORTokenKind kind, int code, TQORErrorFormat format);
    void RequireSymbol(std::string_view symbol, int code);

    // An integer or a parameter with an integer value, with an optional "-" before it.
    bool TakeInteger(std::int64_t& value);
    std::int64_t Integer(int code);

    // Conditions and values parsed by the expression parser at the current position.
    TQORParsedExpression SearchCondition();
    TQORParsedExpression ValueExpression();

    TQORTableClause TableClause(const TQORTableClauseCodes& codes);
    // [AS] alias; empty when none follows. asCode: the error when AS has no name after it.
    std::string Alias(int asCode, bool withStrings);
    // "(" name {"," name} ")" after the "(" (taken by the caller): names as words, strings,
    // bracketed names or keywords; an expression where a name belongs raises nameCode with its
    // text, two commas in a row commaCode.
    std::vector<std::string> ColumnList(int nameCode, int commaCode, int closeCode);
    // The parser stands after a command; anything left raises 20260.
    void RequireEnd() const;

private:
    TQORLexer& lexer_;
    TQORParseContext& context_;
};
