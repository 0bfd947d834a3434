#include <gtest/gtest.h>

#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExpression.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

using namespace qortest;

namespace {

Truth Eval(TQORExprNode& node) {
    return TruthOf(node.GetValue());
}

} // namespace

// Comparisons never give NULL. Strict: any NULL operand makes every comparison FALSE, "<>"
// included. Non-strict: NULL equals NULL and sorts below every value.
TEST(QORExprNodeTest, ComparisonTruthTables) {
    const TQORVariant null = Null(bdtString), heat = Str("Heat"), heathers = Str("Heathers");
    struct Row {
        const TQORVariant* left;
        const TQORVariant* right;
        // Outcomes for = <> < > <= >=
        const char* strict;
        const char* nonStrict;
    };
    const Row rows[] = {
        {&heat, &heat, "TFFFTT", "TFFFTT"},     {&heat, &heathers, "FTTFTF", "FTTFTF"},
        {&heathers, &heat, "FTFTFT", "FTFTFT"}, {&null, &heat, "FFFFFF", "FTTFTF"},
        {&heat, &null, "FFFFFF", "FTFTFT"},     {&null, &null, "FFFFFF", "TFFFTT"},
    };
    const TQORExprKind kinds[] = {ekEqual, ekNotEqual, ekLess, ekGreater, ekLessOrEqual, ekGreaterOrEqual};
    for (const auto& row : rows)
        for (int strict = 0; strict < 2; ++strict)
            for (int k = 0; k < 6; ++k) {
                auto node = Cmp(kinds[k], C(*row.left), C(*row.right), strict != 0);
                const char expected = (strict ? row.strict : row.nonStrict)[k];
                EXPECT_EQ(Eval(*node), expected == 'T' ? Truth::True : Truth::False)
                    << row.left->AsString() << " " << QORExprKindName(kinds[k]) << " "
                    << row.right->AsString() << (strict ? " strict" : " non-strict");
            }
}

TEST(QORExprNodeTest, ComparisonOptions) {
    // Trailing blanks are significant; case only with caseInsensitive; partial compares the
    // right operand's length.
    EXPECT_EQ(Eval(*Cmp(ekEqual, C(Str("abc")), C(Str("abc ")))), Truth::False);
    EXPECT_EQ(Eval(*Cmp(ekEqual, C(Str("HEAT")), C(Str("heat")))), Truth::False);
    EXPECT_EQ(Eval(*Cmp(ekEqual, C(Str("HEAT")), C(Str("heat")), true, true)), Truth::True);
    EXPECT_EQ(Eval(*Cmp(ekEqual, C(Str("Heathers")), C(Str("heat")), false, true, true)), Truth::True);
    EXPECT_EQ(Eval(*Cmp(ekEqual, C(Str("Heathers")), C(Str("heat")), false, false, true)), Truth::False);
    // Numbers meet in their common type.
    TQORVariant half;
    half.SetAsFloat(1.5);
    EXPECT_EQ(Eval(*Cmp(ekLess, C(Int(1)), C(half))), Truth::True);
    EXPECT_EQ(Eval(*Cmp(ekEqual, C(Int(7)), C(Str("7")))), Truth::True);
    // A kind that is no comparison, and incompatible types.
    EXPECT_QOR_ERROR(30117, Cmp(ekPlus, C(Int(1)), C(Int(1)))->GetValue());
    TQORVariant bytes(bdtBlob);
    bytes.SetDataPointer("xy", 3, true, bdtBlob);
    EXPECT_QOR_ERROR(30044, Cmp(ekEqual, C(Str("a")), C(bytes))->GetValue());
}

TEST(QORExprNodeTest, ThreeValuedConnectives) {
    const TQORVariant t = Bool(true), f = Bool(false), n = Null(bdtLogical);
    const TQORVariant* values[] = {&f, &t, &n};
    const Truth truth[] = {Truth::False, Truth::True, Truth::Null};
    // Indexed [left][right] over FALSE, TRUE, NULL.
    const Truth andTable[3][3] = {{Truth::False, Truth::False, Truth::False},
                                  {Truth::False, Truth::True, Truth::Null},
                                  {Truth::False, Truth::Null, Truth::Null}};
    const Truth orTable[3][3] = {{Truth::False, Truth::True, Truth::Null},
                                 {Truth::True, Truth::True, Truth::True},
                                 {Truth::Null, Truth::True, Truth::Null}};
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(Eval(*Bool(ekNot, List(C(*values[a])))), truth[a] == Truth::Null   ? Truth::Null
                                                           : truth[a] == Truth::True ? Truth::False
                                                                                     : Truth::True);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(Eval(*Bool(ekAnd, List(C(*values[a]), C(*values[b])))), andTable[a][b])
                << Name(truth[a]) << " AND " << Name(truth[b]);
            EXPECT_EQ(Eval(*Bool(ekOr, List(C(*values[a]), C(*values[b])))), orTable[a][b])
                << Name(truth[a]) << " OR " << Name(truth[b]);
        }
    }
    // AND and OR stop at the deciding child: the failing child behind it is never evaluated.
    auto failing = [] { return Cmp(ekPlus, C(Int(1)), C(Int(1))); };
    EXPECT_EQ(Eval(*Bool(ekAnd, List(C(n), C(f), failing()))), Truth::False);
    EXPECT_EQ(Eval(*Bool(ekOr, List(C(n), C(t), failing()))), Truth::True);
    EXPECT_QOR_ERROR(30117, Bool(ekAnd, List(C(t), failing()))->GetValue());
    // NOT (x > 1) with x NULL is TRUE: the comparison is FALSE, not NULL.
    EXPECT_EQ(Eval(*Bool(ekNot, List(Cmp(ekGreater, C(Null(bdtInteger)), C(Int(1)))))), Truth::True);
    EXPECT_EQ(Eval(*Bool(ekIsNull, List(C(Null(bdtString))))), Truth::True);
    EXPECT_EQ(Eval(*Bool(ekIsNull, List(C(Str("a"))))), Truth::False);
    EXPECT_EQ(Eval(*Bool(ekIsNotNull, List(C(Null(bdtString))))), Truth::False);
    EXPECT_QOR_ERROR(30116, Bool(ekPlus, List(C(t)))->GetValue());
}

TEST(QORExprNodeTest, InAndBetween) {
    auto in = [](const TQORVariant& tested, bool negated, std::vector<TQORVariant> items) {
        auto node = Bool(negated ? ekNotIn : ekIn, List(C(tested)));
        for (auto& item : items)
            node->AddChild(C(item));
        return Eval(*node);
    };
    // The list compares case-insensitively even in a case-sensitive expression.
    EXPECT_EQ(in(Str("b"), false, {Str("a"), Str("B")}), Truth::True);
    EXPECT_EQ(in(Str("c"), false, {Str("a"), Str("B")}), Truth::False);
    EXPECT_EQ(in(Str("c"), true, {Str("a"), Str("B")}), Truth::True);
    EXPECT_EQ(in(Str("b"), true, {Str("a"), Str("B")}), Truth::False);
    EXPECT_EQ(in(Null(bdtString), false, {Str("a")}), Truth::Null);
    EXPECT_EQ(in(Null(bdtString), true, {Str("a")}), Truth::Null);
    EXPECT_EQ(in(Int(2), false, {Int(1), Null(bdtInteger), Int(2)}), Truth::True);
    EXPECT_EQ(in(Int(3), false, {Int(1), Null(bdtInteger)}), Truth::False); // a NULL item never matches

    auto between = [](TQORVariant v, TQORVariant low, TQORVariant high, bool negated = false) {
        return Eval(*Bool(negated ? ekNotBetween : ekBetween, List(C(v), C(low), C(high))));
    };
    EXPECT_EQ(between(Int(1), Int(1), Int(3)), Truth::True);
    EXPECT_EQ(between(Int(3), Int(1), Int(3)), Truth::True);
    EXPECT_EQ(between(Int(4), Int(1), Int(3)), Truth::False);
    EXPECT_EQ(between(Int(0), Int(1), Int(3)), Truth::False);
    EXPECT_EQ(between(Int(4), Int(1), Int(3), true), Truth::True);
    EXPECT_EQ(between(Int(2), Int(1), Int(3), true), Truth::False);
    EXPECT_EQ(between(Null(bdtInteger), Int(1), Int(3)), Truth::Null);
    EXPECT_EQ(between(Int(2), Null(bdtInteger), Int(3), true), Truth::Null);
    EXPECT_EQ(between(Str("heat"), Str("HE"), Str("HF")), Truth::True); // ignoring case
}

TEST(QORExprNodeTest, LikeNullAndTypeRules) {
    auto like = [](TQORVariant value, TQORVariant pattern, bool negated = false, bool ci = false) {
        return Eval(*Like(C(value), C(pattern), ci, {}, negated));
    };
    // A NULL value is matched as the empty string (an emptied column is NULL in this engine).
    EXPECT_EQ(like(Null(bdtString), Str("%")), Truth::True);
    EXPECT_EQ(like(Null(bdtString), Str("%%")), Truth::False);
    EXPECT_EQ(like(Null(bdtString), Str("%smith%")), Truth::False);
    EXPECT_EQ(like(Null(bdtString), Str("x"), true), Truth::True);
    // A NULL pattern gives NULL, negated or not.
    EXPECT_EQ(like(Str("a"), Null(bdtString)), Truth::Null);
    EXPECT_EQ(like(Str("a"), Null(bdtString), true), Truth::Null);
    EXPECT_EQ(like(Str("Smith"), Str("%smith%")), Truth::False);
    EXPECT_EQ(like(Str("Smith"), Str("%smith%"), false, true), Truth::True);
    EXPECT_EQ(like(Str("Smith"), Str("%smith%"), true), Truth::True);
    // Wide and narrow operands meet as wide strings; a number is compared as its text.
    EXPECT_EQ(like(WStr(u"Ωmega"), Str("_mega")), Truth::True);
    EXPECT_EQ(like(Int(1990), Str("19%")), Truth::True);
    EXPECT_QOR_ERROR(30120, Like(C(Int(1990)), C(Int(19)))->GetValue());
    EXPECT_QOR_ERROR(30120, Like(C(Null(bdtString)), C(Bool(true)))->GetValue());
    auto escaped = Like(C(Str("50%")), C(Str("50\\%")), false, "\\");
    EXPECT_EQ(Eval(*escaped), Truth::True);
}

TEST(QORExprNodeTest, ArithmeticAndResultTypes) {
    auto eval = [](Node node) {
        TQORVariant result(node->GetValue());
        return result;
    };
    // The n-ary sum with a subtracted term: 10 + (-3) + 2.
    auto sum = Arith(ekPlus, C(Int(10)), Arith(ekMinus, C(Int(3))));
    sum->AddChild(C(Int(2)));
    EXPECT_EQ(sum->GetValue().AsInteger(), 9);
    EXPECT_EQ(sum->GetDataType(), fdtInteger);
    // Type promotion of the value arithmetic: INTEGER + CARDINAL in LARGEINT, INTEGER / INTEGER stays
    // integer.
    TQORVariant cardinal;
    cardinal.SetAsCardinal(4000000000u);
    const auto promoted = eval(Arith(ekPlus, C(Int(1)), C(cardinal)));
    EXPECT_EQ(promoted.DataType(), bdtLargeInt);
    EXPECT_EQ(promoted.AsLargeInt(), 4000000001);
    EXPECT_EQ(eval(Arith(ekDivide, C(Int(7)), C(Int(2)))).AsInteger(), 3);
    EXPECT_EQ(eval(Arith(ekMultiply, C(Int(6)), C(Int(7)))).AsInteger(), 42);
    EXPECT_EQ(Arith(ekPlus, C(Int(1)), C(cardinal))->GetDataType(), fdtLargeInt);
    // Strings concatenate through "+", and the size of the result is the sum of the parts.
    auto concat = Arith(ekPlus, C(Str("ab")), C(Str("cde")));
    EXPECT_EQ(concat->GetValue().AsString(), "abcde");
    EXPECT_EQ(concat->GetDataType(), fdtString);
    EXPECT_EQ(concat->GetDataSize(), 5);
    // NULL operands follow the value rules: a NULL number makes the sum NULL.
    EXPECT_TRUE(eval(Arith(ekPlus, C(Int(1)), C(Null(bdtInteger)))).IsNull());
    EXPECT_TRUE(eval(Arith(ekMinus, C(Null(bdtInteger)))).IsNull());
    // Failures leave a NULL result, and the node evaluates again afterwards.
    auto divide = Arith(ekDivide, C(Int(1)), C(Int(0)));
    EXPECT_QOR_ERROR(30128, divide->GetValue());
    EXPECT_TRUE(divide->Value().IsNull());
    auto overflow = Arith(ekPlus, C(Int(INT32_MAX)), C(Int(1)));
    EXPECT_QOR_ERROR(30125, overflow->GetValue());
    EXPECT_TRUE(overflow->Value().IsNull());
    EXPECT_QOR_ERROR(30126, Arith(ekMultiply, C(Str("a")), C(Int(2)))->GetValue());
    EXPECT_QOR_ERROR(30121, Arith(ekUpper, C(Int(1)))->GetValue());
    // Types: comparisons and predicates are BOOLEAN; constants their own; incompatible children
    // and a NULL constant without type have none.
    EXPECT_EQ(Cmp(ekEqual, C(Int(1)), C(Int(1)))->GetDataType(), fdtLogical);
    EXPECT_EQ(Bool(ekAnd, {})->GetDataType(), fdtLogical);
    EXPECT_EQ(C(Str("abc"))->GetDataSize(), 3);
    EXPECT_EQ(C(WStr(u"abcd"))->GetDataType(), fdtWideString);
    EXPECT_QOR_ERROR(30283, Arith(ekPlus, C(Bool(true)), C(TQORVariant()))->GetDataType());
    TQORVariant date;
    date.SetAsDate(700000);
    EXPECT_QOR_ERROR(30283, Arith(ekPlus, C(date), C(Bool(true)))->GetDataType());
    EXPECT_QOR_ERROR(30284, F("Title")->GetDataType());
    EXPECT_QOR_ERROR(30196, F("Title")->GetValue());
}

TEST(QORExprNodeTest, KindNames) {
    EXPECT_EQ(QORExprKindName(ekNotLike), "NOT LIKE");
    EXPECT_EQ(QORExprKindName(ekCountAll), "COUNT(*)");
    EXPECT_EQ(QORExprKindName(ekIsNotNull), "IS NOT NULL");
    EXPECT_EQ(QORExprKindName(ekBetween), "unknown");
    EXPECT_EQ(QORExprKindName(ekIn), "unknown");
    try {
        Cmp(ekIn, C(Int(1)), C(Int(1)))->GetValue();
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Text(), "Unknown operator: 'unknown'");
    }
}
