#pragma once
// The process-wide engine allocator. Every block carries its size and a guard value in front and
// a guard value behind the caller's bytes; freeing or resizing checks both, so a stray pointer or
// a buffer overrun is reported instead of corrupting the heap silently. It counts the bytes in use
// and can enforce a limit on them.
//
// Threads. Any thread may allocate and free at any time, under no engine lock: the counters and
// the limit are atomics and the blocks come from the C++ heap, so the manager takes no lock and
// sits outside the engine's lock order.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class TQORMemoryManager {
public:
    static TQORMemoryManager& Instance();

    // Never returns null; 0 bytes fails with 30286, the limit with 30004.
    void* Allocate(std::size_t size, bool zeroFill = false);
    // Resizes a block, keeping its content up to the smaller size; null allocates.
    void* Reallocate(void* block, std::size_t size);
    // Null is ignored.
    void Free(void* block);
    std::size_t BlockSize(const void* block) const;

    std::size_t BytesInUse() const { return inUse_.load(std::memory_order_relaxed); }
    // 0 means no limit.
    void SetLimit(std::size_t bytes) { limit_.store(bytes, std::memory_order_relaxed); }
    std::size_t Limit() const { return limit_.load(std::memory_order_relaxed); }
    // The smaller of the limit (when one is set) and the free physical memory.
    std::uint64_t AvailableMemory() const;

    // Test hook for running out of memory at every point in turn: allocations (and resizes) are
    // counted from this call on, and the nth one fails with 30003, once. 0 switches the hook off;
    // a number never reached only counts.
    void FailAllocation(std::int64_t nth);
    // Allocations counted since FailAllocation.
    std::int64_t AllocationCount() const { return allocations_.load(std::memory_order_relaxed); }

private:
    TQORMemoryManager() = default;
    struct Header;
    static Header* CheckedHeader(const void* block, int invalidCode);
    void Reserve(std::size_t size);
    // Counts an allocation for the test hook; 30003 when it is the one to fail.
    void CountAllocation(std::size_t size);

    std::atomic<std::size_t> inUse_{0};
    std::atomic<std::size_t> limit_{0};
    std::atomic<std::int64_t> failAt_{0};
    std::atomic<std::int64_t> allocations_{0};
};

struct TQORMemoryDeleter {
    void operator()(void* p) const { TQORMemoryManager::Instance().Free(p); }
};

// An owned block of engine memory.
using TQORBuffer = std::unique_ptr<std::uint8_t[], TQORMemoryDeleter>;

inline TQORBuffer QORAllocateBuffer(std::size_t size, bool zeroFill = false) {
    return TQORBuffer(static_cast<std::uint8_t*>(TQORMemoryManager::Instance().Allocate(size, zeroFill)));
}
