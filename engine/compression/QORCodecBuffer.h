#pragma once
// The growing output of a compressor or decompressor: engine memory with a capacity and the
// number of bytes produced so far.
#include <cstddef>
#include <cstdint>

#include "engine/core/QORMemoryManager.h"

class TQORCodecBuffer {
public:
    explicit TQORCodecBuffer(std::size_t capacity)
        : data_(QORAllocateBuffer(capacity)), capacity_(capacity) {}

    std::uint8_t* Data() const { return data_.get(); }
    std::size_t Capacity() const { return capacity_; }
    std::size_t Size() const { return size_; }
    void SetSize(std::size_t size) { size_ = size; }

    // Grows the capacity, keeping the content.
    void Grow(std::size_t capacity) {
        auto* block = TQORMemoryManager::Instance().Reallocate(data_.get(), capacity);
        (void)data_.release();
        data_.reset(static_cast<std::uint8_t*>(block));
        capacity_ = capacity;
    }

    // The library compressors start from n + n/10 + 12 bytes rounded up to 256 and grow by 256.
    static std::size_t CompressCapacity(std::size_t inputSize) {
        return RoundUp256(inputSize + inputSize / 10 + 12);
    }
    static constexpr std::size_t kCompressGrowth = 256;
    // The library decompressors start from the expected size when it is 1 .. 10000 bytes, else
    // from the input size rounded up to 256, and grow by the latter.
    static std::size_t DecompressStep(std::size_t inputSize) { return RoundUp256(inputSize); }
    static std::size_t DecompressCapacity(std::size_t inputSize, std::size_t expectedSize) {
        return expectedSize >= 1 && expectedSize <= 10000 ? expectedSize : DecompressStep(inputSize);
    }

private:
    static std::size_t RoundUp256(std::size_t n) { return (n + 255) / 256 * 256; }

    TQORBuffer data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};
