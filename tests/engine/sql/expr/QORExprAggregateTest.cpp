/*
 * Checks the aggregate node one group at a time. A helper builds the node over a constant that
 * stands for a column, resets it, sets the constant to each row's value before each accumulate
 * call, and reads the result. The tests cover NULL skipping, DISTINCT, the result type chosen for
 * each aggregate and argument type, and that a failed accumulate leaves the running group as it
 * was. The calls must come in the order ResetAggregates, then AccumulateAggregates once per row,
 * then GetValue; a further reset starts a fresh group.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/sql/expr/QORExprNodeAggregated.h"
#include "engine/sql/expr/QORExpression.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

using namespace qortest;

namespace {

// A constant whose value the test changes row by row, standing for a column.
struct Column {
    // Points into the node owned by the unique_ptr that Make returns, so it is usable only while
    // the aggregate node that takes that pointer is alive; it stays null when Make is never
    // called, as for COUNT(*).
    TQORExprNodeConst* node = nullptr;
    Node Make(TQORBaseDataType type) {
        auto c = std::make_unique<TQORExprNodeConst>(TQORVariant(type));
        node = c.get();
        return c;
    }
};

// Runs one group through an aggregate: reset, accumulate each row, read.
TQORVariant Aggregate(TQORExprKind kind, bool distinct, const std::vector<TQORVariant>& rows,
                      TQORBaseDataType type = bdtInteger) {
    Column column;
    // COUNT(*) gets no argument node, so column.node stays null and the loop below only counts
    // rows; two NULL rows then give 2, where COUNT of the column gives 0.
    TQORExprNodeAggregated node(kind, distinct, kind == ekCountAll ? nullptr : column.Make(type));
    node.ResetAggregates();
    for (const auto& row : rows) {
        // The constant is set before each accumulate call because the aggregate reads its
        // argument's current value at that moment.
        if (column.node) column.node->SetValue(row);
        node.AccumulateAggregates();
    }
    // The result is copied into a new variant so it outlives node, which is local to this
    // function.
    return TQORVariant(node.GetValue());
}

TQORVariant Flt(double d) {
    TQORVariant v;
    v.SetAsFloat(d);
    return v;
}

} // namespace

TEST(QORExprAggregateTest, NullsAreSkipped) {
    const TQORVariant n = Null(bdtInteger);
    EXPECT_TRUE(Aggregate(ekSum, false, {n, n}).IsNull());
    EXPECT_EQ(Aggregate(ekCount, false, {n, n}).AsInteger(), 0);
    EXPECT_EQ(Aggregate(ekCountAll, false, {n, n}).AsInteger(), 2);
    EXPECT_TRUE(Aggregate(ekAvg, false, {n}).IsNull());
    EXPECT_TRUE(Aggregate(ekMin, false, {}).IsNull());
    // The NULL row is skipped: 1 + 2 = 3, read as LARGEINT because an integer SUM has that result
    // type.
    EXPECT_EQ(Aggregate(ekSum, false, {Int(1), n, Int(2)}).AsLargeInt(), 3);
    EXPECT_EQ(Aggregate(ekCount, false, {Int(1), n, Int(2)}).AsInteger(), 2);
    // MIN passes over the NULLs between the values: of 5, 3 and 4 it keeps 3.
    EXPECT_EQ(Aggregate(ekMin, false, {n, Int(5), n, Int(3), Int(4)}).AsInteger(), 3);
    EXPECT_EQ(Aggregate(ekMax, false, {Int(5), n, Int(7), Int(4)}).AsInteger(), 7);
    // AVG of INTEGER 1 and 2 is 1.5, computed in FLOAT.
    const auto avg = Aggregate(ekAvg, false, {Int(1), n, Int(2)});
    // The result type is FLOAT even though every input is INTEGER, so the division does not
    // truncate 3 / 2 to 1.
    EXPECT_EQ(avg.DataType(), bdtFloat);
    EXPECT_DOUBLE_EQ(avg.AsFloat(), 1.5);
    // MIN and MAX of strings ignore case.
    EXPECT_EQ(Aggregate(ekMin, false, {Str("b"), Str("A"), Str("c")}, bdtString).AsString(), "A");
    EXPECT_EQ(Aggregate(ekMax, false, {Str("b"), Str("C"), Str("a")}, bdtString).AsString(), "C");
}

TEST(QORExprAggregateTest, DistinctCountsEachValueOnce) {
    // The non-NULL values are 1, 2, 2, 3, 1: five rows summing to 9, or the three distinct values
    // 1, 2, 3 summing to 6 with an average of 6 / 3 = 2.0.
    const std::vector<TQORVariant> rows = {Int(1), Int(2), Int(2), Null(bdtInteger), Int(3), Int(1)};
    EXPECT_EQ(Aggregate(ekCount, true, rows).AsInteger(), 3);
    EXPECT_EQ(Aggregate(ekCount, false, rows).AsInteger(), 5);
    EXPECT_EQ(Aggregate(ekSum, true, rows).AsLargeInt(), 6);
    EXPECT_EQ(Aggregate(ekSum, false, rows).AsLargeInt(), 9);
    EXPECT_DOUBLE_EQ(Aggregate(ekAvg, true, rows).AsFloat(), 2.0);
    // Distinct values are told apart case-sensitively.
    EXPECT_EQ(Aggregate(ekCount, true, {Str("Drama"), Str("drama"), Str("Drama")}, bdtString).AsInteger(), 2);
    // A new group starts empty.
    Column column;
    // The same node serves two groups; a count of 2 in the second group shows that ResetAggregates
    // also clears the values already seen, since 4 and 5 were seen in the first.
    TQORExprNodeAggregated node(ekCount, true, column.Make(bdtInteger));
    for (int group = 0; group < 2; ++group) {
        node.ResetAggregates();
        for (int v : {4, 4, 5}) {
            column.node->SetValue(Int(v));
            node.AccumulateAggregates();
        }
        EXPECT_EQ(node.GetValue().AsInteger(), 2);
    }
}

TEST(QORExprAggregateTest, ResultTypes) {
    struct Case {
        TQORExprKind kind;
        TQORVariant argument;
        TQORFieldDataType expected;
    };
    TQORVariant currency;
    currency.SetAsCurrency(1.25);
    TQORVariant small;
    small.SetAsSmallInt(1);
    // Integer SUMs widen to LARGEINT, FLOAT and CURRENCY SUMs keep their type, AVG is FLOAT, MAX
    // keeps the SMALLINT argument type, and COUNT is INTEGER even over a string.
    const Case cases[] = {
        {ekSum, Int(1), fdtLargeInt},   {ekSum, small, fdtLargeInt},     {ekSum, Flt(1), fdtFloat},
        {ekSum, currency, fdtCurrency}, {ekAvg, Int(1), fdtFloat},       {ekMin, Str("a"), fdtString},
        {ekMax, small, fdtSmallInt},    {ekCount, Str("a"), fdtInteger},
    };
    for (const auto& c : cases) {
        // The type is asked of a node that was never reset or accumulated, so it follows from the
        // kind and the argument's type alone.
        TQORExprNodeAggregated node(c.kind, false, C(c.argument));
        EXPECT_EQ(node.GetDataType(), c.expected) << QORExprKindName(c.kind);
        EXPECT_TRUE(node.HasAggregates());
    }
    TQORExprNodeAggregated countAll(ekCountAll, false);
    EXPECT_EQ(countAll.GetDataType(), fdtInteger);
    EXPECT_TRUE(countAll.IsCountAll());
    // SetRowCount gives COUNT(*) its result directly, without accumulating rows.
    countAll.SetRowCount(1234);
    EXPECT_EQ(countAll.GetValue().AsInteger(), 1234);
    // The value of an integer SUM has the result type and does not overflow at 32 bits.
    const auto big = Aggregate(ekSum, false, {Int(INT32_MAX), Int(INT32_MAX)});
    EXPECT_EQ(big.DataType(), bdtLargeInt);
    EXPECT_EQ(big.AsLargeInt(), 2 * static_cast<std::int64_t>(INT32_MAX));
    // An aggregate inside an expression makes the expression an aggregate one.
    TQORExpression e;
    // COUNT(*) + 1: HasAggregates finds the aggregate below the root, while IsCountAll stays false
    // because the expression is more than a lone COUNT(*).
    e.SetRoot(Arith(ekPlus, std::make_unique<TQORExprNodeAggregated>(ekCountAll, false), C(Int(1))));
    EXPECT_TRUE(e.HasAggregates());
    EXPECT_FALSE(e.IsCountAll());
}

TEST(QORExprAggregateTest, FailureLeavesTheGroupUnchanged) {
    Column column;
    // DISTINCT SUM, so a rejected value could wrongly be remembered as seen; the steps below show
    // it is not.
    TQORExprNodeAggregated sum(ekSum, true, column.Make(bdtInteger));
    sum.ResetAggregates();
    column.node->SetValue(Int(5));
    sum.AccumulateAggregates();
    // A string into an integer SUM is rejected.
    column.node->SetValue(Str("x"));
    EXPECT_QOR_ERROR(30132, sum.AccumulateAggregates());
    TQORVariant big;
    // INT64_MAX added to the running 5 overflows, so it is rejected too.
    big.SetAsLargeInt(INT64_MAX);
    column.node->SetValue(big);
    EXPECT_QOR_ERROR(30125, sum.AccumulateAggregates());
    // Neither failure touched the sum, which is still the first row's 5.
    EXPECT_EQ(sum.GetValue().AsLargeInt(), 5);
    // The failed values count neither in the sum nor as seen for DISTINCT: once the sum has room,
    // the same value is taken.
    column.node->SetValue(Int(-5));
    // After -5 the sum is 0, so INT64_MAX now fits; it is accepted because the earlier failure did
    // not record it as seen.
    sum.AccumulateAggregates();
    column.node->SetValue(big);
    sum.AccumulateAggregates();
    EXPECT_EQ(sum.GetValue().AsLargeInt(), INT64_MAX);
    // Three rows counted: 5, -5 and INT64_MAX; the two failed calls add none.
    EXPECT_EQ(sum.RowCounter(), 3);

    // AVG of a string fails on the first row and leaves the result NULL, as for an empty group.
    TQORExprNodeAggregated avg(ekAvg, false, C(Str("x")));
    avg.ResetAggregates();
    EXPECT_QOR_ERROR(30133, avg.AccumulateAggregates());
    EXPECT_TRUE(avg.GetValue().IsNull());
    // A non-aggregate kind fails when asked to accumulate, even without a reset first.
    TQORExprNodeAggregated wrong(ekPlus, false, C(Int(1)));
    EXPECT_QOR_ERROR(30134, wrong.AccumulateAggregates());
}
