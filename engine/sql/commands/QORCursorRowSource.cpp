/*
 * Answers column lookups for expressions from one cursor. FindColumn maps a field name, optionally
 * qualified, to its field number. ColumnDef and GetColumnValue then take that number as the column
 * and read the cursor's current record.
 */
#include "engine/sql/commands/QORCursorRowSource.h"

#include "engine/core/QORAssert.h"
#include "engine/sql/operators/QORRowValues.h"
#include "platform/os/QORCaseMapping.h"

int TQORCursorRowSource::FindColumn(std::string_view tableName, std::string_view fieldName,
                                    bool& ambiguous) const {
    // Field names of one table are unique.
    ambiguous = false;
    // A qualifier other than this table's means the column is not here; an unqualified name always
    // searches the fields.
    if (!tableName.empty() && !HasQualifier(tableName)) return kNoColumn;
    const std::int32_t fieldNo = cursor_.FieldDefs.IndexOfName(fieldName);
    // A negative result from IndexOfName becomes kNoColumn.
    return fieldNo < 0 ? kNoColumn : fieldNo;
}

// Column numbers are those FindColumn gave.
const TQORFieldDef& TQORCursorRowSource::ColumnDef(int column) const {
    QOR_ASSERT(column >= 0 && column < cursor_.FieldDefs.Count());
    return cursor_.FieldDefs.Field(column);
}

void TQORCursorRowSource::GetColumnValue(int column, TQORVariant& value) const {
    QOR_ASSERT(column >= 0 && column < cursor_.FieldDefs.Count());
    value = QORReadRowValue(cursor_, column);
}

bool TQORCursorRowSource::HasQualifier(std::string_view tableName) const {
    return TQORCaseMapping::SameText(qualifier_, tableName);
}
