/*
 * Maps levels 1-9 to a PPM order and memory budget, writes both into the header word, then codes
 * every byte and a closing end-of-data symbol through a PPM model and range encoder. Decompression
 * rebuilds the same model from the header word alone and decodes until end of data, never
 * returning more than maxSize bytes.
 */
#include "engine/compression/QORPPMCodec.h"

#include <algorithm>

#include "engine/compression/QORPPMModel.h"
#include "engine/compression/QORRangeCoder.h"

namespace {
// Each entry is {order, memoryMB} for levels 1 to 9, so level 1 is order 2 with 2 MB and level 9
// order 16 with 100 MB.
constexpr TQORPPMCodec::TLevel kLevels[9] = {{2, 2},  {3, 3},   {4, 7},    {5, 16},  {7, 22},
                                             {8, 25}, {10, 40}, {13, 100}, {16, 100}};
constexpr std::size_t kWordSize = 4;
} // namespace

std::optional<TQORPPMCodec::TLevel> TQORPPMCodec::Level(int level) {
    if (level < 1 || level > 9) return std::nullopt;
    return kLevels[level - 1];
}

std::uint32_t TQORPPMCodec::HeaderWord(const TLevel& level) {
    // Level 5 {7, 22} gives 6 | 21 << 4 | 6 << 12 = 0x6156; orders up to 16 and budgets up to 256
    // MB fit their fields.
    return std::uint32_t(level.order - 1) | std::uint32_t(level.memoryMB - 1) << 4 | kVariant << 12;
}

std::optional<TQORCodecBuffer> TQORPPMCodec::Compress(const std::uint8_t* data, std::size_t size,
                                                      int level) const {
    const auto params = Level(level);
    if (!params || size == 0) return std::nullopt;
    // A first guess of the size plus 5% plus 50 bytes; the range encoder grows the buffer when
    // coding expands the data.
    TQORCodecBuffer out(size + size / 20 + 50);
    const std::uint32_t word = HeaderWord(*params);
    for (std::size_t i = 0; i < kWordSize; ++i)
        out.Data()[i] = static_cast<std::uint8_t>(word >> (8 * i));
    out.SetSize(kWordSize);
    TQORPPMModel model(params->order, std::size_t(params->memoryMB) << 20);
    TQORRangeEncoder encoder(out);
    for (std::size_t i = 0; i < size; ++i)
        model.Encode(data[i], encoder);
    // End of data is coded as a symbol of its own, so the decoder needs no stored length.
    model.Encode(TQORPPMModel::kEndOfData, encoder);
    encoder.Finish();
    return out;
}

std::optional<TQORCodecBuffer> TQORPPMCodec::Decompress(const std::uint8_t* data, std::size_t size,
                                                        std::size_t expectedSize, std::size_t maxSize) const {
    if (size < kWordSize || maxSize == 0) return std::nullopt;
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < kWordSize; ++i)
        word |= std::uint32_t(data[i]) << (8 * i);
    // Only the variant written here is understood; the upper bits are always 0.
    if ((word >> 12) != kVariant) return std::nullopt;
    // Undoes HeaderWord; the four order bits give 1 to 16 and the eight memory bits 1 to 256 MB.
    const int order = static_cast<int>(word & 0xF) + 1;
    const std::size_t memoryMB = ((word >> 4) & 0xFF) + 1;
    TQORPPMModel model(order, memoryMB << 20);
    TQORRangeDecoder decoder(data + kWordSize, size - kWordSize);
    // An expectedSize of 0 still gives a 1-byte buffer, and a hint above maxSize is cut to
    // maxSize.
    TQORCodecBuffer out(std::clamp<std::size_t>(expectedSize, 1, maxSize));
    for (;;) {
        const int symbol = model.Decode(decoder);
        if (symbol == TQORPPMModel::kEndOfData) break;
        // A further byte when maxSize bytes are already out means the data restores to more than
        // maxSize.
        if (out.Size() == maxSize) return std::nullopt;
        // Doubling is capped at maxSize, so the buffer never exceeds it.
        if (out.Size() == out.Capacity()) out.Grow(std::min(maxSize, out.Capacity() * 2));
        out.Data()[out.Size()] = static_cast<std::uint8_t>(symbol);
        out.SetSize(out.Size() + 1);
    }
    return out;
}
