#pragma once
// Where the bytes of an internal file lie. An internal file is a chain of pages of one type,
// linked through the next-page field of the page header. The first page's data area starts with
// a 10-byte header {uint8 10, int32 stored size, int32 original size, uint8 algorithm}; content
// follows it and continues at data offset 0 of each following page. So with D = the page data
// size, content byte p lies on chain page (p + 10) div D at data offset (p + 10) mod D, and s
// bytes of content take ceil((s + 10) / D) pages.
#include <cstdint>

namespace QORInternalFileLayout {
constexpr int kHeaderSize = 10;

struct Place {
    std::int64_t chainIndex; // 0 for the first page of the chain
    int dataOffset;
};

inline Place PlaceOf(std::int64_t contentPosition, int dataSize) {
    const std::int64_t at = contentPosition + kHeaderSize;
    return {at / dataSize, static_cast<int>(at % dataSize)};
}

inline std::int64_t PagesFor(std::int64_t contentSize, int dataSize) {
    return (contentSize + kHeaderSize + dataSize - 1) / dataSize;
}
} // namespace QORInternalFileLayout

// The header at the start of an internal file's first page.
struct TQORInternalFileHeader {
    std::int32_t storedSize = 0;
    std::int32_t originalSize = 0;
    std::uint8_t algorithm = 0;

    void Encode(std::uint8_t* data) const;
    static TQORInternalFileHeader Decode(const std::uint8_t* data);
};
