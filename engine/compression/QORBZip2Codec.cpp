/*
 * Compresses or decompresses a whole buffer in one pass with the bzip2 library, writing into a
 * TQORCodecBuffer that grows as output arrives. Each direction hands the library all of its input
 * at once. It then loops: aim the output at the unused tail of the buffer, call the library, add
 * the bytes written to the running count, and grow the buffer when it is full. A small guard
 * object ends the library stream on every return path, and any failure returns std::nullopt
 * instead of partial output.
 */
#include "engine/compression/QORBZip2Codec.h"

#include <algorithm>
#include <bzlib.h>
#include <limits>

namespace {
// bz_stream counts avail_in and avail_out as unsigned int, so the input and every output window
// must fit that type.
constexpr std::size_t kMaxInput = std::numeric_limits<unsigned int>::max();

struct TCompressEnd {
    bz_stream* stream;
    ~TCompressEnd() { BZ2_bzCompressEnd(stream); }
};
struct TDecompressEnd {
    bz_stream* stream;
    ~TDecompressEnd() { BZ2_bzDecompressEnd(stream); }
};
} // namespace

std::optional<TQORCodecBuffer> TQORBZip2Codec::Compress(const std::uint8_t* data, std::size_t size,
                                                        int level) const {
    // The level goes to the library unchanged as its block-size parameter, which accepts only 1 to
    // 9.
    if (level < 1 || level > 9 || size == 0 || size > kMaxInput) return std::nullopt;
    bz_stream bs{};
    // No verbosity; work factor 0 selects the library's default.
    if (BZ2_bzCompressInit(&bs, level, 0, 0) != BZ_OK) return std::nullopt;
    // This guard is created only after init succeeds, so BZ2_bzCompressEnd runs once, whichever
    // return is taken below.
    TCompressEnd end{&bs};
    // Example: 1000 input bytes give 1000 + 100 + 12 = 1112, rounded up to 1280.
    TQORCodecBuffer out(TQORCodecBuffer::CompressCapacity(size));
    bs.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
    bs.avail_in = static_cast<unsigned int>(size);
    std::size_t produced = 0;
    for (;;) {
        bs.next_out = reinterpret_cast<char*>(out.Data() + produced);
        bs.avail_out = static_cast<unsigned int>(out.Capacity() - produced);
        const unsigned int room = bs.avail_out;
        const int rc = BZ2_bzCompress(&bs, BZ_FINISH);
        produced += room - bs.avail_out;
        if (rc == BZ_STREAM_END) break;
        if (rc != BZ_FINISH_OK) return std::nullopt;
        // BZ_FINISH_OK with a full buffer means more output is waiting, so the buffer gains 256
        // bytes before the next call.
        if (bs.avail_out == 0) out.Grow(out.Capacity() + TQORCodecBuffer::kCompressGrowth);
    }
    out.SetSize(produced);
    return out;
}

std::optional<TQORCodecBuffer> TQORBZip2Codec::Decompress(const std::uint8_t* data, std::size_t size,
                                                          std::size_t expectedSize,
                                                          std::size_t maxSize) const {
    if (size == 0 || size > kMaxInput || maxSize == 0 || maxSize >= kMaxInput) return std::nullopt;
    bz_stream bs{};
    if (BZ2_bzDecompressInit(&bs, 0, 0) != BZ_OK) return std::nullopt;
    TDecompressEnd end{&bs};
    // One byte of room beyond maxSize tells "exactly maxSize" from "more than maxSize".
    const std::size_t limit = maxSize + 1;
    const std::size_t step = TQORCodecBuffer::DecompressStep(size);
    // Example: 5000 input bytes, expected 20000 (over 10000) and maxSize 102400 start at 5120
    // bytes and grow by 5120, never past 102401.
    TQORCodecBuffer out(std::min(TQORCodecBuffer::DecompressCapacity(size, expectedSize), limit));
    bs.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
    bs.avail_in = static_cast<unsigned int>(size);
    std::size_t produced = 0;
    for (;;) {
        bs.next_out = reinterpret_cast<char*>(out.Data() + produced);
        bs.avail_out = static_cast<unsigned int>(out.Capacity() - produced);
        const unsigned int room = bs.avail_out;
        const int rc = BZ2_bzDecompress(&bs);
        produced += room - bs.avail_out;
        if (rc == BZ_STREAM_END) break;
        if (rc != BZ_OK) return std::nullopt;             // damaged data
        if (bs.avail_out != 0) return std::nullopt;       // input ended before the stream did
        if (out.Capacity() >= limit) return std::nullopt; // more than maxSize
        out.Grow(std::min(out.Capacity() + step, limit));
    }
    if (produced > maxSize) return std::nullopt;
    out.SetSize(produced);
    return out;
}
