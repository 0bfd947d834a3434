#pragma once
// The blocks of a compressed stream: each block's 20-byte header and where the block starts in
// the underlying stream. A block header, little-endian:
//   0  int32   compressed size
//   4  int32   original size of the block
//   8  uint32  engine CRC-32 of the original bytes
//   12 int64   length of the block on the stream (compressed size + 20)
#include <cstdint>
#include <vector>

struct TQORCompressedStreamBlockHeader {
    static constexpr int kSize = 20;

    std::int32_t CompSize = 0;
    std::int32_t UncompSize = 0;
    std::uint32_t Crc32 = 0;
    std::int64_t TotalLength = 0;

    void Encode(std::uint8_t* out) const;
    static TQORCompressedStreamBlockHeader Decode(const std::uint8_t* in);
};

class TQORCompressedStreamBlockHeadersArray {
public:
    struct TEntry {
        TQORCompressedStreamBlockHeader Header;
        std::int64_t Position = 0;
        // Where the next block starts.
        std::int64_t End() const { return Position + Header.TotalLength; }
    };

    std::int64_t Count() const { return static_cast<std::int64_t>(entries_.size()); }
    const TEntry& operator[](std::int64_t index) const { return entries_[static_cast<std::size_t>(index)]; }
    TEntry& operator[](std::int64_t index) { return entries_[static_cast<std::size_t>(index)]; }
    const TEntry& Last() const { return entries_.back(); }

    void Add(const TQORCompressedStreamBlockHeader& header, std::int64_t position) {
        entries_.push_back({header, position});
    }
    void Truncate(std::int64_t count) { entries_.resize(static_cast<std::size_t>(count)); }
    void Reserve(std::int64_t count) { entries_.reserve(static_cast<std::size_t>(count)); }

private:
    std::vector<TEntry> entries_;
};
