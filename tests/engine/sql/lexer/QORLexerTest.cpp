/*
 * Exercises the SQL lexer, which does all its work in the constructor. It splits text into
 * semicolon-separated commands of kinded tokens with line and column positions, binds named and
 * positional parameters, and raises EQORException on malformed input. Render flattens a lexer into
 * one string per case, and Params supplies the parameters to bind. The static Outline is checked
 * separately for statement bounds, without binding or raising.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/sql/lexer/QORLexer.h"

namespace {

// The tokens of every command as "kind:text" separated by blanks, commands separated by " | ".
// Kinds: W word, S string, N bracketed name, I integer, F float, K keyword, P parameter (with its
// value after "="), ( ) , . for themselves.
std::string Render(TQORLexer& lexer) {
    // Indexed by token.Kind, so the entries follow the kind values, and the four punctuation kinds
    // must stay last for the check below to hold.
    static const char* const kinds[] = {"-", "W", "S", "N", "I", "F", "K", "P", "(", ")", ",", "."};
    std::string out;
    while (lexer.NextCommand()) {
        // The bar goes only between commands; a trailing empty command adds none, as "a; b;"
        // shows.
        if (!out.empty()) out += " | ";
        TQORToken token;
        for (bool more = lexer.GetToken(token); more; more = lexer.NextToken(token)) {
            // A blank goes before each token, except right after the separator, which already ends
            // in one.
            if (out.size() && out.back() != ' ') out += ' ';
            out += kinds[token.Kind];
            if (token.Kind >= tkOpenParenthesis) continue;
            out += ":" + token.Text;
            // Parameters show their bound value; "Nothing" is declared without one, so it shows
            // NULL.
            if (token.Kind == tkParameter)
                out += "=" + (token.Value.IsNull() ? "NULL" : token.Value.AsString());
        }
    }
    return out;
}

// Names match case-insensitively (":theCat" binds THECAT), and each ? takes the next parameter in
// order: Param1 is Drama, Param2 is 1990, and a fourth ? finds none (30358).
TQORSQLParams Params() {
    TQORSQLParams params;
    auto& cat = params.AddParam();
    cat.Name = "THECAT";
    cat.SetAsString("Drama");
    auto& year = params.AddParam();
    year.Name = "first name";
    year.SetAsInteger(1990);
    params.AddParam().Name = "Nothing";
    return params;
}

} // namespace

TEST(Lexer, Tokens) {
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"select * from details WHERE Category=:theCat ORDER BY title",
         "K:select W:* K:from W:details K:WHERE W:Category W:= P:theCat=Drama K:ORDER K:BY W:title"},
        {"a; b;", "W:a | W:b"},
        {";; ;", ""},
        {"'It''s' \"Title\" [Title] [a]]b] `x\\` `a\\\\b` `se lect`",
         "S:It's S:Title N:Title N:a]b W:x W:a\\b W:se lect"},
        {"[Date] Date `Date`", "N:Date K:Date W:Date"},
        {"-- comment ; 'x\n/* block ; 'y */ a /* open", "W:a"},
        {"a--b\nc/*d*/e", "W:a W:c W:e"},
        {"1.5E+3 1E-5 1-5 .5 t.a 12", "F:1.5E+3 F:1E-5 I:1 W:- I:5 F:.5 W:t . W:a I:12"},
        {"a<=b<>c>=d<e>f||g|h+-*/=",
         "W:a W:<= W:b W:<> W:c W:>= W:d W:< W:e W:> W:f W:|| W:g W:| W:h W:+ W:- "
         "W:* W:/ W:="},
        {"f(a,b) x_#$1", "W:f ( W:a , W:b ) W:x_#$1"},
        {"x = ? AND y = ?", "W:x W:= P:Param1=Drama K:AND W:y W:= P:Param2=1990"},
        {":'first name' :[first name] :\"THEcat\" :nothing",
         "P:first name=1990 P:first name=1990 P:THEcat=Drama "
         "P:nothing=NULL"},
        {"Title = ':x' -- :y\n/* :z */", "W:Title W:= S::x"},
        {"'a;b'; c", "S:a;b | W:c"},
    };
    const TQORSQLParams params = Params();
    for (const auto& c : cases) {
        TQORLexer lexer(c.text, &params);
        EXPECT_EQ(Render(lexer), c.tokens) << c.text;
    }
}

TEST(Lexer, LinesAndColumns) {
    TQORLexer lexer("-- first\n  a /* x\n y */ 'p\nq' \r\n\tb ; c", nullptr);
    ASSERT_EQ(lexer.CommandCount(), 2);
    ASSERT_TRUE(lexer.NextCommand());
    const std::vector<std::pair<int, int>> expected = {{2, 3}, {3, 7}, {5, 2}};
    ASSERT_EQ(lexer.TokenCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lexer.TokenAt(i).Line, expected[i].first) << i;
        EXPECT_EQ(lexer.TokenAt(i).Column, expected[i].second) << i;
    }
    // Past the end: kind none, empty text, placed at the ";" that ends the command.
    TQORToken token;
    lexer.SetPosition(2);
    EXPECT_FALSE(lexer.NextToken(token));
    EXPECT_EQ(token.Kind, tkNone);
    EXPECT_EQ(token.Text, "");
    EXPECT_EQ(token.Line, 5);
    EXPECT_EQ(token.Column, 4);
    // A second step past the end also fails, and the position stays at the token count.
    EXPECT_FALSE(lexer.NextToken(token));
    EXPECT_EQ(lexer.GetPosition(), 3);
    // UTF-8 characters count as one column each.
    TQORLexer wide("'äö' x", nullptr);
    wide.NextCommand();
    // Quote is column 1, ä 2, ö 3, quote 4, blank 5, x 6; counting bytes would give 8.
    EXPECT_EQ(wide.TokenAt(1).Column, 6);
}

// 30059 names the unclosed "(" (the outer one at column 2 in "f((a) b"), 30060 a lone ")", 30061
// the opening quote or bracket left unterminated, and 30062 the character right after a number. In
// "a) (b" the "(" is reported, not the ")", and "(a; b)" shows that parentheses do not span a
// semicolon.
TEST(Lexer, Errors) {
    const struct {
        const char* text;
        int code;
        const char* where;
    } cases[] = {
        {"select (a from t", 30059, "line 1, column 8"},
        {"f((a) b", 30059, "line 1, column 2"},
        {"select a) from t", 30060, "line 1, column 9"},
        {"a) (b", 30059, "line 1, column 4"},
        {"x ) ; (y)", 30060, "line 1, column 3"},
        {"select 'abc from t", 30061, "line 1, column 8"},
        {"a;\n b [name", 30061, "line 2, column 4"},
        {"x `open", 30061, "line 1, column 3"},
        {"12ab", 30062, "'a' at line 1, column 3"},
        {"x = 1.5x", 30062, "'x' at line 1, column 8"},
        {"x = :missing", 30358, "'missing'"},
        {"x = ? or ? or ? or ?", 30358, "'Param4'"},
        {"(a; b)", 30059, "line 1, column 1"},
    };
    const TQORSQLParams params = Params();
    for (const auto& c : cases) {
        try {
            TQORLexer lexer(c.text, &params);
            // Reached only if the constructor does not raise.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), c.code) << c.text;
            EXPECT_NE(e.Text().find(c.where), std::string::npos) << c.text << ": " << e.Text();
        }
    }
    // A filter has no parameters at all.
    EXPECT_THROW(TQORLexer("a = :p", nullptr), EQORException);
}

// PeekToken reads ahead without moving the position. AddCommand appends a command and makes it
// current even after NextCommand has run out, so AddToken and GetToken act on it. IsKeyword
// ignores case.
TEST(Lexer, PositionsAndAddedCommands) {
    TQORLexer lexer("a b c", nullptr);
    TQORToken token;
    EXPECT_FALSE(lexer.GetToken(token)) << "no command is current before NextCommand";
    ASSERT_TRUE(lexer.NextCommand());
    ASSERT_TRUE(lexer.PeekToken(token));
    EXPECT_EQ(token.Text, "b");
    EXPECT_EQ(lexer.GetPosition(), 0);
    ASSERT_TRUE(lexer.SetPosition(2, token));
    EXPECT_EQ(token.Text, "c");
    EXPECT_FALSE(lexer.NextCommand());
    lexer.AddCommand();
    EXPECT_EQ(lexer.CommandIndex(), 1);
    token.Text = "added";
    lexer.AddToken(token);
    EXPECT_TRUE(lexer.GetToken(token));
    EXPECT_EQ(token.Text, "added");
    TQORLexer keyword("oR", nullptr);
    keyword.NextCommand();
    EXPECT_TRUE(TQORLexer::IsKeyword(keyword.TokenAt(0), QORKeyword("OR")));
}

namespace {

// The statements of an outline as "[text]" (";" marks one ended by a semicolon, "empty" one with
// no tokens), then the parameter names.
std::string RenderOutline(std::string_view text) {
    const TQORScriptOutline outline = TQORLexer::Outline(text);
    std::string out;
    for (const TQORScriptStatement& statement : outline.Statements) {
        // End stops before the semicolon and the next statement starts right after it, so " select
        // 2" keeps its leading blank and begins at column 10.
        out += "[" + std::string(text.substr(statement.Begin, statement.End - statement.Begin)) + "]";
        out += "@" + std::to_string(statement.Start.Line) + ":" + std::to_string(statement.Start.Column);
        if (statement.EndedBySemicolon) out += ";";
        if (statement.Empty) out += "empty";
        out += " ";
    }
    for (const std::string& name : outline.ParameterNames)
        out += ":" + name + " ";
    if (outline.OpenAtEnd) out += "open";
    return out;
}

} // namespace

// Outline splits at semicolons outside strings and comments, even inside an open parenthesis,
// where the lexer would raise 30059. It lists each named parameter once regardless of case, skips
// those in strings and comments, and adds no name for ?.
TEST(Lexer, OutlinesScriptsWithoutBindingOrRaising) {
    const std::pair<std::string, std::string> cases[] = {
        {"select 1; select 2", "[select 1]@1:1; [ select 2]@1:10 "},
        {"select ';' -- ;\n; x", "[select ';' -- ;\n]@1:1; [ x]@2:2 "},
        {"a /* ; */ ;;", "[a /* ; */ ]@1:1; []@1:12;empty []@1:13empty "},
        {"where a = :p and b = :P or c = \":\" or d = ':q' -- :r", "[where a = :p and b = :P or c = \":\" or d = "
                                                                   "':q' -- :r]@1:1 :p "},
        {"where a = :[first name] or b = :'x' or c = ? or 12ab", "[where a = :[first name] or b = :'x' or c = ? or "
                                                                 "12ab]@1:1 :first name :x "},
        {"select 'open; string", "[select 'open; string]@1:1 open"},
        {"select (a; /* open", "[select (a]@1:1; [ /* open]@1:11empty open"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RenderOutline(text), expected) << text;
}

TEST(Lexer, CountsPositionsFromAGivenStart) {
    try {
        TQORLexer("a (", nullptr, {7, 5});
        ADD_FAILURE();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30059);
        EXPECT_NE(e.Text().find("line 7, column 7"), std::string::npos) << e.Text();
    }
}
