/*
 * Wraps a subquery so that the expression tree can use its result as a scalar, a row, an IN list
 * or an EXISTS test. Every use goes through Result, which runs the subquery when needed, checks
 * the column and row counts the node was built for, and keeps the result of an uncorrelated
 * subquery. The last IN probe and its answer are kept beside that result, and they are forgotten
 * whenever the result is.
 */
#include "engine/sql/expr/QORExprNodeSubquery.h"

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"

TQORExprNodeSubquery::TQORExprNodeSubquery(std::unique_ptr<TQORSubquery> subquery, bool oneColumn,
                                           bool oneRow)
    : TQORExprNode(ekNone), subquery_(std::move(subquery)), oneColumn_(oneColumn), oneRow_(oneRow) {}

TQORSubqueryResult& TQORExprNodeSubquery::Result() {
    // An uncorrelated result is reused. A correlated subquery runs again on each call, because its
    // outer row may have changed.
    if (result_ && !subquery_->IsCorrelated()) return *result_;
    result_ = nullptr;
    // The kept probe answer belonged to the old result, so it must not answer for the new one.
    haveProbe_ = false;
    auto& result = subquery_->Execute();
    // The shape checks run on every fresh result. A correlated subquery may therefore fail with
    // 20247 only for those outer rows that give it two rows.
    if (oneColumn_ && result.FieldCount() != 1) throw EQORException(20246, result.FieldCount());
    if (oneRow_) {
        if (result.RowCount() == 0) throw EQORException(20249);
        if (result.RowCount() > 1) throw EQORException(20247);
    }
    result_ = &result;
    return result;
}

const TQORVariant& TQORExprNodeSubquery::GetValue() {
    auto& result = Result();
    if (result.RowCount() == 0)
        value_.Clear();
    else
        result.GetValue(0, 0, value_);
    return value_;
}

void TQORExprNodeSubquery::RefreshSubquery() {
    result_ = nullptr;
    haveProbe_ = false;
}

const TQORVariant* TQORExprNodeSubquery::GetRowValue(int index) {
    auto& result = Result();
    // index is a 0-based column position, so -1 or FieldCount give nullptr rather than an
    // exception.
    if (result.RowCount() == 0 || index < 0 || index >= result.FieldCount()) return nullptr;
    result.GetValue(0, index, rowValue_);
    return &rowValue_;
}

TQORFieldDataType TQORExprNodeSubquery::GetDataType() const {
    const auto type = subquery_->ResultDataType();
    if (type == fdtNone) throw EQORException(30283);
    return type;
}

std::int32_t TQORExprNodeSubquery::GetDataSize() const {
    return subquery_->ResultDataSize();
}

bool TQORExprNodeSubquery::HasRows() {
    return Result().RowCount() > 0;
}

bool TQORExprNodeSubquery::Contains(const TQORVariant& value) {
    auto& result = Result();
    const bool correlated = subquery_->IsCorrelated();
    // An uncorrelated result cannot change, so repeating the same IN value row after row reuses
    // the last answer without calling FindRow.
    if (!correlated && haveProbe_ && value.Compare(lastProbe_, true, false, false) == QOR_CMP_EQUAL)
        return lastProbeResult_;
    const bool found = result.FindRow(ekEqual, value);
    if (!correlated) {
        lastProbe_ = value;
        lastProbeResult_ = found;
        haveProbe_ = true;
    }
    return found;
}

bool TQORExprNodeSubquery::FindRow(TQORExprKind kind, const TQORVariant& value) {
    return Result().FindRow(kind, value);
}

bool QORHasSubquery(const TQORExprNode& node) {
    // The check walks the whole tree depth-first and stops at the first subquery node.
    if (dynamic_cast<const TQORExprNodeSubquery*>(&node)) return true;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (QORHasSubquery(node.Child(i))) return true;
    return false;
}
