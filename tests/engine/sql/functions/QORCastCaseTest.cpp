/*
 * Checks CAST and CASE nodes through their values, result types and reported sizes. CAST converts
 * its argument to the target type; for strings it keeps at most the size argument's count of
 * characters. CASE is tested in its simple and searched forms, with WHEN branches added after
 * construction, and as COALESCE built from an argument list.
 */
#include <gtest/gtest.h>

#include "engine/core/QORException.h"
#include "engine/sql/functions/QORExprNodeCase.h"
#include "engine/sql/functions/QORExprNodeCast.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

using namespace qortest;

TEST(QORCastCaseTest, CastAndCase) {
    // The size argument both truncates the text and becomes the node's data size.
    TQORExprNodeCast cut(fdtString, C(Str("abcdef")), C(Int(3)));
    EXPECT_EQ(cut.GetValue().AsString(), "abc");
    EXPECT_EQ(cut.GetDataType(), fdtString);
    EXPECT_EQ(cut.GetDataSize(), 3);
    TQORExprNodeCast cutChars(fdtString, C(Str("éééé")), C(Int(2)));
    EXPECT_EQ(cutChars.GetValue().AsString(), "éé"); // characters, not bytes
    TQORExprNodeCast number(fdtInteger, C(Str("42")));
    EXPECT_EQ(number.GetValue().DataType(), bdtInteger);
    EXPECT_EQ(number.GetValue().AsInteger(), 42);
    TQORExprNodeCast wide(fdtWideString, C(Int(7)));
    EXPECT_EQ(wide.GetValue().AsWideString(), u"7");
    EXPECT_EQ(wide.GetDataSize(), TQORExprNodeCast::kDefaultStringSize);
    // A failed conversion throws and leaves the cached value NULL.
    TQORExprNodeCast bad(fdtInteger, C(Str("x1")));
    EXPECT_QOR_ERROR(30051, bad.GetValue());
    EXPECT_TRUE(bad.Value().IsNull());
    EXPECT_QOR_ERROR(30466, TQORExprNodeCast(fdtNone, C(Int(1))).GetValue());
    // Sizes: any number, NULL for the default, nothing kept below 1.
    TQORVariant huge;
    huge.SetAsLargeInt(1'000'000'000'000);
    EXPECT_EQ(TQORExprNodeCast(fdtString, C(Str("abcdef")), C(huge)).GetValue().AsString(), "abcdef");
    // A size beyond the int range is clamped to INT32_MAX, and no text is cut.
    EXPECT_EQ(TQORExprNodeCast(fdtString, C(Str("abcdef")), C(huge)).GetDataSize(), INT32_MAX);
    TQORVariant twoAndHalf;
    twoAndHalf.SetAsFloat(2.5);
    // A fractional size of 2.5 keeps two characters.
    EXPECT_EQ(TQORExprNodeCast(fdtString, C(Str("abcdef")), C(twoAndHalf)).GetValue().AsString(), "ab");
    EXPECT_TRUE(TQORExprNodeCast(fdtString, C(Str("abcdef")), C(Int(-1))).GetValue().IsNull());
    EXPECT_EQ(TQORExprNodeCast(fdtString, C(Str("abc")), C(Null(bdtInteger))).GetDataSize(),
              TQORExprNodeCast::kDefaultStringSize);
    EXPECT_TRUE(TQORExprNodeCast(fdtInteger, C(Null(bdtString))).GetValue().IsNull());

    // Simple CASE: NULL input matches a NULL WHEN; case is ignored.
    auto simple = [](TQORVariant input) {
        // The first argument is compared with each WHEN; the second is the ELSE.
        TQORExprNodeCase node(C(input), C(Int(0)));
        node.AddWhen(C(Null(bdtString)), C(Int(1)));
        node.AddWhen(C(Str("X")), C(Int(2)));
        return node.GetValue().AsInteger();
    };
    EXPECT_EQ(simple(Null(bdtString)), 1);
    // A lowercase x matches the WHEN of an uppercase X.
    EXPECT_EQ(simple(Str("x")), 2);
    EXPECT_EQ(simple(Str("y")), 0);
    // Searched CASE: the first TRUE condition; NULL is not TRUE; no ELSE gives NULL.
    TQORExprNodeCase searched(nullptr, nullptr);
    searched.AddWhen(C(Null(bdtLogical)), C(Str("null")));
    searched.AddWhen(C(Bool(false)), C(Str("false")));
    EXPECT_TRUE(searched.GetValue().IsNull());
    // A WHEN added after an evaluation takes part in the next one.
    searched.AddWhen(C(Bool(true)), C(Str("true")));
    EXPECT_EQ(searched.GetValue().AsString(), "true");
    EXPECT_EQ(searched.GetDataType(), fdtString);
    // A string THEN with an INTEGER ELSE gives a string result type.
    TQORExprNodeCase mixed(nullptr, C(Int(1)));
    mixed.AddWhen(C(Bool(true)), C(Str("x")));
    EXPECT_EQ(mixed.GetDataType(), fdtString);
    // COALESCE: the first non-NULL argument.
    TQORExprNodeCase coalesce(List(C(Null(bdtString)), C(Null(bdtString)), C(Str("x"))));
    EXPECT_EQ(coalesce.GetValue().AsString(), "x");
    TQORExprNodeCase allNull(List(C(Null(bdtString))));
    EXPECT_TRUE(allNull.GetValue().IsNull());
    // The keyword NULL has no type of its own and takes the others'.
    EXPECT_EQ(TQORExprNodeCase(List(C(TQORVariant()), C(Int(1)))).GetDataType(), fdtInteger);
    TQORExprNodeCase elseNull(nullptr, C(TQORVariant()));
    elseNull.AddWhen(C(Bool(false)), C(Str("x")));
    EXPECT_EQ(elseNull.GetDataType(), fdtString);
    // With only the untyped NULL there is no type to take, so GetDataType throws.
    EXPECT_QOR_ERROR(30283, TQORExprNodeCase(List(C(TQORVariant()))).GetDataType());
}
