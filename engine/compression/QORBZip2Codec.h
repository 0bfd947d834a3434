#pragma once
// Algorithm 2: a bzip2 stream whose level 1-9 is the block size in 100 kB units.
#include "engine/compression/QORCompressionCodec.h"

class TQORBZip2Codec : public TQORCompressionCodec {
public:
    std::optional<TQORCodecBuffer> Compress(const std::uint8_t* data, std::size_t size,
                                            int level) const override;
    std::optional<TQORCodecBuffer> Decompress(const std::uint8_t* data, std::size_t size,
                                              std::size_t expectedSize, std::size_t maxSize) const override;
};
