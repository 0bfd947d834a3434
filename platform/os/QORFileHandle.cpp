/*
 * Wraps one POSIX descriptor the handle owns: Create and Open go through Adopt, which closes any
 * earlier file first, and Close, the destructor and move assignment release it. Each failing call
 * stores errno at once through Fail, so LastError reports that call even when later code changes
 * errno.
 */
#include "platform/os/QORFileHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TQORFileHandle::~TQORFileHandle() {
    Close();
}

// The source is left closed and no longer deletes its file on close, so its destructor leaves the
// moved file alone.
TQORFileHandle::TQORFileHandle(TQORFileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), fileName_(std::move(other.fileName_)),
      unlinkOnClose_(std::exchange(other.unlinkOnClose_, false)), lastError_(other.lastError_) {}

// Closes the current file first, so it is unlinked here when it was marked for deletion.
TQORFileHandle& TQORFileHandle::operator=(TQORFileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        fileName_ = std::move(other.fileName_);
        unlinkOnClose_ = std::exchange(other.unlinkOnClose_, false);
        lastError_ = other.lastError_;
    }
    return *this;
}

// Must follow the failing system call directly, before anything else can change errno.
void TQORFileHandle::Fail() {
    lastError_ = errno;
}

std::string TQORFileHandle::LastErrorText() const {
    return std::strerror(lastError_);
}

void TQORFileHandle::Adopt(int fd, std::string fileName, bool unlinkOnClose) {
    Close();
    fd_ = fd;
    fileName_ = std::move(fileName);
    unlinkOnClose_ = unlinkOnClose;
}

bool TQORFileHandle::Create(const std::string& fileName, bool deleteOnClose) {
    // The 0644 mode applies only when the file is new, and the process umask reduces it.
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail();
        return false;
    }
    Adopt(fd, fileName, deleteOnClose);
    return true;
}

bool TQORFileHandle::Open(const std::string& fileName, TQORFileAccess access) {
    const int flags = access == TQORFileAccess::Read    ? O_RDONLY
                      : access == TQORFileAccess::Write ? O_WRONLY
                                                        : O_RDWR;
    const int fd = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        Fail();
        return false;
    }
    Adopt(fd, fileName, false);
    return true;
}

void TQORFileHandle::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    // The file is removed by its stored name, after the descriptor is closed.
    if (unlinkOnClose_) ::unlink(fileName_.c_str());
    unlinkOnClose_ = false;
}

std::int64_t TQORFileHandle::ReadAt(void* buffer, std::int64_t count, std::int64_t position) {
    // A negative count or position is reported as EBADF, the same as a closed handle.
    if (fd_ < 0 || count < 0 || position < 0) {
        lastError_ = EBADF;
        return -1;
    }
    auto* bytes = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // pread may return fewer bytes than asked, so this loops until count bytes or end of file,
    // retrying interrupted calls; e.g. 100 bytes asked at 950 of a 1000-byte file gives 50.
    while (done < count) {
        const ssize_t n = ::pread(fd_, bytes + done, static_cast<size_t>(count - done), position + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail();
            return -1;
        }
        if (n == 0) break; // end of file
        done += n;
    }
    return done;
}

std::int64_t TQORFileHandle::WriteAt(const void* buffer, std::int64_t count, std::int64_t position) {
    if (fd_ < 0 || count < 0 || position < 0) {
        lastError_ = EBADF;
        return -1;
    }
    auto* bytes = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, bytes + done, static_cast<size_t>(count - done), position + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail();
            // Bytes already written stay written, so a partial count is given rather than -1.
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

std::int64_t TQORFileHandle::Size() {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        if (fd_ < 0)
            lastError_ = EBADF;
        else
            Fail();
        return -1;
    }
    return st.st_size;
}

bool TQORFileHandle::Truncate(std::int64_t size) {
    if (fd_ < 0 || size < 0) {
        lastError_ = EBADF;
        return false;
    }
    // Retried while interrupted; extending fills the new part with zero bytes.
    while (::ftruncate(fd_, size) != 0) {
        if (errno == EINTR) continue;
        Fail();
        return false;
    }
    return true;
}
