/*
 * Gives the byte size that a value of each base data type takes in a record buffer. Numbers,
 * dates, times and logicals have fixed sizes. Strings and byte arrays take their declared size
 * plus one terminator byte, doubled for wide strings. BLOB types take the size of a BLOB
 * reference.
 */
#include "engine/core/QORDataTypes.h"

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"

std::int32_t QORFixedTypeSize(TQORBaseDataType type) {
    switch (type) {
    case bdtShortInt:
    case bdtByte:
        return 1;
    case bdtSmallInt:
    case bdtWord:
    case bdtLogical:
        return 2;
    case bdtInteger:
    case bdtCardinal:
    case bdtSingle:
    case bdtDate:
    case bdtTime:
        return 4;
    case bdtLargeInt:
    case bdtFloat:
    case bdtDateTime:
    case bdtCurrency:
        return 8;
    case bdtExtended:
        return 10;
    default:
        return -1;
    }
}

std::int32_t BaseTypeSize(TQORBaseDataType type, std::int32_t size) {
    switch (type) {
    case bdtChar:
    case bdtString:
    case bdtBytes:
    case bdtVarBytes:
        return size + 1;
    case bdtWideChar:
    case bdtWideString:
        // Example: a wide string of Size 10 takes (10 + 1) * 2 = 22 bytes.
        return (size + 1) * 2;
    case bdtBlob:
    case bdtMemo:
    case bdtWideMemo:
        return QOR_BLOB_MEMORY_SIZE;
    default:
        if (const auto fixed = QORFixedTypeSize(type); fixed > 0) return fixed;
        throw EQORException(30050, TQORTypeCatalogue::BaseTypeName(type));
    }
}
