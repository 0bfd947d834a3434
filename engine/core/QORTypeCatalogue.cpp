/*
 * Answers lookups in both directions between type names, field data types, base data types and
 * component field types, all from the one constant row table kRows. Each lookup is a linear scan
 * through FirstRow that stops at the first row matching one column, so the same table gives
 * different answers depending on the column searched. Misses give bdtNone, fdtNone, ftUnknown,
 * "Unknown" or an empty optional; only FieldTypeOfComponent throws.
 */
#include "engine/core/QORTypeCatalogue.h"

#include <array>
#include <string>

#include "engine/core/QORException.h"

namespace {

using CT = TQORComponentFieldType;

// Row order decides the reverse lookups. WORD precedes BYTE, so ftWord maps back to fdtWord.
// LARGEINT precedes CARDINAL and AUTOINCLARGEINT, so ftLargeint gives fdtLargeInt. TIMESTAMP
// precedes GUID, so ftUnknown gives fdtTimestamp. BLOB precedes WIDEMEMO, so ftBlob gives fdtBlob.
constexpr std::array<TQORTypeCatalogueRow, 60> kRows{{
    {"CHAR", fdtChar, bdtChar, CT::ftFixedChar},
    {"FIXEDCHAR", fdtChar, bdtChar, CT::ftFixedChar},
    {"STRING", fdtString, bdtString, CT::ftString},
    {"VARCHAR", fdtString, bdtString, CT::ftString},
    {"VARCHAR2", fdtString, bdtString, CT::ftString},
    {"WIDECHAR", fdtWideChar, bdtWideChar, CT::ftWideString},
    {"FIXEDWIDECHAR", fdtWideChar, bdtWideChar, CT::ftWideString},
    {"WIDESTRING", fdtWideString, bdtWideString, CT::ftWideString},
    {"WIDEVARCHAR", fdtWideString, bdtWideString, CT::ftWideString},
    {"SMALLINT", fdtSmallInt, bdtSmallInt, CT::ftSmallint},
    {"SIGNEDINT16", fdtSmallInt, bdtSmallInt, CT::ftSmallint},
    {"SHORTINT", fdtShortInt, bdtShortInt, CT::ftSmallint},
    {"SIGNEDINT8", fdtShortInt, bdtShortInt, CT::ftSmallint},
    {"INTEGER", fdtInteger, bdtInteger, CT::ftInteger},
    {"SIGNEDINT32", fdtInteger, bdtInteger, CT::ftInteger},
    {"LARGEINT", fdtLargeInt, bdtLargeInt, CT::ftLargeint},
    {"INT64", fdtLargeInt, bdtLargeInt, CT::ftLargeint},
    {"SIGNEDINT64", fdtLargeInt, bdtLargeInt, CT::ftLargeint},
    {"WORD", fdtWord, bdtWord, CT::ftWord},
    {"UNSIGNEDINT16", fdtWord, bdtWord, CT::ftWord},
    {"BYTE", fdtByte, bdtByte, CT::ftWord},
    {"UNSIGNEDINT8", fdtByte, bdtByte, CT::ftWord},
    {"CARDINAL", fdtCardinal, bdtCardinal, CT::ftLargeint},
    {"UNSIGNEDINT32", fdtCardinal, bdtCardinal, CT::ftLargeint},
    {"AUTOINC", fdtAutoinc, bdtInteger, CT::ftAutoInc},
    {"AUTOINCSHORTINT", fdtAutoincShortInt, bdtShortInt, CT::ftAutoInc},
    {"AUTOINCSMALLINT", fdtAutoincSmallInt, bdtSmallInt, CT::ftAutoInc},
    {"AUTOINCINTEGER", fdtAutoincInteger, bdtInteger, CT::ftAutoInc},
    {"AUTOINCLARGEINT", fdtAutoincLargeInt, bdtLargeInt, CT::ftLargeint},
    {"AUTOINCBYTE", fdtAutoincByte, bdtByte, CT::ftAutoInc},
    {"AUTOINCWORD", fdtAutoincWord, bdtWord, CT::ftAutoInc},
    {"AUTOINCCARDINAL", fdtAutoincCardinal, bdtCardinal, CT::ftAutoInc},
    {"FLOAT", fdtFloat, bdtFloat, CT::ftFloat},
    {"FLOAT", fdtFloat, bdtFloat, CT::ftBCD}, // serves only the component-type lookup
    {"SINGLE", fdtSingle, bdtSingle, CT::ftFloat},
    {"DOUBLE", fdtFloat, bdtFloat, CT::ftFloat},
    {"EXTENDED", fdtExtended, bdtExtended, CT::ftFloat},
    {"LOGICAL", fdtLogical, bdtLogical, CT::ftBoolean},
    {"BOOLEAN", fdtLogical, bdtLogical, CT::ftBoolean},
    {"BOOL", fdtLogical, bdtLogical, CT::ftBoolean},
    {"BIT", fdtLogical, bdtLogical, CT::ftBoolean},
    {"CURRENCY", fdtCurrency, bdtCurrency, CT::ftCurrency},
    {"MONEY", fdtCurrency, bdtCurrency, CT::ftCurrency},
    {"DATE", fdtDate, bdtDate, CT::ftDate},
    {"TIME", fdtTime, bdtTime, CT::ftTime},
    {"DATETIME", fdtDateTime, bdtDateTime, CT::ftDateTime},
    {"TIMESTAMP", fdtTimestamp, bdtDateTime, CT::ftUnknown},
    {"BYTES", fdtBytes, bdtBytes, CT::ftBytes},
    {"VARBYTES", fdtVarBytes, bdtVarBytes, CT::ftVarBytes},
    {"BLOB", fdtBlob, bdtBlob, CT::ftBlob},
    {"BLOB", fdtBlob, bdtBlob, CT::ftParadoxOle},
    {"BLOB", fdtBlob, bdtBlob, CT::ftTypedBinary},
    {"BLOB", fdtBlob, bdtBlob, CT::ftDBaseOle},
    {"GRAPHIC", fdtGraphic, bdtBlob, CT::ftGraphic},
    {"MEMO", fdtMemo, bdtMemo, CT::ftMemo},
    {"CLOB", fdtMemo, bdtMemo, CT::ftMemo},
    {"FORMATTEDMEMO", fdtFormattedMemo, bdtMemo, CT::ftFmtMemo},
    {"WIDEMEMO", fdtWideMemo, bdtWideMemo, CT::ftBlob},
    {"WIDECLOB", fdtWideMemo, bdtWideMemo, CT::ftMemo},
    {"GUID", fdtGuid, bdtChar, CT::ftUnknown},
}};

// Returns a pointer into the static table, valid for the whole run, or null when no row satisfies
// pred.
template <typename Pred> const TQORTypeCatalogueRow* FirstRow(Pred pred) {
    for (const auto& row : kRows)
        if (pred(row)) return &row;
    return nullptr;
}

// Uppercases ASCII letters only; any other byte, including non-ASCII ones, passes through
// unchanged. That is enough here because every row name is upper-case ASCII.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::span<const TQORTypeCatalogueRow> TQORTypeCatalogue::Rows() {
    return kRows;
}

// The first row with the field type wins. For example fdtFloat finds the FLOAT row and gives
// bdtFloat, and the later ftBCD row with the same field type is never reached here.
TQORBaseDataType TQORTypeCatalogue::BaseTypeOf(TQORFieldDataType fieldType) {
    const auto* row = FirstRow([&](const auto& r) { return r.FieldType == fieldType; });
    return row ? row->BaseType : TQORBaseDataType{bdtNone};
}

// fdtFloat gives ftFloat from the first FLOAT row; fdtWideMemo gives ftBlob because WIDEMEMO
// precedes WIDECLOB.
TQORComponentFieldType TQORTypeCatalogue::ComponentTypeOf(TQORFieldDataType fieldType) {
    const auto* row = FirstRow([&](const auto& r) { return r.FieldType == fieldType; });
    return row ? row->ComponentType : TQORComponentFieldType::ftUnknown;
}

// Several rows can share a base type. bdtInteger gives fdtInteger rather than fdtAutoinc, and
// bdtChar gives fdtChar rather than fdtGuid, because those rows come first.
TQORFieldDataType TQORTypeCatalogue::FieldTypeOfBase(TQORBaseDataType baseType) {
    const auto* row = FirstRow([&](const auto& r) { return r.BaseType == baseType; });
    return row ? row->FieldType : TQORFieldDataType{fdtNone};
}

// ftBCD reaches only the second FLOAT row and gives fdtFloat. A component type present in no row
// raises 30289, with its numeric value as the text.
TQORFieldDataType TQORTypeCatalogue::FieldTypeOfComponent(TQORComponentFieldType componentType) {
    const auto* row = FirstRow([&](const auto& r) { return r.ComponentType == componentType; });
    if (!row)
        throw EQORException(30289, std::to_string(static_cast<int>(componentType)));
    return row->FieldType;
}

// Aliases never come back: fdtFloat is named "FLOAT" even when it was declared as DOUBLE, and
// fdtString is named "STRING", not "VARCHAR".
std::string_view TQORTypeCatalogue::FieldTypeName(TQORFieldDataType fieldType) {
    const auto* row = FirstRow([&](const auto& r) { return r.FieldType == fieldType; });
    return row ? row->Name : "Unknown";
}

// Names the first row with the base type, e.g. bdtBlob gives "BLOB" and bdtChar gives "CHAR".
std::string_view TQORTypeCatalogue::BaseTypeName(TQORBaseDataType baseType) {
    const auto* row = FirstRow([&](const auto& r) { return r.BaseType == baseType; });
    return row ? row->Name : "Unknown";
}

// The length check comes first, so "int" cannot match a prefix of "INTEGER". Each character is
// then uppercased and compared, so "varchar" and "VarChar" both give fdtString. A name with
// trailing spaces finds no row.
std::optional<TQORFieldDataType> TQORTypeCatalogue::FieldTypeOfName(std::string_view name) {
    const auto* row = FirstRow([&](const auto& r) {
        if (r.Name.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (Upper(name[i]) != r.Name[i]) return false;
        return true;
    });
    if (!row) return std::nullopt;
    return row->FieldType;
}
