/*
 * Answers three questions about a field type: its name without the "ft" prefix, whether it is a
 * BLOB kind, and how many bytes its native buffer takes. The sizes follow the buffer forms listed
 * with the enum, so a change to one of those forms must change QORNativeDataSize too.
 */
#include "platform/dataset/QORFieldType.h"

const char* QORFieldTypeName(TFieldType type) {
    switch (type) {
    case ftUnknown:
        return "Unknown";
    case ftString:
        return "String";
    case ftSmallint:
        return "Smallint";
    case ftInteger:
        return "Integer";
    case ftWord:
        return "Word";
    case ftBoolean:
        return "Boolean";
    case ftFloat:
        return "Float";
    case ftCurrency:
        return "Currency";
    case ftBCD:
        return "BCD";
    case ftDate:
        return "Date";
    case ftTime:
        return "Time";
    case ftDateTime:
        return "DateTime";
    case ftBytes:
        return "Bytes";
    case ftVarBytes:
        return "VarBytes";
    case ftAutoInc:
        return "AutoInc";
    case ftBlob:
        return "Blob";
    case ftMemo:
        return "Memo";
    case ftGraphic:
        return "Graphic";
    case ftFmtMemo:
        return "FmtMemo";
    case ftParadoxOle:
        return "ParadoxOle";
    case ftDBaseOle:
        return "DBaseOle";
    case ftTypedBinary:
        return "TypedBinary";
    case ftCursor:
        return "Cursor";
    case ftFixedChar:
        return "FixedChar";
    case ftWideString:
        return "WideString";
    case ftLargeint:
        return "Largeint";
    }
    // Reached only for a value outside the enumerators, such as a cast integer, which then reads
    // like ftUnknown.
    return "Unknown";
}

// The seven BLOB and memo kinds. They have no buffer, which matches QORNativeDataSize giving them
// 0.
bool QORIsBlobType(TFieldType type) {
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return true;
    default:
        return false;
    }
}

int QORNativeDataSize(TFieldType type, int size) {
    switch (type) {
    case ftString:
    case ftFixedChar:
        // One extra byte holds the terminating zero: Size 20 gives 21.
        return size + 1;
    case ftWideString:
        // Size characters plus the terminator, at two bytes each: Size 20 gives 42.
        return (size + 1) * 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
        // Boolean is stored in 16 bits, the same width as smallint and word.
        return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
        return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime:
        return 8;
    case ftBytes:
        return size;
    case ftVarBytes:
        // A 2-byte length comes before the data: Size 100 gives 102.
        return size + 2;
    default:
        // BLOB kinds, ftUnknown and ftCursor; size is ignored for them.
        return 0;
    }
}
