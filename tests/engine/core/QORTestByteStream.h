/*
 * Holds the stream's bytes in a vector with a separate position, so a write past the end grows the
 * vector, zero-filling any gap, while reads stop at the current size. A capacity bounds how far
 * writes may reach, which lets a caller cut a write short; SetSize resizes the vector but never
 * moves the position.
 */
#pragma once
// An in-memory stream for tests: a byte vector with a position, optionally refusing to grow
// beyond a capacity so that short writes can be provoked.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/QORStream.h"

class TQORTestByteStream : public TQORStream {
public:
    TQORTestByteStream() = default;
    explicit TQORTestByteStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override {
        // Reads stop at the end; a position at or past the end yields 0.
        const auto n = std::min<std::int64_t>(count, Size() - position_);
        if (n <= 0) return 0;
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        // The write is clipped at the capacity, so a position at or beyond it writes nothing.
        const auto n = std::min<std::int64_t>(count, capacity_ - position_);
        if (n <= 0) return 0;
        // Resizing value-initialises the new bytes, so a gap left by seeking past the end reads as
        // zero.
        if (position_ + n > Size()) bytes_.resize(static_cast<std::size_t>(position_ + n));
        std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) override {
        const std::int64_t target = ResolveSeek(offset, origin, position_, Size());
        // A negative target from ResolveSeek is returned as it is and leaves the position
        // unchanged.
        if (target >= 0) position_ = target;
        return target;
    }
    void SetSize(std::int64_t size) override { bytes_.resize(static_cast<std::size_t>(size)); }
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

    // Lets a stream that has just been written be read from the start.
    void Rewind() { position_ = 0; }
    void SetCapacity(std::int64_t capacity) { capacity_ = capacity; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
    std::int64_t capacity_ = INT64_MAX;
};
