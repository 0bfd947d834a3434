#pragma once
// A stream over a file. The create mode makes the file anew for reading and writing, deleted
// when the stream closes if it is temporary; the other modes open an existing file with the
// access in the low bits of the mode (write-only opens read and write). The share bits are
// accepted and have no effect: these streams serve temporary and export files that no other
// process opens.
#include <memory>
#include <string>

#include "engine/core/QORStream.h"
#include "platform/os/QOROSFile.h"

enum : std::uint32_t {
    QOR_FM_OPEN_READ = 0x0000,
    QOR_FM_OPEN_WRITE = 0x0001,
    QOR_FM_OPEN_READWRITE = 0x0002,
    QOR_FM_SHARE_EXCLUSIVE = 0x0010,
    QOR_FM_SHARE_DENY_WRITE = 0x0020,
    QOR_FM_SHARE_DENY_READ = 0x0030,
    QOR_FM_SHARE_DENY_NONE = 0x0040,
    QOR_FM_CREATE = 0xFF00,
};

class TQORFileStream : public TQORStream {
public:
    // Raises 10104 when the file cannot be created, 10105 when it cannot be opened.
    TQORFileStream(const std::string& fileName, bool temporary, std::uint32_t mode);
    // Takes over an open file (a temporary file, for one).
    explicit TQORFileStream(std::unique_ptr<TQOROSFile> file);
    ~TQORFileStream() override;

    // Extending writes zero bytes; the position stays within the new size.
    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) override;
    std::int64_t Size() override { return size_; }

    const std::string& FileName() const { return fileName_; }

private:
    std::unique_ptr<TQOROSFile> file_;
    std::string fileName_;
    bool removeWhenClosed_ = false;
    // The stream owns the file, so the size is kept here instead of asked of the system.
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};
