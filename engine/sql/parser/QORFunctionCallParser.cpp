// The function calls of the expression grammar: string expressions and string functions, date
// functions, numeric functions, CASE and COALESCE, CAST and MIMETOBIN. A function's keyword
// commits to it: a missing parenthesis, argument or separator after it raises the function's own
// code.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/sql/expr/QORExprNodeConst.h"
#include "engine/sql/functions/QORExprNodeArithmetic.h"
#include "engine/sql/functions/QORExprNodeBlob.h"
#include "engine/sql/functions/QORExprNodeCase.h"
#include "engine/sql/functions/QORExprNodeCast.h"
#include "engine/sql/functions/QORExprNodeDateFunction.h"
#include "engine/sql/functions/QORExprNodeStringFunction.h"
#include "engine/sql/functions/QORExprNodeSystem.h"
#include "engine/sql/parser/QORExpressionParser.h"

namespace {

// Scans a table of (keyword number, payload) pairs in order and returns the first entry whose
// keyword number matches the token.
template <typename Entry, std::size_t N>
const Entry* FindKeyword(const Entry (&entries)[N], const TQORToken& token) {
    // Only keyword tokens can match, so a word token spelled like a function name gives nullptr
    // and the caller moves on to its next alternative.
    if (token.Kind != tkKeyword) return nullptr;
    const auto it = std::find_if(std::begin(entries), std::end(entries),
                                 [&](const Entry& entry) { return entry.first == token.KeywordNumber; });
    // The pointer is into the static table, so the entry stays valid after Advance moves past the
    // token.
    return it == std::end(entries) ? nullptr : &*it;
}

} // namespace

// 15. string-operand {("||" | "+") string-operand}: one concatenation node for them all.
TQORExprNode::Ptr TQORExpressionParser::StringExpression() {
    // Inside Memo, if any operand after an operator fails, the whole rule returns nullptr. Memo
    // then rewinds to before the first operand and records the failure, so "a ||" followed by a
    // non-operand fails the rule instead of yielding just a.
    return Memo(TQORRule::StringExpression, [&]() -> Ptr {
        Ptr first = StringOperand();
        // A lone operand is returned as it is, with no concatenation node around it.
        if (!first || !(IsSymbol("||") || IsSymbol("+"))) return first;
        // Example: "a || b + c" gives one ekConcatenate node with children a, b and c in that
        // order; inside this rule "+" counts as concatenation.
        auto concatenation = std::make_unique<TQORExprNodeStringFunction>(ekConcatenate, std::move(first));
        while (TakeSymbol("||") || TakeSymbol("+")) {
            Ptr next = StringOperand();
            if (!next) return nullptr;
            concatenation->AddChild(std::move(next));
        }
        return Track(std::move(concatenation));
    });
}

// The alternatives are tried in this order and the first node wins. StringFunction and
// DateFunction give nullptr without moving when the token is not one of their keywords, but raise
// once they have taken one.
TQORExprNode::Ptr TQORExpressionParser::StringOperand() {
    if (Ptr primary = Primary()) return primary;
    if (Ptr function = StringFunction()) return function;
    return DateFunction();
}

// UPPER, LOWER, TRIM, LTRIM, RTRIM "(" string ")"; TOSTRING "(" value ("," | FROM) format ")";
// SUBSTRING "(" string ("," | FROM) start [("," | FOR) length] ")".
TQORExprNode::Ptr TQORExpressionParser::StringFunction() {
    static constexpr std::pair<TQORKeywordNumber, TQORExprKind> cases[] = {{QORKeyword("UPPER"), ekUpper},
                                                                           {QORKeyword("LOWER"), ekLower},
                                                                           {QORKeyword("TRIM"), ekTrim},
                                                                           {QORKeyword("LTRIM"), ekLTrim},
                                                                           {QORKeyword("RTRIM"), ekRTrim}};
    if (const auto* entry = FindKeyword(cases, Tok())) {
        // The keyword's text is read before Advance, while the token is still current, for the
        // 30092 message.
        const std::string_view name = kQORKeywords[entry->first];
        Advance();
        if (!Take(tkOpenParenthesis)) Expected(30090, "(");
        // The argument is a full string expression, so UPPER(a || b) applies to the whole
        // concatenation.
        Ptr argument = StringExpression();
        if (!argument) Expected(30092, name, QORErrorTexts::kStringArgumentExpectedForFunctionS);
        if (!Take(tkCloseParenthesis)) Expected(30091, ")");
        // The node kind comes from the table entry, e.g. LTRIM gives ekLTrim.
        return Track(std::make_unique<TQORExprNodeStringFunction>(entry->second, std::move(argument)));
    }
    if (TakeKeyword(QORKeyword("TOSTRING"))) {
        if (!Take(tkOpenParenthesis)) Expected(30093, "(");
        // TOSTRING takes any value expression and builds a date-function node with the format text
        // copied into it.
        Ptr value = ValueExpression();
        if (!value) ArgumentExpected(30094, "ToString");
        if (!Take(tkComma) && !TakeKeyword(QORKeyword("FROM"))) Expected(30095, ",' or 'FROM");
        std::string format;
        // StringConstant only reads the token, so the Advance below moves past the format. A
        // column or any other expression in that place raises 30096.
        if (!StringConstant(format)) Found(30096, QORErrorTexts::kConstDateformatStringExpectedButS);
        Advance();
        if (!Take(tkCloseParenthesis)) Expected(30097, ")");
        return Track(std::make_unique<TQORExprNodeDateFunction>(ekToString, std::move(value), format));
    }
    if (TakeKeyword(QORKeyword("SUBSTRING"))) {
        if (!Take(tkOpenParenthesis)) Expected(30098, "(");
        Ptr text = StringExpression();
        if (!text) ArgumentExpected(30099, "SUBSTRING");
        if (!Take(tkComma) && !TakeKeyword(QORKeyword("FROM"))) Expected(30100, ",' or 'from");
        // Start and length are arithmetic expressions, not string expressions.
        Ptr start = Arithmetic();
        if (!start) ArgumentExpected(30101, "SUBSTRING");
        // Stays null when no length is given, e.g. SUBSTRING(s FROM 2) has start 2 and no length.
        Ptr length;
        if (Take(tkComma) || TakeKeyword(QORKeyword("FOR"))) {
            length = Arithmetic();
            if (!length) ArgumentExpected(30101, "SUBSTRING");
        } else if (!Is(tkCloseParenthesis)) {
            Expected(30103, ")' or ',' or 'FOR");
        }
        if (!Take(tkCloseParenthesis)) Expected(30104, ")");
        return Track(std::make_unique<TQORExprNodeStringFunction>(ekSubstring, std::move(text),
                                                                  std::move(start), std::move(length)));
    }
    return nullptr;
}

// 16. NOW, SYSDATE, CURRENT_TIMESTAMP, CURRENT_DATE, CURRENT_TIME without parentheses;
// TODATE "(" string "," format ")".
TQORExprNode::Ptr TQORExpressionParser::DateFunction() {
    // NOW, SYSDATE and CURRENT_TIMESTAMP all map to the same node kind.
    static constexpr std::pair<TQORKeywordNumber, TQORExprKind> current[] = {
        {QORKeyword("NOW"), ekCurrentTimestamp},
        {QORKeyword("SYSDATE"), ekCurrentTimestamp},
        {QORKeyword("CURRENT_TIMESTAMP"), ekCurrentTimestamp},
        {QORKeyword("CURRENT_DATE"), ekCurrentDate},
        {QORKeyword("CURRENT_TIME"), ekCurrentTime}};
    if (const auto* entry = FindKeyword(current, Tok())) {
        Advance();
        // These take no parentheses, so after NOW the "(" of "NOW()" is left as the next token for
        // the caller.
        return Track(std::make_unique<TQORExprNodeDateFunction>(entry->second));
    }
    // Without TODATE the rule fails with the position untouched. Unlike TOSTRING, TODATE accepts
    // only "," before its format.
    if (!TakeKeyword(QORKeyword("TODATE"))) return nullptr;
    if (!Take(tkOpenParenthesis)) Expected(30105, "(");
    Ptr text = StringExpression();
    if (!text) ArgumentExpected(30107, "ToDate");
    if (!Take(tkComma)) Expected(30108, ",");
    std::string format;
    if (!StringConstant(format)) Found(30109, QORErrorTexts::kConstDateformatStringExpectedButS);
    Advance();
    if (!Take(tkCloseParenthesis)) Expected(30106, ")");
    return Track(std::make_unique<TQORExprNodeDateFunction>(ekToDate, std::move(text), format));
}

// 17. The functions with a numeric result, used as factors.
TQORExprNode::Ptr TQORExpressionParser::NumericFunction() {
    static constexpr std::pair<TQORKeywordNumber, TQORExprKind> math[] = {
        {QORKeyword("ABS"), ekAbs},   {QORKeyword("ACOS"), ekAcos},   {QORKeyword("ASIN"), ekAsin},
        {QORKeyword("ATAN"), ekAtan}, {QORKeyword("CEIL"), ekCeil},   {QORKeyword("COS"), ekCos},
        {QORKeyword("EXP"), ekExp},   {QORKeyword("FLOOR"), ekFloor}, {QORKeyword("LOG"), ekLog},
        {QORKeyword("RAND"), ekRand}, {QORKeyword("SIGN"), ekSign},   {QORKeyword("SIN"), ekSin},
        {QORKeyword("SQR"), ekSqr},   {QORKeyword("SQRT"), ekSqrt},   {QORKeyword("POWER"), ekPower}};
    // Each branch is entered while the function keyword is still current. Position, Extract,
    // LastAutoinc, Round and MathFunction each advance past it themselves; MathFunction also reads
    // the keyword's text from it.
    if (const auto* entry = FindKeyword(math, Tok())) return MathFunction(entry->second);
    if (IsKeyword(QORKeyword("POSITION")) || IsKeyword(QORKeyword("POS"))) return Position();
    if (IsKeyword(QORKeyword("EXTRACT"))) return Extract();
    if (IsKeyword(QORKeyword("LASTAUTOINC"))) return LastAutoinc();
    if (IsKeyword(QORKeyword("ROUND"))) return Round();
    // ROWNUM takes no parentheses.
    if (TakeKeyword(QORKeyword("ROWNUM"))) return Track(std::make_unique<TQORExprNodeSystem>(ekRowNum));
    if (TakeKeyword(QORKeyword("LENGTH"))) {
        if (!Take(tkOpenParenthesis)) Expected(30083, "(");
        Ptr text = StringExpression();
        if (!text) ArgumentExpected(30085, "LENGTH");
        if (!Take(tkCloseParenthesis)) Expected(30084, ")");
        return Track(std::make_unique<TQORExprNodeStringFunction>(ekLength, std::move(text)));
    }
    return nullptr;
}

// POSITION | POS "(" sought ("," | IN) searched ")".
TQORExprNode::Ptr TQORExpressionParser::Position() {
    Advance();
    if (!Take(tkOpenParenthesis)) Expected(30078, "(");
    Ptr sought = StringExpression();
    if (!sought) ArgumentExpected(30079, "POSITION");
    // POSITION(x IN y) and POSITION(x, y) build the same node, with the sought text first.
    if (!Take(tkComma) && !TakeKeyword(QORKeyword("IN"))) Expected(30080, ",' or 'IN");
    Ptr searched = StringExpression();
    if (!searched) ArgumentExpected(30081, "POSITION");
    if (!Take(tkCloseParenthesis)) Expected(30082, ")");
    return Track(
        std::make_unique<TQORExprNodeStringFunction>(ekPosition, std::move(sought), std::move(searched)));
}

// EXTRACT "(" YEAR | MONTH | DAY | HOUR | MINUTE | SECOND FROM primary ")".
TQORExprNode::Ptr TQORExpressionParser::Extract() {
    static constexpr std::pair<TQORKeywordNumber, TQORDatePart> parts[] = {
        {QORKeyword("YEAR"), TQORDatePart::Year},     {QORKeyword("MONTH"), TQORDatePart::Month},
        {QORKeyword("DAY"), TQORDatePart::Day},       {QORKeyword("HOUR"), TQORDatePart::Hour},
        {QORKeyword("MINUTE"), TQORDatePart::Minute}, {QORKeyword("SECOND"), TQORDatePart::Second}};
    static constexpr std::string_view partNames = "YEAR, MONTH, DAY, HOUR, MINUTE or SECOND";
    Advance();
    if (!Take(tkOpenParenthesis)) Expected(20277, "(");
    const auto* part = FindKeyword(parts, Tok());
    // A keyword that is not a date part raises 20279, and any other token raises 20278; both
    // messages list the accepted parts.
    if (!part) Expected(Is(tkKeyword) ? 20279 : 20278, partNames);
    Advance();
    if (!TakeKeyword(QORKeyword("FROM"))) Expected(20280, "FROM");
    // The operand is parsed by Primary, not as a full value expression.
    Ptr value = Primary();
    if (!value) ArgumentExpected(20281, "EXTRACT");
    if (!Take(tkCloseParenthesis)) Expected(20282, ")");
    return Track(std::make_unique<TQORExprNodeDateFunction>(part->second, std::move(value)));
}

// LASTAUTOINC "(" table [MEMORY] "," field ")".
TQORExprNode::Ptr TQORExpressionParser::LastAutoinc() {
    Advance();
    if (!Take(tkOpenParenthesis)) Expected(30086, "(");
    // Table and field are each a single word or bracketed-name token, and any other token raises
    // 30064. Their text is copied before Advance moves on.
    if (!Is(tkWord) && !Is(tkBracketName)) Unexpected();
    const std::string table = Tok().Text;
    Advance();
    // MEMORY is optional and is taken only between the table and the comma.
    const bool inMemory = TakeKeyword(QORKeyword("MEMORY"));
    if (!Take(tkComma)) Expected(30334, ",");
    if (!Is(tkWord) && !Is(tkBracketName)) Unexpected();
    const std::string field = Tok().Text;
    Advance();
    if (!Take(tkCloseParenthesis)) Expected(30089, ")");
    // Besides the table, MEMORY flag and field, the node carries the expression's DatabaseName.
    return Track(std::make_unique<TQORExprNodeSystem>(expression_.DatabaseName, table, inMemory, field));
}

// ABS ... SQRT "(" arithmetic ")"; POWER "(" arithmetic "," arithmetic ")".
TQORExprNode::Ptr TQORExpressionParser::MathFunction(TQORExprKind kind) {
    // The keyword text is read before Advance for the argument messages. The power flag selects
    // POWER's own error codes, e.g. a missing "(" raises 20264 for POWER but 20261 for ABS.
    const std::string_view name = kQORKeywords[Tok().KeywordNumber];
    Advance();
    const bool power = kind == ekPower;
    if (!Take(tkOpenParenthesis)) Expected(power ? 20264 : 20261, "(");
    Ptr argument = Arithmetic();
    if (!argument) ArgumentExpected(power ? 20265 : 20262, name);
    Ptr exponent;
    if (power) {
        // For a missing comma between POWER's arguments, ThrowAtEnd raises 30063 when the command
        // has ended; otherwise 20267 is raised at the current token.
        if (!Take(tkComma)) {
            ThrowAtEnd();
            throw EQORException(20267, Tok().Line, Tok().Column);
        }
        exponent = Arithmetic();
        if (!exponent) ArgumentExpected(20268, name);
    }
    if (!Take(tkCloseParenthesis)) Expected(power ? 20266 : 20263, ")");
    // The exponent stays null for every function except POWER, e.g. POWER(2, 3) gives argument 2
    // and exponent 3.
    return Track(std::make_unique<TQORExprNodeArithmetic>(kind, std::move(argument), std::move(exponent)));
}

// ROUND "(" arithmetic ["," arithmetic ["," mode]] ")": the mode keyword (HALFEVEN .. RNDUP)
// becomes an INTEGER constant holding its keyword number.
TQORExprNode::Ptr TQORExpressionParser::Round() {
    Advance();
    // ROUND's errors use codes 30502 to 30506, one per missing piece.
    if (!Take(tkOpenParenthesis)) Expected(30502, "(");
    Ptr value = Arithmetic();
    if (!value) ArgumentExpected(30503, "ROUND");
    // Digits and mode stay null when absent, and a mode can only follow digits.
    Ptr digits;
    Ptr mode;
    if (Take(tkComma)) {
        digits = Arithmetic();
        if (!digits) ArgumentExpected(30504, "ROUND");
        if (Take(tkComma)) {
            const TQORKeywordNumber keyword = Tok().KeywordNumber;
            // The mode must be a keyword whose number lies in the half-open range that starts at
            // kQORRoundModeFirstKeyword and has kQORRoundModeCount entries. That keyword number
            // itself becomes the INTEGER constant passed to the node.
            if (!Is(tkKeyword) || keyword < kQORRoundModeFirstKeyword ||
                keyword >= kQORRoundModeFirstKeyword + kQORRoundModeCount)
                Expected(30505,
                         "HALFEVEN, HALFPOS, HALFNEG, HALFDOWN, HALFUP, RNDNEG, RNDPOS, RNDDOWN or RNDUP");
            TQORVariant number;
            number.SetAsInteger(keyword);
            Advance();
            mode = Constant(number);
        }
    }
    if (!Take(tkCloseParenthesis)) Expected(30506, ")");
    return Track(std::make_unique<TQORExprNodeArithmetic>(ekRound, std::move(value), std::move(digits),
                                                          std::move(mode)));
}

// 18.
TQORExprNode::Ptr TQORExpressionParser::CaseOrCoalesce() {
    if (IsKeyword(QORKeyword("COALESCE"))) return Coalesce();
    if (IsKeyword(QORKeyword("CASE"))) return Case();
    return nullptr;
}

// COALESCE "(" value {[","] value} ")": at least one value (20276); a token that is neither a
// value, "," nor ")" stops the parse (30508).
TQORExprNode::Ptr TQORExpressionParser::Coalesce() {
    Advance();
    if (!Take(tkOpenParenthesis)) Expected(20275, "(");
    std::vector<Ptr> items;
    // Commas between values are optional, and a comma just before ")" is taken as well, so
    // COALESCE(a,) gives one item.
    while (!Take(tkCloseParenthesis)) {
        Ptr item = ValueExpression();
        // When the command has ended, this raises 30063 instead, as the error helpers do.
        if (!item) Expected(30508, ",' or ')");
        items.push_back(std::move(item));
        Take(tkComma);
    }
    // Only COALESCE() reaches this. Tok(-1) is the ")" just taken, so the error points at it.
    if (items.empty()) throw EQORException(20276, Tok(-1).Line, Tok(-1).Column);
    return Track(std::make_unique<TQORExprNodeCase>(std::move(items)));
}

// CASE WHEN condition THEN value {...} [ELSE value] END, or
// CASE input WHEN value THEN value {...} [ELSE value] END.
TQORExprNode::Ptr TQORExpressionParser::Case() {
    Advance();
    // The token right after CASE chooses the form: WHEN means a searched CASE over conditions, and
    // anything else must be the input of a simple CASE.
    const bool searched = IsKeyword(QORKeyword("WHEN"));
    Ptr input;
    if (!searched) {
        input = ValueExpression();
        if (!input) Found(30467, QORErrorTexts::kInputExpressionForCaseFunctionExpected);
        // WHEN is checked but not taken, so the loop below takes it. Either form therefore has at
        // least one WHEN pair.
        if (!IsKeyword(QORKeyword("WHEN"))) Expected(30468, "WHEN");
    }
    std::vector<std::pair<Ptr, Ptr>> pairs;
    while (TakeKeyword(QORKeyword("WHEN"))) {
        Ptr when = searched ? SearchCondition() : ValueExpression();
        if (!when) {
            // Found never returns, so 30469 is raised here only in the simple form.
            if (searched) Found(30474, QORErrorTexts::kSearchConditionForCaseFunctionExpected);
            Found(30469, QORErrorTexts::kWhenExpressionForCaseFunctionExpected);
        }
        if (!TakeKeyword(QORKeyword("THEN"))) Expected(searched ? 30475 : 30470, "THEN");
        Ptr then = ValueExpression();
        // A missing THEN result in the simple form reuses 30469, and both forms use the
        // WHEN-expression message text.
        if (!then) Found(searched ? 30476 : 30469, QORErrorTexts::kWhenExpressionForCaseFunctionExpected);
        pairs.emplace_back(std::move(when), std::move(then));
    }
    Ptr otherwise;
    if (TakeKeyword(QORKeyword("ELSE"))) {
        otherwise = ValueExpression();
        if (!otherwise) Found(searched ? 30477 : 30471, QORErrorTexts::kElseResultExpressionForCaseFunction);
    }
    if (!TakeKeyword(QORKeyword("END"))) Expected(searched ? 30478 : 30472, "END");
    // The input is null for a searched CASE and the ELSE result is null when there is no ELSE. The
    // pairs are added in source order.
    auto node = std::make_unique<TQORExprNodeCase>(std::move(input), std::move(otherwise));
    for (auto& [when, then] : pairs)
        node->AddWhen(std::move(when), std::move(then));
    return Track(std::move(node));
}

// 19. CAST "(" value (AS | ",") type ["(" size ")"] ")".
TQORExprNode::Ptr TQORExpressionParser::Cast() {
    // Unlike the rules dispatched above, CAST and MIMETOBIN take their own keyword, so they fail
    // without moving when it is absent.
    if (!TakeKeyword(QORKeyword("CAST"))) return nullptr;
    // A missing "(", value or separator raises 30064 naming the token found.
    if (!Take(tkOpenParenthesis)) Unexpected();
    Ptr value = ValueExpression();
    if (!value) Unexpected();
    if (!Take(tkComma) && !TakeKeyword(QORKeyword("AS"))) Unexpected();
    // Raises 30063 when the command ends after AS or ",", so the type name below is read from a
    // real token.
    ThrowAtEnd();
    const std::string& typeName = Tok().Text;
    // The type is looked up by the token's text. An unknown name, or one of the byte, blob,
    // graphic or GUID types, raises 30077 with that name.
    const auto type = TQORTypeCatalogue::FieldTypeOfName(typeName);
    static constexpr TQORFieldDataType notTargets[] = {fdtBytes, fdtVarBytes, fdtBlob, fdtGraphic, fdtGuid};
    if (!type || std::find(std::begin(notTargets), std::end(notTargets), *type) != std::end(notTargets))
        throw EQORException(30077, typeName);
    Advance();
    Ptr size;
    // An optional size in parentheses after the type; it may be any value expression and stays
    // null when absent.
    if (Take(tkOpenParenthesis)) {
        size = ValueExpression();
        if (!size) Unexpected();
        if (!Take(tkCloseParenthesis)) Expected(30465, ")");
    }
    if (!Take(tkCloseParenthesis)) Expected(30076, ")");
    return Track(std::make_unique<TQORExprNodeCast>(*type, std::move(value), std::move(size)));
}

// MIMETOBIN "(" string ")".
TQORExprNode::Ptr TQORExpressionParser::MimeToBin() {
    if (!TakeKeyword(QORKeyword("MIMETOBIN"))) return nullptr;
    if (!Take(tkOpenParenthesis)) Expected(30479, "(");
    std::string text;
    // Only a string literal or a string-valued parameter is accepted. Its text becomes a string
    // constant, which the blob node wraps.
    if (!StringConstant(text))
        Expected(30480, "MimeToBin()", QORErrorTexts::kStringArgumentExpectedForFunctionS);
    TQORVariant value;
    value.SetAsString(text);
    Advance();
    Ptr argument = Constant(value);
    if (!Take(tkCloseParenthesis)) Expected(30481, ")");
    return Track(std::make_unique<TQORExprNodeBlob>(std::move(argument)));
}
