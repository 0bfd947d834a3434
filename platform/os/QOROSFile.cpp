/*
 * Wraps one POSIX descriptor with positional I/O, byte-range locks and share modes, and returns
 * errno values, with 0 meaning success. Share modes use open-file-description locks: each open
 * read-locks some of four sentinel bytes from kSentinelBase up to announce itself. It then asks
 * whether another description holds a byte that refuses it, and retries when refused. Region locks
 * stay below kSentinelBase. held_, guarded by heldMutex_, records every byte this object locked,
 * so it can catch its own overlaps, which the system does not report. Data, size, sync and lock
 * operations first ask the fault injector, and a nonzero answer from it is returned instead.
 */
#include "platform/os/QOROSFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/QORClock.h"
#include "platform/os/QORFaultInjection.h"
#include "platform/os/QORFileSystem.h"
#include "platform/os/QORRandom.h"

namespace {

// Sentinel bytes are only ever read-locked, so the announcements of many opens can coexist. A
// write-lock query on a byte then shows whether anyone else has announced it.
enum : std::int64_t {
    kSentinelOpen = TQOROSFile::kSentinelBase,
    kSentinelWriting = TQOROSFile::kSentinelBase + 1,
    kSentinelSharesNothing = TQOROSFile::kSentinelBase + 2,
    kSentinelRefusesWriters = TQOROSFile::kSentinelBase + 3,
};

// A refused open is tried this often in all, because two racing opens may both back out.
constexpr int kOpenAttempts = 4;
// Largest single pread/pwrite; longer transfers loop.
constexpr std::int64_t kMaxTransfer = std::int64_t(1) << 30;

bool ValidRange(std::int64_t position, std::int64_t count) {
    // The last test keeps position + count from overflowing int64 in the transfer loops.
    return position >= 0 && count >= 0 && count <= INT64_MAX - position;
}

// A descriptor of a regular file, or minus the error. A file about to be replaced loses its
// read-only state first: the owner gets write permission.
int OpenDescriptor(const std::string& path, int flags, bool replacing) {
    struct stat st;
    // Only a regular file that lacks owner write permission is changed, and its other mode bits
    // are kept. A failed stat falls through so that open reports the error.
    if (replacing && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR) &&
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return -errno;
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    // open accepts a directory for reading, so the type is checked on the descriptor and a
    // directory is refused with EISDIR.
    if (fd < 0) return -errno;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    if (error == 0) return fd;
    ::close(fd);
    return -error;
}

} // namespace

TQOROSFile::~TQOROSFile() {
    // Any error from closing is lost here.
    if (fd_ >= 0) Close();
}

int TQOROSFile::Open(const std::string& path, TQORFileAccess access, TQORFileShare share,
                     TQORFileCreation creation) {
    if (fd_ >= 0) return EALREADY;
    const bool writes = access == TQORFileAccess::ReadWrite;
    int flags = O_CLOEXEC | (writes ? O_RDWR : O_RDONLY);
    // Truncation for CreateAlways happens only after the share check passes, not through O_TRUNC.
    // This way an open that is refused has not already emptied a file someone else is using.
    if (creation == TQORFileCreation::CreateAlways) flags |= O_CREAT;
    if (creation == TQORFileCreation::CreateNew) flags |= O_CREAT | O_EXCL;
    for (int attempt = 1;; ++attempt) {
        int fd = OpenDescriptor(path, flags, creation == TQORFileCreation::CreateAlways);
        if (fd < 0) return -fd;
        fd_ = fd;
        writable_ = writes;
        const int error = AnnounceShareMode(access, share);
        if (error == 0) break;
        ::close(fd_); // drops the announcements
        fd_ = -1;
        // Only a share refusal is retried, after a short random pause so that racing opens spread
        // apart. The last refusal, or any other error, is returned.
        if (error != EBUSY || attempt == kOpenAttempts) return error;
        // A new file made by the first attempt is this call's own: later attempts open it again.
        flags &= ~O_EXCL;
        QORSleep(1 + QORRandom(5));
    }
    if (creation == TQORFileCreation::CreateAlways && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        return error;
    }
    // A hint only: its failure changes nothing.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return 0;
}

int TQOROSFile::AnnounceShareMode(TQORFileAccess access, TQORFileShare share) {
    const bool writes = access == TQORFileAccess::ReadWrite;
    struct Mark {
        bool applies;
        std::int64_t byte;
    };
    // For example, an open that writes and shares Read announces Open, Writing and RefusesWriters.
    // A later open that shares Read then finds Writing held and is refused.
    const Mark announce[] = {
        {true, kSentinelOpen},
        {writes, kSentinelWriting},
        {share == TQORFileShare::None, kSentinelSharesNothing},
        {share == TQORFileShare::Read, kSentinelRefusesWriters},
    };
    // Another object's announcement on any of these bytes refuses this open.
    const Mark refuse[] = {
        {true, kSentinelSharesNothing},
        {share == TQORFileShare::None, kSentinelOpen},
        {writes, kSentinelRefusesWriters},
        {share == TQORFileShare::Read, kSentinelWriting},
    };
    for (const Mark& m : announce) {
        if (!m.applies) continue;
        // Announcing before checking means two simultaneous opens both see each other and may both
        // back out.
        if (const int error = LockRange(F_RDLCK, m.byte, 1)) {
            switch (ClassifyLockError(error)) {
            case TQORLockStatus::Unsupported:
                // Where the file system has no locks, share modes are not enforced and the open
                // goes ahead.
                return 0;
            case TQORLockStatus::Conflict:
                return EBUSY; // someone outside this scheme holds a write lock there
            default:
                return error;
            }
        }
    }
    for (const Mark& m : refuse) {
        if (!m.applies) continue;
        const int error = OtherHolder(m.byte, 1);
        if (error == EAGAIN) return EBUSY;
        if (error) return ClassifyLockError(error) == TQORLockStatus::Unsupported ? 0 : error;
    }
    return 0;
}

int TQOROSFile::Close() {
    // The descriptor is given up even when close fails, so the object can be opened again; the
    // error is still returned.
    if (fd_ < 0) return EBADF;
    const int rc = ::close(fd_);
    const int error = rc == 0 ? 0 : errno;
    fd_ = -1;
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    std::lock_guard guard(heldMutex_);
    held_.clear();
    return error;
}

int TQOROSFile::CreateTemporary(const std::string& prefix, bool keepNameUntilClosed) {
    if (fd_ >= 0) return EALREADY;
    std::string name = QORTempFolder() + "/" + prefix + "XXXXXX";
    // mkostemp replaces the X's with a unique suffix and creates the file. Unlinking it at once
    // leaves a nameless file that disappears on close; otherwise Close unlinks it.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    if (keepNameUntilClosed)
        temporaryPath_ = name;
    else
        ::unlink(name.c_str());
    fd_ = fd;
    writable_ = true;
    return 0;
}

int TQOROSFile::Read(void* buffer, std::int64_t position, std::int64_t count) {
    if (fd_ < 0) return EBADF;
    if (!ValidRange(position, count)) return EINVAL;
    if (const int fault = TQORFaultInjector::Instance().BeforeRead()) return fault;
    auto* p = static_cast<char*>(buffer);
    // pread may transfer fewer bytes than asked, so the loop repeats in pieces of at most
    // kMaxTransfer until count is done. An interruption by a signal just retries.
    while (count > 0) {
        const ssize_t n = ::pread(fd_, p, static_cast<size_t>(std::min(count, kMaxTransfer)), position);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Reaching the end of the file early is the error ENODATA; the bytes read so far stay in
        // buffer.
        if (n == 0) return ENODATA;
        p += n;
        position += n;
        count -= n;
    }
    return 0;
}

int TQOROSFile::Write(const void* buffer, std::int64_t position, std::int64_t count) {
    if (fd_ < 0) return EBADF;
    if (!ValidRange(position, count)) return EINVAL;
    if (const int fault = TQORFaultInjector::Instance().BeforeWrite(fd_, position, count)) return fault;
    const auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, p, static_cast<size_t>(std::min(count, kMaxTransfer)), position);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that makes no progress is reported as EIO instead of looping forever.
        if (n == 0) return EIO;
        p += n;
        position += n;
        count -= n;
    }
    return 0;
}

int TQOROSFile::GetSize(std::int64_t& size) const {
    struct stat st;
    // fd_ is not checked first, so on a closed object the error from fstat is returned.
    if (::fstat(fd_, &st) != 0) return errno;
    size = st.st_size;
    return 0;
}

int TQOROSFile::SetSize(std::int64_t size) {
    if (fd_ < 0) return EBADF;
    if (size < 0) return EINVAL;
    if (const int fault = TQORFaultInjector::Instance().BeforeSetSize(fd_, size)) return fault;
    int rc;
    do
        rc = ::ftruncate(fd_, size);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

int TQOROSFile::Flush() {
    if (fd_ < 0) return EBADF;
    if (const int fault = TQORFaultInjector::Instance().BeforeSync()) return fault;
    if (::fsync(fd_) != 0) return errno;
    TQORFaultInjector::Instance().AfterSync(fd_);
    return 0;
}

TQORLockResult TQOROSFile::LockByte(std::int64_t position) {
    return LockRegion(position, 1);
}

TQORLockResult TQOROSFile::UnlockByte(std::int64_t position) {
    return UnlockRegion(position, 1);
}

bool TQOROSFile::ValidRegion(std::int64_t position, std::int64_t length) {
    // A region must be nonempty and end at or before kSentinelBase, so region locks never touch
    // the sentinel bytes.
    return position >= 0 && length > 0 && position < kSentinelBase && length <= kSentinelBase - position;
}

TQORLockResult TQOROSFile::LockRegion(std::int64_t position, std::int64_t length) {
    if (fd_ < 0) return {TQORLockStatus::Failed, EBADF};
    if (!ValidRegion(position, length)) return {TQORLockStatus::Failed, EINVAL};
    if (const int fault = TQORFaultInjector::Instance().BeforeLock()) return {TQORLockStatus::Failed, fault};
    std::lock_guard guard(heldMutex_);
    // Locks of one open file description never conflict with each other, so the system would grant
    // an overlap. held_ catches it: lower_bound finds the first held byte at or after position,
    // and if that byte lies before position + length, the regions overlap.
    if (const auto own = held_.lower_bound(position); own != held_.end() && *own < position + length)
        return {TQORLockStatus::Conflict, EAGAIN};
    int error;
    if (writable_) {
        error = LockRange(F_WRLCK, position, length);
    } else {
        // A read-only descriptor cannot hold a write lock: hold a read lock and make sure nobody
        // else holds a byte of the region. A writer cannot slip in after the read lock is taken,
        // and of two read-only lockers the later one sees the earlier.
        error = LockRange(F_RDLCK, position, length);
        if (error == 0) {
            error = OtherHolder(position, length);
            if (error) LockRange(F_UNLCK, position, length);
        }
    }
    if (error) return {ClassifyLockError(error), error};
    // Each byte is stored separately, so a region of n bytes adds n entries.
    for (std::int64_t byte = position; byte < position + length; ++byte)
        held_.insert(held_.end(), byte);
    return {TQORLockStatus::Done, 0};
}

TQORLockResult TQOROSFile::UnlockRegion(std::int64_t position, std::int64_t length) {
    if (fd_ < 0) return {TQORLockStatus::Failed, EBADF};
    if (!ValidRegion(position, length)) return {TQORLockStatus::Failed, EINVAL};
    if (const int fault = TQORFaultInjector::Instance().BeforeLock()) return {TQORLockStatus::Failed, fault};
    std::lock_guard guard(heldMutex_);
    const auto first = held_.lower_bound(position);
    const auto end = held_.lower_bound(position + length);
    // Nothing is released when this object holds no byte of the region. Otherwise the whole region
    // is unlocked, including bytes in it that were never locked.
    if (first == end) return {TQORLockStatus::NotHeld, 0};
    if (const int error = LockRange(F_UNLCK, position, length)) return {ClassifyLockError(error), error};
    held_.erase(first, end);
    return {TQORLockStatus::Done, 0};
}

TQORLockResult TQOROSFile::TestRegion(std::int64_t position, std::int64_t length) {
    if (fd_ < 0) return {TQORLockStatus::Failed, EBADF};
    if (position < 0 || length < 0 || position >= kSentinelBase || length > kSentinelBase - position)
        return {TQORLockStatus::Failed, EINVAL};
    // Unlike locking, testing allows an empty region, and such a region is always free.
    if (length == 0) return {TQORLockStatus::Done, 0};
    if (const int fault = TQORFaultInjector::Instance().BeforeLock()) return {TQORLockStatus::Failed, fault};
    {
        std::lock_guard guard(heldMutex_);
        const auto own = held_.lower_bound(position);
        // A byte held by this object itself counts as a conflict, with error 0 because no system
        // call failed.
        if (own != held_.end() && *own < position + length) return {TQORLockStatus::Conflict, 0};
    }
    const int error = OtherHolder(position, length);
    if (error == EAGAIN) return {TQORLockStatus::Conflict, 0};
    if (error) return {ClassifyLockError(error), error};
    return {TQORLockStatus::Done, 0};
}

int TQOROSFile::LockRange(short type, std::int64_t position, std::int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = position;
    fl.l_len = length;
    // F_OFD_SETLK never waits: a lock held elsewhere makes it fail at once. Because these locks
    // belong to an open file description and not to the process, two objects in one process can
    // conflict.
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

int TQOROSFile::OtherHolder(std::int64_t position, std::int64_t length) const {
    // A write lock conflicts with every lock, so the query finds any holder of another
    // description; the description's own locks never conflict with it.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = position;
    fl.l_len = length;
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return errno;
    // The result is 0 when no one else holds part of the region, EAGAIN when someone does, or else
    // the fcntl error.
    return fl.l_type == F_UNLCK ? 0 : EAGAIN;
}

std::string TQOROSFile::ErrorText(int error) {
    char buffer[256];
    // The GNU variant: returns either buffer or a static text.
    return ::strerror_r(error, buffer, sizeof buffer);
}

TQORLockStatus TQOROSFile::ClassifyLockError(int error) {
    switch (error) {
    case 0:
        return TQORLockStatus::Done;
    case EAGAIN:
    // fcntl may report a lock held elsewhere as either EAGAIN or EACCES, so both mean a conflict.
    case EACCES:
        return TQORLockStatus::Conflict;
    case ENOLCK:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    // The guard avoids a duplicate case label where the two codes are equal.
    case EOPNOTSUPP:
#endif
    case ENOSYS:
        return TQORLockStatus::Unsupported;
    default:
        return TQORLockStatus::Failed;
    }
}
