#pragma once
// The current record of a table cursor as the row source of expressions: the columns are the
// table's fields, reached by their names alone or qualified by the table's qualifier (its alias or
// name), and subqueries run with the given runner, with this record as the outer row of a
// correlated one. UPDATE and DELETE bind their WHERE and SET expressions to it when those hold
// subqueries.
#include <string>
#include <string_view>

#include "engine/core/QORCursor.h"
#include "engine/sql/expr/QORExprRowSource.h"

class TQORCursorRowSource : public TQORExprRowSource {
public:
    TQORCursorRowSource(TQORCursor& cursor, std::string qualifier, TQORSubqueryRunner& runner)
        : cursor_(cursor), qualifier_(std::move(qualifier)), runner_(runner) {}

    int FindColumn(std::string_view tableName, std::string_view fieldName, bool& ambiguous) const override;
    const TQORFieldDef& ColumnDef(int column) const override;
    // The field's value in the cursor's record buffer (a BLOB field's content).
    void GetColumnValue(int column, TQORVariant& value) const override;
    bool IsGrouping() const override { return false; }
    TQORSubqueryRunner* SubqueryRunner() const override { return &runner_; }
    bool HasQualifier(std::string_view tableName) const override;

private:
    TQORCursor& cursor_;
    std::string qualifier_;
    TQORSubqueryRunner& runner_;
};
