/*
 * Token-level helpers that the statement parsers share over one lexer. The Take methods consume a
 * token only when it matches, so callers can try alternatives, and the Require methods turn a
 * failed Take into an exception. Parameter tokens may stand for names or integers through their
 * bound values. Expressions are handed to the expression parser, and the source text they cover is
 * kept with them. Errors are raised at the current token, or as an unexpected-end error when input
 * has run out.
 */
#include "engine/sql/parser/QORStatementParser.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "engine/sql/parser/QORExpressionParser.h"

namespace {

// The lexer can give these symbols as word tokens, so IsName and IsBareAlias test against this
// list to avoid taking "*" or "=" as a name.
bool IsOperatorSymbol(std::string_view text) {
    static constexpr std::string_view symbols[] = {
        "=", "<>", "<", ">", "<=", ">=", "+", "-", "*", "/", "||", "|", ":", "?"};
    return std::find(std::begin(symbols), std::end(symbols), text) != std::end(symbols);
}

} // namespace

bool TQORStatementParser::Take(TQORTokenKind kind) {
    if (!Is(kind)) return false;
    Advance();
    return true;
}

bool TQORStatementParser::TakeKeyword(TQORKeywordNumber keyword) {
    if (!IsKeyword(keyword)) return false;
    Advance();
    return true;
}

bool TQORStatementParser::TakeSymbol(std::string_view symbol) {
    if (!IsSymbol(symbol)) return false;
    Advance();
    return true;
}

// Keywords count as names here, so tables and columns named like keywords are accepted. The ahead
// argument lets a caller look past the current token.
bool TQORStatementParser::IsName(int ahead) const {
    const TQORToken& token = Tok(ahead);
    switch (token.Kind) {
    case tkWord: return !IsOperatorSymbol(token.Text);
    case tkString:
    case tkBracketName:
    case tkKeyword:
    case tkParameter: return true;
    default: return false;
    }
}

// The parameter token's address is recorded in context_.NameParameters so it can be told apart
// from parameters used as values.
std::string TQORStatementParser::TakeName() {
    if (Is(tkParameter)) context_.NameParameters.insert(&Tok());
    return TakeText();
}

// A parameter yields its bound value as a string, or an empty string when the value is null. Every
// other token yields its raw text.
std::string TQORStatementParser::TakeText() {
    const TQORToken& token = Tok();
    std::string text = token.Kind == tkParameter ? (token.Value.IsNull() ? std::string() : token.Value.AsString())
                                                 : token.Text;
    Advance();
    return text;
}

// Unlike IsName, keywords are excluded, so a following FROM or WHERE is not taken as an alias.
// String tokens are accepted only when withStrings is set.
bool TQORStatementParser::IsBareAlias(bool withStrings) const {
    const TQORToken& token = Tok();
    return (token.Kind == tkWord && !IsOperatorSymbol(token.Text)) || token.Kind == tkBracketName ||
           token.Kind == tkParameter || (withStrings && token.Kind == tkString);
}

// At end of input the same code is thrown with the unexpected-end message instead of the given
// format.
void TQORStatementParser::Fail(int code, TQORErrorFormat format) const {
    if (AtEnd()) UnexpectedEnd(code);
    throw EQORException(code, format, Tok().Text, Tok().Line, Tok().Column);
}

void TQORStatementParser::Expected(int code, std::string_view what) const {
    if (AtEnd()) UnexpectedEnd(code);
    throw EQORException(code, QORErrorTexts::kTokenSExpectedButSFound, what, Tok().Text, Tok().Line,
                        Tok().Column);
}

void TQORStatementParser::UnexpectedEnd(int code) const {
    throw EQORException(code, QORErrorTexts::kUnexpectedEndOfSqlCommandFound, Tok().Line, Tok().Column);
}

void TQORStatementParser::Require(TQORKeywordNumber keyword, int code) {
    if (!TakeKeyword(keyword)) Expected(code, kQORKeywords[keyword]);
}

void TQORStatementParser::Require(TQORTokenKind kind, int code, TQORErrorFormat format) {
    if (!Take(kind)) Fail(code, format);
}

void TQORStatementParser::RequireSymbol(std::string_view symbol, int code) {
    if (!TakeSymbol(symbol)) Expected(code, symbol);
}

// The start position is saved so that a "-" taken before something that is not an integer is given
// back. For "- x" the method returns false with the lexer back on "-". The digits must convert in
// full, and an out-of-range literal returns false. For "-5" the value 5 is read and then negated
// to -5.
bool TQORStatementParser::TakeInteger(std::int64_t& value) {
    const int start = lexer_.GetPosition();
    const bool negative = TakeSymbol("-");
    const TQORToken& token = Tok();
    bool ok = false;
    if (token.Kind == tkInteger) {
        try {
            std::size_t used = 0;
            value = std::stoll(token.Text, &used);
            ok = used == token.Text.size();
        } catch (const std::exception&) {
            ok = false;
        }
    } else if (token.Kind == tkParameter && !token.Value.IsNull() && QORIsIntegerType(token.Value.DataType())) {
        value = token.Value.AsLargeInt();
        ok = true;
    }
    if (!ok) {
        lexer_.SetPosition(start);
        return false;
    }
    if (negative) value = -value;
    Advance();
    return true;
}

std::int64_t TQORStatementParser::Integer(int code) {
    std::int64_t value = 0;
    if (!TakeInteger(value)) Fail(code, QORErrorTexts::kIntegerExpectedButSFound);
    return value;
}

// The kept text covers exactly the tokens the expression parser consumed, from start to where it
// stopped.
TQORParsedExpression TQORStatementParser::SearchCondition() {
    const int start = lexer_.GetPosition();
    TQORParsedExpression parsed{std::make_unique<TQORExpression>(), {}};
    TQORExpressionParser::ParseSearchCondition(*parsed.Tree, lexer_, &context_);
    parsed.Text = QORTokensText(lexer_, start, lexer_.GetPosition(), &context_);
    return parsed;
}

TQORParsedExpression TQORStatementParser::ValueExpression() {
    const int start = lexer_.GetPosition();
    TQORParsedExpression parsed{std::make_unique<TQORExpression>(), {}};
    TQORExpressionParser::ParseValueExpression(*parsed.Tree, lexer_, &context_);
    parsed.Text = QORTokensText(lexer_, start, lexer_.GetPosition(), &context_);
    return parsed;
}

// A dot followed by a name turns the first name into the database: "db.t" gives DatabaseName "db"
// and TableName "t". A missing name after MEMORY reports codes.afterMemory.
TQORTableClause TQORStatementParser::TableClause(const TQORTableClauseCodes& codes) {
    TQORTableClause clause;
    clause.InMemory = TakeKeyword(QORKeyword("MEMORY"));
    if (!IsName()) Fail(clause.InMemory ? codes.afterMemory : codes.tableName, QORErrorTexts::kTableNameExpectedButSFound);
    clause.TableName = TakeName();
    if (Is(tkDot) && IsName(1)) {
        Advance();
        clause.DatabaseName = std::move(clause.TableName);
        clause.TableName = TakeName();
    }
    if (codes.alias) clause.Alias = Alias(codes.tableName, false);
    if (TakeKeyword(QORKeyword("PASSWORD"))) {
        if (!Is(tkString) && !Is(tkParameter)) Fail(codes.password, QORErrorTexts::kQuotedPasswordExpectedButS);
        clause.Password = TakeText();
    }
    return clause;
}

// After AS any name is allowed, keywords included. Without AS only a bare alias is taken, and the
// result is empty when there is none.
std::string TQORStatementParser::Alias(int asCode, bool withStrings) {
    if (TakeKeyword(QORKeyword("AS"))) {
        if (!IsName()) Fail(asCode, QORErrorTexts::kFieldPseudonymExpectedButSFound);
        return TakeName();
    }
    if (IsBareAlias(withStrings)) return TakeName();
    return {};
}

// Called after the opening parenthesis, it returns once the closing one is taken. Each name must
// be followed by a comma, ")" or the end, so "(a b)" fails with "a b" reported as an expression. A
// leading or doubled comma fails with commaCode.
std::vector<std::string> TQORStatementParser::ColumnList(int nameCode, int commaCode, int closeCode) {
    std::vector<std::string> names;
    for (;;) {
        if (Is(tkComma)) Fail(commaCode, QORErrorTexts::kUnexpectedTokenSFound);
        if (!IsName()) Fail(nameCode, QORErrorTexts::kFieldNameExpectedButSFound);
        const TQORToken& name = Tok();
        if (!Is(tkComma, 1) && !Is(tkCloseParenthesis, 1) && !Is(tkNone, 1)) {
            const TQORToken& next = Tok(1);
            throw EQORException(nameCode, QORErrorTexts::kFieldNameExpectedButExpressionS, name.Text + " " + next.Text,
                                name.Line, name.Column);
        }
        names.push_back(TakeName());
        if (Take(tkCloseParenthesis)) return names;
        if (!Take(tkComma)) Fail(closeCode, QORErrorTexts::kCloseOrCommaSymbolExpected);
    }
}

void TQORStatementParser::RequireEnd() const {
    if (!AtEnd())
        throw EQORException(20260, QORErrorTexts::kEndOfSqlCommandExpectedButS, Tok().Text, Tok().Line,
                            Tok().Column);
}
