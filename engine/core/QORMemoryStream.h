#pragma once
// A stream over one block of engine memory. Growing beyond the capacity reallocates to twice
// the size asked for, so that a run of small writes costs amortised constant time; size 0
// releases the memory. Bytes between the old end and a position beyond it read as zero.
#include "engine/core/QORStream.h"

class TQORMemoryStream : public TQORStream {
public:
    TQORMemoryStream() = default;
    ~TQORMemoryStream() override;

    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) override;
    std::int64_t Size() override { return size_; }

    // Takes over a block from the engine memory manager holding size content bytes; the block's
    // own size is the capacity. Null (with size 0) empties the stream.
    void Adopt(void* block, std::int64_t size);
    const std::uint8_t* Memory() const { return memory_; }
    std::int64_t Capacity() const { return capacity_; }

private:
    void SetCapacity(std::int64_t capacity);

    std::uint8_t* memory_ = nullptr;
    std::int64_t capacity_ = 0;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};
