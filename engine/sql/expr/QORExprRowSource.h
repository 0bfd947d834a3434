#pragma once
// The row source of a field node bound to a relational operator of query execution: the operator
// names its columns, resolves (table-qualified) names and hands out the values of its current row.
#include <cstdint>
#include <string_view>

#include "engine/core/QORFieldDef.h"
#include "engine/core/QORVariant.h"

class TQORSubqueryRunner;

class TQORExprRowSource {
public:
    static constexpr int kNoColumn = -1;

    virtual ~TQORExprRowSource() = default;
    // The first column of a name (tableName empty for an unqualified name), kNoColumn when none
    // has it; ambiguous tells whether further columns have it too.
    virtual int FindColumn(std::string_view tableName, std::string_view fieldName, bool& ambiguous) const = 0;
    virtual const TQORFieldDef& ColumnDef(int column) const = 0;
    // Sets value to the column's value in the current row.
    virtual void GetColumnValue(int column, TQORVariant& value) const = 0;
    // True for an operator that groups rows, the only place where aggregates can be evaluated.
    virtual bool IsGrouping() const = 0;
    // What runs the subqueries of expressions bound to this source; nullptr where none can run.
    virtual TQORSubqueryRunner* SubqueryRunner() const { return nullptr; }
    // Whether some column is reached by this table qualifier (an alias or a table name).
    virtual bool HasQualifier(std::string_view tableName) const { return false; }
};
