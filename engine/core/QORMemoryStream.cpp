/*
 * Keeps the stream's bytes in one block from the engine memory manager and tracks size, capacity
 * and position separately. Writes past the end grow the size first. SetCapacity reallocates or
 * frees the block, and Adopt swaps in a caller's block.
 */
#include "engine/core/QORMemoryStream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORMemoryManager.h"

TQORMemoryStream::~TQORMemoryStream() {
    TQORMemoryManager::Instance().Free(memory_);
}

void TQORMemoryStream::SetCapacity(std::int64_t capacity) {
    auto& mm = TQORMemoryManager::Instance();
    if (capacity == 0) {
        mm.Free(memory_);
        memory_ = nullptr;
    } else {
        memory_ = static_cast<std::uint8_t*>(mm.Reallocate(memory_, static_cast<std::size_t>(capacity)));
    }
    capacity_ = capacity;
}

void TQORMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) return;
    if (newSize == 0) {
        SetCapacity(0);
    } else {
        // Example: with capacity 0, writing 10 bytes sets size 10 and capacity 20, and a later
        // write ending at 15 needs no reallocation. Bytes between the old size and the new one are
        // zeroed, because realloc leaves them undefined.
        if (newSize > capacity_) SetCapacity(newSize * 2);
        if (newSize > size_) std::memset(memory_ + size_, 0, static_cast<std::size_t>(newSize - size_));
    }
    size_ = newSize;
}

std::int64_t TQORMemoryStream::Read(void* buffer, std::int64_t count) {
    // A position at or past the end reads nothing; a position that Seek set beyond the end stays
    // where it is.
    if (count <= 0 || position_ >= size_) return 0;
    const std::int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TQORMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::int64_t end = position_ + count;
    // Growing through SetSize zeroes any gap between the old end and the write position before the
    // copy.
    if (end > size_) SetSize(end);
    std::memcpy(memory_ + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

std::int64_t TQORMemoryStream::Seek(std::int64_t offset, TQORSeekOrigin origin) {
    const std::int64_t target = ResolveSeek(offset, origin, position_, size_);
    // A negative target leaves the position unchanged and is returned to the caller as it is.
    if (target >= 0) position_ = target;
    return target;
}

void TQORMemoryStream::Adopt(void* block, std::int64_t size) {
    auto& mm = TQORMemoryManager::Instance();
    // BlockSize checks the new block's guards, so a pointer that did not come from the manager
    // throws before the current memory is freed.
    const std::int64_t capacity = block ? static_cast<std::int64_t>(mm.BlockSize(block)) : 0;
    mm.Free(memory_);
    memory_ = static_cast<std::uint8_t*>(block);
    capacity_ = capacity;
    size_ = std::clamp<std::int64_t>(size, 0, capacity);
    position_ = 0;
}
