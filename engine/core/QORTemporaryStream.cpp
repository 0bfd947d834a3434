/*
 * Starts every stream on an owned memory stream and routes each call through stream_. Only Write
 * and SetSize call MakeRoomFor, which swaps in a file stream holding the same bytes and position,
 * so callers see no change but InFile. Seeking past the limit alone never moves the stream, and
 * shrinking a file-backed stream does not bring it back to memory.
 */
#include "engine/core/QORTemporaryStream.h"

#include "engine/core/QORException.h"
#include "engine/core/QORFileStream.h"
#include "platform/os/QORFileSystem.h"
#include "platform/os/QOROSFile.h"

TQORTemporaryStream::TQORTemporaryStream(bool memoryOnly) : memoryOnly_(memoryOnly) {
    auto memory = std::make_unique<TQORMemoryStream>();
    memory_ = memory.get();
    stream_ = std::move(memory);
}

TQORTemporaryStream::~TQORTemporaryStream() = default;

void TQORTemporaryStream::MakeRoomFor(std::int64_t newEnd) {
    // Example: writing 10 bytes at position 1048570 gives newEnd 1048580 and moves to a file,
    // while ending exactly at kMemoryLimit stays in memory. A throw below leaves the memory stream
    // untouched.
    if (memoryOnly_ || !memory_ || newEnd <= kMemoryLimit) return;
    auto file = std::make_unique<TQOROSFile>();
    if (file->CreateTemporary("QOR", false) != 0)
        throw EQORException(10104, QORTempFolder() + "/QOR");
    const std::int64_t size = memory_->Size();
    if (size > 0 && file->Write(memory_->Memory(), 0, size) != 0)
        throw EQORException(10092, 0,
            size, size, 0);
    auto fileStream = std::make_unique<TQORFileStream>(std::move(file));
    fileStream->SetPosition(memory_->Position());
    // memory_ must be cleared before stream_ is replaced, because that assignment destroys the
    // memory stream memory_ points to.
    memory_ = nullptr;
    stream_ = std::move(fileStream);
}

void TQORTemporaryStream::SetSize(std::int64_t newSize) {
    MakeRoomFor(newSize);
    stream_->SetSize(newSize);
}

std::int64_t TQORTemporaryStream::Read(void* buffer, std::int64_t count) {
    return stream_->Read(buffer, count);
}

std::int64_t TQORTemporaryStream::Write(const void* buffer, std::int64_t count) {
    if (count > 0) MakeRoomFor(stream_->Position() + count);
    return stream_->Write(buffer, count);
}

std::int64_t TQORTemporaryStream::Seek(std::int64_t offset, TQORSeekOrigin origin) {
    return stream_->Seek(offset, origin);
}
