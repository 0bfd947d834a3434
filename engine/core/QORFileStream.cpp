/*
 * Implements a stream over an owned OS file and keeps position and size in members. Reads are
 * clipped to the kept size, writes at the position can grow it, and SetSize and Seek change state
 * only when the request succeeds. Destroying the stream closes the file, and also deletes it if it
 * was created as temporary.
 */
#include "engine/core/QORFileStream.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "platform/os/QORFileSystem.h"

TQORFileStream::TQORFileStream(const std::string& fileName, bool temporary, std::uint32_t mode)
    : file_(std::make_unique<TQOROSFile>()), fileName_(fileName) {
    if (mode == QOR_FM_CREATE) {
        if (file_->Open(fileName, TQORFileAccess::ReadWrite, TQORFileShare::ReadWrite,
                        TQORFileCreation::CreateAlways) != 0)
            throw EQORException(10104, fileName);
        removeWhenClosed_ = temporary;
    } else {
        // Only the low four bits choose access and the share bits are dropped; a value above
        // read-write, such as 3, fails with 10105.
        const std::uint32_t access = mode & 0x000F;
        const bool opened =
            access <= QOR_FM_OPEN_READWRITE &&
            file_->Open(fileName,
                        access == QOR_FM_OPEN_READ ? TQORFileAccess::Read : TQORFileAccess::ReadWrite,
                        TQORFileShare::ReadWrite, TQORFileCreation::OpenExisting) == 0;
        if (!opened) throw EQORException(10105, fileName, mode);
    }
    // A failed size query starts the stream as empty rather than failing.
    if (file_->GetSize(size_) != 0) size_ = 0;
}

TQORFileStream::TQORFileStream(std::unique_ptr<TQOROSFile> file)
    : file_(std::move(file)), fileName_(file_->Path()) {
    if (file_->GetSize(size_) != 0) size_ = 0;
}

TQORFileStream::~TQORFileStream() {
    file_->Close();
    if (removeWhenClosed_) QORDeleteFile(fileName_);
}

void TQORFileStream::SetSize(std::int64_t newSize) {
    if (newSize < 0 || file_->SetSize(newSize) != 0) return;
    size_ = newSize;
    position_ = std::min(position_, newSize);
}

std::int64_t TQORFileStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    const std::int64_t n = std::min(count, size_ - position_);
    // On a read error nothing is consumed and the position stays.
    if (file_->Read(buffer, position_, n) != 0) return 0;
    position_ += n;
    return n;
}

std::int64_t TQORFileStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0 || file_->Write(buffer, position_, count) != 0) return 0;
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
}

std::int64_t TQORFileStream::Seek(std::int64_t offset, TQORSeekOrigin origin) {
    const std::int64_t target = ResolveSeek(offset, origin, position_, size_);
    // A negative target goes back to the caller while the position stays where it was.
    if (target >= 0) position_ = target;
    return target;
}
