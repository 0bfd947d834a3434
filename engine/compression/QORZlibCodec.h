#pragma once
// Algorithm 1: a zlib stream (deflate with the zlib header and trailer), levels 0-9.
#include "engine/compression/QORCompressionCodec.h"

class TQORZlibCodec : public TQORCompressionCodec {
public:
    std::optional<TQORCodecBuffer> Compress(const std::uint8_t* data, std::size_t size,
                                            int level) const override;
    std::optional<TQORCodecBuffer> Decompress(const std::uint8_t* data, std::size_t size,
                                              std::size_t expectedSize, std::size_t maxSize) const override;
};
