#pragma once
// Rows handed out again in an order. They are kept in memory up to the execution's row limit;
// beyond it they move to a work table with an index over the order columns, which spills to
// temporary files, and are read back through that index.
#include <memory>
#include <vector>

#include "engine/core/QORCursor.h"
#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORRowOrder.h"

// A work-table field for values of a column: auto-increment types become the plain integer of
// the same size (a work table numbers nothing itself), a type no value told becomes a string.
TQORFieldDef QORResultFieldDef(const std::string& name, TQORFieldDataType type, std::int32_t size);
// The type of a column's first non-NULL value among rows (fdtNone when every value is NULL).
TQORFieldDataType QORTypeFromValues(const std::vector<TQORRow>& rows, std::size_t column);

// Appends a row to a work table (whose fields are the row's columns, in order).
void QORAppendRow(TQORCursor& cursor, const TQORRow& row);

class TQORSortedRows {
public:
    TQORSortedRows(TQORExecContext& context, const std::vector<TQORAOColumn>& columns,
                   std::vector<TQORSortColumn> order);

    void Add(const TQORRow& row);
    // Ends adding and starts reading from the first row in order.
    void Finish();
    // The next row in order; false at the end.
    bool Next(TQORRow& row);
    bool Spilled() const { return table_ != nullptr; }

private:
    void Spill();

    TQORExecContext& context_;
    const std::vector<TQORAOColumn>& columns_;
    std::vector<TQORSortColumn> order_;
    std::vector<TQORRow> rows_;
    std::size_t next_ = 0;
    std::unique_ptr<TQORCursor> table_;
};
