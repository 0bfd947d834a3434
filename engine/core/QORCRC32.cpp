#include "engine/core/QORCRC32.h"

#include <limits>
#include <zlib.h>

// zlib's crc32 complements the register on entry and on exit; complementing around it gives the
// plain register arithmetic with zlib's fast table code.
std::uint32_t QORCRC32(const void* data, std::size_t size, std::uint32_t seed) {
    uLong crc = ~seed & 0xFFFFFFFFu;
    auto* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {
        const uInt chunk = size > std::numeric_limits<uInt>::max() ? std::numeric_limits<uInt>::max()
                                                                   : static_cast<uInt>(size);
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(~crc & 0xFFFFFFFFu);
}
