#pragma once
// Algorithm 3: prediction by partial matching with a range coder, levels 1-9. The level sets the
// model's order and memory; both travel in a 4-byte little-endian word in front of the coded
// data (bits 0-3 order - 1, bits 4-11 memory in MB - 1, bits 12-15 the variant 6, the rest 0),
// so that decompression needs no level.
#include "engine/compression/QORCompressionCodec.h"

class TQORPPMCodec : public TQORCompressionCodec {
public:
    struct TLevel {
        int order;
        int memoryMB;
    };
    static constexpr std::uint32_t kVariant = 6;

    // Nothing outside 1-9.
    static std::optional<TLevel> Level(int level);
    static std::uint32_t HeaderWord(const TLevel& level);

    std::optional<TQORCodecBuffer> Compress(const std::uint8_t* data, std::size_t size,
                                            int level) const override;
    std::optional<TQORCodecBuffer> Decompress(const std::uint8_t* data, std::size_t size,
                                              std::size_t expectedSize, std::size_t maxSize) const override;
};
