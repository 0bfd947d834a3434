/*
 * Serializes block headers as fixed 20-byte little-endian records, with fields at offsets 0, 4, 8
 * and 12. Each field is written byte by byte, so the layout does not depend on the host's byte
 * order.
 */
#include "engine/compression/QORCompressedStreamBlockHeadersArray.h"

namespace {
// The value passes through uint64_t, and only its low sizeof(T) bytes are stored: an int32 of
// 0x01020304 becomes 04 03 02 01.
template <typename T> void Put(std::uint8_t* out, T value) {
    const auto v = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename T> T Get(const std::uint8_t* in) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= std::uint64_t(in[i]) << (8 * i);
    return static_cast<T>(v);
}
} // namespace

void TQORCompressedStreamBlockHeader::Encode(std::uint8_t* out) const {
    Put(out, CompSize);
    Put(out + 4, UncompSize);
    Put(out + 8, Crc32);
    Put(out + 12, TotalLength);
}

TQORCompressedStreamBlockHeader TQORCompressedStreamBlockHeader::Decode(const std::uint8_t* in) {
    TQORCompressedStreamBlockHeader h;
    h.CompSize = Get<std::int32_t>(in);
    h.UncompSize = Get<std::int32_t>(in + 4);
    h.Crc32 = Get<std::uint32_t>(in + 8);
    h.TotalLength = Get<std::int64_t>(in + 12);
    return h;
}
