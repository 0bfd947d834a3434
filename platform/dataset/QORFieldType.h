#pragma once
// The field types of the dataset framework. Each has one field class (QORFieldFactory.h) and one
// native buffer form in which its value passes through GetFieldData/SetFieldData:
//   string, fixed char        UTF-8 text, zero-terminated, Size + 1 bytes
//   wide string               UTF-16 text, zero-terminated, (Size + 1) * 2 bytes
//   smallint / integer        signed 16 / 32 bits;  word: unsigned 16 bits;  large int: 64 bits
//   auto-increment            signed 32 bits
//   float, BCD                IEEE double;  currency: IEEE double (the amount, not scaled)
//   Boolean                   16 bits, 0 false, anything else true (true is written as -1)
//   date                      32-bit day number, day 1 = 0001-01-01 (the date-time's day + 693594)
//   time                      32-bit milliseconds since midnight
//   date-time                 IEEE double: milliseconds since the start of day 0 (day number
//                             * 86400000 + milliseconds of the day)
//   bytes                     Size raw bytes;  var bytes: 16-bit length, then Size bytes
//   BLOB kinds, memo          no buffer: their data passes through CreateBlobStream
#include <string>

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
};

// The type's name without the "ft" prefix ("String", "Largeint"), as messages show it.
const char* QORFieldTypeName(TFieldType type);
bool QORIsBlobType(TFieldType type);
// Bytes of the type's native buffer for a field of the given size; 0 for BLOB types and types
// without field class.
int QORNativeDataSize(TFieldType type, int size);
