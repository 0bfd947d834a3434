/*
 * Computes ROWNUM and LASTAUTOINC. The opener installed by SetTableOpener lives in a
 * function-local static. The LASTAUTOINC constructor uses it to open the table and find the
 * field's number and type once, and GetValue then reads the cursor's last auto-increment value on
 * each evaluation.
 */
#include "engine/sql/functions/QORExprNodeSystem.h"

#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"

namespace {

TQORReadOnlyTableOpener& InstalledOpener() {
    static TQORReadOnlyTableOpener opener;
    return opener;
}

} // namespace

void TQORExprNodeSystem::SetTableOpener(TQORReadOnlyTableOpener opener) {
    InstalledOpener() = std::move(opener);
}

TQORExprNodeSystem::TQORExprNodeSystem(TQORExprKind kind) : TQORExprNode(kind) {}

TQORExprNodeSystem::TQORExprNodeSystem(const std::string& databaseName, std::string tableName, bool inMemory,
                                       std::string fieldName)
    : TQORExprNode(ekLastAutoinc), tableName_(std::move(tableName)), fieldName_(std::move(fieldName)),
      inMemory_(inMemory) {
    if (!InstalledOpener()) throw EQORException(30040);
    table_ = InstalledOpener()(databaseName, tableName_, inMemory_);
    // fieldNo_ and fieldType_ are fixed here, so GetValue and GetDataType need no further lookup.
    fieldNo_ = table_->FieldDefs.IndexOfName(fieldName_);
    if (fieldNo_ < 0) throw EQORException(30337, fieldName_);
    fieldType_ = table_->FieldDefs.Field(fieldNo_).FieldType;
}

TQORExprNodeSystem::~TQORExprNodeSystem() = default;

const TQORVariant& TQORExprNodeSystem::GetValue() {
    switch (kind_) {
    case ekRowNum:
        value_.Clear(bdtInteger);
        // The counter is incremented before it is read, so the first evaluation gives 1.
        value_.SetAsInteger(static_cast<std::int32_t>(++rowCount_));
        return value_;
    case ekLastAutoinc:
        // A typed value receives the 64-bit number converted to the field's type.
        value_.Clear(TQORTypeCatalogue::BaseTypeOf(fieldType_));
        value_.SetAsLargeInt(table_->GetLastAutoIncValue(fieldNo_));
        return value_;
    default:
        throw EQORException(30338, KindName());
    }
}

TQORFieldDataType TQORExprNodeSystem::GetDataType() const {
    switch (kind_) {
    case ekRowNum:
        return fdtInteger;
    case ekLastAutoinc:
        return fieldType_;
    default:
        throw EQORException(30338, KindName());
    }
}
