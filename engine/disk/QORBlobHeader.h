#pragma once
// The stored forms that locate and describe a BLOB value.
//
// Address (6 bytes, in the stored record): int32 page number, int16 slot. Page 0 or -1 means no
// stored value; slot -1 marks a large BLOB (a run of pages of its own starting at that page),
// any other slot names a small BLOB on a shared page. Slot 255 is ambiguous between the two.
//
// Header (22 bytes, in front of every stored BLOB): int16 slot identifier, int32 number of
// compressed blocks (0 when not compressed), int64 stored size, int64 original size.
#include <cstdint>

#include "engine/core/QORLittleEndian.h"

struct TQORBlobAddress {
    static constexpr int kSize = 6;
    static constexpr std::int16_t kLargeSlot = -1;
    static constexpr std::int16_t kAmbiguousSlot = 255;

    std::int32_t pageNo = -1;
    std::int16_t slot = -1;

    bool IsValid() const { return pageNo != 0 && pageNo != -1; }
    static TQORBlobAddress Deleted() { return {-1, -1}; }

    void Encode(std::uint8_t* p) const {
        QORWriteLE(p, pageNo);
        QORWriteLE(p + 4, slot);
    }
    static TQORBlobAddress Decode(const std::uint8_t* p) {
        return {QORReadLE<std::int32_t>(p), QORReadLE<std::int16_t>(p + 4)};
    }
    bool operator==(const TQORBlobAddress&) const = default;
};

struct TQORBlobHeader {
    static constexpr int kSize = 22;

    std::int16_t slot = 0;
    std::int32_t blockCount = 0;
    std::int64_t storedSize = 0;
    std::int64_t originalSize = 0;

    void Encode(std::uint8_t* p) const {
        QORWriteLE(p, slot);
        QORWriteLE(p + 2, blockCount);
        QORWriteLE(p + 6, storedSize);
        QORWriteLE(p + 14, originalSize);
    }
    static TQORBlobHeader Decode(const std::uint8_t* p) {
        return {QORReadLE<std::int16_t>(p), QORReadLE<std::int32_t>(p + 2), QORReadLE<std::int64_t>(p + 6),
                QORReadLE<std::int64_t>(p + 14)};
    }
    // Sizes and counts that no stored BLOB can have.
    bool Plausible() const { return blockCount >= 0 && storedSize >= 0 && originalSize >= 0; }
};

namespace QORBlobLayout {
// A BLOB whose stored size + 24 is below the page data size shares a page with others.
inline bool IsSmall(std::int64_t storedSize, int dataSize) {
    return storedSize + 24 < dataSize;
}
} // namespace QORBlobLayout
