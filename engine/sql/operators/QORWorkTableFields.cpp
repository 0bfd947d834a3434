/*
 * Works out a work table's field definitions from the rows it will hold. The constructor makes one
 * entry per declared column and keeps a size only for string and byte types. Add(row) then types
 * any untyped column and widens sized columns to fit each value, and Add(other) merges what
 * another collector gathered. Fields turns the result into definitions through QORResultFieldDef,
 * so it should be called only after every row has been added.
 */
#include "engine/sql/operators/QORWorkTableFields.h"

#include <algorithm>

#include "engine/core/QORTypeCatalogue.h"

namespace {

// Only string and byte-array fields carry a size. Every other column keeps size 0, so taking the
// max of two sizes never gives such a column a size.
bool IsSized(TQORFieldDataType type) {
    return QORIsStringFieldType(type) || QORIsByteArrayFieldType(type);
}

// The size a field of the type needs to hold the value: bytes for a narrow string, UTF-16 units
// for a wide one. A value of the other width is converted on the way in: a UTF-8 text has at
// least as many bytes as UTF-16 units, and at most three bytes per unit.
std::int32_t NeededSize(const TQORVariant& value, TQORFieldDataType type) {
    // NULL needs no room. For a byte value, DataSize less one is taken as its length, and a value
    // of a non-byte type adds nothing to a byte field.
    if (value.IsNull()) return 0;
    if (QORIsByteArrayFieldType(type))
        return value.DataType() == bdtBytes || value.DataType() == bdtVarBytes ? value.DataSize() - 1 : 0;
    const bool wideField = QORIsWideStringFieldType(type);
    if (!value.IsStringType())
        return static_cast<std::int32_t>(wideField ? value.AsWideString().size() : value.AsString().size());
    // For a string value, DataSize includes a terminator. A wide "abc" has DataSize 8, which gives
    // 8/2-1 = 3 units, so a narrow field then needs 3*3 = 9 bytes.
    const std::int32_t units = value.IsWide() ? value.DataSize() / 2 - 1 : value.DataSize() - 1;
    return value.IsWide() && !wideField ? units * 3 : units;
}

} // namespace

// For example, an fdtAutoincLargeInt column becomes fdtLargeInt, and a string column whose values
// were all NULL (size 0) is given size 1.
TQORFieldDef QORResultFieldDef(const std::string& name, TQORFieldDataType type, std::int32_t size) {
    static const std::pair<TQORFieldDataType, TQORFieldDataType> kPlain[] = {
        {fdtAutoinc, fdtInteger},        {fdtAutoincShortInt, fdtShortInt}, {fdtAutoincSmallInt, fdtSmallInt},
        {fdtAutoincInteger, fdtInteger}, {fdtAutoincLargeInt, fdtLargeInt}, {fdtAutoincByte, fdtByte},
        {fdtAutoincWord, fdtWord},       {fdtAutoincCardinal, fdtCardinal}};
    for (const auto& [autoinc, plain] : kPlain)
        if (type == autoinc) type = plain;
    if (TQORTypeCatalogue::BaseTypeOf(type) == bdtNone) type = fdtString;
    TQORFieldDef def;
    def.Name = name;
    def.SetFieldType(type, IsSized(type) ? std::max<std::int32_t>(size, 1) : 0);
    return def;
}

std::vector<TQORFieldDef> QORColumnDefs(const std::vector<TQORAOColumn>& columns) {
    std::vector<TQORFieldDef> defs;
    defs.reserve(columns.size());
    for (const TQORAOColumn& column : columns)
        defs.push_back(column.Def);
    return defs;
}

TQORWorkTableFields::TQORWorkTableFields(const std::vector<TQORFieldDef>& columns) {
    columns_.reserve(columns.size());
    for (const TQORFieldDef& def : columns)
        columns_.push_back({def.FieldType, IsSized(def.FieldType) ? def.Size : 0});
}

void TQORWorkTableFields::Add(const TQORRow& row) {
    // Rows and column lists of unequal length are matched only over their common prefix. A NULL
    // neither types an untyped column nor widens a column.
    for (std::size_t i = 0; i < columns_.size() && i < row.size(); ++i) {
        TColumn& column = columns_[i];
        const TQORVariant& value = row[i];
        if (value.IsNull()) continue;
        if (column.Type == fdtNone) column.Type = TQORTypeCatalogue::FieldTypeOfBase(value.DataType());
        if (IsSized(column.Type)) column.Size = std::max(column.Size, NeededSize(value, column.Type));
    }
}

void TQORWorkTableFields::Add(const TQORWorkTableFields& other) {
    for (std::size_t i = 0; i < columns_.size() && i < other.columns_.size(); ++i) {
        TColumn& column = columns_[i];
        if (column.Type == fdtNone) column.Type = other.columns_[i].Type;
        column.Size = std::max(column.Size, other.columns_[i].Size);
    }
}

TQORFieldDefs TQORWorkTableFields::Fields(const std::vector<std::string>& names) const {
    TQORFieldDefs fields;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // names.at throws std::out_of_range when there are fewer names than columns.
        const TQORFieldDef def = QORResultFieldDef(names.at(i), columns_[i].Type, columns_[i].Size);
        fields.AddField(def.Name, def.FieldType, def.Size);
    }
    return fields;
}

TQORFieldDefs TQORWorkTableFields::Fields() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        names.push_back("C" + std::to_string(i));
    return Fields(names);
}
