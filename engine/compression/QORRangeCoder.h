#pragma once
// A carry-less range coder with 32-bit arithmetic. A symbol is coded as its cumulative
// frequency range [cum, cum + freq) out of a total below kMaxTotal. The encoder emits a byte
// whenever the top byte of the interval is settled; when the interval straddles a byte boundary
// while too narrow, it is cut down to the part below the boundary (a little coding loss, no
// carries ever). The decoder follows the same interval, so that its state depends only on the
// ranges it is given: damaged input gives wrong symbols, never an invalid state.
#include <cstddef>
#include <cstdint>

#include "engine/compression/QORCodecBuffer.h"

class TQORRangeEncoder {
public:
    static constexpr std::uint32_t kMaxTotal = 1u << 16;

    // Appends to out from its current size, growing it as needed.
    explicit TQORRangeEncoder(TQORCodecBuffer& out) : out_(out) {}

    void Encode(std::uint32_t cum, std::uint32_t freq, std::uint32_t total);
    // Writes the bytes that pin down the final interval.
    void Finish();

private:
    void Put(std::uint8_t byte);

    TQORCodecBuffer& out_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
};

class TQORRangeDecoder {
public:
    // Reads past the end of the input as zero bytes.
    TQORRangeDecoder(const std::uint8_t* data, std::size_t size);

    // The cumulative frequency the next symbol falls on (below total); Decode must follow.
    std::uint32_t GetFreq(std::uint32_t total);
    void Decode(std::uint32_t cum, std::uint32_t freq);

private:
    std::uint8_t Get() { return position_ < size_ ? data_[position_++] : 0; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint32_t code_ = 0;
};
