/*
 * Gives a constant node its SQL type from the value's base type and, for strings, its text length.
 */
#include "engine/sql/expr/QORExprNodeConst.h"

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"

TQORFieldDataType TQORExprNodeConst::GetDataType() const {
    const auto type = TQORTypeCatalogue::FieldTypeOfBase(value_.DataType());
    if (type == fdtNone) throw EQORException(30283);
    return type;
}

std::int32_t TQORExprNodeConst::GetDataSize() const {
    if (value_.IsNull() || !value_.IsStringType()) return 0;
    // DataSize counts the terminator: a wide "ab" of 6 bytes gives 6 / 2 - 1 = 2, and a narrow
    // "ab" of 3 bytes gives 2.
    return value_.IsWide() ? value_.DataSize() / 2 - 1 : value_.DataSize() - 1;
}
