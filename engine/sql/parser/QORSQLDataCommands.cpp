/*
 * Parses and prints INSERT, UPDATE and DELETE. INSERT takes its rows either from VALUES lists,
 * kept as parsed expressions with canonical text, or from a query. UPDATE and DELETE copy the
 * tokens after their own clauses into a second lexer behind synthetic leading tokens (SELECT *,
 * and for UPDATE also FROM and the target). They parse that as a SELECT that finds the affected
 * rows, then move the original lexer to its end so the caller's end check passes. The synthetic
 * tokens carry the position of the statement's first token, so errors in them point there.
 */
#include "engine/sql/parser/QORSQLDataCommands.h"

#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"

namespace {

// A keyword token built from the keyword table, placed at the given token's line and column.
TQORToken Keyword(TQORKeywordNumber number, const TQORToken& at) {
    TQORToken token;
    token.Kind = tkKeyword;
    token.KeywordNumber = number;
    token.Text = std::string(kQORKeywords[number]);
    token.Line = at.Line;
    token.Column = at.Column;
    return token;
}

// The same for a token of any kind with the given text.
TQORToken Token(TQORTokenKind kind, std::string text, const TQORToken& at) {
    TQORToken token;
    token.Kind = kind;
    token.Text = std::move(text);
    token.Line = at.Line;
    token.Column = at.Column;
    return token;
}

// A lexer holding one command: "select *" followed by the given tokens of the parser's command.
std::unique_ptr<TQORLexer> SelectStar(const TQORToken& at) {
    // An empty lexer without parameters gets one command, then the two leading tokens.
    auto lexer = std::make_unique<TQORLexer>("", nullptr);
    lexer->AddCommand();
    lexer->AddToken(Keyword(QORKeyword("SELECT"), at));
    lexer->AddToken(Token(tkWord, "*", at));
    return lexer;
}

void CopyRest(const TQORStatementParser& parser, TQORLexer& into) {
    // Copies from the parser's position to the last token of its command. The copies keep their
    // own line and column, so errors after the synthetic tokens still point into the statement.
    for (int i = parser.Lexer().GetPosition(); i < parser.Lexer().TokenCount(); ++i)
        into.AddToken(parser.Lexer().TokenAt(i));
}

std::unique_ptr<TQORSQLSelect> ParseSelect(TQORLexer& lexer, TQORParseContext& context) {
    // Starts at the first synthetic token. RequireEnd makes any token left after the SELECT and
    // its ORDER BY an error.
    lexer.SetPosition(0);
    TQORStatementParser parser(lexer, context);
    auto select = std::make_unique<TQORSQLSelect>();
    select->ParseWithOrderBy(parser);
    parser.RequireEnd();
    return select;
}

void PrintTable(std::string& out, const TQORTableClause& target) {
    // Writes MEMORY, database with its dot, table, AS alias and PASSWORD in that order, the
    // password as a quoted string.
    if (target.InMemory) out += "MEMORY ";
    if (!target.DatabaseName.empty()) out += QORNameText(target.DatabaseName) + ".";
    out += QORNameText(target.TableName);
    if (!target.Alias.empty()) out += " AS " + QORNameText(target.Alias);
    if (!target.Password.empty()) out += " PASSWORD " + QORStringText(target.Password);
}

void PrintNames(std::string& out, const std::vector<std::string>& names) {
    out += "(";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", " : "") + QORNameText(names[i]);
    out += ")";
}

bool StartsQuery(const TQORStatementParser& parser) {
    // True for SELECT behind any number of parentheses, e.g. ((SELECT; ahead counts the
    // parentheses skipped.
    int ahead = 0;
    while (parser.Is(tkOpenParenthesis, ahead))
        ++ahead;
    return parser.IsKeyword(QORKeyword("SELECT"), ahead);
}

} // namespace

void TQORSQLInsert::Parse(TQORStatementParser& parser) {
    parser.Advance(); // INSERT
    parser.Require(QORKeyword("INTO"), 30206);
    Target = parser.TableClause({30207, 30493, 30210, false});
    // A ( that opens no query opens the column list: INSERT INTO t (a, b) VALUES ... versus INSERT
    // INTO t (SELECT ...).
    if (parser.Is(tkOpenParenthesis) && !StartsQuery(parser)) {
        parser.Advance();
        Columns = parser.ColumnList(2156, 10406, 30212);
    }
    // (SELECT directly after the table or column list has its ( taken here, so the ) after the
    // query is required explicitly. Deeper nesting, such as ((SELECT, goes whole to the query
    // parser below.
    if (parser.Is(tkOpenParenthesis) && parser.IsKeyword(QORKeyword("SELECT"), 1)) {
        // "(" query ")": the query's own parentheses end with it.
        parser.Advance();
        Source = std::make_unique<TQORSQLUnion>();
        Source->Parse(parser);
        if (!parser.Take(tkCloseParenthesis))
            throw EQORException(20256, QORErrorTexts::kMissingSymbolAtLineDColumn, parser.Tok().Line,
                                parser.Tok().Column);
        return;
    }
    if (StartsQuery(parser)) {
        Source = std::make_unique<TQORSQLUnion>();
        Source->Parse(parser);
        return;
    }
    // Without a query only VALUES may follow; 30214 names the word it expected.
    if (!parser.TakeKeyword(QORKeyword("VALUES"))) parser.Expected(30214, "VALUES");
    do {
        const TQORToken& open = parser.Tok();
        if (!parser.Take(tkOpenParenthesis)) parser.Fail(30214, QORErrorTexts::kOpenSymbolExpectedButSFound);
        std::vector<TQORParsedExpression> row;
        do {
            const TQORToken& start = parser.Tok();
            // An empty slot, as in (1,,2) or (), raises 30357 at the token found there.
            if (parser.Is(tkComma) || parser.Is(tkCloseParenthesis))
                throw EQORException(30357, QORErrorTexts::kErrorParsingParameterS, start.Text, start.Line,
                                    start.Column);
            row.push_back(parser.ValueExpression());
        } while (parser.Take(tkComma));
        if (!parser.Take(tkCloseParenthesis))
            throw EQORException(20256, QORErrorTexts::kMissingSymbolAtLineDColumn, parser.Tok().Line,
                                parser.Tok().Column);
        // Only the first row is compared with the column list: INSERT INTO t (a, b) VALUES (1)
        // raises 20259 with 2 and 1, at that row's (.
        if (!Columns.empty() && Rows.empty() && row.size() != Columns.size())
            throw EQORException(20259, static_cast<int>(Columns.size()), static_cast<int>(row.size()),
                                open.Line, open.Column);
        Rows.push_back(std::move(row));
    } while (parser.Take(tkComma));
}

void TQORSQLInsert::Print(std::string& out) const {
    out += "INSERT INTO ";
    PrintTable(out, Target);
    if (!Columns.empty()) {
        out += " ";
        PrintNames(out, Columns);
    }
    if (Source) {
        // A query that starts with "(" goes in parentheses of its own, or its first "(" would
        // read as the parentheses around the whole query.
        const std::string query = Source->Printed();
        out += query.front() == '(' ? " (" + query + ")" : " " + query;
        return;
    }
    out += " VALUES ";
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        out += r ? ", (" : "(";
        for (std::size_t i = 0; i < Rows[r].size(); ++i)
            out += (i ? ", " : "") + Rows[r][i].Text;
        out += ")";
    }
}

void TQORSQLUpdate::Parse(TQORStatementParser& parser) {
    // A copy, not a reference: the parser moves on, and the synthetic tokens below take this
    // token's position.
    const TQORToken first = parser.Tok();
    parser.Advance(); // UPDATE
    Target = parser.TableClause({30217, 30217, 30275, true});
    parser.Require(QORKeyword("SET"), 30220);
    // SET ( starts the column-list form, whose value is a single expression for all the listed
    // columns.
    if (parser.Take(tkOpenParenthesis)) {
        SetColumns = parser.ColumnList(10406, 10406, 30494);
        parser.RequireSymbol("=", 30495);
        RowSubquery = parser.ValueExpression();
        // When the value's root is a subquery node, it is switched to its row-valued form, since
        // the column list expects a row.
        if (auto* subquery = dynamic_cast<TQORExprNodeSubquery*>(RowSubquery.Tree->Root()))
            subquery->SetRowValued();
    } else {
        for (;;) {
            if (!parser.IsName()) parser.Fail(30221, QORErrorTexts::kFieldNameExpectedButSFound);
            SetColumns.push_back(parser.TakeName());
            parser.RequireSymbol("=", 30221);
            Values.push_back(parser.ValueExpression());
            // The list ends at the command's end or at WHERE. Anything else must be a comma, and a
            // comma that ends the command raises 30223.
            if (parser.AtEnd() || parser.IsKeyword(QORKeyword("WHERE"))) break;
            if (!parser.Take(tkComma)) parser.Expected(30222, ",");
            if (parser.AtEnd()) parser.UnexpectedEnd(30223);
        }
    }
    // The rows: select * from the target followed by the UPDATE's WHERE.
    SelectLexer = SelectStar(first);
    SelectLexer->AddToken(Keyword(QORKeyword("FROM"), first));
    if (Target.InMemory) SelectLexer->AddToken(Keyword(QORKeyword("MEMORY"), first));
    if (!Target.DatabaseName.empty()) {
        // Names go in as bracket-name tokens carrying their text unchanged.
        SelectLexer->AddToken(Token(tkBracketName, Target.DatabaseName, first));
        SelectLexer->AddToken(Token(tkDot, ".", first));
    }
    SelectLexer->AddToken(Token(tkBracketName, Target.TableName, first));
    // The alias follows the table name directly, without AS.
    if (!Target.Alias.empty()) SelectLexer->AddToken(Token(tkBracketName, Target.Alias, first));
    if (!Target.Password.empty()) {
        SelectLexer->AddToken(Keyword(QORKeyword("PASSWORD"), first));
        SelectLexer->AddToken(Token(tkString, Target.Password, first));
    }
    // Only WHERE and what follows it are left, since the SET loop stopped there.
    CopyRest(parser, *SelectLexer);
    // Puts the UPDATE's own lexer at its end, so the caller's RequireEnd on it passes.
    parser.Lexer().SetPosition(parser.Lexer().TokenCount());
    Select = ParseSelect(*SelectLexer, parser.Context());
    // WhereText is the SELECT's canonical WHERE text, so Print writes the condition in canonical
    // form.
    if (Select->Where) WhereText = Select->Where.Text;
}

void TQORSQLUpdate::Print(std::string& out) const {
    out += "UPDATE ";
    PrintTable(out, Target);
    out += " SET ";
    // The column-list form prints as (a, b) = followed by the subquery's text.
    if (RowSubquery) {
        PrintNames(out, SetColumns);
        out += " = " + RowSubquery.Text;
    } else {
        // In this form Values has one entry per set column, so the index i pairs them.
        for (std::size_t i = 0; i < SetColumns.size(); ++i)
            out += (i ? ", " : "") + QORNameText(SetColumns[i]) + " = " + Values[i].Text;
    }
    if (!WhereText.empty()) out += " WHERE " + WhereText;
}

void TQORSQLDelete::Parse(TQORStatementParser& parser) {
    const TQORToken first = parser.Tok();
    parser.Advance(); // DELETE
    // DELETE alone raises 30224.
    if (parser.AtEnd()) parser.UnexpectedEnd(30224);
    SelectLexer = SelectStar(first);
    // Everything after DELETE, e.g. FROM t WHERE x = 1, follows select *.
    CopyRest(parser, *SelectLexer);
    parser.Lexer().SetPosition(parser.Lexer().TokenCount());
    Select = ParseSelect(*SelectLexer, parser.Context());
}

void TQORSQLDelete::Print(std::string& out) const {
    out += "DELETE";
    // PrintFrom starts with " FROM ", giving DELETE FROM t followed by the canonical WHERE and any
    // ORDER BY.
    Select->PrintFrom(out);
}
