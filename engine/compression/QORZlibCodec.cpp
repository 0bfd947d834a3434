/*
 * Wraps zlib deflate and inflate for algorithm 1, each in one pass over the whole input into a
 * growable buffer. Input and output sizes are held within zlib's uInt so that one avail_in and one
 * avail_out cover them. The guard structs end the zlib stream on every return after a successful
 * init.
 */
#include "engine/compression/QORZlibCodec.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace {
// avail_in and avail_out are uInt, so larger sizes cannot be handed to zlib in one call.
constexpr std::size_t kMaxInput = std::numeric_limits<uInt>::max();

struct TDeflateEnd {
    z_stream* stream;
    ~TDeflateEnd() { deflateEnd(stream); }
};
struct TInflateEnd {
    z_stream* stream;
    ~TInflateEnd() { inflateEnd(stream); }
};
} // namespace

std::optional<TQORCodecBuffer> TQORZlibCodec::Compress(const std::uint8_t* data, std::size_t size,
                                                       int level) const {
    if (level < 0 || level > 9 || size == 0 || size > kMaxInput) return std::nullopt;
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK) return std::nullopt;
    // From here the stream is ended on every return path.
    TDeflateEnd end{&zs};
    TQORCodecBuffer out(TQORCodecBuffer::CompressCapacity(size));
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    for (;;) {
        // Each pass resumes where total_out left off, in the room the last Grow added.
        zs.next_out = out.Data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(out.Capacity() - zs.total_out);
        const int rc = deflate(&zs, Z_FINISH);
        if (rc == Z_STREAM_END) break;
        // With Z_FINISH deflate stops short only for want of output room.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || zs.avail_out != 0) return std::nullopt;
        // Room grows by a fixed step until deflate reports Z_STREAM_END.
        out.Grow(out.Capacity() + TQORCodecBuffer::kCompressGrowth);
    }
    out.SetSize(zs.total_out);
    return out;
}

std::optional<TQORCodecBuffer> TQORZlibCodec::Decompress(const std::uint8_t* data, std::size_t size,
                                                         std::size_t expectedSize,
                                                         std::size_t maxSize) const {
    // maxSize must stay below kMaxInput so that limit still fits in avail_out.
    if (size == 0 || size > kMaxInput || maxSize == 0 || maxSize >= kMaxInput) return std::nullopt;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    TInflateEnd end{&zs};
    // One byte of room beyond maxSize tells "exactly maxSize" from "more than maxSize".
    const std::size_t limit = maxSize + 1;
    const std::size_t step = TQORCodecBuffer::DecompressStep(size);
    TQORCodecBuffer out(std::min(TQORCodecBuffer::DecompressCapacity(size, expectedSize), limit));
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    for (;;) {
        zs.next_out = out.Data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(out.Capacity() - zs.total_out);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt; // damaged data
        // Room left with no stream end means inflate ran out of input.
        if (zs.avail_out != 0) return std::nullopt;               // input ended before the stream did
        // With maxSize 100 the limit is 101: a stream that fills 101 bytes and goes on is rejected
        // here.
        if (out.Capacity() >= limit) return std::nullopt;         // more than maxSize
        out.Grow(std::min(out.Capacity() + step, limit));
    }
    // Catches a stream that ends exactly at limit, one byte past maxSize.
    if (zs.total_out > maxSize) return std::nullopt;
    out.SetSize(zs.total_out);
    return out;
}
