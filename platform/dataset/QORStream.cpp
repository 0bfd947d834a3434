/*
 * Gives the stream base its rest-reading and copying, built only on the virtual Read and Write,
 * and implements a stream over a byte string in memory. TMemoryStream keeps a position that Seek
 * may set past the end. Read then returns nothing, and Write grows the string, filling the gap
 * with zero bytes.
 */
#include "platform/dataset/QORStream.h"

#include <algorithm>
#include <cstring>

std::string TStream::ReadRest() {
    std::string bytes;
    char block[4096];
    for (;;) {
        const std::int64_t got = Read(block, sizeof block);
        // The loop stops on a read of zero bytes, or on a negative result, which is not appended.
        if (got <= 0) break;
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
}

void TStream::CopyFrom(TStream& source) {
    const std::string bytes = source.ReadRest();
    // The whole rest of the source is held in memory before the single Write.
    Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    // max guards a position past the end, where Size minus the position is negative.
    const std::int64_t available = std::max<std::int64_t>(0, Size() - position_);
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, available);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    // Position 10 in a 4-byte stream and a 3-byte write resize the string to 13, and bytes 4 to 9
    // become zero.
    if (position_ + count > Size()) bytes_.resize(static_cast<std::size_t>(position_ + count), '\0');
    std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == TSeekOrigin::Beginning ? 0
                              : origin == TSeekOrigin::Current ? position_
                                                               : Size();
    // A target before the beginning leaves position_ as it was.
    if (base + offset < 0) return -1;
    position_ = base + offset;
    return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
    bytes_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)), '\0');
    // Shrinking below the position pulls the position back to the new end; growing leaves it where
    // it is.
    position_ = std::min(position_, Size());
}
