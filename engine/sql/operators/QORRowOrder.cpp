/*
 * Gives a three-way comparison of values and of rows under a list of sort columns, a NULL of a
 * column's type, and a stable sort built on that comparison.
 */
#include "engine/sql/operators/QORRowOrder.h"

#include <algorithm>

#include "engine/core/QORCompareBuffers.h"

int QORCompareValues(const TQORVariant& a, const TQORVariant& b) {
    const bool aNull = a.IsNull(), bNull = b.IsNull();
    // Two NULLs give 0; a single NULL sorts first, so NULL against 5 gives -1 and 5 against NULL
    // gives 1.
    if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
    return QORThreeWay(a.Compare(b, true, false, false));
}

int QORCompareRows(const TQORRow& a, const TQORRow& b, const std::vector<TQORSortColumn>& order) {
    for (const TQORSortColumn& key : order) {
        const std::size_t column = std::size_t(key.Column);
        const int result = QORCompareValues(a[column], b[column]);
        // The first differing column decides. Descending only flips its sign, so NULLs come last
        // in a descending column.
        if (result != 0) return key.Descending ? -result : result;
    }
    return 0;
}

TQORVariant QORNullOf(const TQORFieldDef& def) {
    TQORVariant value;
    value.Clear(def.BaseType);
    value.SetNull();
    return value;
}

void QORSortRows(std::vector<TQORRow>& rows, const std::vector<TQORSortColumn>& order) {
    // An empty order leaves the rows as they came.
    if (order.empty()) return;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const TQORRow& a, const TQORRow& b) { return QORCompareRows(a, b, order) < 0; });
}

std::vector<TQORSortColumn> QORAllColumnsOrder(int width) {
    // A negative width gives an empty order rather than a huge allocation.
    std::vector<TQORSortColumn> order(std::size_t(std::max(width, 0)));
    for (int i = 0; i < width; ++i)
        order[std::size_t(i)].Column = i;
    return order;
}
