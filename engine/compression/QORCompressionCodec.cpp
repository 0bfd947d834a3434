/*
 * Maps algorithm names and numbers to codec objects and routes whole-buffer compression and
 * decompression to them. An unknown algorithm, empty input or a zero output limit returns
 * std::nullopt before any codec runs.
 */
#include "engine/compression/QORCompressionCodec.h"

#include <cctype>

#include "engine/compression/QORBZip2Codec.h"
#include "engine/compression/QORPPMCodec.h"
#include "engine/compression/QORZlibCodec.h"

namespace {
// Only a is upper-cased, so b must be written in capitals: "bzip" and "Bzip" both match "BZIP".
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}
} // namespace

std::uint8_t QORCompressionAlgorithmByName(std::string_view name) {
    if (SameName(name, "ZLIB")) return QOR_COMPRESSION_ZLIB;
    if (SameName(name, "BZIP")) return QOR_COMPRESSION_BZIP;
    if (SameName(name, "PPM")) return QOR_COMPRESSION_PPM;
    // An unrecognised name selects no compression rather than raising an error.
    return QOR_COMPRESSION_NONE;
}

const TQORCompressionCodec* QORCompressionCodec(int algorithm) {
    // Each codec is built on the first call, and every later call returns the same object.
    static const TQORZlibCodec zlib;
    static const TQORBZip2Codec bzip2;
    static const TQORPPMCodec ppm;
    switch (algorithm) {
    case QOR_COMPRESSION_ZLIB:
        return &zlib;
    case QOR_COMPRESSION_BZIP:
        return &bzip2;
    case QOR_COMPRESSION_PPM:
        return &ppm;
    default:
        // QOR_COMPRESSION_NONE and any other number have no codec. The two buffer functions below
        // turn nullptr into std::nullopt.
        return nullptr;
    }
}

std::optional<TQORCodecBuffer> QORCompressBuffer(int algorithm, int level, const std::uint8_t* data,
                                                 std::size_t size) {
    const TQORCompressionCodec* codec = QORCompressionCodec(algorithm);
    if (!codec || size == 0) return std::nullopt;
    return codec->Compress(data, size, level);
}

std::optional<TQORCodecBuffer> QORDecompressBuffer(int algorithm, const std::uint8_t* data, std::size_t size,
                                                   std::size_t expectedSize, std::size_t maxSize) {
    const TQORCompressionCodec* codec = QORCompressionCodec(algorithm);
    if (!codec || size == 0 || maxSize == 0) return std::nullopt;
    return codec->Decompress(data, size, expectedSize, maxSize);
}
