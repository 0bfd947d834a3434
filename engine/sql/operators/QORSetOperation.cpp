/*
 * Combines the row sets of two query expressions by UNION, INTERSECT or EXCEPT and adds one
 * explain line naming the operation. CORRESPONDING first narrows and reorders both sides to the
 * matched columns. The two sides must then have equal column counts. The result takes the left
 * side's columns, with string columns widened to the right side's size. UNION pours both sides
 * into one store. INTERSECT and EXCEPT copy each side into a store ordered on all columns and
 * merge them run by run.
 */
#include "engine/sql/operators/QORSetOperation.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "engine/sql/parser/QORSQLSelect.h"

namespace {

// The CORRESPONDING column pairs (left, right): the BY list, or the names both sides have.
std::vector<std::pair<int, int>> CorrespondingColumns(const TQORRowSet& left, const TQORRowSet& right,
                                                      const std::vector<std::string>& by) {
    // With a BY list every name must exist on both sides (else error 10305); without one, each
    // left column whose name the right side also has is paired, in the left side's order.
    std::vector<std::pair<int, int>> columns;
    if (!by.empty()) {
        for (const std::string& name : by) {
            const int l = QORFindInRowSet(left, name), r = QORFindInRowSet(right, name);
            if (l < 0 || r < 0) throw EQORException(10305, name);
            columns.emplace_back(l, r);
        }
        return columns;
    }
    for (const TQORFieldDef& column : left.Columns) {
        const int r = QORFindInRowSet(right, column.Name);
        if (r >= 0) columns.emplace_back(QORFindInRowSet(left, column.Name), r);
    }
    return columns;
}

// Keeps only the given columns, in that order.
void Project(TQORExecContext& context, TQORRowSet& set, const std::vector<int>& columns) {
    TQORRowSet projected;
    for (int column : columns) {
        projected.Columns.push_back(set.Columns[std::size_t(column)]);
        projected.DisplayNames.push_back(set.DisplayNames[std::size_t(column)]);
    }
    // Each row is rebuilt from the picked values only, so positions in the new rows follow the
    // order of columns.
    projected.Rows =
        QORCopyRows(*set.Rows, std::make_unique<TQORRowStore>(context, projected.Columns), [&](TQORRow& row) {
            TQORRow picked;
            for (int column : columns)
                picked.push_back(std::move(row[std::size_t(column)]));
            row = std::move(picked);
            return TQORTake::Add;
        });
    set = std::move(projected);
}

} // namespace

TQORRowSet QORCombineRowSets(TQORExecContext& context, const TQORQueryExprNode& node, TQORRowSet left,
                             TQORRowSet right, const std::vector<TQORSortKey>* order, std::string& explain) {
    if (node.Corresponding) {
        const auto pairs = CorrespondingColumns(left, right, node.CorrespondingBy);
        // Two sides with no shared column leave nothing to combine, so this is an error rather
        // than an empty result.
        if (pairs.empty()) throw EQORException(10337, 0);
        std::vector<int> leftColumns, rightColumns;
        for (const auto& [l, r] : pairs) {
            leftColumns.push_back(l);
            rightColumns.push_back(r);
        }
        Project(context, left, leftColumns);
        Project(context, right, rightColumns);
    }
    if (left.Columns.size() != right.Columns.size())
        throw EQORException(10338, static_cast<int>(left.Columns.size()),
                            static_cast<int>(right.Columns.size()));
    // For example, a left string of size 10 against a right one of size 20 becomes size 20, so
    // that right-side values stored under the left column definitions fit.
    for (std::size_t i = 0; i < left.Columns.size(); ++i)
        if (QORIsStringFieldType(left.Columns[i].FieldType) && right.Columns[i].Size > left.Columns[i].Size)
            left.Columns[i].SetFieldType(left.Columns[i].FieldType, right.Columns[i].Size);

    TQORRowSet result;
    result.Columns = left.Columns;
    result.DisplayNames = left.DisplayNames;
    const std::vector<TQORSortColumn> resultOrder =
        order ? QORRowSetOrder(result, *order) : std::vector<TQORSortColumn>();
    const int width = static_cast<int>(result.Columns.size());
    const std::vector<TQORSortColumn> allColumns = QORAllColumnsOrder(width);
    const std::string all = node.All ? " all" : "";
    if (node.Kind == TQORSetOperation::Union) {
        // Without ALL the rows are ordered on every column first, so that repeats meet.
        auto rows =
            std::make_unique<TQORRowStore>(context, result.Columns, node.All ? resultOrder : allColumns);
        TQORRow row;
        for (TQORRowSet* side : {&left, &right}) {
            side->Rows->Rewind();
            while (side->Rows->Next(row))
                rows->Add(std::move(row));
        }
        rows->Finish();
        explain += "  union" + all + "\n";
        if (node.All) {
            result.Rows = std::move(rows);
            return result;
        }
        // The store is ordered on every column, so equal rows lie next to each other; only a row
        // that starts a new run is kept, and the copy goes into a store under the requested order.
        TQORRunStarts starts(width);
        result.Rows =
            QORCopyRows(*rows, std::make_unique<TQORRowStore>(context, result.Columns, resultOrder),
                        [&](TQORRow& next) { return starts.IsNew(next) ? TQORTake::Add : TQORTake::Skip; });
        return result;
    }
    const bool intersect = node.Kind == TQORSetOperation::Intersect;
    auto leftRows =
        QORCopyRows(*left.Rows, std::make_unique<TQORRowStore>(context, result.Columns, allColumns));
    auto rightRows =
        QORCopyRows(*right.Rows, std::make_unique<TQORRowStore>(context, right.Columns, allColumns));
    result.Rows = std::make_unique<TQORRowStore>(context, result.Columns, resultOrder);
    TQORRow l, r, run;
    bool haveLeft = leftRows->Next(l), haveRight = rightRows->Next(r);
    while (haveLeft) {
        // Each pass handles one run of equal left rows: count it, skip right rows that sort before
        // it, then count the equal right rows; right rows with no left match are passed over.
        run = l;
        std::size_t inLeft = 0, inRight = 0;
        for (; haveLeft && QORCompareRows(l, run, allColumns) == 0; haveLeft = leftRows->Next(l))
            ++inLeft;
        while (haveRight && QORCompareRows(r, run, allColumns) < 0)
            haveRight = rightRows->Next(r);
        for (; haveRight && QORCompareRows(r, run, allColumns) == 0; haveRight = rightRows->Next(r))
            ++inRight;
        // For example, with 3 equal left rows and 1 equal right row: INTERSECT ALL keeps 1, EXCEPT
        // ALL keeps 2, INTERSECT keeps 1 and EXCEPT keeps 0.
        std::size_t keep = 0;
        if (intersect)
            keep = node.All ? std::min(inLeft, inRight) : (inRight > 0 ? 1 : 0);
        else
            keep = node.All ? (inLeft > inRight ? inLeft - inRight : 0) : (inRight == 0 ? 1 : 0);
        for (std::size_t i = 0; i < keep; ++i)
            result.Rows->Add(run);
    }
    result.Rows->Finish();
    explain += std::string(intersect ? "  intersect" : "  except") + all + "\n";
    return result;
}
