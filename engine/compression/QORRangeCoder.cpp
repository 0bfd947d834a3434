#include "engine/compression/QORRangeCoder.h"

namespace {
constexpr std::uint32_t kTop = 1u << 24;
constexpr std::uint32_t kBottom = 1u << 16;

// True while the top byte of [low, low + range) is settled, or the interval is too narrow (it is
// then cut at the next byte boundary, which settles the top byte).
bool NeedsShift(std::uint32_t low, std::uint32_t& range) {
    if ((low ^ (low + range)) < kTop) return true;
    if (range >= kBottom) return false;
    range = (0u - low) & (kBottom - 1);
    return true;
}
} // namespace

void TQORRangeEncoder::Put(std::uint8_t byte) {
    if (out_.Size() == out_.Capacity()) out_.Grow(out_.Capacity() + out_.Capacity() / 4 + 256);
    out_.Data()[out_.Size()] = byte;
    out_.SetSize(out_.Size() + 1);
}

void TQORRangeEncoder::Encode(std::uint32_t cum, std::uint32_t freq, std::uint32_t total) {
    range_ /= total;
    low_ += cum * range_;
    range_ *= freq;
    while (NeedsShift(low_, range_)) {
        Put(static_cast<std::uint8_t>(low_ >> 24));
        low_ <<= 8;
        range_ <<= 8;
    }
}

void TQORRangeEncoder::Finish() {
    for (int i = 0; i < 4; ++i) {
        Put(static_cast<std::uint8_t>(low_ >> 24));
        low_ <<= 8;
    }
}

TQORRangeDecoder::TQORRangeDecoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    for (int i = 0; i < 4; ++i)
        code_ = (code_ << 8) | Get();
}

std::uint32_t TQORRangeDecoder::GetFreq(std::uint32_t total) {
    range_ /= total;
    const std::uint32_t freq = (code_ - low_) / range_;
    return freq < total ? freq : total - 1;
}

void TQORRangeDecoder::Decode(std::uint32_t cum, std::uint32_t freq) {
    low_ += cum * range_;
    range_ *= freq;
    while (NeedsShift(low_, range_)) {
        code_ = (code_ << 8) | Get();
        low_ <<= 8;
        range_ <<= 8;
    }
}
