#pragma once
// The engine's two type vocabularies. A base data type (1..24) is the form in which a value is
// stored and compared; a field data type (1..36) is the type with which a column is declared. The
// type catalogue (QORTypeCatalogue.h) ties them together. 0 means "no type" in both.
#include <cstdint>

using TQORBaseDataType = std::uint8_t;
using TQORFieldDataType = std::uint8_t;

enum : TQORBaseDataType {
    bdtNone = 0,
    bdtChar = 1,       // ANSI (UTF-8) characters, zero-terminated, fixed-length column
    bdtWideChar = 2,   // UTF-16 characters, zero-terminated, fixed-length column
    bdtString = 3,     // ANSI (UTF-8) characters, zero-terminated
    bdtWideString = 4, // UTF-16 characters, zero-terminated
    bdtShortInt = 5,
    bdtSmallInt = 6,
    bdtInteger = 7,
    bdtLargeInt = 8,
    bdtByte = 9,
    bdtWord = 10,
    bdtCardinal = 11,
    bdtSingle = 12,
    bdtFloat = 13,
    bdtExtended = 14, // 10-byte x87 extended float (QORExtended.h)
    bdtDate = 15,     // int32 day number, 1 = 0001-01-01
    bdtTime = 16,     // int32 milliseconds since midnight
    bdtDateTime = 17, // day number then milliseconds
    bdtBlob = 18,
    bdtMemo = 19,
    bdtWideMemo = 20,
    bdtLogical = 21,  // int16: 0 false, anything else true; true is written as -1
    bdtCurrency = 22, // IEEE double
    bdtBytes = 23,
    bdtVarBytes = 24,
    bdtLast = 24
};

enum : TQORFieldDataType {
    fdtNone = 0,
    fdtChar = 1,
    fdtString = 2,
    fdtWideChar = 3,
    fdtWideString = 4,
    fdtShortInt = 5,
    fdtSmallInt = 6,
    fdtInteger = 7,
    fdtLargeInt = 8,
    fdtByte = 9,
    fdtWord = 10,
    fdtCardinal = 11,
    fdtAutoinc = 12,
    fdtAutoincShortInt = 13,
    fdtAutoincSmallInt = 14,
    fdtAutoincInteger = 15,
    fdtAutoincLargeInt = 16,
    fdtAutoincByte = 17,
    fdtAutoincWord = 18,
    fdtAutoincCardinal = 19,
    fdtSingle = 20,
    fdtFloat = 21,
    fdtExtended = 22,
    fdtLogical = 23,
    fdtCurrency = 24,
    fdtDate = 25,
    fdtTime = 26,
    fdtDateTime = 27,
    fdtTimestamp = 28,
    fdtBytes = 29,
    fdtVarBytes = 30,
    fdtBlob = 31,
    fdtGraphic = 32,
    fdtMemo = 33,
    fdtFormattedMemo = 34,
    fdtWideMemo = 35,
    fdtGuid = 36,
    fdtLast = 36
};

// The day number that marks an empty date.
inline constexpr std::int32_t QOR_EMPTY_DATE = INT32_MIN;
inline constexpr std::int32_t QOR_MS_PER_DAY = 86400000;
// Platform date value 0 (1899-12-30) as a day number.
inline constexpr std::int32_t QOR_DATE_DELTA = 693594;
// The byte size of a BLOB reference in a record buffer and in a stored record.
inline constexpr std::int32_t QOR_BLOB_MEMORY_SIZE = 10;
inline constexpr std::int32_t QOR_BLOB_STORED_SIZE = 6;
// GUID columns always hold 38 characters ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}").
inline constexpr std::int32_t QOR_GUID_SIZE = 38;

// Base data type classes.
constexpr bool QORIsStringType(TQORBaseDataType t) {
    return t >= bdtChar && t <= bdtWideString;
}
constexpr bool QORIsWideType(TQORBaseDataType t) {
    return t == bdtWideChar || t == bdtWideString;
}
constexpr bool QORIsNumericType(TQORBaseDataType t) {
    return (t >= bdtShortInt && t <= bdtExtended) || t == bdtCurrency;
}
constexpr bool QORIsIntegerType(TQORBaseDataType t) {
    return t >= bdtShortInt && t <= bdtCardinal;
}
// Whether an integer lies in the range of an integer-valued type: the integer widths, and dates
// and times (32-bit day and millisecond counts). Any other type holds no integer.
constexpr bool QORFitsInteger(std::int64_t v, TQORBaseDataType type) {
    switch (type) {
    case bdtShortInt:
        return v >= INT8_MIN && v <= INT8_MAX;
    case bdtSmallInt:
        return v >= INT16_MIN && v <= INT16_MAX;
    case bdtInteger:
    case bdtDate:
    case bdtTime:
        return v >= INT32_MIN && v <= INT32_MAX;
    case bdtLargeInt:
        return true;
    case bdtByte:
        return v >= 0 && v <= UINT8_MAX;
    case bdtWord:
        return v >= 0 && v <= UINT16_MAX;
    case bdtCardinal:
        return v >= 0 && v <= UINT32_MAX;
    default:
        return false;
    }
}
constexpr bool QORIsSignedIntegerType(TQORBaseDataType t) {
    return t >= bdtShortInt && t <= bdtLargeInt;
}
constexpr bool QORIsFloatType(TQORBaseDataType t) {
    return t >= bdtSingle && t <= bdtExtended;
}
constexpr bool QORIsDateTimeType(TQORBaseDataType t) {
    return t >= bdtDate && t <= bdtDateTime;
}
constexpr bool QORIsBlobType(TQORBaseDataType t) {
    return t >= bdtBlob && t <= bdtWideMemo;
}

// Field data type classes.
constexpr bool QORIsStringFieldType(TQORFieldDataType t) {
    return (t >= fdtChar && t <= fdtWideString) || t == fdtGuid;
}
constexpr bool QORIsAnsiStringFieldType(TQORFieldDataType t) {
    return t == fdtChar || t == fdtString || t == fdtGuid;
}
constexpr bool QORIsWideStringFieldType(TQORFieldDataType t) {
    return t == fdtWideChar || t == fdtWideString;
}
constexpr bool QORIsByteArrayFieldType(TQORFieldDataType t) {
    return t == fdtBytes || t == fdtVarBytes;
}
constexpr bool QORIsAutoincFieldType(TQORFieldDataType t) {
    return t >= fdtAutoinc && t <= fdtAutoincCardinal;
}
constexpr bool QORIsBlobFieldType(TQORFieldDataType t) {
    return t >= fdtBlob && t <= fdtWideMemo;
}

// The memory data size of a value of the type: strings and byte arrays from the declared Size,
// every other type fixed. Any other code fails with 30050 "Unknown DataType: '%s'".
std::int32_t BaseTypeSize(TQORBaseDataType type, std::int32_t size);
// The fixed size of a type, or -1 for the types whose size follows Size or the value (strings,
// byte arrays, BLOB values) and for unknown codes.
std::int32_t QORFixedTypeSize(TQORBaseDataType type);
