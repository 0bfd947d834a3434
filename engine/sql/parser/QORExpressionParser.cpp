/*
 * Parses lexer tokens into expression trees by recursive descent, for filter texts, search
 * conditions and single value expressions. Each static entry point builds a TQORExpressionParser
 * over a lexer, calls Condition or ValueExpression, stores the returned root in the expression and
 * writes the parser's own token index pos_ back to the lexer. The rules try alternatives in a
 * fixed order and, where one fails, reset pos_ to a saved index before the next; most rules run
 * inside Memo under a TQORRule tag. Every built node passes through Track, which records its depth
 * in depths_, and subqueries are read by the statement parser once per SELECT position and kept in
 * subqueries_.
 */
#include "engine/sql/parser/QORExpressionParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprNodeAggregated.h"
#include "engine/sql/expr/QORExprNodeBoolean.h"
#include "engine/sql/expr/QORExprNodeComparison.h"
#include "engine/sql/expr/QORExprNodeConst.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/functions/QORExprNodeArithmetic.h"
#include "engine/sql/parser/QORParsedSubquery.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "platform/os/QORCalendar.h"

namespace {

// Operator symbols arrive as tkWord tokens, so this list is what keeps "=", "||" or "|" from being
// taken as names by IsName.
bool IsOperatorSymbol(std::string_view text) {
    static constexpr std::string_view symbols[] = {
        "=", "<>", "<", ">", "<=", ">=", "+", "-", "*", "/", "||", "|"};
    return std::find(std::begin(symbols), std::end(symbols), text) != std::end(symbols);
}

// A word or a bracketed name that can name a column or a table (operator symbols are words too).
bool IsName(const TQORToken& token) {
    // A tkKeyword token is no name here, so a keyword can name a column only when written in
    // brackets.
    return token.Kind == tkBracketName || (token.Kind == tkWord && !IsOperatorSymbol(token.Text));
}

// Only the six comparison symbols map to a kind; any other token gives nothing, and PredicateAfter
// then goes on to IS, LIKE, IN and BETWEEN.
std::optional<TQORExprKind> ComparisonKind(const TQORToken& token) {
    if (token.Kind != tkWord) return std::nullopt;
    static constexpr std::pair<std::string_view, TQORExprKind> kinds[] = {
        {"=", ekEqual},   {"<>", ekNotEqual},    {"<", ekLess},
        {">", ekGreater}, {"<=", ekLessOrEqual}, {">=", ekGreaterOrEqual}};
    for (const auto& [symbol, kind] : kinds)
        if (token.Text == symbol) return kind;
    return std::nullopt;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which counts code points:
// "é%" is three bytes but gives 2, since the second byte of "é" is a continuation byte.
std::size_t Utf8Length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Null for any node that is not a constant, so callers test the result before reading its value.
const TQORExprNodeConst* AsConstant(const TQORExprNode& node) {
    return dynamic_cast<const TQORExprNodeConst*>(&node);
}

bool IsField(const TQORExprNode& node) {
    return dynamic_cast<const TQORExprNodeField*>(&node) != nullptr;
}

// Digits separated by sep: "2024-02-29" gives {2024, 2, 29}; nothing for anything else.
std::optional<std::vector<int>> NumberGroups(std::string_view text, char sep, std::size_t count) {
    std::vector<int> groups;
    std::size_t start = 0;
    while (groups.size() < count) {
        // The last group runs to the end of the text, so any extra separator there makes
        // from_chars stop early and the ptr check below fails: "2024-02-29-1" is refused.
        const std::size_t end = groups.size() + 1 == count ? text.size() : text.find(sep, start);
        // Too few separators (find gives npos), an empty group or a group of more than four
        // characters ends the parse: "2024-02" with a count of 3 gives nothing.
        if (end == std::string_view::npos || end == start || end - start > 4) return std::nullopt;
        int value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, value);
        if (ec != std::errc() || ptr != text.data() + end) return std::nullopt;
        groups.push_back(value);
        start = end + 1;
    }
    return groups;
}

// The groups only have to be numbers of one to four digits here; turning year, month and day into
// the day number is left to TQORCalendar::Encode.
std::optional<std::int32_t> ParseDate(std::string_view text) {
    const auto groups = NumberGroups(text, '-', 3);
    if (!groups) return std::nullopt;
    return TQORCalendar::Encode((*groups)[0], (*groups)[1], (*groups)[2]);
}

// Gives milliseconds since midnight: "13:45:30" gives ((13 * 60 + 45) * 60 + 30) * 1000 =
// 49530000; an hour above 23 or minutes or seconds above 59 give nothing.
std::optional<std::int32_t> ParseTime(std::string_view text) {
    const auto groups = NumberGroups(text, ':', 3);
    if (!groups || (*groups)[0] > 23 || (*groups)[1] > 59 || (*groups)[2] > 59) return std::nullopt;
    return (((*groups)[0] * 60 + (*groups)[1]) * 60 + (*groups)[2]) * 1000;
}

// A comparison's string constant that ends in "*" loses it (the partial-compare filter option).
bool StripTrailingAsterisk(TQORExprNode& node) {
    // Only a non-null string constant can lose a "*"; the wide and narrow forms are handled apart
    // so the constant keeps its kind of string.
    auto* constant = dynamic_cast<TQORExprNodeConst*>(&node);
    if (!constant || constant->Value().IsNull() || !constant->Value().IsStringType()) return false;
    TQORVariant value;
    if (constant->Value().IsWide()) {
        std::u16string text = constant->Value().AsWideString();
        if (text.empty() || text.back() != u'*') return false;
        text.pop_back();
        value.SetAsWideString(text);
    } else {
        std::string text = constant->Value().AsString();
        if (text.empty() || text.back() != '*') return false;
        text.pop_back();
        value.SetAsString(text);
    }
    // When the shortened value reads as null, it is cleared to the constant's own data type, so
    // the constant keeps its type.
    if (value.IsNull()) value.Clear(constant->Value().DataType());
    constant->SetValue(std::move(value));
    return true;
}

// The text before the "%" of a LIKE pattern that only asks for a prefix: a string constant of at
// least two characters whose one "%" is its last character and that holds no "_".
std::optional<TQORVariant> PrefixPattern(const TQORExprNode& pattern) {
    const TQORExprNodeConst* constant = AsConstant(pattern);
    if (!constant || constant->Value().IsNull() || !constant->Value().IsStringType()) return std::nullopt;
    const std::string text = constant->Value().AsString();
    // "ab%" qualifies and gives "ab"; "%" alone is too short, "a%b%" fails because its first "%"
    // is not its last character, and "a_%" fails for its "_". The length is counted in characters,
    // so "é%" qualifies.
    if (Utf8Length(text) < 2 || text.back() != '%' || text.find('%') != text.size() - 1 ||
        text.find('_') != std::string::npos)
        return std::nullopt;
    TQORVariant prefix;
    // For a wide constant the "%" is popped from the wide text, so the prefix keeps the wide kind.
    if (constant->Value().IsWide()) {
        std::u16string wide = constant->Value().AsWideString();
        wide.pop_back();
        prefix.SetAsWideString(wide);
    } else {
        prefix.SetAsString(std::string_view(text).substr(0, text.size() - 1));
    }
    return prefix;
}

} // namespace

// Counts the nesting of the recursive rules; 30507 beyond kMaxNesting.
class TQORExpressionParser::TQORNesting : public TQORParseNesting {
public:
    explicit TQORNesting(TQORExpressionParser& parser) : TQORParseNesting(parser.context_, parser.Tok()) {}
};

// pos_ starts at the lexer's current position; the rules move pos_ only, and the lexer's cursor is
// set from it by the entry points. Without a caller's context the parser uses its own ownContext_.
TQORExpressionParser::TQORExpressionParser(TQORExpression& expression, TQORLexer& lexer,
                                           TQORParseContext* context)
    : expression_(expression), lexer_(lexer), pos_(lexer.GetPosition()),
      context_(context ? *context : ownContext_) {}

// Parses a filter text with a lexer of its own and binds the result to the cursor.
void TQORExpressionParser::ParseFilter(TQORExpression& expression, TQORCursor& cursor, std::string_view text,
                                       bool caseInsensitive, bool partialCompare) {
    TQORLexer lexer(text, nullptr);
    // A text holding no command raises 30119.
    if (!lexer.NextCommand()) throw EQORException(30119);
    // Both flags are set before parsing, because Comparison, Like and the Boolean nodes read them
    // while the tree is being built: a trailing "*" is stripped only when PartialCompare is on.
    expression.CaseInsensitive = caseInsensitive;
    expression.PartialCompare = partialCompare;
    Ptr root = TQORExpressionParser(expression, lexer, nullptr).Condition();
    expression.SetRoot(std::move(root));
    // Binding runs after the root is set, so it works on the finished tree.
    expression.BindToCursor(cursor);
}

// Parses a search condition from the caller's lexer; the expression is bound only when it already
// has a cursor.
void TQORExpressionParser::ParseSearchCondition(TQORExpression& expression, TQORLexer& lexer,
                                                TQORParseContext* context) {
    Ptr root = TQORExpressionParser(expression, lexer, context).Condition();
    expression.SetRoot(std::move(root));
    if (TQORCursor* cursor = expression.Cursor()) expression.BindToCursor(*cursor);
}

void TQORExpressionParser::ParseValueExpression(TQORExpression& expression, TQORLexer& lexer,
                                                TQORParseContext* context) {
    TQORExpressionParser parser(expression, lexer, context);
    // An empty input raises 30136 before any rule runs.
    if (parser.AtEnd()) throw EQORException(30136, parser.Tok().Line, parser.Tok().Column);
    Ptr root = parser.ValueExpression();
    // A value expression that matches nothing raises 30064 with the token where parsing stopped.
    if (!root) throw EQORException(30064, parser.Tok().Text, parser.Tok().Line, parser.Tok().Column);
    // Leaves the lexer at the first token after the expression; tokens after it are not checked
    // here, which is left to callers such as IsValidExpression.
    lexer.SetPosition(parser.pos_);
    expression.SetRoot(std::move(root));
}

// True only for one command that parses as a value expression with no token after it: "1 + 1"
// passes, "1 1" fails since the second 1 remains. Any exception gives false.
bool TQORExpressionParser::IsValidExpression(std::string_view text) noexcept {
    try {
        TQORLexer lexer(text, nullptr);
        if (lexer.CommandCount() != 1 || !lexer.NextCommand()) return false;
        TQORExpression expression;
        ParseValueExpression(expression, lexer);
        TQORToken next;
        return !lexer.GetToken(next);
    } catch (...) {
        return false;
    }
}

// A search condition with its top-level ANDs flattened into one AND node.
TQORExprNode::Ptr TQORExpressionParser::Condition() {
    // An empty condition raises 30118.
    if (AtEnd()) throw EQORException(30118, Tok().Line, Tok().Column);
    Ptr root = SearchCondition();
    // Found always throws, so root is non-null from here on.
    if (!root) Found(30066, QORErrorTexts::kBooleanExpressionExpectedButSFound);
    // The lexer is left at the first token after the condition, as ParseValueExpression does.
    lexer_.SetPosition(pos_);
    // A parenthesised AND comes back from BooleanPrimary as a child AND node: "a=1 AND (b=2 AND
    // c=3)" gives AND(a=1, AND(b=2, c=3)), which this loop turns into one AND of three children.
    // ANDs under an OR are not touched.
    if (root->Kind() == ekAnd) {
        // i is not advanced after a splice, so the first spliced child is checked too and ANDs
        // nested deeper are flattened as well.
        for (int i = 0; i < root->ChildCount();) {
            if (root->Child(i).Kind() != ekAnd) {
                ++i;
                continue;
            }
            Ptr nested = root->ReleaseChild(i);
            for (int j = i; nested->ChildCount() > 0; ++j)
                root->InsertChild(j, nested->ReleaseChild(0));
        }
    }
    return root;
}

// A node's depth is one more than its deepest child, a child missing from depths_ counting as 1: a
// constant is 1, "a * b" is 2. Depths are keyed by the node's address.
TQORExprNode::Ptr TQORExpressionParser::Track(Ptr node) {
    int depth = 1;
    for (int i = 0; i < node->ChildCount(); ++i) {
        const auto it = depths_.find(&node->Child(i));
        depth = std::max(depth, 1 + (it == depths_.end() ? 1 : it->second));
    }
    // Raises 30507 at the current token once the tree grows past kMaxTreeDepth levels.
    if (depth > kMaxTreeDepth) throw EQORException(30507, kMaxTreeDepth, Tok().Line, Tok().Column);
    depths_[node.get()] = depth;
    return node;
}

// Every constant node is built here so that it is tracked like the other nodes.
TQORExprNode::Ptr TQORExpressionParser::Constant(const TQORVariant& value) {
    return Track(std::make_unique<TQORExprNodeConst>(value));
}

// pos_ stops at TokenCount, so repeated Advance calls at the end of input leave it there.
void TQORExpressionParser::Advance() {
    if (pos_ < lexer_.TokenCount()) ++pos_;
}

// Symbols arrive as tkWord tokens and match by exact text; ahead looks past the current token
// without moving.
bool TQORExpressionParser::IsSymbol(std::string_view symbol, int ahead) const {
    const TQORToken& token = Tok(ahead);
    return token.Kind == tkWord && token.Text == symbol;
}

bool TQORExpressionParser::TakeKeyword(TQORKeywordNumber keyword) {
    if (!IsKeyword(keyword)) return false;
    Advance();
    return true;
}

bool TQORExpressionParser::TakeSymbol(std::string_view symbol) {
    if (!IsSymbol(symbol)) return false;
    Advance();
    return true;
}

bool TQORExpressionParser::Take(TQORTokenKind kind) {
    if (!Is(kind)) return false;
    Advance();
    return true;
}

// Accepts a string literal or a string parameter, a null parameter giving an empty text. It does
// not advance, so callers move past the token themselves.
bool TQORExpressionParser::StringConstant(std::string& text) const {
    const TQORToken& token = Tok();
    if (token.Kind == tkString) {
        text = token.Text;
        return true;
    }
    if (token.Kind == tkParameter && token.Value.IsStringType()) {
        text = token.Value.IsNull() ? std::string() : token.Value.AsString();
        return true;
    }
    return false;
}

// Each error helper calls this first, so input that ran out reports 30063 rather than quoting a
// token that is not there.
void TQORExpressionParser::ThrowAtEnd() const {
    if (AtEnd()) throw EQORException(30063, Tok().Line, Tok().Column);
}

// Reports what was expected, the token found and its line and column.
void TQORExpressionParser::Expected(int code, std::string_view what, TQORErrorFormat format) const {
    ThrowAtEnd();
    throw EQORException(code, format, what, Tok().Text, Tok().Line, Tok().Column);
}

void TQORExpressionParser::Expected(int code, std::string_view what) const {
    Expected(code, what, QORErrorTexts::kTokenSExpectedButSFound);
}

// Reports the token found with a caller's message, such as a missing Boolean expression.
void TQORExpressionParser::Found(int code, TQORErrorFormat format) const {
    ThrowAtEnd();
    throw EQORException(code, format, Tok().Text, Tok().Line, Tok().Column);
}

// 30064 for a token that fits no rule at this point.
void TQORExpressionParser::Unexpected() const {
    ThrowAtEnd();
    throw EQORException(30064, Tok().Text, Tok().Line, Tok().Column);
}

// Names the aggregate whose argument is missing, with the current position.
void TQORExpressionParser::ArgumentExpected(int code, std::string_view function) const {
    ThrowAtEnd();
    throw EQORException(code, QORErrorTexts::kArgumentExpectedForFunctionSAt, function, Tok().Line,
                        Tok().Column);
}

// 1. and-term {OR and-term}: binary OR nodes, left to right.
TQORExprNode::Ptr TQORExpressionParser::SearchCondition() {
    // Builds binary OR nodes left to right: "a OR b OR c" gives OR(OR(a, b), c).
    return Memo(TQORRule::SearchCondition, [&]() -> Ptr {
        TQORNesting nesting(*this);
        Ptr condition = AndTerm();
        if (!condition) return nullptr;
        while (TakeKeyword(QORKeyword("OR"))) {
            Ptr right = AndTerm();
            // Once an OR has been taken, a missing operand raises 30070 instead of handing back
            // what was read.
            if (!right) Found(30070, QORErrorTexts::kBooleanExpressionExpectedButSFound);
            condition = Track(std::make_unique<TQORExprNodeBoolean>(ekOr, expression_.CaseInsensitive,
                                                                    std::move(condition), std::move(right)));
        }
        return condition;
    });
}

// 2. not-factor {AND not-factor}: one AND node for them all.
TQORExprNode::Ptr TQORExpressionParser::AndTerm() {
    // A single not-factor comes back as it is, with no AND node around it.
    Ptr first = NotFactor();
    if (!first || !IsKeyword(QORKeyword("AND"))) return first;
    // The AND node gathers every operand and is tracked once at the end, when all its children's
    // depths are known.
    auto conjunction =
        std::make_unique<TQORExprNodeBoolean>(ekAnd, expression_.CaseInsensitive, std::move(first));
    while (TakeKeyword(QORKeyword("AND"))) {
        Ptr next = NotFactor();
        // An AND with no operand after it raises 30069.
        if (!next) Found(30069, QORErrorTexts::kBooleanExpressionExpectedButSFound);
        conjunction->AddChild(std::move(next));
    }
    return Track(std::move(conjunction));
}

// 3. [NOT] truth-test.
TQORExprNode::Ptr TQORExpressionParser::NotFactor() {
    // When NOT is not followed by a truth test, pos_ goes back before the NOT so the caller can
    // read the text another way.
    const int start = pos_;
    if (!TakeKeyword(QORKeyword("NOT"))) return TruthTest();
    Ptr test = TruthTest();
    if (!test) {
        pos_ = start;
        return nullptr;
    }
    return Track(std::make_unique<TQORExprNodeBoolean>(ekNot, expression_.CaseInsensitive, std::move(test)));
}

// 4. boolean-primary [IS [NOT] TRUE | FALSE | UNKNOWN].
TQORExprNode::Ptr TQORExpressionParser::TruthTest() {
    // IS TRUE and IS NOT FALSE keep the primary as it is, IS FALSE and IS NOT TRUE wrap it in NOT,
    // IS UNKNOWN becomes IS NULL and IS NOT UNKNOWN IS NOT NULL.
    Ptr primary = BooleanPrimary();
    if (!primary || !TakeKeyword(QORKeyword("IS"))) return primary;
    const bool negated = TakeKeyword(QORKeyword("NOT"));
    // Expected always throws, so kind is set on every path that reaches its use.
    TQORExprKind kind;
    if (TakeKeyword(QORKeyword("TRUE")))
        kind = negated ? ekNot : ekNone;
    else if (TakeKeyword(QORKeyword("FALSE")))
        kind = negated ? ekNone : ekNot;
    else if (TakeKeyword(QORKeyword("UNKNOWN")))
        kind = negated ? ekIsNotNull : ekIsNull;
    else
        Expected(30067, "TRUE, FALSE or UNKNOWN");
    // ekNone marks the forms that need no node: "b IS NOT FALSE" returns b itself.
    if (kind == ekNone) return primary;
    return Track(
        std::make_unique<TQORExprNodeBoolean>(kind, expression_.CaseInsensitive, std::move(primary)));
}

// 5. predicate | "(" search condition ")" | value-primary.
TQORExprNode::Ptr TQORExpressionParser::BooleanPrimary() {
    // A predicate is tried first; then a parenthesised search condition, with pos_ reset when the
    // ")" does not follow; last, a bare value primary.
    return Memo(TQORRule::BooleanPrimary, [&]() -> Ptr {
        if (Ptr predicate = Predicate()) return predicate;
        const int start = pos_;
        if (Take(tkOpenParenthesis)) {
            Ptr inner = SearchCondition();
            if (inner && Take(tkCloseParenthesis)) return inner;
            pos_ = start;
        }
        return ValuePrimary();
    });
}

// 6. TRUE | FALSE | Boolean parameter | EXISTS ... | value-primary followed by a comparison,
// quantified comparison, LIKE, IS NULL, BETWEEN or IN. The predicates that start with a value
// all start with the same value-primary, so it is parsed once and what follows it decides.
TQORExprNode::Ptr TQORExpressionParser::Predicate() {
    return Memo(TQORRule::Predicate, [&]() -> Ptr {
        if (Ptr constant = BooleanConstant()) return constant;
        // EXISTS is answered by its own rule and never read as a value.
        if (IsKeyword(QORKeyword("EXISTS"))) return Exists();
        Ptr value = ValuePrimary();
        return value ? PredicateAfter(std::move(value)) : nullptr;
    });
}

TQORExprNode::Ptr TQORExpressionParser::PredicateAfter(Ptr value) {
    // ALL, ANY and SOME need a subquery in at least one parenthesis; SOME gives the same node as
    // ANY. A quantified comparison is built here directly, without the rewrites in Comparison.
    if (const auto kind = ComparisonKind(Tok())) {
        Advance();
        for (const auto& [keyword, quantifier] :
             {std::pair{QORKeyword("ALL"), qqAll}, {QORKeyword("ANY"), qqAny}, {QORKeyword("SOME"), qqAny}}) {
            if (!IsKeyword(keyword)) continue;
            const int at = pos_;
            Advance();
            if (Ptr subquery = Subquery(1, true, false))
                return Track(std::make_unique<TQORExprNodeComparison>(*kind, expression_.CaseInsensitive,
                                                                      false, true, std::move(value),
                                                                      std::move(subquery), quantifier));
            // When no subquery follows the quantifier, pos_ goes back to the quantifier and the
            // right side is read as a value primary.
            pos_ = at;
        }
        Ptr right = ValuePrimary();
        return right ? Comparison(*kind, std::move(value), std::move(right)) : nullptr;
    }
    // Only IS [NOT] NULL is taken here; IS TRUE, FALSE and UNKNOWN are left to TruthTest.
    if (TakeKeyword(QORKeyword("IS"))) {
        const bool negated = TakeKeyword(QORKeyword("NOT"));
        if (!TakeKeyword(QORKeyword("NULL"))) return nullptr;
        return Track(std::make_unique<TQORExprNodeBoolean>(negated ? ekIsNotNull : ekIsNull,
                                                           expression_.CaseInsensitive, std::move(value)));
    }
    // NOT is taken before LIKE, IN and BETWEEN; with none of them after it the rule gives nothing.
    const bool negated = TakeKeyword(QORKeyword("NOT"));
    if (TakeKeyword(QORKeyword("LIKE"))) return Like(std::move(value), negated);
    if (TakeKeyword(QORKeyword("IN"))) return In(std::move(value), negated);
    // Both bounds are value primaries, so the AND between them is read here and not as a
    // conjunction: "x BETWEEN 1 AND 5" gives one BETWEEN node of three children.
    if (TakeKeyword(QORKeyword("BETWEEN"))) {
        Ptr low = ValuePrimary();
        if (!low || !TakeKeyword(QORKeyword("AND"))) return nullptr;
        Ptr high = ValuePrimary();
        if (!high) return nullptr;
        return Track(std::make_unique<TQORExprNodeBoolean>(negated ? ekNotBetween : ekBetween,
                                                           expression_.CaseInsensitive, std::move(value),
                                                           std::move(low), std::move(high)));
    }
    return nullptr;
}

// 7. A comparison node, with the filter's rewrites: a trailing "*" of a string constant makes it
// partial (partial compare on); a column "=" or "<>" a NULL constant is IS [NOT] NULL; a column
// against a string, date or time constant or a NULL constant compares without the strict NULL
// rule.
TQORExprNode::Ptr TQORExpressionParser::Comparison(TQORExprKind kind, Ptr left, Ptr right) {
    // columnConstant is the constant on the side opposite a column, and null unless exactly this
    // shape is present.
    const TQORExprNodeConst* leftConstant = AsConstant(*left);
    const TQORExprNodeConst* rightConstant = AsConstant(*right);
    const TQORExprNodeConst* columnConstant = IsField(*left)    ? rightConstant
                                              : IsField(*right) ? leftConstant
                                                                : nullptr;
    // "Name = NULL" gives IS NULL (Name) and "NULL <> Name" gives IS NOT NULL (Name); other
    // comparisons against NULL are left as comparisons.
    if (columnConstant && columnConstant->Value().IsNull() && (kind == ekEqual || kind == ekNotEqual))
        return Track(std::make_unique<TQORExprNodeBoolean>(
            kind == ekEqual ? ekIsNull : ekIsNotNull, expression_.CaseInsensitive,
            IsField(*left) ? std::move(left) : std::move(right)));
    bool partial = false;
    // Both sides are stripped; the call comes first on the second line so it runs even when the
    // left side already was stripped. With PartialCompare on, "Name = 'Sm*'" compares partially
    // with 'Sm'.
    if (expression_.PartialCompare) {
        partial = StripTrailingAsterisk(*left);
        partial = StripTrailingAsterisk(*right) || partial;
    }
    // A column against a NULL, string or date/time constant always compares non-strictly; any
    // other comparison is strict exactly when StrictNullCompare is set, as for "Qty > 5".
    const bool strict =
        !(columnConstant && (columnConstant->Value().IsNull() || columnConstant->Value().IsStringType() ||
                             columnConstant->Value().IsDateTime()));
    return Track(std::make_unique<TQORExprNodeComparison>(kind, expression_.CaseInsensitive, partial,
                                                          strict && expression_.StrictNullCompare,
                                                          std::move(left), std::move(right)));
}

// 8. value [NOT] LIKE pattern [ESCAPE string]. A constant pattern that only asks for a prefix
// becomes a partial equality ("<>" for NOT LIKE), which an index can answer.
TQORExprNode::Ptr TQORExpressionParser::Like(Ptr value, bool negated) {
    // The pattern is a value primary, so it may be a constant, a column or a parameter.
    Ptr pattern = ValuePrimary();
    if (!pattern) return nullptr;
    std::string escape;
    if (TakeKeyword(QORKeyword("ESCAPE"))) {
        // The escape must be a string literal or a string parameter.
        if (!StringConstant(escape)) Unexpected();
        // An escape of other than one character raises 20294.
        if (Utf8Length(escape) != 1) throw EQORException(20294, Tok().Line, Tok().Column);
        // StringConstant does not advance, so the escape token is passed here.
        Advance();
    } else if (auto prefix = PrefixPattern(*pattern)) {
        return Track(std::make_unique<TQORExprNodeComparison>(negated ? ekNotEqual : ekEqual,
                                                              expression_.CaseInsensitive, true, false,
                                                              std::move(value), Constant(*prefix)));
    }
    auto like = std::make_unique<TQORExprNodeBoolean>(
        negated ? ekNotLike : ekLike, expression_.CaseInsensitive, std::move(value), std::move(pattern));
    like->SetEscapeText(std::move(escape));
    return Track(std::move(like));
}

// value [NOT] IN "(" subquery ")" | value [NOT] IN "(" value {"," value} ")".
TQORExprNode::Ptr TQORExpressionParser::In(Ptr value, bool negated) {
    // Without "(" after IN there is no IN predicate.
    if (!Take(tkOpenParenthesis)) return nullptr;
    auto in = std::make_unique<TQORExprNodeBoolean>(negated ? ekNotIn : ekIn, expression_.CaseInsensitive,
                                                    std::move(value));
    // IN's own "(" is already taken, so the subquery needs no further parenthesis; its node
    // becomes the IN node's one list child.
    if (Ptr subquery = Subquery(0, true, false)) {
        if (!Take(tkCloseParenthesis)) return nullptr;
        in->AddChild(std::move(subquery));
        return Track(std::move(in));
    }
    // The list form holds one or more value expressions separated by commas, each added after the
    // tested value.
    do {
        Ptr item = ValueExpression();
        if (!item) return nullptr;
        in->AddChild(std::move(item));
    } while (Take(tkComma));
    return Take(tkCloseParenthesis) ? Track(std::move(in)) : nullptr;
}

// EXISTS {"("} subquery {")"}, as many ")" as "(" (30492 when one is missing).
TQORExprNode::Ptr TQORExpressionParser::Exists() {
    // EXISTS is taken first; if no subquery follows, pos_ goes back before it.
    const int start = pos_;
    Advance();
    // Zero parentheses are allowed, and a missing ")" raises 30492 here instead of giving up.
    Ptr subquery = Subquery(0, false, false, true);
    if (!subquery) {
        pos_ = start;
        return nullptr;
    }
    return Track(
        std::make_unique<TQORExprNodeBoolean>(ekExists, expression_.CaseInsensitive, std::move(subquery)));
}

// 9. {"("} SELECT ... {")"}: the statement parser reads the SELECT with its set operations and
// ORDER BY; as many ")" must follow as "(" were read.
TQORExprNode::Ptr TQORExpressionParser::Subquery(int minParentheses, bool oneColumn, bool oneRow,
                                                 bool closingRequired) {
    // Counts the leading "("; with fewer than minParentheses or no SELECT after them, nothing is
    // read and pos_ is restored.
    const int start = pos_;
    int opened = 0;
    while (Take(tkOpenParenthesis))
        ++opened;
    if (opened < minParentheses || !IsKeyword(QORKeyword("SELECT"))) {
        pos_ = start;
        return nullptr;
    }
    const int select = pos_;
    // Parsed subqueries are kept by the index of their SELECT, so reading the same text again
    // after a reset reuses the parsed union and its end index.
    auto parsed = subqueries_.find(select);
    if (parsed == subqueries_.end()) {
        TQORNesting nesting(*this);
        // The statement parser reads from the lexer's own cursor, so the cursor is moved to the
        // SELECT for it and set back afterwards.
        lexer_.SetPosition(select);
        std::shared_ptr<const TQORSQLUnion> query = TQORSQLUnion::ParseSubquery(lexer_, context_);
        parsed = subqueries_.emplace(select, TQORParsedSelect{std::move(query), lexer_.GetPosition()}).first;
        lexer_.SetPosition(start);
    }
    // pos_ jumps past the whole SELECT, to where the statement parser stopped.
    pos_ = parsed->second.end;
    // Each "(" read needs its ")": "((SELECT a FROM t)" fails at the second ")" and restores pos_,
    // unless closingRequired makes it raise 30492.
    for (int i = 0; i < opened; ++i) {
        if (Take(tkCloseParenthesis)) continue;
        if (closingRequired) throw EQORException(30492, Tok().Line, Tok().Column);
        pos_ = start;
        return nullptr;
    }
    // The node carries the command index, the SELECT index and the parsed union, with the
    // one-column and one-row demands passed through.
    return Track(std::make_unique<TQORExprNodeSubquery>(
        std::make_unique<TQORParsedSubquery>(lexer_.CommandIndex(), select, parsed->second.select), oneColumn,
        oneRow));
}

// 10. a one-row one-column subquery | NULL | a NULL parameter | value expression.
TQORExprNode::Ptr TQORExpressionParser::ValuePrimary() {
    // A one-row subquery needs at least one "(", and is tried before NULL and the value
    // expression.
    return Memo(TQORRule::ValuePrimary, [&]() -> Ptr {
        if (Ptr subquery = Subquery(1, true, true)) return subquery;
        if (Ptr null = NullConstant()) return null;
        return ValueExpression();
    });
}

// NULL, or a parameter whose value is NULL: a NULL constant of the parameter's type (INTEGER
// for the keyword and for an untyped parameter).
TQORExprNode::Ptr TQORExpressionParser::NullConstant() {
    const TQORToken& token = Tok();
    if (!IsKeyword(QORKeyword("NULL")) && !(token.Kind == tkParameter && token.Value.IsNull()))
        return nullptr;
    // The keyword NULL, or a parameter of no type, gives a NULL INTEGER; a null parameter of type
    // string gives a NULL string.
    const TQORBaseDataType type = token.Kind == tkParameter && token.Value.DataType() != bdtNone
                                      ? token.Value.DataType()
                                      : TQORBaseDataType(bdtInteger);
    Advance();
    return Constant(TQORVariant(type));
}

// TRUE, FALSE, or a parameter of base type BOOLEAN.
TQORExprNode::Ptr TQORExpressionParser::BooleanConstant() {
    const TQORToken& token = Tok();
    TQORVariant value;
    // The keyword is checked twice, so TRUE gives true and FALSE gives false.
    if (IsKeyword(QORKeyword("TRUE")) || IsKeyword(QORKeyword("FALSE")))
        value.SetAsBoolean(IsKeyword(QORKeyword("TRUE")));
    else if (token.Kind == tkParameter && token.Value.DataType() == bdtLogical)
        value = token.Value;
    else
        return nullptr;
    Advance();
    return Constant(value);
}

// 11. The first that succeeds: arithmetic (unless "||" follows), date arithmetic, a date function
// or date parameter, a string expression, TRUE or FALSE, NULL, MIMETOBIN.
TQORExprNode::Ptr TQORExpressionParser::ValueExpression() {
    // Order matters: arithmetic comes first, and Factor refuses non-numeric constants, so strings
    // and dates fall through to the later rules.
    return Memo(TQORRule::ValueExpression, [&]() -> Ptr {
        TQORNesting nesting(*this);
        const int start = pos_;
        if (Ptr arithmetic = Arithmetic()) {
            // With "||" after it, the arithmetic reading is dropped and pos_ reset: in "Name ||
            // 'x'" the column Name is read again by the string rule with the concatenation.
            if (!IsSymbol("||")) return arithmetic;
            pos_ = start;
        }
        if (Ptr difference = DateArithmetic()) return difference;
        if (Ptr date = DateFunction()) return date;
        // A date/time parameter not taken by the rules above becomes a constant on its own.
        if (Is(tkParameter) && Tok().Value.IsDateTime()) {
            Ptr date = Constant(Tok().Value);
            Advance();
            return date;
        }
        if (Ptr text = StringExpression()) return text;
        if (Ptr boolean = BooleanConstant()) return boolean;
        if (Ptr null = NullConstant()) return null;
        return MimeToBin();
    });
}

// date - value | string - date | "(" date arithmetic ")" (30501 without the ")"): a sum of the
// first operand and the negated second.
TQORExprNode::Ptr TQORExpressionParser::DateArithmetic() {
    return Memo(TQORRule::DateArithmetic, [&]() -> Ptr {
        TQORNesting nesting(*this);
        const int start = pos_;
        // Builds PLUS(left, MINUS(right)): "DATE '2024-03-01' - 1" gives the date plus the
        // negation of 1.
        auto difference = [&](Ptr left, Ptr right) {
            Ptr negated = Track(std::make_unique<TQORExprNodeArithmetic>(ekMinus, std::move(right)));
            return Track(
                std::make_unique<TQORExprNodeArithmetic>(ekPlus, std::move(left), std::move(negated)));
        };
        // A parenthesised date difference; when the inside is no date difference pos_ goes back
        // before the "(".
        if (Take(tkOpenParenthesis)) {
            if (Ptr inner = DateArithmetic()) {
                // Once the inside is a date difference, a missing ")" raises 30501 instead of
                // falling back.
                if (!Take(tkCloseParenthesis)) Expected(30501, ")");
                return inner;
            }
            pos_ = start;
        }
        if (Ptr date = DateOperand()) {
            if (TakeSymbol("-"))
                if (Ptr right = ValueExpression()) return difference(std::move(date), std::move(right));
            pos_ = start;
        }
        if (Ptr text = StringExpression()) {
            if (TakeSymbol("-"))
                if (Ptr date = DateOperand()) return difference(std::move(text), std::move(date));
            pos_ = start;
        }
        return nullptr;
    });
}

// Only a date function or a date literal counts as a date operand here.
TQORExprNode::Ptr TQORExpressionParser::DateOperand() {
    if (Ptr date = DateFunction()) return date;
    return DateLiteral();
}

// 12. term {("+" | "-") term}: one sum whose subtracted terms are negations.
TQORExprNode::Ptr TQORExpressionParser::Arithmetic() {
    // Builds one n-ary PLUS whose subtracted terms are negated: "a - b + c" gives PLUS(a,
    // MINUS(b), c).
    return Memo(TQORRule::Arithmetic, [&]() -> Ptr {
        TQORNesting nesting(*this);
        Ptr first = Term();
        if (!first || !(IsSymbol("+") || IsSymbol("-"))) return first;
        auto sum = std::make_unique<TQORExprNodeArithmetic>(ekPlus, std::move(first));
        while (IsSymbol("+") || IsSymbol("-")) {
            const bool subtract = IsSymbol("-");
            Advance();
            Ptr term = Term();
            // A missing term after "+" or "-" fails the whole rule.
            if (!term) return nullptr;
            if (subtract) term = Track(std::make_unique<TQORExprNodeArithmetic>(ekMinus, std::move(term)));
            sum->AddChild(std::move(term));
        }
        return Track(std::move(sum));
    });
}

// 13. factor {("*" | "/") factor}: binary nodes, left to right.
TQORExprNode::Ptr TQORExpressionParser::Term() {
    // Multiplication and division group left to right: "a / b * c" gives MULTIPLY(DIVIDE(a, b),
    // c).
    return Memo(TQORRule::Term, [&]() -> Ptr {
        Ptr term = Factor();
        while (term && (IsSymbol("*") || IsSymbol("/"))) {
            const TQORExprKind kind = IsSymbol("*") ? ekMultiply : ekDivide;
            Advance();
            Ptr factor = Factor();
            if (!factor) return nullptr;
            term = Track(std::make_unique<TQORExprNodeArithmetic>(kind, std::move(term), std::move(factor)));
        }
        return term;
    });
}

// 14. ["+" | "-"] (primary | numeric function). A primary that is a constant but not a number
// fails, so that strings and dates are left to the string and date rules.
TQORExprNode::Ptr TQORExpressionParser::Factor() {
    return Memo(TQORRule::Factor, [&]() -> Ptr {
        bool negate = false;
        // A "-" sign wraps the operand in a negation; a "+" sign is read and dropped.
        if (IsSymbol("-") || IsSymbol("+")) {
            negate = IsSymbol("-");
            Advance();
        }
        Ptr operand = Primary();
        if (operand) {
            const TQORExprNodeConst* constant = AsConstant(*operand);
            // A string or date constant ends the arithmetic reading here, while a number, a
            // numeric parameter or a column goes on.
            if (constant && !constant->Value().IsNumeric()) return nullptr;
        } else {
            // A numeric function is tried only when no primary matched.
            operand = NumericFunction();
            if (!operand) return nullptr;
        }
        return negate ? Track(std::make_unique<TQORExprNodeArithmetic>(ekMinus, std::move(operand)))
                      : std::move(operand);
    });
}

// The primaries, the first that succeeds: a number or numeric parameter; a string, string or
// BLOB parameter, or date literal; a column; COUNT(*) and the aggregates; a one-column subquery;
// CASE or COALESCE; "(" value expression ")"; CAST.
TQORExprNode::Ptr TQORExpressionParser::Primary() {
    return Memo(TQORRule::Primary, [&]() -> Ptr {
        const TQORToken& token = Tok();
        // Numbers go to Number, which raises 30064 on a token that does not convert.
        if (token.Kind == tkInteger || token.Kind == tkFloat) return Number();
        if (token.Kind == tkString ||
            (token.Kind == tkParameter &&
             (token.Value.IsNumeric() || token.Value.IsStringType() || token.Value.IsBLOB()))) {
            TQORVariant value = token.Value;
            // A string literal takes its value from the token text; a parameter keeps its own
            // value and type.
            if (token.Kind == tkString) value.SetAsString(token.Text);
            Advance();
            return Constant(value);
        }
        // The date literal is tried before columns, so DATE followed by a string is a literal
        // while a bare DATE word is not.
        if (Ptr date = DateLiteral()) return date;
        if (Ptr column = ColumnReference()) return column;
        if (Ptr aggregate = Aggregate()) return aggregate;
        if (Ptr subquery = Subquery(1, true, false)) return subquery;
        if (Ptr conditional = CaseOrCoalesce()) return conditional;
        // A parenthesised value expression; without its ")" pos_ goes back and CAST is tried.
        const int start = pos_;
        if (Take(tkOpenParenthesis)) {
            Ptr inner = ValueExpression();
            if (inner && Take(tkCloseParenthesis)) return inner;
            pos_ = start;
        }
        return Cast();
    });
}

// An integer is INTEGER below 2147483647 and LARGEINT above; a number with a point or an
// exponent is FLOAT. A number that does not convert (1.2.3, 1E, beyond the ranges) is refused.
TQORExprNode::Ptr TQORExpressionParser::Number() {
    const TQORToken& token = Tok();
    TQORVariant value;
    const char* begin = token.Text.data();
    const char* end = begin + token.Text.size();
    if (token.Kind == tkInteger) {
        std::int64_t number = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, number);
        // A value beyond the 64-bit range makes from_chars fail and raises 30064.
        if (ec != std::errc() || ptr != end) throw EQORException(30064, token.Text, token.Line, token.Column);
        // The test is strictly below, so 2147483646 is INTEGER and 2147483647 itself becomes
        // LARGEINT. Negative numbers reach here unsigned, the "-" being read in Factor.
        if (number < 2147483647)
            value.SetAsInteger(static_cast<std::int32_t>(number));
        else
            value.SetAsLargeInt(number);
    } else {
        char* parsedEnd = nullptr;
        const double number = std::strtod(begin, &parsedEnd);
        // An exponent too large, as in 1E999, gives an infinite value and is refused like a
        // malformed number.
        if (parsedEnd != end || !std::isfinite(number))
            throw EQORException(30064, token.Text, token.Line, token.Column);
        value.SetAsFloat(number);
    }
    Advance();
    return Constant(value);
}

// DATE 'YYYY-MM-DD', TIME 'HH:MM:SS', TIMESTAMP 'YYYY-MM-DD HH:MM:SS'. The keyword alone (as in a
// column named Date written without brackets) is no literal; followed by a number or a parameter
// it raises 20283 (DATE) or 20285, 20287 (TIME, TIMESTAMP).
TQORExprNode::Ptr TQORExpressionParser::DateLiteral() {
    const bool date = IsKeyword(QORKeyword("DATE"));
    const bool time = IsKeyword(QORKeyword("TIME"));
    if (!date && !time && !IsKeyword(QORKeyword("TIMESTAMP"))) return nullptr;
    const TQORToken& next = Tok(1);
    // DATE 5 raises 20283; TIME or TIMESTAMP followed by a number or parameter raises 20285 or
    // 20287.
    if (next.Kind == tkInteger || next.Kind == tkFloat || next.Kind == tkParameter) {
        if (date) throw EQORException(20283, next.Text, next.Line, next.Column);
        throw EQORException(time ? 20285 : 20287, QORErrorTexts::kTimeStringExpectedHhMmSsBut, next.Text,
                            next.Line, next.Column);
    }
    // Without a string after the keyword there is no literal, so the word may still be read
    // another way.
    if (next.Kind != tkString) return nullptr;
    Advance();
    // The text is taken after moving onto the string token, so errors below point at the string.
    const std::string& text = Tok().Text;
    TQORVariant value;
    if (date) {
        const auto day = ParseDate(text);
        if (!day) Expected(20284, "YYYY-MM-DD");
        value.SetAsDate(*day);
    } else if (time) {
        const auto ms = ParseTime(text);
        if (!ms) Expected(20286, "HH:MM:SS");
        value.SetAsTime(*ms);
    } else {
        const std::size_t blank = text.find(' ');
        const auto day = ParseDate(std::string_view(text).substr(0, blank));
        // A timestamp without a blank is a date only, at time 0: TIMESTAMP '2024-02-29 13:45:30'
        // gives that day with 49530000 milliseconds.
        const auto ms = blank == std::string::npos ? std::optional<std::int32_t>(0)
                                                   : ParseTime(std::string_view(text).substr(blank + 1));
        // A bad date or time part of a timestamp raises 20288.
        if (!day || !ms) Expected(20288, "YYYY-MM-DD");
        value.SetAsDateTimeStamp({*day, *ms});
    }
    Advance();
    return Constant(value);
}

// name ["." name]: not a column when "(" follows the first name; keywords name columns only in
// brackets (the second name, after the ".", may be a keyword).
TQORExprNode::Ptr TQORExpressionParser::ColumnReference() {
    // A name followed by "(" is left to the function and aggregate rules.
    if (!IsName(Tok()) || Is(tkOpenParenthesis, 1)) return nullptr;
    const std::string& first = Tok().Text;
    Advance();
    // "t.Name" gives field Name of table t; the second name may also be a keyword token, as in
    // "t.Date".
    if (Is(tkDot) && (IsName(Tok(1)) || Is(tkKeyword, 1))) {
        Advance();
        const std::string& second = Tok().Text;
        Advance();
        return Track(std::make_unique<TQORExprNodeField>(first, second));
    }
    // An unqualified column gets an empty table name.
    return Track(std::make_unique<TQORExprNodeField>("", first));
}

// COUNT "(" "*" ")" | (COUNT | AVG | MAX | MIN | SUM) [DISTINCT] "(" value expression ")".
TQORExprNode::Ptr TQORExpressionParser::Aggregate() {
    static constexpr std::pair<TQORKeywordNumber, TQORExprKind> kinds[] = {{QORKeyword("COUNT"), ekCount},
                                                                           {QORKeyword("AVG"), ekAvg},
                                                                           {QORKeyword("MAX"), ekMax},
                                                                           {QORKeyword("MIN"), ekMin},
                                                                           {QORKeyword("SUM"), ekSum}};
    const auto it = std::find_if(std::begin(kinds), std::end(kinds),
                                 [&](const auto& entry) { return IsKeyword(entry.first); });
    if (it == std::end(kinds)) return nullptr;
    // The keyword's text is kept for the missing-argument message.
    const std::string_view name = kQORKeywords[it->first];
    Advance();
    // COUNT(*) only when "(" and "*" follow COUNT directly; the other forms read a value
    // expression argument.
    if (it->second == ekCount && Is(tkOpenParenthesis) && IsSymbol("*", 1)) {
        Advance();
        Advance();
        if (!Take(tkCloseParenthesis)) Expected(30073, ")");
        return Track(std::make_unique<TQORExprNodeAggregated>(ekCountAll, false));
    }
    const bool distinct = TakeKeyword(QORKeyword("DISTINCT"));
    // Once the aggregate keyword is taken, a missing "(", argument or ")" raises 30074, 30102 or
    // 30075 rather than falling back.
    if (!Take(tkOpenParenthesis)) Expected(30074, "(");
    Ptr argument = ValueExpression();
    if (!argument) ArgumentExpected(30102, name);
    if (!Take(tkCloseParenthesis)) Expected(30075, ")");
    return Track(std::make_unique<TQORExprNodeAggregated>(it->second, distinct, std::move(argument)));
}
