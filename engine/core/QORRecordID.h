#pragma once
// A record ID: 6 bytes, a signed 32-bit number followed by a 16-bit number. Its meaning belongs to
// the record manager: memory tables use (slot, 0), temporary tables the record number as a 48-bit
// integer, disk tables (page number, slot in page). Equal keys in an index are ordered by record
// ID, the 32-bit part first, then the 16-bit part, both signed.
#include <compare>
#include <cstdint>

#include "engine/core/QORLittleEndian.h"

struct TQORRecordID {
    std::int32_t Number = 0;
    std::int16_t Slot = 0;

    static constexpr int kSize = 6;

    auto operator<=>(const TQORRecordID&) const = default;

    static TQORRecordID Read(const void* p) {
        const auto* bytes = static_cast<const std::uint8_t*>(p);
        return {QORReadLE<std::int32_t>(bytes), QORReadLE<std::int16_t>(bytes + 4)};
    }
    void Write(void* p) const {
        auto* bytes = static_cast<std::uint8_t*>(p);
        QORWriteLE(bytes, Number);
        QORWriteLE(bytes + 4, Slot);
    }
    // The 6 bytes read as one unsigned little-endian 48-bit number, and back.
    std::uint64_t As48() const {
        return static_cast<std::uint32_t>(Number) | (std::uint64_t(static_cast<std::uint16_t>(Slot)) << 32);
    }
    static TQORRecordID From48(std::uint64_t value) {
        return {static_cast<std::int32_t>(static_cast<std::uint32_t>(value)),
                static_cast<std::int16_t>(static_cast<std::uint16_t>(value >> 32))};
    }
};
