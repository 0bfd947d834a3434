#pragma once
// A growable array of bits with a running count of the set bits. Bit n lies in byte n div 8 at
// bit n mod 8, least significant bit first. Bits beyond Size() in the last byte are always 0, so
// whole bytes can be counted through the per-byte table.
#include <cstdint>
#include <vector>

class TQORBitsArray {
public:
    std::int64_t Size() const { return size_; }
    std::int64_t SetCount() const { return setCount_; }

    // New bits are clear; shrinking recounts.
    void Resize(std::int64_t bits);
    bool Get(std::int64_t n) const;
    void Set(std::int64_t n, bool value);
    void SetAll();
    void ClearAll();
    // First bit with the value, -1 when none.
    std::int64_t FindFirst(bool value) const;
    // The next set bit from the first (forward) or last bit when fromEdge, otherwise from
    // start + 1 (forward) or start - 1 (backward); -1 when none.
    std::int64_t FindSetBit(bool fromEdge, bool forward, std::int64_t start) const;
    // The position of the n-th set bit (0-based); 10428 when n >= SetCount().
    std::int64_t Select(std::int64_t n) const;
    // The number of set bits before position (0-based rank).
    std::int64_t Rank(std::int64_t position) const;

    static int BitsInByte(std::uint8_t byte) { return kCounts[byte]; }

private:
    static const std::uint8_t kCounts[256];
    void Check(std::int64_t n) const;

    std::vector<std::uint8_t> bytes_;
    std::int64_t size_ = 0;
    std::int64_t setCount_ = 0;
};
