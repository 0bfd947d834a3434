/*
 * Parses and prints SELECT statements and the query expressions built from them with UNION, EXCEPT
 * (or MINUS) and INTERSECT. A TQORSQLUnion holds a tree whose leaves are TQORSQLSelect objects.
 * Each SELECT reads its clauses in a fixed order and keeps FROM as a list of table references,
 * each a linked chain of joins. Parsing also works out which table qualifiers a query uses that
 * none of its own tables provides, and TQORParsedSubquery uses these to mark itself correlated.
 * Printing rebuilds canonical text, adding parentheses only where set-operation precedence needs
 * them.
 */
#include "engine/sql/parser/QORSQLSelect.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/parser/QORParsedSubquery.h"
#include "engine/sql/parser/QORStatementParser.h"
#include "platform/os/QORCaseMapping.h"

namespace {

// Set operations and joins in one chain: the trees they build are walked recursively.
constexpr int kMaxChain = 4 * TQORParseContext::kMaxNesting;

// ASCII-only upper case, used for the qualifier sets below; bytes outside a-z stay unchanged.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool SameName(std::string_view a, std::string_view b) {
    // Select-list names compare through the platform's case mapping, not through the ASCII Upper
    // above.
    return TQORCaseMapping::SameText(a, b);
}

// Keywords that end a GROUP BY column.
bool IsClauseEnd(const TQORStatementParser& parser) {
    // Besides HAVING, the keywords ORDER, UNION, EXCEPT, MINUS and INTERSECT let a grouped SELECT
    // be followed by the rest of a query expression.
    static constexpr TQORKeywordNumber keywords[] = {
        QORKeyword("HAVING"), QORKeyword("ORDER"), QORKeyword("UNION"), QORKeyword("EXCEPT"),
        QORKeyword("MINUS"), QORKeyword("INTERSECT")};
    for (const TQORKeywordNumber keyword : keywords)
        if (parser.IsKeyword(keyword)) return true;
    return false;
}

// Writes qualifier.name, each part bracketed as needed, or the name alone when there is no
// qualifier.
void AppendName(std::string& out, const std::string& qualifier, const std::string& name) {
    if (!qualifier.empty()) out += QORNameText(qualifier) + ".";
    out += QORNameText(name);
}

void AppendNames(std::string& out, const std::vector<std::string>& names) {
    out += "(";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", " : "") + QORNameText(names[i]);
    out += ")";
}

// Field nodes, and the outer qualifiers of the subqueries, of a tree.
void CollectQualifiers(const TQORExprNode& node, std::set<std::string>& used) {
    // Every qualified field adds its upper-cased qualifier, e.g. o.id adds O.
    if (const auto* field = dynamic_cast<const TQORExprNodeField*>(&node)) {
        if (!field->TableName().empty()) used.insert(Upper(field->TableName()));
    } else if (const auto* subquery = dynamic_cast<const TQORExprNodeSubquery*>(&node)) {
        // Only subqueries parsed into TQORParsedSubquery contribute, with the outer qualifiers of
        // their own SELECT. A qualifier that a nested subquery leaves open stays open here unless
        // this query defines it.
        if (const auto* parsed = dynamic_cast<const TQORParsedSubquery*>(&subquery->Subquery())) {
            const auto outer = parsed->Select().OuterQualifiers();
            used.insert(outer.begin(), outer.end());
        }
    }
    // Children are walked for every node kind, so fields under functions and operators count too.
    for (int i = 0; i < node.ChildCount(); ++i)
        CollectQualifiers(node.Child(i), used);
}

void CollectQualifiers(const TQORParsedExpression& expression, std::set<std::string>& used) {
    // An absent expression or an empty tree adds nothing.
    if (expression && expression.Tree->Root()) CollectQualifiers(*expression.Tree->Root(), used);
}

void CollectReferences(const TQORTableReference& reference, std::set<std::string>& own, std::set<std::string>& used) {
    // Table name and alias both count as own qualifiers, upper-cased, so FROM orders o lets both
    // ORDERS and O be used.
    if (!reference.TableName.empty()) own.insert(Upper(reference.TableName));
    if (!reference.Alias.empty()) own.insert(Upper(reference.Alias));
    CollectQualifiers(reference.On, used);
    // A derived table's open qualifiers stay open for this query, just as for a subquery in an
    // expression.
    if (reference.Derived) {
        const auto outer = reference.Derived->OuterQualifiers();
        used.insert(outer.begin(), outer.end());
    }
    // Nested join groups and each joined table add theirs; the recursion depth grows with the join
    // chain, which TableReference caps at kMaxChain.
    if (reference.Nested) CollectReferences(*reference.Nested, own, used);
    if (reference.Joined) CollectReferences(*reference.Joined, own, used);
}

void CollectOuter(const TQORQueryExprNode& node, std::set<std::string>& outer) {
    // Each leaf SELECT adds its own outer qualifiers, so a qualifier defined in one branch of a
    // set operation does not close it for another.
    if (node.Select) node.Select->CollectOuterQualifiers(outer);
    if (node.Left) CollectOuter(*node.Left, outer);
    if (node.Right) CollectOuter(*node.Right, outer);
}

const char* JoinWords(const TQORTableReference& reference) {
    // CROSS is checked before JoinKind; the default case covers both Inner and an unset kind.
    if (reference.Cross) return "CROSS JOIN";
    switch (reference.JoinKind) {
    case TQORJoinKind::Left: return "LEFT OUTER JOIN";
    case TQORJoinKind::Right: return "RIGHT OUTER JOIN";
    case TQORJoinKind::Full: return "FULL OUTER JOIN";
    default: return "INNER JOIN";
    }
}

void PrintReference(std::string& out, const TQORTableReference& reference);

// The reference itself, without the join that follows it.
void PrintPrimary(std::string& out, const TQORTableReference& reference) {
    // A derived table or nested join group is written in parentheses; only a plain table gets
    // MEMORY and a database qualifier. Alias and password follow either form.
    if (reference.Derived) {
        out += "(";
        reference.Derived->Print(out);
        out += ")";
    } else if (reference.Nested) {
        out += "(";
        PrintReference(out, *reference.Nested);
        out += ")";
    } else {
        if (reference.InMemory) out += "MEMORY ";
        AppendName(out, reference.DatabaseName, reference.TableName);
    }
    if (!reference.Alias.empty()) out += " AS " + QORNameText(reference.Alias);
    if (!reference.Password.empty()) out += " PASSWORD " + QORStringText(reference.Password);
}

void PrintReference(std::string& out, const TQORTableReference& reference) {
    PrintPrimary(out, reference);
    // Each link holds the join to its Joined neighbour: its kind, NATURAL, CROSS, ON and USING.
    // Printing walks the chain from the first table.
    for (const TQORTableReference* join = &reference; join->Joined; join = join->Joined.get()) {
        out += join->Natural ? " NATURAL " : " ";
        out += JoinWords(*join);
        out += " ";
        PrintPrimary(out, *join->Joined);
        if (join->On) out += " ON " + join->On.Text;
        if (!join->Using.empty()) {
            out += " USING ";
            AppendNames(out, join->Using);
        }
    }
}

} // namespace

// ---- ORDER BY -------------------------------------------------------------------------------

void TQORSQLCursorCommand::ParseOrderBy(TQORStatementParser& parser) {
    // Without ORDER, nothing is read.
    if (!parser.TakeKeyword(QORKeyword("ORDER"))) return;
    parser.Require(QORKeyword("BY"), 30188);
    bool first = true;
    do {
        // A missing key raises 30191 right after ORDER BY and 30190 after a comma.
        const int missingCode = first ? 30191 : 30190;
        first = false;
        if (parser.AtEnd() || parser.Is(tkComma))
            throw EQORException(missingCode, QORErrorTexts::kSortKeyExpectedButS, parser.Tok().Text,
                                parser.Tok().Line, parser.Tok().Column);
        TQORSortKey sort;
        std::int64_t number = 0;
        // An integer, or a parameter whose value TakeInteger accepts, names a column by position;
        // anything else is read as [table.]column.
        if ((parser.Is(tkInteger) || parser.Is(tkParameter)) && parser.TakeInteger(number)) {
            // A number beyond the columns is refused when the query runs; 0 and below name no column.
            sort.ColumnNumber = static_cast<std::int32_t>(std::clamp<std::int64_t>(number, 0, INT32_MAX));
            // Examples: 5000000000 becomes 2147483647. 0, or a negative parameter value such as
            // -3, gives ColumnNumber 0 and keeps the number as a name, which prints as [0] or
            // [-3].
            if (sort.ColumnNumber == 0) sort.ColumnName = std::to_string(number);
        } else {
            if (!parser.IsName()) parser.Fail(30187, QORErrorTexts::kFieldNameExpectedButSFound);
            sort.ColumnName = parser.TakeName();
            if (parser.Take(tkDot)) {
                if (!parser.IsName()) parser.Fail(30186, QORErrorTexts::kFieldNameExpectedButSFound);
                sort.TableName = std::move(sort.ColumnName);
                sort.ColumnName = parser.TakeName();
            }
        }
        // ASC is accepted and dropped; Print always writes ASC or DESC.
        if (parser.TakeKeyword(QORKeyword("DESC")))
            sort.Descending = true;
        else
            parser.TakeKeyword(QORKeyword("ASC"));
        SortKeys.push_back(std::move(sort));
    } while (parser.Take(tkComma));
}

void TQORSQLCursorCommand::PrintOrderBy(std::string& out) const {
    if (SortKeys.empty()) return;
    out += " ORDER BY ";
    for (std::size_t i = 0; i < SortKeys.size(); ++i) {
        const auto& sort = SortKeys[i];
        if (i) out += ", ";
        // Keys with a position print their number; all others, including the position-0 keys,
        // print as names.
        if (sort.ColumnNumber > 0)
            out += std::to_string(sort.ColumnNumber);
        else
            AppendName(out, sort.TableName, sort.ColumnName);
        out += sort.Descending ? " DESC" : " ASC";
    }
}

// ---- SELECT ---------------------------------------------------------------------------------

void TQORSQLSelect::Parse(TQORStatementParser& parser) {
    // Clauses are read in a fixed order: DISTINCT or ALL, TOP, the select list, INTO, FROM, WHERE,
    // GROUP BY, HAVING. ORDER BY is left to the caller.
    if (!parser.TakeKeyword(QORKeyword("SELECT"))) parser.Fail(30156, QORErrorTexts::kSqlTokenExpectedButSFound);
    // DISTINCT is recorded; ALL is taken and dropped, so Print leaves it out.
    if (parser.TakeKeyword(QORKeyword("DISTINCT")))
        Distinct = true;
    else
        parser.TakeKeyword(QORKeyword("ALL"));
    if (parser.TakeKeyword(QORKeyword("TOP"))) {
        // TOP n, or TOP n, m with an optional second number.
        Top = parser.Integer(30158);
        if (parser.Take(tkComma)) TopSecond = parser.Integer(30159);
    }
    ParseSelectList(parser);
    ParseInto(parser);
    // FROM is required; ParseFrom raises 30184 without it.
    ParseFrom(parser);
    if (parser.TakeKeyword(QORKeyword("WHERE"))) {
        Where = parser.SearchCondition();
        // The parsed condition receives the select list's aliases through ResolveAliases.
        ResolveAliases(*Where.Tree);
    }
    if (parser.TakeKeyword(QORKeyword("GROUP"))) {
        parser.Require(QORKeyword("BY"), 30185);
        for (;;) {
            // A leading or doubled comma raises 10406, a token that is not a name 10407.
            if (parser.Is(tkComma)) parser.Fail(10406, QORErrorTexts::kUnexpectedTokenSFound);
            if (!parser.IsName()) parser.Fail(10407, QORErrorTexts::kFieldNameExpectedButSFound);
            const TQORToken& start = parser.Tok();
            TQORColumnName column;
            column.FieldName = parser.TakeName();
            // A dot counts only when a name follows it; t. followed by anything else fails with
            // 10411 below.
            if (parser.Is(tkDot) && parser.IsName(1)) {
                parser.Advance();
                column.TableName = std::move(column.FieldName);
                column.FieldName = parser.TakeName();
            }
            // Only plain columns are grouped: after a column must come the end, a comma, a )
            // closing an enclosing query, or a clause keyword. GROUP BY f(x) raises 10409 and
            // GROUP BY a + b raises 10411, both at the column's position, with the column and the
            // next token quoted.
            if (!parser.AtEnd() && !parser.Is(tkComma) && !parser.Is(tkCloseParenthesis) && !IsClauseEnd(parser))
                throw EQORException(parser.Is(tkOpenParenthesis) ? 10409 : 10411,
                                    QORErrorTexts::kFieldNameExpectedButExpressionS,
                                    start.Text + " " + parser.Tok().Text, start.Line, start.Column);
            GroupBy.push_back(std::move(column));
            if (!parser.Take(tkComma)) break;
        }
    }
    if (parser.TakeKeyword(QORKeyword("HAVING"))) {
        // HAVING resolves aliases the same way as WHERE.
        Having = parser.SearchCondition();
        ResolveAliases(*Having.Tree);
    }
}

void TQORSQLSelect::ParseWithOrderBy(TQORStatementParser& parser) {
    // Used where a SELECT stands alone, as in UPDATE and DELETE. Inside a query expression,
    // TQORSQLUnion reads ORDER BY after the set operations.
    Parse(parser);
    ParseOrderBy(parser);
}

void TQORSQLSelect::ParseSelectList(TQORStatementParser& parser) {
    // A lone * takes every column and ends the list, so SELECT *, a fails where FROM is expected.
    if (parser.TakeSymbol("*")) {
        SelectAll = true;
        return;
    }
    bool first = true;
    do {
        TQORSelectListItem item;
        if (parser.Is(tkComma)) parser.Fail(30160, QORErrorTexts::kExpressionExpectedButSFound);
        // A missing item gives 30164 with a field-list message when it is the first, or 30163 with
        // a field-name message after a comma.
        const int missingCode = first ? 30164 : 30163;
        const TQORErrorFormat missingText =
            first ? QORErrorTexts::kFieldListExpectedButSFound : QORErrorTexts::kFieldNameExpectedButSFound;
        first = false;
        if (parser.AtEnd()) parser.Fail(missingCode, missingText);
        // t.* takes three tokens: a name, a dot and the * symbol.
        if (parser.IsName() && parser.Is(tkDot, 1) && parser.IsSymbol("*", 2)) {
            item.TableName = parser.TakeName();
            parser.Advance();
            parser.Advance();
            item.AllColumns = true;
        } else {
            const TQORToken start = parser.Tok();
            // The saved position lets the handler below tell whether anything was consumed before
            // the failure.
            const int startPosition = parser.Lexer().GetPosition();
            try {
                item.Expression = parser.ValueExpression();
            } catch (const EQORException& e) {
                // Nothing parsed as a value here (an error inside a subquery leaves the lexer
                // elsewhere and keeps its own code).
                if (e.Code() != 30064 || parser.Lexer().GetPosition() != startPosition) throw;
                throw EQORException(missingCode, missingText, start.Text, start.Line, start.Column);
            }
            // A bare column fills TableName and FieldName, which NameDuplicates and ResolveAliases
            // read; any other root makes the item an expression.
            if (const auto* field = dynamic_cast<const TQORExprNodeField*>(item.Expression.Tree->Root())) {
                item.TableName = field->TableName();
                item.FieldName = field->FieldName();
            } else {
                item.IsExpression = true;
            }
            item.Alias = parser.Alias(30162, true);
        }
        SelectList.push_back(std::move(item));
    } while (parser.Take(tkComma));
    // Runs only once the whole list is known, since an alias given later can clash with a
    // generated name.
    NameDuplicates();
}

// A plain column that repeats an earlier plain column (same table and field, compared by case
// mapping) becomes an expression item marked Duplicate. Without an alias it gets field_n, with the
// smallest n that no item uses as an alias. SELECT a, a, a names the second a_1 and the third a_2;
// SELECT a, a AS a_1, a names the third a_2.
void TQORSQLSelect::NameDuplicates() {
    for (std::size_t i = 0; i < SelectList.size(); ++i) {
        TQORSelectListItem& item = SelectList[i];
        if (item.IsExpression || item.AllColumns) continue;
        const bool repeated = std::any_of(SelectList.begin(), SelectList.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const TQORSelectListItem& earlier) {
                                              // An earlier item still counts after being marked,
                                              // because its FieldName stays set.
                                              return !earlier.AllColumns && !earlier.FieldName.empty() &&
                                                     SameName(earlier.TableName, item.TableName) &&
                                                     SameName(earlier.FieldName, item.FieldName);
                                          });
        if (!repeated) continue;
        item.IsExpression = true;
        item.Duplicate = true;
        if (!item.Alias.empty()) continue;
        for (int n = 1;; ++n) {
            std::string name = item.FieldName + "_" + std::to_string(n);
            const bool used = std::any_of(SelectList.begin(), SelectList.end(), [&](const TQORSelectListItem& other) {
                return SameName(other.Alias, name);
            });
            if (!used) {
                item.Alias = std::move(name);
                break;
            }
        }
    }
}

// INTO [MEMORY [IMMEDIATE]] [database.]table. A missing name gives 30165, or 30166 after MEMORY or
// after the dot.
void TQORSQLSelect::ParseInto(TQORStatementParser& parser) {
    if (!parser.TakeKeyword(QORKeyword("INTO"))) return;
    int code = 30165;
    if (parser.TakeKeyword(QORKeyword("MEMORY"))) {
        Into.InMemory = true;
        Into.Immediate = parser.TakeKeyword(QORKeyword("IMMEDIATE"));
        code = 30166;
    }
    if (!parser.IsName()) parser.Fail(code, QORErrorTexts::kTableNameExpectedButSFound);
    Into.TableName = parser.TakeName();
    if (parser.Is(tkDot)) {
        parser.Advance();
        if (!parser.IsName()) parser.Fail(30166, QORErrorTexts::kTableNameExpectedButSFound);
        Into.DatabaseName = std::move(Into.TableName);
        Into.TableName = parser.TakeName();
    }
}

namespace {

TQORTableReference TableReference(TQORStatementParser& parser, int nameCode);

// "(" ... ")" [alias] | [MEMORY] name [. name] [alias] [PASSWORD password]: one side of a join.
TQORTableReference TablePrimary(TQORStatementParser& parser, int nameCode) {
    TQORTableReference reference;
    if (parser.Is(tkOpenParenthesis)) {
        // Each parenthesised primary holds one nesting level while it is parsed, so a long run of
        // ( ends with 30507 instead of deep recursion.
        TQORParseNesting nesting(parser.Context(), parser.Tok());
        int ahead = 0;
        while (parser.Is(tkOpenParenthesis, ahead))
            ++ahead;
        parser.Advance();
        // ahead counts the leading parentheses, so after one is taken SELECT sits at ahead - 1. In
        // ((SELECT ...) UNION (SELECT ...)), the first ( is taken here and the query parser reads
        // the rest, inner parentheses included.
        if (parser.IsKeyword(QORKeyword("SELECT"), ahead - 1)) {
            reference.Derived = std::make_unique<TQORSQLUnion>();
            reference.Derived->Parse(parser);
        } else {
            // Empty parentheses raise 30179.
            if (parser.Is(tkCloseParenthesis)) parser.Fail(30179, QORErrorTexts::kFieldNameExpectedButSFound);
            // Anything else in parentheses is a nested join group, e.g. (a JOIN b ON ...).
            reference.Nested = std::make_unique<TQORTableReference>(TableReference(parser, nameCode));
        }
        if (!parser.Take(tkCloseParenthesis)) parser.Expected(30179, ")");
        // The alias after ) names the derived table or the group.
        reference.Alias = parser.Alias(30177, false);
        return reference;
    }
    int code = nameCode;
    if (parser.TakeKeyword(QORKeyword("MEMORY"))) {
        reference.InMemory = true;
        code = 30182;
    }
    if (!parser.IsName()) parser.Fail(code, QORErrorTexts::kTableNameExpectedButSFound);
    const TQORToken& token = parser.Tok();
    // token still refers to the name's token after TakeName and gives its kind.
    std::string name = parser.TakeName();
    // A parameter's value "database".table names both.
    const std::size_t close = token.Kind == tkParameter && name.size() > 1 && name[0] == '"' ? name.find("\".", 1)
                                                                                             : std::string::npos;
    // A parameter value "sales".orders gives database sales and table orders: the quote-dot pair
    // found at index 6 ends the database part.
    if (close != std::string::npos) {
        reference.DatabaseName = name.substr(1, close - 1);
        reference.TableName = name.substr(close + 2);
    } else if (parser.Is(tkDot)) {
        parser.Advance();
        if (!parser.IsName()) parser.Fail(30183, QORErrorTexts::kTableNameExpectedButSFound);
        reference.DatabaseName = std::move(name);
        reference.TableName = parser.TakeName();
    } else {
        reference.TableName = std::move(name);
    }
    reference.Alias = parser.Alias(30177, false);
    // PASSWORD takes a quoted string or a parameter; anything else raises 30178.
    if (parser.TakeKeyword(QORKeyword("PASSWORD"))) {
        if (!parser.Is(tkString) && !parser.Is(tkParameter))
            parser.Fail(30178, QORErrorTexts::kQuotedPasswordExpectedButS);
        reference.Password = parser.TakeText();
    }
    return reference;
}

// A join's words before JOIN; false when no join follows.
bool JoinWords(TQORStatementParser& parser, TQORTableReference& reference) {
    // Reads [NATURAL] CROSS JOIN or [NATURAL] [INNER | LEFT | RIGHT | FULL] [OUTER] JOIN into
    // reference. NATURAL CROSS raises 30168, and CROSS NATURAL raises 30169.
    const bool natural = parser.TakeKeyword(QORKeyword("NATURAL"));
    if (parser.IsKeyword(QORKeyword("CROSS"))) {
        if (natural) parser.Fail(30168, QORErrorTexts::kUnexpectedTokenSFound);
        parser.Advance();
        if (parser.IsKeyword(QORKeyword("NATURAL"))) parser.Fail(30169, QORErrorTexts::kUnexpectedTokenSFound);
        parser.Require(QORKeyword("JOIN"), 30175);
        reference.Cross = true;
        return true;
    }
    TQORJoinKind kind = TQORJoinKind::None;
    // OUTER may follow only LEFT, RIGHT or FULL; after INNER or with no join type it raises 30174.
    bool outerAllowed = true;
    if (parser.TakeKeyword(QORKeyword("INNER"))) {
        kind = TQORJoinKind::Inner;
        outerAllowed = false;
    } else if (parser.TakeKeyword(QORKeyword("LEFT"))) {
        kind = TQORJoinKind::Left;
    } else if (parser.TakeKeyword(QORKeyword("RIGHT"))) {
        kind = TQORJoinKind::Right;
    } else if (parser.TakeKeyword(QORKeyword("FULL"))) {
        kind = TQORJoinKind::Full;
    } else {
        outerAllowed = false;
    }
    if (parser.IsKeyword(QORKeyword("OUTER"))) {
        if (!outerAllowed) parser.Fail(30174, QORErrorTexts::kUnexpectedTokenSFound);
        parser.Advance();
    }
    // NATURAL after the join type raises 30169, and CROSS after it raises 30168.
    if (parser.IsKeyword(QORKeyword("NATURAL"))) parser.Fail(30169, QORErrorTexts::kUnexpectedTokenSFound);
    if (parser.IsKeyword(QORKeyword("CROSS"))) parser.Fail(30168, QORErrorTexts::kUnexpectedTokenSFound);
    if (!parser.TakeKeyword(QORKeyword("JOIN"))) {
        // Join words already taken with no JOIN after them raise 30175; with none taken, the
        // primary simply has no join.
        if (natural || kind != TQORJoinKind::None) parser.Expected(30175, "JOIN");
        return false;
    }
    reference.Natural = natural;
    // JOIN alone, or NATURAL JOIN, is an inner join.
    reference.JoinKind = kind == TQORJoinKind::None ? TQORJoinKind::Inner : kind;
    return true;
}

// A table primary with the joins that follow it.
TQORTableReference TableReference(TQORStatementParser& parser, int nameCode) {
    // Builds a linked chain: each join's words go on the current link, and the table after JOIN
    // becomes its Joined and the next link. For a LEFT JOIN b ON x INNER JOIN d ON y this gives
    // a{Left, On x} then b{Inner, On y} then d.
    TQORTableReference first = TablePrimary(parser, nameCode);
    TQORTableReference* current = &first;
    for (int chain = 0;; ++chain) {
        TQORTableReference join;
        if (!JoinWords(parser, join)) break;
        // More than kMaxChain joins raise 30507 at the current token, since CollectReferences
        // recurses along the chain.
        if (chain >= kMaxChain) throw EQORException(30507, kMaxChain, parser.Tok().Line, parser.Tok().Column);
        current->JoinKind = join.JoinKind;
        current->Natural = join.Natural;
        current->Cross = join.Cross;
        // A missing name after JOIN raises 30176 rather than the caller's code.
        current->Joined = std::make_unique<TQORTableReference>(TablePrimary(parser, 30176));
        // Only joins that are neither CROSS nor NATURAL read ON or USING; a join with neither is
        // kept as it is.
        if (!current->Cross && !current->Natural) {
            if (parser.TakeKeyword(QORKeyword("ON"))) {
                current->On = parser.SearchCondition();
            } else if (parser.TakeKeyword(QORKeyword("USING"))) {
                if (!parser.Take(tkOpenParenthesis)) parser.Expected(30167, "(");
                current->Using = parser.ColumnList(10408, 10410, 10412);
            }
        }
        current = current->Joined.get();
    }
    return first;
}

} // namespace

void TQORSQLSelect::ParseFrom(TQORStatementParser& parser) {
    // Tables separated by commas become separate references; a missing name raises 30180 for the
    // first and 30181 for the rest.
    if (!parser.TakeKeyword(QORKeyword("FROM"))) parser.Expected(30184, "FROM");
    int code = 30180;
    do {
        TableReferences.push_back(TableReference(parser, code));
        code = 30181;
    } while (parser.Take(tkComma));
}

// Passes the aliases of plain columns, with their table and field, to the condition; t.* items and
// expressions have no field behind them. SELECT * has no aliases, so nothing is done.
void TQORSQLSelect::ResolveAliases(TQORExpression& condition) const {
    if (SelectAll) return;
    std::vector<TQORExprAlias> aliases;
    for (const auto& item : SelectList)
        if (!item.Alias.empty() && !item.FieldName.empty() && !item.AllColumns)
            aliases.push_back({item.Alias, item.TableName, item.FieldName});
    if (!aliases.empty()) condition.ResolveAliases(aliases);
}

// Collects the qualifiers this SELECT uses, from its join conditions, derived tables, select list,
// WHERE, HAVING and GROUP BY. Those its own table names and aliases provide are removed. SELECT *
// FROM a WHERE b.x = a.y uses A and B, owns A, and adds B to outer.
void TQORSQLSelect::CollectOuterQualifiers(std::set<std::string>& outer) const {
    std::set<std::string> own, used;
    for (const auto& reference : TableReferences)
        CollectReferences(reference, own, used);
    for (const auto& item : SelectList) {
        if (item.AllColumns && !item.TableName.empty()) used.insert(Upper(item.TableName));
        CollectQualifiers(item.Expression, used);
    }
    CollectQualifiers(Where, used);
    CollectQualifiers(Having, used);
    for (const auto& column : GroupBy)
        if (!column.TableName.empty()) used.insert(Upper(column.TableName));
    for (const auto& name : used)
        if (!own.count(name)) outer.insert(name);
}

// Writes the clauses in parse order in canonical words: ALL never appears, aliases always take AS,
// and TOP is written only when Top is not negative.
void TQORSQLSelect::Print(std::string& out) const {
    out += "SELECT ";
    if (Distinct) out += "DISTINCT ";
    if (Top >= 0) {
        out += "TOP " + std::to_string(Top);
        if (TopSecond >= 0) out += ", " + std::to_string(TopSecond);
        out += " ";
    }
    if (SelectAll) out += "*";
    for (std::size_t i = 0; i < SelectList.size(); ++i) {
        const auto& item = SelectList[i];
        if (i) out += ", ";
        if (item.AllColumns) {
            // t.* prints its qualifier, bracketed as needed.
            out += QORNameText(item.TableName) + ".*";
            continue;
        }
        // Items print their parsed text. A duplicate's generated alias is printed too, so
        // reparsing gives the same names.
        out += item.Expression.Text;
        if (!item.Alias.empty()) out += " AS " + QORNameText(item.Alias);
    }
    if (!Into.TableName.empty()) {
        out += " INTO ";
        if (Into.InMemory) out += Into.Immediate ? "MEMORY IMMEDIATE " : "MEMORY ";
        AppendName(out, Into.DatabaseName, Into.TableName);
    }
    PrintFrom(out);
}

// Shared with DELETE, which prints only this part: FROM, WHERE, GROUP BY, HAVING and this SELECT's
// own ORDER BY.
void TQORSQLSelect::PrintFrom(std::string& out) const {
    out += " FROM ";
    for (std::size_t i = 0; i < TableReferences.size(); ++i) {
        if (i) out += ", ";
        PrintReference(out, TableReferences[i]);
    }
    if (Where) out += " WHERE " + Where.Text;
    if (!GroupBy.empty()) {
        out += " GROUP BY ";
        for (std::size_t i = 0; i < GroupBy.size(); ++i) {
            if (i) out += ", ";
            AppendName(out, GroupBy[i].TableName, GroupBy[i].FieldName);
        }
    }
    if (Having) out += " HAVING " + Having.Text;
    PrintOrderBy(out);
}

// ---- Query expressions ----------------------------------------------------------------------

void TQORSQLUnion::Parse(TQORStatementParser& parser) {
    // Records where the query starts in the lexer (command and token), then reads the query
    // expression and an ORDER BY that applies to the whole of it.
    CommandIndex = parser.Lexer().CommandIndex();
    TokenIndex = parser.Lexer().GetPosition();
    Root = QueryExpression(parser);
    ParseOrderBy(parser);
    // A single SELECT passes its INTO up to the union.
    if (Root->Select) {
        Into = Root->Select->Into;
        return;
    }
    // Only a query without set operations may write its result into a table.
    std::vector<const TQORQueryExprNode*> pending{Root.get()};
    // Walks the tree with an explicit stack; any leaf with INTO under a set operation raises
    // 20272.
    while (!pending.empty()) {
        const TQORQueryExprNode* node = pending.back();
        pending.pop_back();
        if (node->Select && !node->Select->Into.TableName.empty()) throw EQORException(20272);
        if (node->Left) pending.push_back(node->Left.get());
        if (node->Right) pending.push_back(node->Right.get());
    }
}

// Parses from the lexer's current position and leaves it after the query; the shared pointer lets
// the result be handed to a TQORParsedSubquery.
std::shared_ptr<const TQORSQLUnion> TQORSQLUnion::ParseSubquery(TQORLexer& lexer, TQORParseContext& context) {
    TQORStatementParser parser(lexer, context);
    auto query = std::make_shared<TQORSQLUnion>();
    query->Parse(parser);
    return query;
}

void TQORSQLUnion::SetOptions(TQORStatementParser& parser, TQORQueryExprNode& node) {
    // Reads [ALL] [CORRESPONDING [BY (columns)]] after the set operation's keyword; BY without (
    // raises 30193.
    node.All = parser.TakeKeyword(QORKeyword("ALL"));
    if (!parser.TakeKeyword(QORKeyword("CORRESPONDING"))) return;
    node.Corresponding = true;
    if (!parser.TakeKeyword(QORKeyword("BY"))) return;
    if (!parser.Take(tkOpenParenthesis)) parser.Expected(30193, "(");
    node.CorrespondingBy = parser.ColumnList(10408, 10410, 10412);
}

std::unique_ptr<TQORQueryExprNode> TQORSQLUnion::QueryExpression(TQORStatementParser& parser) {
    // UNION and EXCEPT chain from the left over INTERSECT terms. A UNION B EXCEPT C gives
    // Except(Union(A, B), C), and A UNION B INTERSECT C gives Union(A, Intersect(B, C)). MINUS is
    // read as EXCEPT.
    auto left = QueryTerm(parser);
    for (int chain = 0;; ++chain) {
        TQORSetOperation kind = TQORSetOperation::None;
        if (parser.TakeKeyword(QORKeyword("UNION")))
            kind = TQORSetOperation::Union;
        else if (parser.TakeKeyword(QORKeyword("EXCEPT")) || parser.TakeKeyword(QORKeyword("MINUS")))
            kind = TQORSetOperation::Except;
        else
            return left;
        if (chain >= kMaxChain) throw EQORException(30507, kMaxChain, parser.Tok().Line, parser.Tok().Column);
        auto node = std::make_unique<TQORQueryExprNode>();
        node->Kind = kind;
        SetOptions(parser, *node);
        node->Left = std::move(left);
        node->Right = QueryTerm(parser);
        left = std::move(node);
    }
}

std::unique_ptr<TQORQueryExprNode> TQORSQLUnion::QueryTerm(TQORStatementParser& parser) {
    auto left = QueryPrimary(parser);
    // INTERSECT terms chain from the left the same way, under the same cap.
    for (int chain = 0; parser.TakeKeyword(QORKeyword("INTERSECT")); ++chain) {
        if (chain >= kMaxChain) throw EQORException(30507, kMaxChain, parser.Tok().Line, parser.Tok().Column);
        auto node = std::make_unique<TQORQueryExprNode>();
        node->Kind = TQORSetOperation::Intersect;
        SetOptions(parser, *node);
        node->Left = std::move(left);
        node->Right = QueryPrimary(parser);
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<TQORQueryExprNode> TQORSQLUnion::QueryPrimary(TQORStatementParser& parser) {
    // Parentheses hold one nesting level and leave no node of their own; Print adds them back
    // where precedence needs them.
    if (parser.Is(tkOpenParenthesis)) {
        TQORParseNesting nesting(parser.Context(), parser.Tok());
        parser.Advance();
        auto inner = QueryExpression(parser);
        if (!parser.Take(tkCloseParenthesis)) parser.Expected(30194, ")");
        return inner;
    }
    // A primary that starts with neither ( nor SELECT raises 30194.
    if (!parser.IsKeyword(QORKeyword("SELECT"))) parser.Expected(30194, "SELECT");
    auto leaf = std::make_unique<TQORQueryExprNode>();
    leaf->Select = std::make_unique<TQORSQLSelect>();
    leaf->Select->Parse(parser);
    return leaf;
}

// The upper-cased qualifiers used in any leaf SELECT that the same SELECT does not define.
std::set<std::string> TQORSQLUnion::OuterQualifiers() const {
    std::set<std::string> outer;
    if (Root) CollectOuter(*Root, outer);
    return outer;
}

// The SELECT when the query has no set operation; null for a set operation.
const TQORSQLSelect* TQORSQLUnion::SingleSelect() const {
    return Root ? Root->Select.get() : nullptr;
}

namespace {

// INTERSECT binds tighter than UNION and EXCEPT; operations of one level group from the left.
int Precedence(const TQORQueryExprNode& node) {
    // A plain SELECT ranks 3, above INTERSECT at 2 and UNION and EXCEPT at 1, so it never needs
    // parentheses.
    switch (node.Kind) {
    case TQORSetOperation::None: return 3;
    case TQORSetOperation::Intersect: return 2;
    default: return 1;
    }
}

void PrintQuery(std::string& out, const TQORQueryExprNode& node);

void PrintOperand(std::string& out, const TQORQueryExprNode& operand, bool parenthesised) {
    if (parenthesised) out += "(";
    PrintQuery(out, operand);
    if (parenthesised) out += ")";
}

void PrintQuery(std::string& out, const TQORQueryExprNode& node) {
    if (node.Select) {
        node.Select->Print(out);
        return;
    }
    // The left operand gets parentheses only when it ranks below this node, since same-level
    // operations group from the left. Except(Union(A, B), C) prints A UNION B EXCEPT C;
    // Intersect(Union(A, B), C) prints (A UNION B) INTERSECT C.
    PrintOperand(out, *node.Left, Precedence(*node.Left) < Precedence(node));
    switch (node.Kind) {
    case TQORSetOperation::Union: out += " UNION"; break;
    case TQORSetOperation::Except: out += " EXCEPT"; break;
    default: out += " INTERSECT"; break;
    }
    if (node.All) out += " ALL";
    if (node.Corresponding) {
        out += " CORRESPONDING";
        if (!node.CorrespondingBy.empty()) {
            out += " BY ";
            AppendNames(out, node.CorrespondingBy);
        }
    }
    out += " ";
    // The right operand gets parentheses at equal rank too: Union(A, Union(B, C)) prints A UNION
    // (B UNION C), which reparses into the same tree.
    PrintOperand(out, *node.Right, Precedence(*node.Right) <= Precedence(node));
}

} // namespace

void TQORSQLUnion::Print(std::string& out) const {
    // Needs a parsed query, since Root is dereferenced; the ORDER BY follows the whole expression.
    PrintQuery(out, *Root);
    PrintOrderBy(out);
}
