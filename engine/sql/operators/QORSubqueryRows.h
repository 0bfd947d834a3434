#pragma once
// A subquery's rows as the expression nodes ask for them: the count, values of a row, and whether
// some row's first column compares with a value as asked.
#include <memory>

#include "engine/sql/expr/QORSubquery.h"
#include "engine/sql/operators/QORRowSet.h"

class TQORSubqueryRows : public TQORSubqueryResult {
public:
    // context: the one the rows were stored in.
    TQORSubqueryRows(std::unique_ptr<TQORExecContext> context, TQORRowSet rows)
        : context_(std::move(context)), rows_(std::move(rows)) {}

    int FieldCount() const override { return static_cast<int>(rows_.Columns.size()); }
    std::int64_t RowCount() const override { return rows_.Rows->Count(); }
    void GetValue(std::int64_t row, int column, TQORVariant& value) override;
    bool FindRow(TQORExprKind kind, const TQORVariant& value) override;

private:
    std::unique_ptr<TQORExecContext> context_;
    TQORRowSet rows_;
    TQORRow row_;                 // the row last read
    std::int64_t rowNumber_ = -1; // its number, -1 before the first read
};
