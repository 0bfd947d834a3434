/*
 * Tests the expression parser in three ways. Value parses a whole text as one value expression
 * through a lexer and reads back its value. TreeShapes and the search-condition test inspect the
 * node trees the parser builds. FilterParserTest builds a five-record in-memory Films table,
 * parses filter texts against its cursor and lists the titles of the records each filter accepts.
 * The error tests check both the code of the thrown EQORException and the place named in its text,
 * including the limits on deep parentheses, long OR chains and long runs of NOT or minus signs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/QORBaseSession.h"
#include "engine/memory/QORMemoryDatabaseData.h"
#include "engine/sql/expr/QORExprNodeAggregated.h"
#include "engine/sql/expr/QORExprNodeComparison.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/parser/QORExpressionParser.h"
#include "engine/sql/parser/QORParsedSubquery.h"
#include "platform/os/QORCalendar.h"
#include "tests/QORExpectError.h"
#include "tests/engine/memory/QORMemoryTestCursor.h"

namespace {

// The value of a value expression that takes the whole text, as text ("NULL" for NULL).
std::string Value(const std::string& text, const TQORSQLParams* params = nullptr) {
    // The lexer takes the parameter list so that a name such as :n can be resolved while parsing.
    // NextCommand must come first, because the parser reads the tokens of the current command; for
    // an empty text it returns false and the expectation fails.
    TQORLexer lexer(text, params);
    EXPECT_TRUE(lexer.NextCommand());
    TQORExpression expression;
    TQORExpressionParser::ParseValueExpression(expression, lexer);
    // A position equal to the token count means the parser consumed every token. A text such as "1
    // + 2 3" could still give a value but would leave one token and fail here.
    EXPECT_EQ(lexer.GetPosition(), lexer.TokenCount()) << "tokens left after " << text;
    const TQORVariant* value = expression.GetValue(true);
    // NULL is turned into the text "NULL" so that cases such as COALESCE(NULL, NULL) can be
    // compared as strings like every other case.
    return value->IsNull() ? "NULL" : value->AsString();
}

// A small table of films: Title, Released, Category, Marked and a column named like a keyword, Date.
class FilterParserTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so session_ and database_ already exist when the
    // body creates cursor_ from them.
    FilterParserTest() : database_(nullptr) {
        session_.SessionID = 0;
        TQORFieldDefs fields;
        fields.AddField("Title", fdtString, 30);
        fields.AddField("Released", fdtInteger);
        fields.AddField("Category", fdtString, 20);
        fields.AddField("Marked", fdtLogical);
        // The column is named Date, which is also a keyword, so filters must bracket it as [Date];
        // the error test shows that a bare "Date = 1" is refused.
        fields.AddField("Date", fdtDate);
        cursor_ = std::make_unique<TQORMemoryTestCursor>(session_, database_, "Films");
        cursor_->CreateTable(fields, TQORIndexDefs(), TQORConstraintDefs());
        cursor_->OpenTable(nullptr, nullptr, nullptr);
        // Each record leaves a different column NULL: Hea* has no year and no mark, Alien has no
        // category, and the last record has no title. Only Heat has a date. The expected title
        // lists depend on these NULLs; for example, "Marked IS UNKNOWN" matches only Hea*.
        Add("Heat", 1995, "Drama", true, *TQORCalendar::Encode(2024, 2, 29));
        Add("Heathers", 1988, "Comedy", false);
        Add("Hea*", std::nullopt, "Drama", std::nullopt);
        Add("Alien", 1979, nullptr, true);
        Add(nullptr, 1990, "Drama", false);
    }

    // Each call reuses the cursor's single record buffer. InitRecordBuffer resets it, so any
    // column left out keeps its initial empty state. ASSERT_EQ in a void helper returns only from
    // Add and not from the test.
    void Add(const char* title, std::optional<std::int32_t> year, const char* category,
             std::optional<bool> marked, std::optional<std::int32_t> date = std::nullopt) {
        std::uint8_t* buffer = cursor_->RecordBuffer.get();
        cursor_->InitRecordBuffer(buffer, false);
        TQORVariant values[5];
        if (title) values[0].SetAsString(title);
        if (year) values[1].SetAsInteger(*year);
        if (category) values[2].SetAsString(category);
        if (marked) values[3].SetAsBoolean(*marked);
        if (date) values[4].SetAsDate(*date);
        // Indexes 0 to 4 follow the order in which the constructor added the fields; only non-NULL
        // values are written.
        for (int i = 0; i < 5; ++i)
            if (!values[i].IsNull()) cursor_->SetFieldValue(values[i], i, buffer, true);
        ASSERT_EQ(cursor_->Post(true), 0);
    }

    // The titles ("-" for none) of the records on which the expression is TRUE, in storage order.
    std::string Matching(TQORExpression& expression) {
        std::string titles;
        cursor_->First();
        while (cursor_->GetRecord(grmNext) == grrFound) {
            if (!expression.GetBooleanValue()) continue;
            const TQORVariant title = cursor_->GetFieldValue(0, true);
            titles += (title.IsNull() ? "-" : title.AsString()) + ";";
        }
        return titles;
    }

    std::string Filter(const std::string& text, bool caseInsensitive = false, bool partialCompare = false) {
        TQORExpression expression;
        // With partialCompare, "Title = 'Hea*'" matches Heat, Heathers and Hea*, so a trailing '*'
        // acts as a prefix match. Without it, the same filter matches only the title that contains
        // the asterisk.
        TQORExpressionParser::ParseFilter(expression, *cursor_, text, caseInsensitive, partialCompare);
        return Matching(expression);
    }

    TQORBaseSession session_;
    TQORMemoryDatabaseData database_;
    std::unique_ptr<TQORMemoryTestCursor> cursor_;
};

} // namespace

// The parameters are resolved while the text is parsed: ":n * 2" reads n as 21 and gives 42. Among
// the cases, ROUND(2.5) gives 2 by default but 3 with HALFUP. "2147483647 * 2" gives 4294967294,
// so the product is not cut to 32 bits.
TEST(ExpressionParser, ValueExpressions) {
    TQORSQLParams params;
    auto& number = params.AddParam();
    number.Name = "n";
    number.SetAsInteger(21);
    auto& text = params.AddParam();
    text.Name = "s";
    text.SetAsString("ab");
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"10 - 2 - 3", "5"},
        {"-2 * 3", "-6"},
        {"(1 + 2) * 3", "9"},
        {"2 * (3 - (4 - 5))", "8"},
        {"12 / 4 * 3", "9"},
        {":n * 2", "42"},
        {"'a' + 'b'", "ab"},
        {"'a' || 'b' || :s", "abab"},
        {"1 + 2 || 'x'", "12x"},
        {"UPPER('heat') + 1", "HEAT1"},
        {"LOWER(TRIM('  Heat  '))", "heat"},
        {"SUBSTRING('abcdef' FROM 2 FOR 3)", "bcd"},
        {"SUBSTRING('abcdef', 5)", "ef"},
        {"POSITION('c' IN 'abc') + LENGTH('abcd') * 2", "11"},
        {"ABS(-3) + POWER(2, 3)", "11"},
        {"ROUND(2.5)", "2"},
        {"ROUND(2.5, 0, HALFUP)", "3"},
        {"COALESCE(NULL, 'b', 'c')", "b"},
        {"COALESCE(NULL, NULL)", "NULL"},
        {"CASE WHEN 1 = 2 THEN 'x' WHEN 2 = 2 THEN 'y' ELSE 'z' END", "y"},
        {"CASE 3 WHEN 1 THEN 'one' WHEN 2 THEN 'two' END", "NULL"},
        {"CAST('12' AS INTEGER) + 1", "13"},
        {"CAST('abcdef' AS VARCHAR(3))", "abc"},
        {"EXTRACT(YEAR FROM DATE '2024-02-29')", "2024"},
        {"EXTRACT(MINUTE FROM TIMESTAMP '2024-02-29 13:45:10')", "45"},
        {"EXTRACT(SECOND FROM TIME '13:45:10')", "10"},
        {"2147483646 + 0", "2147483646"},
        {"2147483647 * 2", "4294967294"},
        {"MIMETOBIN('SGVhdA==')", "Heat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(c.text, &params), c.value) << c.text;
    // Every level of parentheses around a string is tried as arithmetic first and then as a string;
    // the parse stays fast because a rule that failed at a position is not tried there again.
    EXPECT_EQ(Value(std::string(120, '(') + "'a'" + std::string(120, ')') + " || 'b'"), "ab");
}

// The lambda returns only the parsed expression; each tree is inspected after its lexer is gone.
TEST(ExpressionParser, TreeShapes) {
    const auto root = [](const std::string& text) {
        auto expression = std::make_unique<TQORExpression>();
        TQORLexer lexer(text, nullptr);
        lexer.NextCommand();
        TQORExpressionParser::ParseValueExpression(*expression, lexer);
        return expression;
    };
    // A difference is one sum with negated terms; "*" and "/" are binary, left to right.
    auto sum = root("10 - 2 - 3");
    ASSERT_EQ(sum->Root()->Kind(), ekPlus);
    ASSERT_EQ(sum->Root()->ChildCount(), 3);
    // The children of the sum are 10, the negated 2 and the negated 3, which add up to the 5 seen
    // in ValueExpressions.
    EXPECT_EQ(sum->Root()->Child(2).Kind(), ekMinus);
    auto product = root("a * b / c");
    // "a * b / c" groups as (a * b) / c, so the division is the root and the product is its first
    // child.
    ASSERT_EQ(product->Root()->Kind(), ekDivide);
    EXPECT_EQ(product->Root()->Child(0).Kind(), ekMultiply);
    // DISTINCT stands between an aggregate's name and its parenthesis.
    auto distinct = root("COUNT DISTINCT (Category)");
    ASSERT_EQ(distinct->Root()->Kind(), ekCount);
    // A dynamic_cast to a reference throws std::bad_cast if the root is not an aggregated node, so
    // a wrong node type fails the test instead of reading a bad pointer.
    EXPECT_TRUE(dynamic_cast<TQORExprNodeAggregated&>(*distinct->Root()).Distinct());
    // A string column plus a number is arithmetic; plus a string it is a concatenation.
    EXPECT_EQ(root("Title + 1")->Root()->Kind(), ekPlus);
    EXPECT_EQ(root("Title + 'x'")->Root()->Kind(), ekConcatenate);
    // A date minus a value is a sum with the negated value.
    auto days = root("CURRENT_DATE - 1");
    ASSERT_EQ(days->Root()->Kind(), ekPlus);
    EXPECT_EQ(days->Root()->Child(1).Kind(), ekMinus);
    // Nested ANDs at the top of a condition become one list of conjuncts, in order.
    TQORLexer lexer("(a = 1 AND (b = 2 AND c = 3)) AND d = 4 AND (e = 5 OR f = 6)", nullptr);
    lexer.NextCommand();
    TQORExpression condition;
    TQORExpressionParser::ParseSearchCondition(condition, lexer);
    ASSERT_EQ(condition.Root()->Kind(), ekAnd);
    // The five conjuncts are a = 1, b = 2, c = 3, d = 4 and the OR. The loop reads the right-hand
    // constant of each of the first four comparisons, expecting 1 to 4 in that order. The OR in
    // parentheses is not flattened and stays one child.
    ASSERT_EQ(condition.Root()->ChildCount(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(condition.Root()->Child(i).Child(1).Value().AsInteger(), i + 1);
    EXPECT_EQ(condition.Root()->Child(4).Kind(), ekOr);
    // An integer is INTEGER below 2147483647, LARGEINT from there; a point makes a FLOAT.
    EXPECT_EQ(root("2147483646")->Root()->Value().DataType(), bdtInteger);
    // The cut is at 2147483647 itself: 2147483646 is still INTEGER, but 2147483647 is already
    // LARGEINT.
    EXPECT_EQ(root("2147483647")->Root()->Value().DataType(), bdtLargeInt);
    EXPECT_EQ(root("1.5E+3")->Root()->Value().DataType(), bdtFloat);
    EXPECT_EQ(root("1.5E+3")->Root()->Value().AsFloat(), 1500.0);
}

TEST(ExpressionParser, IsValidExpressionTakesOneWholeValueExpressionAndNeverRaises) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"1 + 2 * 3", true},
        {"UPPER([Title]) || '!'", true},
        {"ROUND(2.5, 0, HALFUP)", true},
        {"", false},                 // no command
        {"1 + 2; 3", false},         // two commands
        {"1 + 2 3", false},          // a token left over
        {"1 +", false},              // the end comes too early
        {"(1 + 2", false},           // the lexer refuses it
        {"'open", false},            // unterminated string
        {":missing", false},         // no parameter list
        {"COALESCE(1 2 ]", false},   // a parse error inside a function
    };
    // Every case must give a plain true or false; an exception leaving IsValidExpression would
    // fail the test.
    for (const auto& c : cases)
        EXPECT_EQ(TQORExpressionParser::IsValidExpression(c.text), c.valid) << c.text;
}

TEST(ExpressionParser, SearchConditionsLeaveTheLexerAfterThemAndKeepSubqueries) {
    TQORSQLParams params;
    auto& cat = params.AddParam();
    cat.Name = "theCat";
    cat.SetAsString("Drama");
    TQORLexer lexer(
        "select * from details WHERE Category=:theCat AND Released IN (SELECT y FROM t WHERE (a)) "
        "AND Title = (SELECT MAX(Title) FROM t) ORDER BY title",
        &params);
    lexer.NextCommand();
    // The token indices are 0 select, 1 *, 2 from, 3 details, 4 WHERE and 5 Category, so parsing
    // starts right after WHERE.
    lexer.SetPosition(5);
    TQORExpression expression;
    TQORExpressionParser::ParseSearchCondition(expression, lexer);
    TQORToken token;
    ASSERT_TRUE(lexer.GetToken(token));
    // The condition stops before ORDER, leaving ORDER BY as the next token for the statement
    // parser.
    EXPECT_EQ(token.Text, "ORDER");
    TQORExprNode& root = *expression.Root();
    ASSERT_EQ(root.Kind(), ekAnd);
    ASSERT_EQ(root.ChildCount(), 3);
    // The parameter is a string constant with the parameter's value.
    EXPECT_EQ(root.Child(0).Child(1).Value().AsString(), "Drama");
    // IN (SELECT ...) keeps where its SELECT starts; evaluating it waits for the statement layer.
    TQORExprNode& in = root.Child(1);
    ASSERT_EQ(in.Kind(), ekIn);
    auto* list = dynamic_cast<TQORExprNodeSubquery*>(&in.Child(1));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->OneColumn());
    EXPECT_FALSE(list->OneRow());
    const auto& listStart = dynamic_cast<const TQORParsedSubquery&>(list->Subquery());
    // The subquery keeps the command index and token index of its SELECT within this lexer, not a
    // copy of its text. The next two checks read these tokens back to confirm the position.
    EXPECT_EQ(listStart.CommandIndex(), 0);
    EXPECT_EQ(lexer.TokenAt(listStart.TokenIndex()).Text, "SELECT");
    EXPECT_EQ(lexer.TokenAt(listStart.TokenIndex() + 1).Text, "y");
    EXPECT_QOR_ERROR(30040, list->GetValue());
    // A subquery compared as a value must give one row.
    auto* scalar = dynamic_cast<TQORExprNodeSubquery*>(&root.Child(2).Child(1));
    ASSERT_NE(scalar, nullptr);
    EXPECT_TRUE(scalar->OneRow());
    EXPECT_EQ(
        lexer.TokenAt(dynamic_cast<const TQORParsedSubquery&>(scalar->Subquery()).TokenIndex() + 1).Text,
        "MAX");
}

// The two flags default to false, so most cases give only a filter and its titles. In these
// filters a comparison with the NULL literal tests for NULL: "Category = NULL" matches only Alien.
// BETWEEN includes the untitled 1990 record, which is shown as "-".
TEST_F(FilterParserTest, FiltersSelectTheirRecords) {
    const struct {
        const char* filter;
        const char* titles;
        bool caseInsensitive = false;
        bool partialCompare = false;
    } cases[] = {
        {"Title = 'Heat'", "Heat;"},
        {"Title <> 'Heat'", "Heathers;Hea*;Alien;-;"},
        {"Released <> 1990", "Heat;Heathers;Alien;"},
        {"Marked = TRUE", "Heat;Alien;"},
        {"Marked", "Heat;Alien;"},
        {"Marked IS FALSE", "Heathers;-;"},
        {"Marked IS NOT TRUE", "Heathers;-;"},
        {"Marked IS UNKNOWN", "Hea*;"},
        {"NOT (Released > 1980)", "Hea*;Alien;"},
        {"Title LIKE 'Hea%'", "Heat;Heathers;Hea*;"},
        {"Title NOT LIKE 'Hea%'", "Alien;-;"},
        {"Title LIKE '%ea%'", "Heat;Heathers;Hea*;"},
        {"Title LIKE 'H_at'", "Heat;"},
        {"Title LIKE 'Hea\\*' ESCAPE '\\'", "Hea*;"},
        {"Title = 'Hea*'", "Hea*;"},
        {"Title = 'Hea*'", "Heat;Heathers;Hea*;", false, true},
        {"title = 'HEAT'", "Heat;", true},
        {"Released BETWEEN 1980 AND 1995", "Heat;Heathers;-;"},
        {"Released NOT IN (1979, 1988)", "Heat;-;"},
        {"Category = NULL", "Alien;"},
        {"Category <> NULL", "Heat;Heathers;Hea*;-;"},
        {"Released > 1980 AND Category = 'Drama' OR Title = 'Alien'", "Heat;Alien;-;"},
        {"[Released] >= 1990 AND (Marked = FALSE OR Marked = TRUE)", "Heat;-;"},
        {"Released * 2 > 3970", "Heat;Heathers;-;"},
        {"Title + '!' = 'Heat!'", "Heat;"},
        {"UPPER(Title) = 'HEAT'", "Heat;"},
        {"[Date] = DATE '2024-02-29'", "Heat;"},
        {"Films.Released = 1979", "Alien;"},
        {"COALESCE(Category, 'none') = 'none'", "Alien;"},
        {"Title = 'Heat' Released", "Heat;"}, // a filter ignores what follows its condition
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filter(c.filter, c.caseInsensitive, c.partialCompare), c.titles) << c.filter;
}

TEST_F(FilterParserTest, ErrorsNameTheirPlace) {
    // deep nests Released in 3000 parentheses and longOr chains 2501 comparisons. Both get the
    // same code, but the messages name different bounds: 256 levels for the parentheses and 2000
    // for the chain.
    const std::string deep = std::string(3000, '(') + "Released" + std::string(3000, ')') + " = 1";
    std::string longOr = "Released = 0";
    for (int i = 0; i < 2500; ++i)
        longOr += " OR Released = 1";
    const struct {
        std::string filter;
        int code;
        const char* where;
    } cases[] = {
        {"", 30119, "Blank SQL command"},
        {" -- nothing\n", 30119, "Blank SQL command"},
        {"Date = 1", 30066, "'Date' found at line 1, column 1"},
        {"Year = 1990", 30066, "'Year' found at line 1, column 1"},
        {"Title = 'a' AND\n  = 1", 30069, "'=' found at line 2, column 3"},
        {"Title = 'a' OR ,", 30070, "',' found at line 1, column 16"},
        {"Title = 'a' AND", 30063, "Unexpected end of SQL command"},
        {"Marked IS MAYBE", 30067,
         "'TRUE, FALSE or UNKNOWN' expected, but 'MAYBE' found at line 1, column 11"},
        {"Title LIKE 'a' ESCAPE 'ab'", 20294, "line 1, column 23"},
        {"Title LIKE 'a' ESCAPE ''", 20294, "line 1, column 23"},
        {"COUNT(DISTINCT Category) > 1", 30102, "'COUNT' at line 1, column 7"},
        {"COALESCE(Title = 'x') = 'y'", 30508, "but '=' found at line 1, column 16"},
        {"COALESCE() = 'y'", 20276, "line 1, column 10"},
        {"EXISTS((SELECT * FROM t) x)", 30492, "line 1, column 26"},
        {"CAST(Title AS BLOB) = 'x'", 30077, "'BLOB'"},
        {"UPPER Title = 'x'", 30090, "'(' expected, but 'Title' found at line 1, column 7"},
        {"[Date] = DATE '2024-02-30'", 20284, "'YYYY-MM-DD' expected, but '2024-02-30' found"},
        {"[Date] = DATE 20240229", 20283, "but found \"20240229\""},
        {"Title = :p", 30358, "'p'"},
        {"Released = 1.2.3", 30064, "'1.2.3' found at line 1, column 12"},
        {deep, 30507, "more than 256 levels"},
        {longOr, 30507, "more than 2000 levels"},
    };
    // Only EQORException is caught, so any other exception type escapes and fails the test. The
    // substr(0, 60) keeps messages about the long texts short.
    for (const auto& c : cases) {
        try {
            Filter(c.filter);
            ADD_FAILURE() << "no error for " << c.filter.substr(0, 60);
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), c.code) << c.filter.substr(0, 60) << ": " << e.Text();
            EXPECT_NE(e.Text().find(c.where), std::string::npos)
                << c.filter.substr(0, 60) << ": " << e.Text();
        }
    }
    // Thousands of NOT or unary minus signs are refused like any other text that is no condition
    // or value.
    std::string nots, minus;
    // The 3000 NOT or minus signs are expected to get the same codes as any other text that is not
    // a condition or value, not the nesting code that deep parentheses get.
    for (int i = 0; i < 3000; ++i) {
        nots += "NOT ";
        minus += "- ";
    }
    EXPECT_QOR_ERROR(30066, Filter(nots + "Marked"));
    // Value parses a plain value expression with no cursor, so the chain of minus signs goes
    // through the value-expression path rather than the filter path.
    EXPECT_QOR_ERROR(30064, Value(minus + "1"));
}
