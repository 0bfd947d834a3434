#pragma once
// The fixed 60-row type catalogue: (type name, field data type, base data type, component field
// type). Several rows may share a field data type (aliases such as VARCHAR for STRING). Every
// lookup scans from the first row and takes the first match, so the row order decides which
// name, field type or component type a lookup gives.
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/QORComponentFieldType.h"
#include "engine/core/QORDataTypes.h"

struct TQORTypeCatalogueRow {
    std::string_view Name;
    TQORFieldDataType FieldType;
    TQORBaseDataType BaseType;
    TQORComponentFieldType ComponentType;
};

class TQORTypeCatalogue {
public:
    static std::span<const TQORTypeCatalogueRow> Rows();

    // 0 when no row has the field data type.
    static TQORBaseDataType BaseTypeOf(TQORFieldDataType fieldType);
    static TQORComponentFieldType ComponentTypeOf(TQORFieldDataType fieldType);
    // 0 when no row has the base data type.
    static TQORFieldDataType FieldTypeOfBase(TQORBaseDataType baseType);
    // Fails with 30289 "Unknown DataType: '%s'" when no row has the component type.
    static TQORFieldDataType FieldTypeOfComponent(TQORComponentFieldType componentType);
    // "Unknown" when no row has the code.
    static std::string_view FieldTypeName(TQORFieldDataType fieldType);
    static std::string_view BaseTypeName(TQORBaseDataType baseType);
    // The field data type of a type name, case-insensitive (for declarations); nothing when unknown.
    static std::optional<TQORFieldDataType> FieldTypeOfName(std::string_view name);
};
