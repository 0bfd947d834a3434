#pragma once
// The thin file-access layer through which every disk-storage class reads and writes a database
// file: positioned 64-bit reads and writes, size, flush, and single-byte locks used as semaphores
// between processes. Failed operations are retried after a reconnect check; reads more often.
//
// Threads. One object serves every session of the process that has the database open. Its own
// critical section (section_, re-entrant) guards the handle, the file position and the reconnect
// state: every operation runs inside it, and it is the innermost lock of a disk database (taken
// under the database's section and the page manager's mutex, never the other way round). The
// byte locks it takes are process-wide semaphores, not thread locks.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/QORErrorCatalogue.h"
#include "platform/os/QORCriticalSection.h"

class TQOROSFile;
struct TQORLockResult;

enum : int { QOR_ACCESS_READ = 0, QOR_ACCESS_READWRITE = 1 };
enum : int { QOR_SHARE_NONE = 0, QOR_SHARE_READWRITE = 1, QOR_SHARE_READ = 2 };
// What creating a file does when its name is taken: refuse, leaving whatever is there untouched,
// or replace it (only a caller that was asked to replace that file may choose this).
enum class TQORExistingFile { Keep, Replace };

class TQORDatabaseFile {
public:
    TQORDatabaseFile();
    ~TQORDatabaseFile();
    TQORDatabaseFile(const TQORDatabaseFile&) = delete;
    TQORDatabaseFile& operator=(const TQORDatabaseFile&) = delete;

    // Read-and-write access, no sharing. A taken name fails with 30361 unless the caller asked to
    // replace an existing file, which is then emptied in place.
    void CreateFile(const std::string& fileName, TQORExistingFile existing = TQORExistingFile::Keep);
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
    // Every byte of a region in one lock, or none of them.
    bool LockRegion(std::int64_t position, std::int64_t length);
    bool UnlockRegion(std::int64_t position, std::int64_t length);
    // True when the byte (or any byte of the region) is held by any holder, this object included,
    // as a lock attempt would fail; never disturbs a holder.
    bool IsByteLocked(std::int64_t position);
    bool IsRegionLocked(std::int64_t position, std::int64_t length);
    bool LockingUnsupported() const { return lockingUnsupported_; }
    // How often the file was reopened after its handle went bad. A reopened file holds none of
    // the byte locks taken before, so lock holders compare this with the count they took them at.
    std::uint32_t ReconnectCount() const { return reconnects_; }

private:
    // Raises 30376 naming the operation when the file is closed.
    void RequireOpen(const char* operation) const;
    // Whether the handle is good, reopening the file with its saved name and modes when asking
    // for its size fails. A reopened file holds no locks and forgets that locking was unsupported.
    bool Reconnect();
    // Runs an operation returning 0 or an error code, and once more after a good reconnect check.
    template <typename Operation> int WithRetry(Operation operation);
    int ReadWithRetries(void* buffer, std::int64_t position, std::int64_t count);
    bool LockSucceeded(const TQORLockResult& result);
    bool TestRegion(std::int64_t position, std::int64_t length);
    [[noreturn]] void RaiseTransfer(int errorCode, TQORErrorFormat format, std::int64_t position,
                                    std::int64_t count, int error);

    std::string fileName_;
    int accessMode_ = QOR_ACCESS_READ;
    int shareMode_ = QOR_SHARE_NONE;
    bool lockingUnsupported_ = false;
    std::uint32_t reconnects_ = 0;
    std::unique_ptr<TQOROSFile> file_; // null while closed; its handle may be closed after a failed reconnect
    std::int64_t position_ = 0;        // the file pointer: where the last transfer ended, or as set
    TQORCriticalSection section_;      // every operation runs inside it, so sessions may share the object
};
