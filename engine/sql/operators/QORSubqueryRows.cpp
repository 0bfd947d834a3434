/*
 * Gives random access by row number to a subquery's rows over a forward-only reader, and tests
 * whether any first-column value compares to a value as a comparison kind requires.
 */
#include "engine/sql/operators/QORSubqueryRows.h"

#include <algorithm>
#include <stdexcept>

void TQORSubqueryRows::GetValue(std::int64_t row, int column, TQORVariant& value) {
    // The reader only goes forward, so an earlier row, or the first request, rewinds it. For
    // example, asking for row 2 after row 5 rewinds and reads 3 rows.
    if (row < rowNumber_ || rowNumber_ < 0) {
        rows_.Rows->Rewind();
        rowNumber_ = -1;
    }
    while (rowNumber_ < row) {
        if (!rows_.Rows->Next(row_)) throw std::out_of_range("subquery row");
        ++rowNumber_;
    }
    value = row_.at(std::size_t(column));
}

bool TQORSubqueryRows::FindRow(TQORExprKind kind, const TQORVariant& value) {
    auto matches = [&](const TQORRow& row) {
        const int order = QORCompareValues(row.at(0), value);
        switch (kind) {
        case ekEqual:
            return order == 0;
        case ekNotEqual:
            return order != 0;
        case ekGreater:
            return order > 0;
        case ekLess:
            return order < 0;
        case ekGreaterOrEqual:
            return order >= 0;
        case ekLessOrEqual:
            return order <= 0;
        default:
            return false;
        }
    };
    if (const std::vector<TQORRow>* rows = rows_.Rows->MemoryRows())
        return std::any_of(rows->begin(), rows->end(), matches);
    rows_.Rows->Rewind();
    // The scan moves the reader, so the cached position is cleared; the next GetValue then
    // rewinds.
    rowNumber_ = -1;
    TQORRow row;
    while (rows_.Rows->Next(row))
        if (matches(row)) return true;
    return false;
}
