/*
 * Checks the string function node: UPPER, LOWER, the trims, LENGTH, POSITION, SUBSTRING and
 * concatenation, over narrow UTF-8 and wide UTF-16 values. The row table compares each result's
 * text and labels failures with the node kind's name. The second test checks that wide input keeps
 * a wide result, and how types and sizes are declared.
 */
#include <gtest/gtest.h>

#include "tests/QORExpectError.h"
#include "tests/engine/sql/functions/QORFunctionTestNodes.h"

using namespace qortest;

namespace {

// The result as UTF-8 text, "NULL" for NULL.
std::string Text(TQORExprNode& node) {
    const auto& v = node.GetValue();
    return v.IsNull() ? "NULL" : v.AsString();
}

} // namespace

// Lengths and positions count characters, not bytes, in both widths.
TEST(QORStringFunctionTest, Values) {
    // Text takes a non-const node, so the rows are walked by non-const reference.
    struct Row {
        Node node;
        const char* expected;
    };
    // An all-blank TRIM gives NULL, LENGTH of NULL is 0, and a NULL needle is found at 0.
    // CONCATENATE skips NULL parts rather than turning the result NULL. The character outside the
    // BMP counts as one, though UTF-16 stores it in two units. SUBSTRING treats a start of 0 like
    // 1, gives NULL past the end or for a negative length, and clamps a huge length to the rest of
    // the text.
    Row rows[] = {
        {StrFn(ekUpper, C(Str("héllo wörld"))), "HÉLLO WÖRLD"},
        {StrFn(ekLower, C(Str("ÀÉÎ Straße"))), "àéî straße"},
        {StrFn(ekUpper, C(Null(bdtString))), "NULL"},
        {StrFn(ekUpper, C(Int(12))), "12"},
        {StrFn(ekTrim, C(Str(" \t ab c\r\n"))), "ab c"},
        {StrFn(ekLTrim, C(Str("  ab  "))), "ab  "},
        {StrFn(ekRTrim, C(Str("  ab  "))), "  ab"},
        {StrFn(ekTrim, C(Str("   "))), "NULL"},
        {StrFn(ekLength, C(Str("héllo"))), "5"},
        {StrFn(ekLength, C(WStr(u"h\u00e9llo\U0001F600"))), "6"},
        {StrFn(ekLength, C(Null(bdtString))), "0"},
        {StrFn(ekLength, C(Int(1234))), "4"},
        {StrFn(ekPosition, C(Str("c")), C(Str("abc"))), "3"},
        {StrFn(ekPosition, C(Str("x")), C(Str("abc"))), "0"},
        {StrFn(ekPosition, C(Str("l")), C(Str("héllo"))), "3"},
        {StrFn(ekPosition, C(WStr(u"ö")), C(Str("wörld"))), "2"},
        {StrFn(ekPosition, C(Null(bdtString)), C(Str("abc"))), "0"},
        {StrFn(ekSubstring, C(Str("abcdef")), C(Int(2)), C(Int(3))), "bcd"},
        {StrFn(ekSubstring, C(Str("héllo")), C(Int(2)), C(Int(3))), "éll"},
        {StrFn(ekSubstring, C(Str("héllo")), C(Int(3))), "llo"},
        {StrFn(ekSubstring, C(WStr(u"\U0001F600ab")), C(Int(2))), "ab"},
        {StrFn(ekSubstring, C(Str("abc")), C(Int(0)), C(Int(2))), "ab"},
        {StrFn(ekSubstring, C(Str("abc")), C(Int(5))), "NULL"},
        {StrFn(ekSubstring, C(Str("abc")), C(Int(2)), C(Int(-1))), "NULL"},
        {StrFn(ekSubstring, C(Str("abc")), C(Float(1e30)), C(Float(-1e30))), "NULL"},
        {StrFn(ekSubstring, C(Str("abc")), C(Int(2)), C(Float(1e30))), "bc"},
        {StrFn(ekSubstring, C(Null(bdtString)), C(Int(1))), "NULL"},
        {StrFn(ekSubstring, C(Str("abc")), C(Null(bdtInteger))), "NULL"},
        {StrFn(ekSubstring, C(Str("abc")), C(Int(1)), C(Null(bdtInteger))), "NULL"},
        {StrFn(ekConcatenate, C(Int(1)), C(Int(2))), "12"},
        {StrFn(ekConcatenate, C(Str("a")), C(Null(bdtString)), C(Str("b"))), "ab"},
        {StrFn(ekConcatenate, C(Null(bdtString)), C(Str("b"))), "b"},
    };
    for (auto& row : rows)
        EXPECT_EQ(Text(*row.node), row.expected) << QORExprKindName(row.node->Kind());
}

TEST(QORStringFunctionTest, WidthTypesAndSizes) {
    // A wide argument keeps both UPPER's result and its declared type wide.
    auto upper = StrFn(ekUpper, C(WStr(u"é")));
    EXPECT_EQ(upper->GetValue().DataType(), bdtWideString);
    EXPECT_EQ(upper->GetValue().AsWideString(), u"É");
    EXPECT_EQ(upper->GetDataType(), fdtWideString);
    auto trim = StrFn(ekTrim, C(WStr(u" a ")));
    EXPECT_EQ(trim->GetValue().AsWideString(), u"a");
    auto sub = StrFn(ekSubstring, C(WStr(u"wörld")), C(Int(2)), C(Int(2)));
    EXPECT_EQ(sub->GetValue().AsWideString(), u"ör");

    EXPECT_EQ(StrFn(ekLength, C(Str("abc")))->GetDataType(), fdtInteger);
    EXPECT_EQ(StrFn(ekPosition, C(Str("a")), C(Str("abc")))->GetValue().DataType(), bdtInteger);
    // TRIM's size is its argument's size, three here.
    EXPECT_EQ(StrFn(ekTrim, C(Str("abc")))->GetDataSize(), 3);
    auto concat = StrFn(ekConcatenate, C(Str("ab")), C(Int(1)));
    EXPECT_EQ(concat->GetDataType(), fdtString);
    EXPECT_EQ(concat->GetDataSize(), 2 + 11); // an INTEGER's text takes up to 11 characters
    // Mixing a narrow and a wide part gives a wide result.
    EXPECT_EQ(StrFn(ekConcatenate, C(Str("ab")), C(WStr(u"c")))->GetDataType(), fdtWideString);
    // A kind that is not a string function throws on evaluation.
    EXPECT_QOR_ERROR(30121, StrFn(ekAbs, C(Str("a")))->GetValue());
}
