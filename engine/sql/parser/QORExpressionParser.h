#pragma once
// The grammar of filters and of the expressions inside SQL statements: recursive descent with
// backtracking over the token position of the lexer's current command. Each rule returns a node
// or nothing; a rule that gives nothing leaves the position where it found it and frees what it
// built, and the caller tries its next alternative. Only some failures are errors (a missing
// token after a keyword that commits to a construct); they raise EQORException with the line and
// column of the current token, or "Unexpected end of SQL command" (30063) when the command has
// ended there.
//
// The parse stays polynomial: a rule that failed at a position is remembered and not tried there
// again (the outcome of a rule depends on the position only). It stays within a bounded stack:
// more than kMaxNesting nested conditions, value expressions and arithmetic expressions, or a
// tree deeper than kMaxTreeDepth (long chains of OR, "*" or "/"), raise 30507.
//
// A subquery's SELECT is parsed by the statement parser where it stands (TQORSQLUnion), once per
// position however often the backtracking meets it, and the subquery node keeps the parsed form.
// The nesting of the statement around an expression counts against the same bound when the
// statement hands its TQORParseContext over.
//
// The expression's CaseInsensitive, PartialCompare and StrictNullCompare shape the nodes built.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/QORErrorCatalogue.h"
#include "engine/sql/expr/QORExpression.h"
#include "engine/sql/lexer/QORLexer.h"
#include "engine/sql/parser/QORParseContext.h"

class TQORCursor;
class TQORSQLUnion;

class TQORExpressionParser {
public:
    static constexpr int kMaxNesting = TQORParseContext::kMaxNesting;
    static constexpr int kMaxTreeDepth = 2000;

    // A dataset filter: the text is tokenised without parameters (30119 "Blank SQL command" when
    // it has no token) and its first command parsed as a search condition; tokens after the
    // condition are ignored. Top-level ANDs are flattened and the tree is bound to cursor.
    static void ParseFilter(TQORExpression& expression, TQORCursor& cursor, std::string_view text,
                            bool caseInsensitive, bool partialCompare);
    // A search condition at the lexer's position (30118 at the end of the command, 30066 when
    // none parses); top-level ANDs flattened, prepared when the expression has a cursor. The lexer
    // is left on the first token after the condition.
    static void ParseSearchCondition(TQORExpression& expression, TQORLexer& lexer,
                                     TQORParseContext* context = nullptr);
    // One value expression at the lexer's position (30136 at the end of the command, 30064 when
    // none parses); the lexer is left on the first token after it.
    static void ParseValueExpression(TQORExpression& expression, TQORLexer& lexer,
                                     TQORParseContext* context = nullptr);
    // Whether the text is one command that parses as one value expression with no token left
    // over; never raises.
    static bool IsValidExpression(std::string_view text) noexcept;

private:
    using Ptr = TQORExprNode::Ptr;
    // The rules whose failures are remembered per position.
    enum class TQORRule : std::uint8_t {
        SearchCondition,
        BooleanPrimary,
        Predicate,
        ValuePrimary,
        ValueExpression,
        DateArithmetic,
        Arithmetic,
        Term,
        Factor,
        Primary,
        StringExpression,
    };
    class TQORNesting;
    struct TQORParsedSelect {
        std::shared_ptr<const TQORSQLUnion> select;
        int end; // the token after it
    };

    TQORExpressionParser(TQORExpression& expression, TQORLexer& lexer, TQORParseContext* context);

    Ptr Condition();
    // Rules 1 to 5: OR, AND, NOT, IS [NOT] TRUE/FALSE/UNKNOWN, and a primary condition.
    Ptr SearchCondition();
    Ptr AndTerm();
    Ptr NotFactor();
    Ptr TruthTest();
    Ptr BooleanPrimary();
    // Rule 6: the predicates; those that start with a value are told apart by what follows it.
    Ptr Predicate();
    Ptr PredicateAfter(Ptr value);
    Ptr Comparison(TQORExprKind kind, Ptr left, Ptr right);
    Ptr Like(Ptr value, bool negated);
    Ptr In(Ptr value, bool negated);
    Ptr Exists();
    // Rule 9: SELECT after at least minParentheses "(", with as many ")" after it; a missing ")"
    // fails the rule, or raises 30492 when closingRequired.
    Ptr Subquery(int minParentheses, bool oneColumn, bool oneRow, bool closingRequired = false);
    // Rules 10 to 14: values.
    Ptr ValuePrimary();
    Ptr ValueExpression();
    Ptr DateArithmetic();
    Ptr DateOperand();
    Ptr Arithmetic();
    Ptr Term();
    Ptr Factor();
    Ptr Primary();
    Ptr Number();
    Ptr DateLiteral();
    Ptr ColumnReference();
    Ptr Aggregate();
    Ptr NullConstant();
    Ptr BooleanConstant();
    // Rules 15 to 19 and MIMETOBIN, the function calls (QORFunctionCallParser.cpp).
    Ptr StringExpression();
    Ptr StringOperand();
    Ptr StringFunction();
    Ptr DateFunction();
    Ptr NumericFunction();
    Ptr Position();
    Ptr Extract();
    Ptr LastAutoinc();
    Ptr MathFunction(TQORExprKind kind);
    Ptr Round();
    Ptr CaseOrCoalesce();
    Ptr Coalesce();
    Ptr Case();
    Ptr Cast();
    Ptr MimeToBin();

    // Remembers the failure of rule at the current position; restores the position on failure.
    template <typename Parse> Ptr Memo(TQORRule rule, Parse&& parse) {
        const std::uint64_t key = static_cast<std::uint64_t>(pos_) << 5 | static_cast<std::uint64_t>(rule);
        if (failed_.count(key)) return nullptr;
        const int start = pos_;
        Ptr node = parse();
        if (!node) {
            pos_ = start;
            failed_.insert(key);
        }
        return node;
    }
    // Records the depth of a finished node (30507 beyond kMaxTreeDepth).
    Ptr Track(Ptr node);
    Ptr Constant(const TQORVariant& value);

    const TQORToken& Tok(int ahead = 0) const { return lexer_.TokenAt(pos_ + ahead); }
    void Advance();
    bool AtEnd() const { return Tok().Kind == tkNone; }
    bool IsKeyword(TQORKeywordNumber keyword, int ahead = 0) const {
        return TQORLexer::IsKeyword(Tok(ahead), keyword);
    }
    // A word token with exactly this text (the operator symbols).
    bool IsSymbol(std::string_view symbol, int ahead = 0) const;
    bool Is(TQORTokenKind kind, int ahead = 0) const { return Tok(ahead).Kind == kind; }
    bool TakeKeyword(TQORKeywordNumber keyword);
    bool TakeSymbol(std::string_view symbol);
    bool Take(TQORTokenKind kind);
    // A string literal or a parameter with a string value, as text; false for other tokens.
    bool StringConstant(std::string& text) const;

    // Errors at the current token; each raises 30063 instead when the command has ended.
    void ThrowAtEnd() const;
    // "Token '%s' expected, but '%s' found" (or another text of that shape: a name, then the
    // token's text).
    [[noreturn]] void Expected(int code, std::string_view what, TQORErrorFormat format) const;
    [[noreturn]] void Expected(int code, std::string_view what) const;
    // A text whose only string is the token's text.
    [[noreturn]] void Found(int code, TQORErrorFormat format) const;
    // 30064 "Unexpected token '%s' found".
    [[noreturn]] void Unexpected() const;
    // "Argument expected for function '%s'".
    [[noreturn]] void ArgumentExpected(int code, std::string_view function) const;

    TQORExpression& expression_;
    TQORLexer& lexer_;
    int pos_;
    TQORParseContext ownContext_;
    TQORParseContext& context_;
    std::unordered_map<int, TQORParsedSelect> subqueries_; // by the position of their SELECT
    std::unordered_set<std::uint64_t> failed_;
    std::unordered_map<const TQORExprNode*, int> depths_;
};
