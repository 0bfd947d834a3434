/*
 * Computes CRC-32C with a reflected byte-at-a-time table built at compile time or, on x86-64
 * processors that report SSE 4.2, with the CRC32 instruction. Both paths take the same
 * complemented register and return the same value, so the choice never changes a stored checksum.
 * The processor check runs once, during static initialisation.
 */
#include "engine/core/QORCRC32C.h"

#include <array>
#include <cstring>

namespace {
constexpr std::uint32_t kPolynomial = 0x82F63B78u;

// Bits are shifted right and XORed with the polynomial when the low bit is 1, which is the
// reflected form matching the instruction.
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? kPolynomial : 0);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

std::uint32_t TableCRC(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        crc = (crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t InstructionCRC(std::uint32_t crc, const std::uint8_t* bytes,
                                                                std::size_t size) {
    std::uint64_t wide = crc;
    // memcpy loads each 8-byte word from any address. The 64-bit instruction keeps the upper half
    // of the register at 0, so narrowing afterwards loses nothing.
    for (; size >= 8; size -= 8, bytes += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        wide = __builtin_ia32_crc32di(wide, word);
    }
    auto narrow = static_cast<std::uint32_t>(wide);
    // Handles the 0 to 7 bytes left over after the whole words.
    for (; size > 0; --size, ++bytes)
        narrow = __builtin_ia32_crc32qi(narrow, *bytes);
    return narrow;
}

const bool kHasInstruction = __builtin_cpu_supports("sse4.2");
#endif
} // namespace

std::uint32_t QORCRC32C(const void* data, std::size_t size, std::uint32_t seed) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Complementing on entry, and again on return, makes seed 0 start the register at 0xFFFFFFFF.
    // Chaining by passing a previous result as the seed continues the same checksum.
    const std::uint32_t crc = ~seed;
#if defined(__x86_64__)
    if (kHasInstruction) return ~InstructionCRC(crc, bytes, size);
#endif
    return ~TableCRC(crc, bytes, size);
}
