/*
 * Wraps malloc, calloc, realloc and free so that each block is laid out as a 16-byte header with
 * the size and a front guard, then the caller's bytes, then a 4-byte back guard. Allocate and
 * Reallocate reserve bytes against the optional limit before touching the heap, and give them back
 * when the heap fails. Reallocate, Free and BlockSize validate both guards through CheckedHeader
 * first. A test hook counts allocations and resizes and throws on a chosen one.
 */
#include "engine/core/QORMemoryManager.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/QORException.h"
#include "platform/os/QORSystemMemory.h"

namespace {
constexpr std::uint32_t kFrontGuard = 0x51524F46; // "FORQ"
constexpr std::uint32_t kBackGuard = 0x4B434F42;  // "BOCK"
// Blocks above 2^40 bytes are refused when requested, and a header claiming such a size is treated
// as invalid.
constexpr std::size_t kMaxBlock = std::size_t(1) << 40;
} // namespace

// Kept at 16 bytes, so that the caller's bytes keep malloc's alignment.
struct TQORMemoryManager::Header {
    std::uint64_t size;
    std::uint32_t reserved;
    std::uint32_t guard;
};

TQORMemoryManager& TQORMemoryManager::Instance() {
    static TQORMemoryManager manager;
    return manager;
}

TQORMemoryManager::Header* TQORMemoryManager::CheckedHeader(const void* block, int invalidCode) {
    auto* header =
        reinterpret_cast<Header*>(static_cast<std::uint8_t*>(const_cast<void*>(block)) - sizeof(Header));
    // A wrong front guard, a zero size or an oversized size marks a pointer this manager did not
    // hand out or has already freed. The size is checked before it is used to find the back guard.
    if (header->guard != kFrontGuard || header->size == 0 || header->size > kMaxBlock)
        throw EQORException(invalidCode, QORErrorTexts::kInvalidPointer);
    std::uint32_t back;
    // The back guard sits right after the caller's bytes and may be unaligned, hence memcpy. A
    // mismatch means the caller wrote past its block.
    std::memcpy(&back, static_cast<const std::uint8_t*>(block) + header->size, sizeof back);
    if (back != kBackGuard) throw EQORException(30137);
    return header;
}

void TQORMemoryManager::Reserve(std::size_t size) {
    const std::size_t limit = Limit();
    // The bytes are added first and taken back only on failure. Each reservation therefore sees
    // every earlier one, and no set of concurrent reservations can pass the limit together.
    const std::size_t before = inUse_.fetch_add(size, std::memory_order_relaxed);
    if (limit != 0 && before + size > limit) {
        inUse_.fetch_sub(size, std::memory_order_relaxed);
        throw EQORException(30004, limit);
    }
}

void TQORMemoryManager::FailAllocation(std::int64_t nth) {
    allocations_.store(0, std::memory_order_relaxed);
    failAt_.store(nth, std::memory_order_relaxed);
}

void TQORMemoryManager::CountAllocation(std::size_t size) {
    if (failAt_.load(std::memory_order_relaxed) == 0) return;
    // Example: after FailAllocation(3) the count goes 1, 2, 3 and the third call throws. Later
    // calls only count, because the counter has moved past 3.
    if (allocations_.fetch_add(1, std::memory_order_relaxed) + 1 == failAt_.load(std::memory_order_relaxed))
        throw EQORException(30003, size);
}

void* TQORMemoryManager::Allocate(std::size_t size, bool zeroFill) {
    if (size == 0) throw EQORException(30286);
    if (size > kMaxBlock) throw EQORException(30003, size);
    // The hook runs before Reserve, so a simulated failure leaves the bytes-in-use count
    // untouched.
    CountAllocation(size);
    Reserve(size);
    const std::size_t total = sizeof(Header) + size + sizeof(kBackGuard);
    // With zeroFill, calloc makes the caller's bytes start at zero; the header and back guard are
    // written over them afterwards.
    auto* raw = static_cast<std::uint8_t*>(zeroFill ? std::calloc(1, total) : std::malloc(total));
    if (!raw) {
        inUse_.fetch_sub(size, std::memory_order_relaxed);
        throw EQORException(30003, size);
    }
    auto* header = reinterpret_cast<Header*>(raw);
    header->size = size;
    header->reserved = 0;
    header->guard = kFrontGuard;
    std::memcpy(raw + sizeof(Header) + size, &kBackGuard, sizeof kBackGuard);
    return raw + sizeof(Header);
}

void* TQORMemoryManager::Reallocate(void* block, std::size_t size) {
    if (!block) return Allocate(size);
    if (size == 0) throw EQORException(30286);
    if (size > kMaxBlock) throw EQORException(30003, size);
    CountAllocation(size);
    Header* header = CheckedHeader(block, 30002);
    const std::size_t old = header->size;
    // Only growth is reserved before realloc, and a shrink is released only after realloc
    // succeeds. When realloc fails the old block stays, and the count still matches it.
    if (size > old) Reserve(size - old);
    auto* raw = static_cast<std::uint8_t*>(
        std::realloc(reinterpret_cast<std::uint8_t*>(header), sizeof(Header) + size + sizeof(kBackGuard)));
    if (!raw) {
        if (size > old) inUse_.fetch_sub(size - old, std::memory_order_relaxed);
        throw EQORException(30003, size);
    }
    if (size < old) inUse_.fetch_sub(old - size, std::memory_order_relaxed);
    header = reinterpret_cast<Header*>(raw);
    header->size = size;
    // The back guard is rewritten at the new end; realloc moves the old guard bytes but leaves
    // them at the old offset.
    std::memcpy(raw + sizeof(Header) + size, &kBackGuard, sizeof kBackGuard);
    return raw + sizeof(Header);
}

void TQORMemoryManager::Free(void* block) {
    if (!block) return;
    Header* header = CheckedHeader(block, 30001);
    inUse_.fetch_sub(header->size, std::memory_order_relaxed);
    header->guard = 0; // a second free of the same block is then reported, not repeated
    std::free(header);
}

std::size_t TQORMemoryManager::BlockSize(const void* block) const {
    return CheckedHeader(block, 30005)->size;
}

std::uint64_t TQORMemoryManager::AvailableMemory() const {
    const std::uint64_t free = QORFreePhysicalMemory();
    const std::size_t limit = Limit();
    if (limit == 0) return free;
    return limit < free ? limit : free;
}
