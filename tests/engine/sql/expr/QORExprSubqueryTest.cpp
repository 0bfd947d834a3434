/*
 * Tests the subquery node against an in-memory result that counts how often it is executed and
 * searched. A scalar subquery must give one column and, when one row is demanded, exactly one row.
 * IN, NOT IN and EXISTS run the subquery and search or inspect its rows, and quantified
 * comparisons (ANY, ALL) test one value against the rows. The counters show that an uncorrelated
 * subquery runs once and an IN with an unchanged probe reuses its last answer, while a correlated
 * subquery runs again on every evaluation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

using namespace qortest;

namespace {

// A subquery result held in memory, counting its runs and searches.
class TableSubquery : public TQORSubquery, public TQORSubqueryResult {
public:
    // The object is both the subquery and its result: Execute returns itself, so the node reads
    // rows straight from this table.
    TableSubquery(std::vector<std::vector<TQORVariant>> rows, int fieldCount, bool correlated = false)
        : rows_(std::move(rows)), fieldCount_(fieldCount), correlated_(correlated) {}
    bool IsCorrelated() const override { return correlated_; }
    // Reports INTEGER whatever the rows hold; the builder below only puts integers in.
    TQORFieldDataType ResultDataType() const override { return fdtInteger; }
    std::int32_t ResultDataSize() const override { return 0; }
    bool CanEvaluateAt(const TQORExprRowSource&) const override { return true; }
    TQORSubqueryResult& Execute() override {
        // Each run is counted so tests can tell a reused result from a fresh execution.
        ++*runs;
        return *this;
    }
    int FieldCount() const override { return fieldCount_; }
    std::int64_t RowCount() const override { return static_cast<std::int64_t>(rows_.size()); }
    void GetValue(std::int64_t row, int column, TQORVariant& value) override {
        // Row and column are used as indexes as given; the node is expected to stay within
        // RowCount and FieldCount.
        value = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    // Searches the first column only and stops at the first row whose value, compared against the
    // probe with the row on the left, satisfies kind.
    bool FindRow(TQORExprKind kind, const TQORVariant& value) override {
        ++*searches;
        for (const auto& row : rows_)
            if (TQORExprNodeComparison::Satisfies(kind, row[0].Compare(value, false, false, false), false))
                return true;
        return false;
    }
    // Shared so a test can keep reading the counts after the subquery is moved into, and owned by,
    // the node.
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    std::shared_ptr<int> searches = std::make_shared<int>(0);

private:
    std::vector<std::vector<TQORVariant>> rows_;
    int fieldCount_;
    bool correlated_;
};

// Every row repeats its integer in each of fieldCount columns, so a multi-column result differs
// from a single-column one only in width; runs and searches, when given, receive this table's
// counters.
std::unique_ptr<TQORExprNodeSubquery> Subquery(std::vector<std::int32_t> values, bool oneRow = false,
                                               int fieldCount = 1, bool correlated = false,
                                               std::shared_ptr<int>* runs = nullptr,
                                               std::shared_ptr<int>* searches = nullptr) {
    std::vector<std::vector<TQORVariant>> rows;
    for (auto v : values)
        rows.push_back(std::vector<TQORVariant>(static_cast<std::size_t>(fieldCount), Int(v)));
    auto table = std::make_unique<TableSubquery>(std::move(rows), fieldCount, correlated);
    if (runs) *runs = table->runs;
    if (searches) *searches = table->searches;
    return std::make_unique<TQORExprNodeSubquery>(std::move(table), true, oneRow);
}

// Builds "value kind quantifier (rows)" with the constant on the left, case-sensitive, not partial
// and strict.
Truth Quantified(TQORExprKind kind, std::uint8_t quantifier, std::int32_t value,
                 std::vector<std::int32_t> rows) {
    TQORExprNodeComparison node(kind, false, false, true, C(Int(value)), Subquery(std::move(rows)),
                                quantifier);
    return TruthOf(node.GetValue());
}

} // namespace

TEST(QORExprSubqueryTest, ScalarSubqueriesNeedOneColumnAndOneRow) {
    // One column and one row with a single row demanded: the scalar value is that row's 5.
    EXPECT_EQ(Subquery({5}, true)->GetValue().AsInteger(), 5);
    // With no row demanded, an empty result gives NULL instead of an error.
    EXPECT_TRUE(Subquery({}, false)->GetValue().IsNull());
    // Too many rows, no row where one is demanded, and two columns each fail; the width check
    // applies inside IN as well.
    EXPECT_QOR_ERROR(20247, Subquery({1, 2}, true)->GetValue());
    EXPECT_QOR_ERROR(20249, Subquery({}, true)->GetValue());
    EXPECT_QOR_ERROR(20246, Subquery({1}, false, 2)->GetValue());
    auto in = Bool(ekIn, List(C(Int(1)), Subquery({1}, false, 2)));
    EXPECT_QOR_ERROR(20246, in->GetValue());
}

TEST(QORExprSubqueryTest, InExistsAndQuantifiedComparisons) {
    std::shared_ptr<int> runs, searches;
    auto subquery = Subquery({1, 3, 5}, false, 1, false, &runs, &searches);
    // A raw pointer is kept so the probe can be changed after the IN node takes ownership of it.
    auto* probe = new TQORExprNodeConst(Int(3));
    auto in = Bool(ekIn, List(Node(probe), std::move(subquery)));
    EXPECT_EQ(TruthOf(in->GetValue()), Truth::True);
    // The same probe again: the search count at the end is 2 (one for 3, one for 4), so this
    // evaluation did not search.
    EXPECT_EQ(TruthOf(in->GetValue()), Truth::True); // the same value: the last answer is reused
    probe->SetValue(Int(4));
    EXPECT_EQ(TruthOf(in->GetValue()), Truth::False);
    EXPECT_EQ(*runs, 1); // uncorrelated: run once
    EXPECT_EQ(*searches, 2);
    // 4 is in neither row of {1, 3}, so NOT IN is TRUE.
    auto notIn = Bool(ekNotIn, List(C(Int(4)), Subquery({1, 3})));
    EXPECT_EQ(TruthOf(notIn->GetValue()), Truth::True);

    std::shared_ptr<int> correlatedRuns;
    // Marked correlated, so each evaluation runs the subquery again.
    auto correlated = Bool(ekExists, List(Subquery({1}, false, 1, true, &correlatedRuns)));
    EXPECT_EQ(TruthOf(correlated->GetValue()), Truth::True);
    EXPECT_EQ(TruthOf(correlated->GetValue()), Truth::True);
    EXPECT_EQ(*correlatedRuns, 2); // correlated: run for every evaluation
    // EXISTS over an empty result is FALSE.
    EXPECT_EQ(TruthOf(Bool(ekExists, List(Subquery({})))->GetValue()), Truth::False);

    // 4 > 1 makes ANY TRUE; 1 exceeds neither 1 nor 5; 6 exceeds both, so ALL holds; 5 > 5 fails,
    // so ALL does not; 1 <= 1 and 1 <= 5; 5 = 5 for ANY; 5 <> 5 fails, so ALL is FALSE.
    EXPECT_EQ(Quantified(ekGreater, qqAny, 4, {1, 5}), Truth::True);
    EXPECT_EQ(Quantified(ekGreater, qqAny, 1, {1, 5}), Truth::False);
    EXPECT_EQ(Quantified(ekGreater, qqAll, 6, {1, 5}), Truth::True);
    EXPECT_EQ(Quantified(ekGreater, qqAll, 5, {1, 5}), Truth::False);
    EXPECT_EQ(Quantified(ekLessOrEqual, qqAll, 1, {1, 5}), Truth::True);
    EXPECT_EQ(Quantified(ekEqual, qqAny, 5, {1, 5}), Truth::True);
    EXPECT_EQ(Quantified(ekNotEqual, qqAll, 5, {1, 5}), Truth::False);
    // An empty result makes both ANY and ALL FALSE.
    EXPECT_EQ(Quantified(ekGreater, qqAll, 6, {}), Truth::False);
    EXPECT_EQ(Quantified(ekGreater, qqAny, 6, {}), Truth::False);
}
