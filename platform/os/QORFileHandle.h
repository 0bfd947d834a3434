#pragma once
// A file opened by name for positioned 64-bit reads and writes, size and truncation. Optionally
// deleted from its folder when it is closed. Failures are reported by return values, with the
// operating system's error kept for the caller's message; the engine decides what they mean.
#include <cstdint>
#include <string>

enum class TQORFileAccess { Read, Write, ReadWrite };

class TQORFileHandle {
public:
    TQORFileHandle() = default;
    ~TQORFileHandle();
    TQORFileHandle(TQORFileHandle&& other) noexcept;
    TQORFileHandle& operator=(TQORFileHandle&& other) noexcept;
    TQORFileHandle(const TQORFileHandle&) = delete;
    TQORFileHandle& operator=(const TQORFileHandle&) = delete;

    // Creates the file anew (an existing one is emptied) for reading and writing.
    bool Create(const std::string& fileName, bool deleteOnClose);
    bool Open(const std::string& fileName, TQORFileAccess access);
    // Closes the file; a delete-on-close file that still has a name is unlinked.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& FileName() const { return fileName_; }

    // Reads up to count bytes at position; fewer only at the end of the file. -1 on failure.
    std::int64_t ReadAt(void* buffer, std::int64_t count, std::int64_t position);
    // Writes count bytes at position (extending the file as needed); fewer or -1 on failure.
    std::int64_t WriteAt(const void* buffer, std::int64_t count, std::int64_t position);
    // -1 on failure.
    std::int64_t Size();
    // Cuts or extends (with zero bytes) the file to size.
    bool Truncate(std::int64_t size);

    // The operating system's error of the last failed call, as a number and as text.
    int LastError() const { return lastError_; }
    std::string LastErrorText() const;

protected:
    // Takes over an open descriptor; unlinkOnClose names a file still to be removed at close.
    void Adopt(int fd, std::string fileName, bool unlinkOnClose);
    void Fail();

private:
    int fd_ = -1;
    std::string fileName_;
    bool unlinkOnClose_ = false;
    int lastError_ = 0;
};
