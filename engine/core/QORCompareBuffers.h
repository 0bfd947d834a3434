#pragma once
// Comparison of two raw value buffers. The result codes are stored in expression results and
// handed across the cursor interface: 0 equal, 1 less, 2 greater, 3 only the left is null, 4 only
// the right is null, 5 both null.
//
// Strings are ordered by the engine's fixed collation (TQORCollation), so narrow and wide strings
// sort alike and the order never depends on the environment. BYTES compare byte by byte, the
// shorter first when one is a prefix of the other.
#include <cstdint>

#include "engine/core/QORDataTypes.h"

enum : int {
    QOR_CMP_EQUAL = 0,
    QOR_CMP_LESS = 1,
    QOR_CMP_GREATER = 2,
    QOR_CMP_LEFT_NULL = 3,
    QOR_CMP_RIGHT_NULL = 4,
    QOR_CMP_BOTH_NULL = 5
};

// size1 and size2 are the byte sizes of the buffers: string and byte values are never read past
// them, whether or not they carry their terminator. length limits string comparison to that many
// characters (-1: whole strings). Types that differ (and memos) meet in CommonType(..., true).
int CompareBuffers(const void* buffer1, std::int32_t size1, TQORBaseDataType type1, const void* buffer2,
                   std::int32_t size2, TQORBaseDataType type2, bool caseInsensitive, int length, bool isNull1,
                   bool isNull2);

// The order used by index keys: a null sorts before every value and two nulls are equal.
constexpr int QORThreeWay(int code) {
    return code == QOR_CMP_LESS || code == QOR_CMP_LEFT_NULL       ? -1
           : code == QOR_CMP_GREATER || code == QOR_CMP_RIGHT_NULL ? 1
                                                                   : 0;
}
