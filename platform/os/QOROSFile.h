#pragma once
// A file as the engine sees it: opened with an access mode and a share mode, read and written at
// 64-bit positions, sized, flushed, and locked byte by byte with the semantics of a handle-based
// system. Every operation returns 0 or the operating system's error code (errno); ErrorText gives
// its text.
//
// Share modes. The kernel has no mandatory share modes, so every file object announces how it
// uses the file with read locks (open-file-description locks, F_OFD_SETLK) on sentinel bytes far
// beyond any page, then looks (F_OFD_GETLK) for announcements of others it cannot live with:
//   base + 0  "open"              every object
//   base + 1  "open for writing"  objects with write access
//   base + 2  "shares nothing"    objects with share mode None
//   base + 3  "refuses writers"   objects with share mode Read
// An open conflicts when another object shares nothing; when it shares nothing itself and the
// file is open; when it writes and another object refuses writers; or when it refuses writers and
// another object writes. So None excludes everyone, Read lets others in for reading only, and
// ReadWrite lets anyone in whose own share mode admits this object. Announcing before looking
// needs no mutex: of two conflicting opens, the later announcer sees the earlier. Two opens that
// race may both see each other, so a refused open backs out and tries again a few times after a
// short random pause before it fails with EBUSY. Only read locks are used because a write lock
// needs a descriptor open for writing. Where the file system has no locking, share modes are not
// enforced.
//
// Byte locks. A lock belongs to the file object that took it: the object keeps the set of bytes it
// holds, so a second lock of a held byte fails even through the same object, and unlocking a byte
// it does not hold reports NotHeld. Every object has its own open file description (its own
// open()), so its kernel locks are independent of every other object's, in this process or
// another: closing one object never drops another's locks, and the kernel drops a process's
// locks when it ends. Through a descriptor open for writing a lock is a write lock, atomic against
// every other holder. A read-only descriptor takes a read lock and then looks for another holder,
// backing out if it finds one; two read-only objects racing for a free byte may then both fail,
// which callers already treat as "try again". Testing a region never takes a lock: the kernel
// reports other holders (other objects of this process included) and the object's own set
// reports its own bytes, so no holder is ever disturbed. Byte locks lie below the sentinel base.
//
// Descriptors are close-on-exec; a forked child shares its parent's descriptions (and so their
// locks) until it closes them or ends.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

enum class TQORFileAccess { Read, ReadWrite };
// What other objects may do while this one has the file open.
enum class TQORFileShare { None, ReadWrite, Read };
enum class TQORFileCreation {
    OpenExisting,
    // Creates the file; fails with EEXIST when the name is taken (by a dangling link too), so an
    // existing file is never touched.
    CreateNew,
    // Creates the file, or empties an existing one in place (making it writable first). An
    // existing file is emptied only once the share check has passed, so a file in use by someone
    // the share mode excludes is left untouched.
    CreateAlways,
};

enum class TQORLockStatus {
    Done,        // locked, unlocked, or (for a test) nobody holds the region
    Conflict,    // another holder has the byte (or, for a test, a byte of the region)
    NotHeld,     // unlock of a byte this object does not hold
    Unsupported, // the file system has no byte-range locking
    Failed,      // any other error
};

struct TQORLockResult {
    TQORLockStatus status;
    int error; // errno; 0 for Done, Conflict (from a test) and NotHeld
};

class TQOROSFile {
public:
    // Sentinel bytes of the share modes; byte locks must lie below.
    static constexpr std::int64_t kSentinelBase = std::int64_t(1) << 62;

    TQOROSFile() = default;
    ~TQOROSFile();
    TQOROSFile(const TQOROSFile&) = delete;
    TQOROSFile& operator=(const TQOROSFile&) = delete;

    // Fails with EBUSY when the share modes conflict, EALREADY when this object is open.
    int Open(const std::string& path, TQORFileAccess access, TQORFileShare share, TQORFileCreation creation);
    // A new file of its own in the temporary folder, named prefix and random characters, open for
    // reading and writing. It is removed from its folder at once, or, when the caller needs its
    // name (Path()), when it is closed.
    int CreateTemporary(const std::string& prefix, bool keepNameUntilClosed);
    // The name of a temporary file that keeps its name; empty otherwise.
    const std::string& Path() const { return temporaryPath_; }
    // Drops every lock of this object. The descriptor is released even when close reports an error.
    int Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Exactly count bytes at position or an error; a read that meets the end of the file fails
    // with ENODATA.
    int Read(void* buffer, std::int64_t position, std::int64_t count);
    int Write(const void* buffer, std::int64_t position, std::int64_t count);
    int GetSize(std::int64_t& size) const;
    int SetSize(std::int64_t size);
    int Flush();

    TQORLockResult LockByte(std::int64_t position);
    TQORLockResult UnlockByte(std::int64_t position);
    // Every byte of the region in one lock call, or none when a byte is held by anyone (this
    // object included). Unlocking releases the region's bytes this object holds: NotHeld when
    // it holds none of them.
    TQORLockResult LockRegion(std::int64_t position, std::int64_t length);
    TQORLockResult UnlockRegion(std::int64_t position, std::int64_t length);
    // Done when nobody holds a byte of the region, Conflict when some holder (this object
    // included) does.
    TQORLockResult TestRegion(std::int64_t position, std::int64_t length);

    static std::string ErrorText(int error);
    // How a lock call's errno reads: EAGAIN and EACCES are conflicts; ENOLCK, ENOTSUP/EOPNOTSUPP
    // and ENOSYS mean the file system cannot lock; anything else is a failure.
    static TQORLockStatus ClassifyLockError(int error);

private:
    int AnnounceShareMode(TQORFileAccess access, TQORFileShare share);
    static bool ValidRegion(std::int64_t position, std::int64_t length);
    int LockRange(short type, std::int64_t position, std::int64_t length);
    // 0 when no other description holds a byte of the range, EAGAIN when one does, else errno.
    int OtherHolder(std::int64_t position, std::int64_t length) const;

    int fd_ = -1;
    bool writable_ = false;
    std::string temporaryPath_; // removed when the file closes
    std::mutex heldMutex_;
    std::set<std::int64_t> held_; // bytes this object has locked
};
