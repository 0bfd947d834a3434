#pragma once
// A subquery used as a scalar value, an IN list, an EXISTS test or the right side of a
// quantified comparison. An uncorrelated subquery runs once and its result is kept; a correlated
// one runs again on every evaluation. The running itself is query execution's (TQORSubquery).
#include <memory>

#include "engine/sql/expr/QORExprNode.h"
#include "engine/sql/expr/QORSubquery.h"

class TQORExprNodeSubquery : public TQORExprNode {
public:
    // oneColumn: the result must have exactly one column (IN, quantified comparisons, scalars);
    // oneRow: a scalar used in a comparison must give exactly one row.
    TQORExprNodeSubquery(std::unique_ptr<TQORSubquery> subquery, bool oneColumn, bool oneRow);

    // The first column of the first row, NULL when there is no row.
    const TQORVariant& GetValue() override;
    // Forgets a kept result so that the next use runs the subquery again.
    void RefreshSubquery() override;
    // The given column of the first row, nullptr when there is no row or no such column.
    const TQORVariant* GetRowValue(int index) override;
    TQORFieldDataType GetDataType() const override;
    std::int32_t GetDataSize() const override;
    void BindToOperator(const TQORExprRowSource& source) override { subquery_->BindOuter(source); }
    bool CanEvaluateAt(const TQORExprRowSource& source) const override {
        return subquery_->CanEvaluateAt(source);
    }

    // The subquery gives a whole row (UPDATE ... SET (a, b) = (SELECT ...)): any number of
    // columns and rows, read with GetRowValue.
    void SetRowValued() {
        oneColumn_ = false;
        oneRow_ = false;
    }

    const TQORSubquery& Subquery() const { return *subquery_; }
    bool OneColumn() const { return oneColumn_; }
    bool OneRow() const { return oneRow_; }

    bool HasRows();
    // Whether the first column holds value (exact, case-sensitive). For an uncorrelated subquery
    // the answer for the last value asked is kept and reused for an equal value.
    bool Contains(const TQORVariant& value);
    // Whether some row satisfies "first column <kind> value".
    bool FindRow(TQORExprKind kind, const TQORVariant& value);

private:
    TQORSubqueryResult& Result();

    std::unique_ptr<TQORSubquery> subquery_;
    bool oneColumn_;
    bool oneRow_;
    TQORSubqueryResult* result_ = nullptr;
    TQORVariant rowValue_;
    bool haveProbe_ = false;
    TQORVariant lastProbe_;
    bool lastProbeResult_ = false;
};

// Whether a subquery node is in the tree under node (node included).
bool QORHasSubquery(const TQORExprNode& node);
