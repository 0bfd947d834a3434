// Which default texts are expressions, and what an expression default yields.
#include <gtest/gtest.h>

#include "engine/sql/parser/QORDefaultExpressionParser.h"

namespace {

TQORVariant Text(const char* text) {
    TQORVariant value;
    value.SetAsString(text);
    return value;
}

struct TDefaultCase {
    const char* text;
    bool expression;
    const char* value; // the expression's value as text
};

const TDefaultCase kCases[] = {
    {"1+1", true, "2"},        {"'abc'", true, "abc"},
    {"'it''s'", true, "it's"}, {"UPPER('x')", true, "X"},
    {"abc", false, ""},     // a field reference
    {"abc + 1", false, ""}, // a field among the root's operands
    {"12", false, ""},      // its value reads back as its text
    {"x y", false, ""},     // more than one expression
    {"1 +", false, ""},     // no expression
    {"", false, ""},           {"select 1; select 2", false, ""},
};

TEST(DefaultExpressionParserTest, TellsExpressionsFromPlainTexts) {
    for (const TDefaultCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto parsed = QORParseDefaultExpression(Text(c.text));
        ASSERT_EQ(parsed != nullptr, c.expression);
        if (parsed) EXPECT_EQ(parsed->Evaluate().AsString(), c.value);
    }
}

TEST(DefaultExpressionParserTest, NowGivesADateTimeAndValuesThatAreNoTextAreNeverExpressions) {
    const auto now = QORParseDefaultExpression(Text("NOW"));
    ASSERT_NE(now, nullptr);
    const TQORVariant value = now->Evaluate();
    EXPECT_FALSE(value.IsNull());
    EXPECT_EQ(value.DataType(), bdtDateTime);
    TQORVariant number;
    number.SetAsInteger(3);
    EXPECT_EQ(QORParseDefaultExpression(number), nullptr);
    EXPECT_EQ(QORParseDefaultExpression(TQORVariant()), nullptr);
}

} // namespace
