#pragma once
// Ordering and equality of rows as query execution uses them: values compare case-sensitively,
// a NULL sorts before every value and equals another NULL.
#include <vector>

#include "engine/sql/operators/QORAO.h"

struct TQORSortColumn {
    int Column = 0;
    bool Descending = false;
};

// -1, 0 or 1.
int QORCompareValues(const TQORVariant& a, const TQORVariant& b);
int QORCompareRows(const TQORRow& a, const TQORRow& b, const std::vector<TQORSortColumn>& order);
// A NULL-typed value of the column's type.
TQORVariant QORNullOf(const TQORFieldDef& def);

// Stable sort of rows by the order; rows equal under it keep their relative order.
void QORSortRows(std::vector<TQORRow>& rows, const std::vector<TQORSortColumn>& order);
// The order over the first `width` columns, ascending.
std::vector<TQORSortColumn> QORAllColumnsOrder(int width);
