/*
 * Resolves ORDER BY keys against a row set's columns and copies rows between stores under a
 * per-row verdict. TQORRunStarts and TQORRowWindow are stateful verdicts for dropping repeats and
 * applying TOP. Each must be fed rows in reading order.
 */
#include "engine/sql/operators/QORRowSet.h"

#include "engine/core/QORException.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "platform/os/QORCaseMapping.h"

int QORFindInRowSet(const TQORRowSet& rows, const std::string& name) {
    for (std::size_t i = 0; i < rows.Columns.size(); ++i)
        if (TQORCaseMapping::SameText(rows.Columns[i].Name, name)) return static_cast<int>(i);
    return -1;
}

std::vector<TQORSortColumn> QORRowSetOrder(const TQORRowSet& rows, const std::vector<TQORSortKey>& keys) {
    std::vector<TQORSortColumn> columns;
    for (const TQORSortKey& key : keys) {
        int column = -1;
        // Numbers are 1-based: ORDER BY 2 on three columns gives column 1, and 4 throws 20243. A
        // key numbered 0 or less falls through to its name.
        if (key.ColumnNumber > 0) {
            if (key.ColumnNumber > static_cast<int>(rows.Columns.size()))
                throw EQORException(20243, key.ColumnNumber);
            column = key.ColumnNumber - 1;
        }
        if (column < 0) column = QORFindInRowSet(rows, key.ColumnName);
        if (column < 0) throw EQORException(30195, key.ColumnName);
        columns.push_back({column, key.Descending});
    }
    return columns;
}

std::unique_ptr<TQORRowStore> QORCopyRows(TQORRowStore& source, std::unique_ptr<TQORRowStore> target,
                                          const std::function<TQORTake(TQORRow&)>& take) {
    source.Rewind();
    TQORRow row;
    while (source.Next(row)) {
        // take may rewrite the row before it is added, as a copy that cuts columns does.
        const TQORTake verdict = take ? take(row) : TQORTake::Add;
        if (verdict == TQORTake::Stop) break;
        if (verdict == TQORTake::Add) target->Add(std::move(row));
    }
    target->Finish();
    return target;
}

bool TQORRunStarts::IsNew(const TQORRow& row) {
    // Compares only with the last run start, so repeats are dropped only when equal rows are
    // adjacent, as in a store sorted on those columns.
    if (any_ && QORCompareRows(previous_, row, order_) == 0) return false;
    previous_ = row;
    any_ = true;
    return true;
}

TQORTake TQORRowWindow::Next() {
    ++seen_;
    if (seen_ < first_) return TQORTake::Skip;
    // With first 3 and count 2: calls 1 and 2 skip, calls 3 and 4 add, call 5 stops.
    if (count_ >= 0 && seen_ >= first_ + count_) return TQORTake::Stop;
    return TQORTake::Add;
}
