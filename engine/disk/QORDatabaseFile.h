#pragma once
// The thin file-access layer through which every disk-storage class reads and writes a database
// file: positioned 64-bit reads and writes, size, flush, and single-byte locks used as semaphores
// between processes. Failed operations are retried after a reconnect check; reads more often.
#include <cstdint>
#include <memory>
#include <string>

class TQOROSFile;

enum : int { QOR_ACCESS_READ = 0, QOR_ACCESS_READWRITE = 1 };
enum : int { QOR_SHARE_NONE = 0, QOR_SHARE_READWRITE = 1, QOR_SHARE_READ = 2 };

class TQORDatabaseFile {
public:
    TQORDatabaseFile();
    ~TQORDatabaseFile();
    TQORDatabaseFile(const TQORDatabaseFile&) = delete;
    TQORDatabaseFile& operator=(const TQORDatabaseFile&) = delete;

    // Replaces an existing file; read-and-write access, no sharing.
    void CreateFile(const std::string& fileName);
    void OpenFile(const std::string& fileName, int accessMode, int shareMode);
    void CloseFile();

    bool IsOpen() const;
    const std::string& FileName() const { return fileName_; }
    int AccessMode() const { return accessMode_; }
    int ShareMode() const { return shareMode_; }

    std::int64_t GetPosition();
    void SetPosition(std::int64_t position);
    std::int64_t GetSize();
    void SetSize(std::int64_t size);

    // Reads or writes exactly count bytes at position; errorCode is the code raised on failure.
    void ReadBuffer(void* buffer, int errorCode, std::int64_t position, std::int64_t count);
    void WriteBuffer(const void* buffer, int errorCode, std::int64_t position, std::int64_t count);
    // As ReadBuffer, but reports failure (a short read past the end included) instead of raising.
    bool TryReadBuffer(void* buffer, std::int64_t position, std::int64_t count);
    void Flush();

    // Non-blocking single-byte locks. A lock belongs to this file object: a second lock of a held
    // byte fails even from the same object. On a file system without locking every lock and unlock
    // reports success (LockingUnsupported()).
    bool LockByte(std::int64_t position);
    bool UnlockByte(std::int64_t position);
    // True when another holder has the byte (or any byte of the region); never disturbs a holder.
    bool IsByteLocked(std::int64_t position);
    bool IsRegionLocked(std::int64_t position, std::int64_t length);
    bool LockingUnsupported() const { return lockingUnsupported_; }

private:
    std::string fileName_;
    int accessMode_ = QOR_ACCESS_READ;
    int shareMode_ = QOR_SHARE_NONE;
    bool lockingUnsupported_ = false;
    std::unique_ptr<TQOROSFile> file_;
};
