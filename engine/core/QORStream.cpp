/*
 * Copies between streams in chunks of at most the block size. A read or write that moves fewer
 * bytes than asked raises an error, and progress is reported as a percentage of the source size.
 * LoadFromStream and SaveToStream wrap Copy with their own error codes and use TPositionKeeper, so
 * both streams' positions are restored on return and on an exception.
 */
#include "engine/core/QORStream.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "engine/core/QORMemoryManager.h"

namespace {
// Puts a stream back at a saved position when a copy ends, by success or by error.
class TPositionKeeper {
public:
    explicit TPositionKeeper(TQORStream& stream) : stream_(stream), position_(stream.Position()) {}
    // The destructor restores the saved position, so it also runs while an exception unwinds.
    ~TPositionKeeper() { stream_.SetPosition(position_); }

private:
    TQORStream& stream_;
    std::int64_t position_;
};
} // namespace

std::int64_t TQORStream::ResolveSeek(std::int64_t offset, TQORSeekOrigin origin, std::int64_t position,
                                     std::int64_t size) {
    // Example: offset -5 from Current at position 3 gives a target of -2, which is returned as -1.
    const std::int64_t base = origin == TQORSeekOrigin::Beginning ? 0
                              : origin == TQORSeekOrigin::Current ? position
                                                                  : size;
    const std::int64_t target = base + offset;
    return target < 0 ? -1 : target;
}

void TQORStream::Copy(TQORStream& source, TQORStream& target, std::int64_t count, const TCopyCodes& codes) {
    if (blockSize_ <= 0) throw EQORException(codes.blockSizeZero, QORErrorTexts::kStreamBlockSizeIsNotAllowed);
    Progress(0);
    if (count > 0) {
        const std::int64_t sourceSize = source.Size();
        // The buffer is sized to the smaller of block size and count: a 100-byte copy with a
        // 4096-byte block allocates 100 bytes.
        const auto chunkLimit = std::min<std::int64_t>(blockSize_, count);
        TQORBuffer buffer = QORAllocateBuffer(static_cast<std::size_t>(chunkLimit));
        for (std::int64_t remaining = count; remaining > 0;) {
            const std::int64_t chunk = std::min(chunkLimit, remaining);
            const std::int64_t read = source.Read(buffer.get(), chunk);
            if (read != chunk)
                throw EQORException(codes.shortRead, QORErrorTexts::kCannotReadFromStreamPositionD,
                                    source.Position(), sourceSize, chunk, read);
            const std::int64_t written = target.Write(buffer.get(), chunk);
            if (written != chunk)
                throw EQORException(codes.shortWrite, QORErrorTexts::kCannotWriteToStreamPositionD,
                                    target.Position(), target.Size(), chunk, written);
            remaining -= chunk;
            // Progress follows the source position rather than the bytes copied, so a copy that
            // starts mid-stream begins above 0. An empty source reports 100.
            Progress(sourceSize > 0 ? static_cast<double>(source.Position()) * 100.0 / sourceSize : 100.0);
        }
    }
    // Reached even when count is 0, so callers always see 100 at the end.
    Progress(100);
}

void TQORStream::LoadFromStream(TQORStream& source, std::int64_t count, std::int64_t startPosition) {
    // The keepers are made before the block-size check, so positions are restored even when that
    // check fails.
    TPositionKeeper keepSource(source), keepThis(*this);
    if (blockSize_ <= 0) throw EQORException(10419);
    // Emptying this stream first leaves it holding only the count bytes copied from startPosition.
    SetSize(0);
    SetPosition(0);
    source.SetPosition(startPosition);
    Copy(source, *this, count, {10419, 10148, 10149});
}

void TQORStream::SaveToStream(TQORStream& target) {
    TPositionKeeper keepTarget(target), keepThis(*this);
    SetPosition(0);
    // Copies the whole stream from its start, whatever its position was, with the save error
    // codes.
    Copy(*this, target, Size(), {10418, 10146, 10147});
}
