/*
 * Implements the bit array with one byte per eight bits and keeps setCount_ in step with every
 * change, so SetCount is O(1). Every mutator keeps the bits past size_ in the last byte at 0.
 * FindFirst, FindSetBit, Select and Rank scan whole bytes or add table entries over them, and all
 * of them rely on that rule to never report a padding bit. Get and Set reject out-of-range
 * positions with error 10428.
 */
#include "engine/core/QORBitsArray.h"

#include <bit>

#include "engine/core/QORException.h"

// Indexed by a byte value. Resize, Select and Rank add its entries as that byte's set-bit count.
const std::uint8_t TQORBitsArray::kCounts[256] = {
#define QOR_B2(n) n, n + 1, n + 1, n + 2
#define QOR_B4(n) QOR_B2(n), QOR_B2(n + 1), QOR_B2(n + 1), QOR_B2(n + 2)
#define QOR_B6(n) QOR_B4(n), QOR_B4(n + 1), QOR_B4(n + 1), QOR_B4(n + 2)
    QOR_B6(0), QOR_B6(1), QOR_B6(1), QOR_B6(2)
#undef QOR_B6
#undef QOR_B4
#undef QOR_B2
};

void TQORBitsArray::Check(std::int64_t n) const {
    if (n < 0 || n >= size_) throw EQORException(10428, n, size_);
}

void TQORBitsArray::Resize(std::int64_t bits) {
    if (bits < 0) bits = 0;
    const bool shrinking = bits < size_;
    // Growing fills new bytes with 0. Together with the zero padding this leaves setCount_
    // unchanged, so only shrinking needs a recount.
    bytes_.resize(static_cast<std::size_t>((bits + 7) / 8), 0);
    size_ = bits;
    if (shrinking) {
        // Clears the padding left in the new last byte. Shrinking to 10 bits keeps byte 1 masked
        // with 0x03 (bits 8 and 9). The recount then covers the dropped bytes as well as the
        // cleared bits.
        if (size_ % 8 != 0) bytes_.back() &= static_cast<std::uint8_t>((1u << (size_ % 8)) - 1);
        setCount_ = 0;
        for (const std::uint8_t byte : bytes_)
            setCount_ += kCounts[byte];
    }
}

bool TQORBitsArray::Get(std::int64_t n) const {
    Check(n);
    return (bytes_[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1;
}

void TQORBitsArray::Set(std::int64_t n, bool value) {
    Check(n);
    std::uint8_t& byte = bytes_[static_cast<std::size_t>(n / 8)];
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (n % 8));
    // Returning when the bit already has the value keeps setCount_ from being counted twice.
    if (((byte & mask) != 0) == value) return;
    if (value) {
        byte |= mask;
        ++setCount_;
    } else {
        byte &= static_cast<std::uint8_t>(~mask);
        --setCount_;
    }
}

void TQORBitsArray::SetAll() {
    std::fill(bytes_.begin(), bytes_.end(), 0xFF);
    // Overwriting the last byte with the mask, rather than leaving 0xFF, keeps the padding zero.
    // With 10 bits the last byte becomes 0x03.
    if (size_ % 8 != 0) bytes_.back() = static_cast<std::uint8_t>((1u << (size_ % 8)) - 1);
    setCount_ = size_;
}

void TQORBitsArray::ClearAll() {
    std::fill(bytes_.begin(), bytes_.end(), 0);
    setCount_ = 0;
}

std::int64_t TQORBitsArray::FindFirst(bool value) const {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Inverting for a search of clear bits turns the zero padding into ones. With 10 bits all
        // set, the bytes 0xFF, 0x03 invert to 0x00, 0xFC, giving bit 10, which the size check
        // below turns into -1.
        const std::uint8_t byte = value ? bytes_[i] : static_cast<std::uint8_t>(~bytes_[i]);
        if (byte == 0) continue;
        const std::int64_t n = std::int64_t(i) * 8 + std::countr_zero(byte);
        return n < size_ ? n : -1;
    }
    return -1;
}

std::int64_t TQORBitsArray::FindSetBit(bool fromEdge, bool forward, std::int64_t start) const {
    // start is only the exclusion point: forward begins at start + 1 and backward at start - 1,
    // clamped into range. Passing start = -1 forward therefore begins at bit 0.
    if (setCount_ == 0 || size_ == 0) return -1;
    std::int64_t n = fromEdge ? (forward ? 0 : size_ - 1) : (forward ? start + 1 : start - 1);
    if (forward) {
        if (n < 0) n = 0;
        // Skip whole clear bytes; within a byte step bit by bit.
        while (n < size_) {
            // Shifting right drops the bits below n in its byte. A zero result jumps to the next
            // byte boundary, and a nonzero result yields n plus its trailing zeros. No padding bit
            // can be returned because the padding is zero.
            const std::uint8_t byte = static_cast<std::uint8_t>(bytes_[std::size_t(n / 8)] >> (n % 8));
            if (byte == 0) {
                n = (n / 8 + 1) * 8;
                continue;
            }
            return n + std::countr_zero(byte);
        }
    } else {
        if (n >= size_) n = size_ - 1;
        while (n >= 0) {
            const int bit = static_cast<int>(n % 8);
            // Shifting left by 7 - bit drops the bits above n in its byte. With n = 5 and byte
            // 0x0C, the shift by 2 gives 0x30, which has two leading zeros, giving bit 3. A zero
            // byte steps to bit 7 of the previous byte.
            const std::uint8_t byte = static_cast<std::uint8_t>(bytes_[std::size_t(n / 8)] << (7 - bit));
            if (byte == 0) {
                n = n - bit - 1;
                continue;
            }
            return n - std::countl_zero(byte);
        }
    }
    return -1;
}

std::int64_t TQORBitsArray::Select(std::int64_t n) const {
    if (n < 0 || n >= setCount_)
        throw EQORException(10428, n, size_);
    // When every bit is set, the n-th set bit is bit n itself.
    if (setCount_ == size_) return n;
    std::int64_t remaining = n;
    // Whole bytes are skipped by their counts until the byte holding the wanted bit is reached.
    // The final throw is reached only if setCount_ exceeds the bits actually set.
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        const int count = kCounts[bytes_[i]];
        if (remaining < count) {
            std::uint8_t byte = bytes_[i];
            // Example: byte 0x16 (bits 1, 2, 4) with remaining = 1 drops bit 1, leaving 0x14,
            // whose trailing-zero count gives bit 2.
            for (; remaining > 0; --remaining)
                byte &= static_cast<std::uint8_t>(byte - 1); // drop the lowest set bit
            return std::int64_t(i) * 8 + std::countr_zero(byte);
        }
        remaining -= count;
    }
    throw EQORException(10428, n, size_);
}

// Counts bits in [0, position). Positions at or below 0 give 0, and positions past size_ are
// clamped, so Rank(Size()) equals SetCount().
std::int64_t TQORBitsArray::Rank(std::int64_t position) const {
    if (position <= 0) return 0;
    if (position > size_) position = size_;
    std::int64_t count = 0;
    const std::size_t wholeBytes = static_cast<std::size_t>(position / 8);
    for (std::size_t i = 0; i < wholeBytes; ++i)
        count += kCounts[bytes_[i]];
    if (position % 8 != 0)
        count += kCounts[bytes_[wholeBytes] & static_cast<std::uint8_t>((1u << (position % 8)) - 1)];
    return count;
}
