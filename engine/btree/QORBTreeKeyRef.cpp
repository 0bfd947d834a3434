/*
 * Orders record IDs by a signed little-endian 32-bit value at byte 0, then a signed 16-bit value
 * at byte 4.
 */
#include "engine/btree/QORBTreeKeyRef.h"

#include "engine/core/QORLittleEndian.h"

int QORCompareRecordIDs(const std::uint8_t* id1, const std::uint8_t* id2) {
    const auto high1 = QORReadLE<std::int32_t>(id1);
    const auto high2 = QORReadLE<std::int32_t>(id2);
    if (high1 != high2) return high1 < high2 ? -1 : 1;
    const auto low1 = QORReadLE<std::int16_t>(id1 + 4);
    const auto low2 = QORReadLE<std::int16_t>(id2 + 4);
    if (low1 != low2) return low1 < low2 ? -1 : 1;
    return 0;
}
