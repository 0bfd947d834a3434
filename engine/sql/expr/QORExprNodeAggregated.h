#pragma once
// SUM, AVG, MIN, MAX, COUNT(expr) and COUNT(*), accumulated row by row by the grouping operator:
// ResetAggregates, AccumulateAggregates for each row of a group, then GetValue. NULL arguments
// are skipped (COUNT(*) counts rows). With DISTINCT each distinct argument value (equal under the
// case-sensitive comparison) counts once per group. A failing accumulation leaves the group's
// state as it was before that row.
#include <set>

#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeAggregated : public TQORExprNode {
public:
    // argument is empty for COUNT(*).
    TQORExprNodeAggregated(TQORExprKind kind, bool distinct, Ptr argument = {});

    const TQORVariant& GetValue() override;
    bool HasAggregates() const override { return true; }
    bool IsCountAll() const override { return kind_ == ekCountAll; }
    void ResetAggregates() override;
    void AccumulateAggregates() override;
    void SetRowCount(std::int64_t count) override { counter_ = count; }
    // SUM: the argument's type when it is a float or currency type, else LARGEINT; AVG: FLOAT;
    // MIN, MAX: the argument's; COUNT: INTEGER.
    TQORFieldDataType GetDataType() const override;
    std::int32_t GetDataSize() const override;
    bool CanEvaluateAt(const TQORExprRowSource& source) const override;
    bool UsesOnlyFields(std::string_view) const override { return true; }

    bool Distinct() const { return distinct_; }
    std::int64_t RowCounter() const { return counter_; }

private:
    struct ValueLess {
        bool operator()(const TQORVariant& a, const TQORVariant& b) const;
    };
    // The new running value (SUM, MIN, MAX: the result; AVG: the accumulator) after argument.
    void Combine(const TQORVariant& argument, TQORVariant& running) const;

    bool distinct_;
    std::int64_t counter_ = 0;
    TQORVariant accumulator_; // AVG's sum
    TQORVariant work_;
    std::set<TQORVariant, ValueLess> seen_;
};
