/*
 * Wraps a file handle as a stream with its own position and a cached size. Reads and writes go to
 * the handle at the current position, and the size grows with writes past the end and changes
 * otherwise only through SetSize. The size is taken from the handle once, when the stream is
 * built, and from then on this class keeps it up to date itself.
 */
#include "engine/disk/QORFileStream.h"

#include <algorithm>

#include "engine/core/QORException.h"

TQORFileStream::TQORFileStream(const std::string& fileName, bool temporary, std::uint32_t mode) {
    if (mode == QOR_FM_CREATE) {
        if (!file_.Create(fileName, temporary))
            throw EQORException(10104, "Cannot create file. FileName = %s", fileName);
    } else {
        // Only the low four bits choose the access. A value above QOR_FM_OPEN_READWRITE fails
        // before Open is called and raises 10105.
        const std::uint32_t access = mode & 0x000F;
        const bool opened = access <= QOR_FM_OPEN_READWRITE &&
                            file_.Open(fileName, access == QOR_FM_OPEN_READ    ? TQORFileAccess::Read
                                                 : access == QOR_FM_OPEN_WRITE ? TQORFileAccess::Write
                                                                               : TQORFileAccess::ReadWrite);
        if (!opened) throw EQORException(10105, "Cannot open file. FileName = %s, Mode = %d", fileName, mode);
    }
    // A negative size from the handle is taken as 0.
    size_ = std::max<std::int64_t>(file_.Size(), 0);
}

TQORFileStream::TQORFileStream(TQORFileHandle&& file) : file_(std::move(file)) {
    size_ = std::max<std::int64_t>(file_.Size(), 0);
}

void TQORFileStream::SetSize(std::int64_t newSize) {
    if (newSize < 0 || !file_.Truncate(newSize)) return;
    size_ = newSize;
    // A position left past the new end is pulled back to it.
    position_ = std::min(position_, newSize);
}

std::int64_t TQORFileStream::Read(void* buffer, std::int64_t count) {
    // Reads stop at the cached size: a position at or past it gives 0, and count is cut to the
    // bytes left.
    if (count <= 0 || position_ >= size_) return 0;
    const std::int64_t n = file_.ReadAt(buffer, std::min(count, size_ - position_), position_);
    if (n <= 0) return 0;
    position_ += n;
    return n;
}

std::int64_t TQORFileStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::int64_t n = file_.WriteAt(buffer, count, position_);
    if (n <= 0) return 0;
    position_ += n;
    size_ = std::max(size_, position_);
    return n;
}

std::int64_t TQORFileStream::Seek(std::int64_t offset, TQORSeekOrigin origin) {
    const std::int64_t target = ResolveSeek(offset, origin, position_, size_);
    // A negative target from ResolveSeek leaves the position where it was and is returned to the
    // caller.
    if (target >= 0) position_ = target;
    return target;
}
