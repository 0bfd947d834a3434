/*
 * Orders page-index keys by their little-endian 32-bit page number alone; zero or fewer parts make
 * every pair equal, and no tie is ever truncated.
 */
#include "engine/btree/QORPageKeyRef.h"

#include "engine/core/QORLittleEndian.h"

int TQORPageKeyRef::CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2, int parts,
                                bool& truncatedTie) const {
    truncatedTie = false;
    if (parts < 1) return 0;
    const auto page1 = QORReadLE<std::int32_t>(key1);
    const auto page2 = QORReadLE<std::int32_t>(key2);
    return page1 < page2 ? -1 : page1 > page2 ? 1 : 0;
}
