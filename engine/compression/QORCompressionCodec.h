#pragma once
// The compression algorithms by their stored numbers, and the codec interface each one
// implements. Compressed data is self-contained: a codec needs only the compressed bytes (and
// a bound on the output) to restore the original.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/compression/QORCodecBuffer.h"

enum : std::uint8_t {
    QOR_COMPRESSION_NONE = 0,
    QOR_COMPRESSION_ZLIB = 1,
    QOR_COMPRESSION_BZIP = 2,
    QOR_COMPRESSION_PPM = 3,
};

class TQORCompressionCodec {
public:
    virtual ~TQORCompressionCodec() = default;
    // Nothing when the level is not the codec's or the compressor fails.
    virtual std::optional<TQORCodecBuffer> Compress(const std::uint8_t* data, std::size_t size,
                                                    int level) const = 0;
    // Nothing when the data is damaged or would restore to more than maxSize bytes. expectedSize
    // (0 when unknown) is a hint for the first output buffer.
    virtual std::optional<TQORCodecBuffer> Decompress(const std::uint8_t* data, std::size_t size,
                                                      std::size_t expectedSize,
                                                      std::size_t maxSize) const = 0;
};

// The number of an algorithm name ("NONE", "ZLIB", "BZIP", "PPM", any case); 0 for other names.
std::uint8_t QORCompressionAlgorithmByName(std::string_view name);

// The codec of an algorithm number; null for 0 and for numbers without one.
const TQORCompressionCodec* QORCompressionCodec(int algorithm);

// Compresses with an algorithm and level; nothing for algorithm 0, an unknown algorithm, an
// empty buffer or a failing compressor.
std::optional<TQORCodecBuffer> QORCompressBuffer(int algorithm, int level, const std::uint8_t* data,
                                                 std::size_t size);
// Nothing for algorithm 0, an unknown algorithm, empty input or damaged data.
std::optional<TQORCodecBuffer> QORDecompressBuffer(int algorithm, const std::uint8_t* data, std::size_t size,
                                                   std::size_t expectedSize, std::size_t maxSize);
