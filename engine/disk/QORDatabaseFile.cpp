/*
 * Wraps one OS file handle for a database file, running each transfer, size change and lock call
 * under section_ and keeping its own position_, which each successful transfer moves to its end. A
 * failing call goes through Reconnect, which checks the handle by asking for the file size and
 * reopens the file with the saved name and modes when that fails. WithRetry repeats a call once
 * after a good check, reads get up to eight attempts, and lock calls retry once the same way.
 * CreateFile or OpenFile must succeed before the other operations; CloseFile drops the handle even
 * when closing reports an error.
 */
#include "engine/disk/QORDatabaseFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "engine/core/QORException.h"
#include "platform/os/QORClock.h"
#include "platform/os/QOROSFile.h"

namespace {

// A read is tried at most this many times, with a reconnect check between attempts; other
// operations get a single retry.
constexpr int kReadAttempts = 8;
// Reconnect reopens at most 3 times and pauses before every attempt but the first, so a lost
// handle costs at most about two seconds of sleep.
constexpr int kReconnectAttempts = 3;
constexpr unsigned kReconnectPauseMilliseconds = 1000;


// Any value other than read-write opens for reading; OpenFile rejects other values before this is
// reached.
TQORFileAccess ToAccess(int accessMode) {
    return accessMode == QOR_ACCESS_READWRITE ? TQORFileAccess::ReadWrite : TQORFileAccess::Read;
}

// Unknown values fall to no sharing; OpenFile validates the mode first, and Reconnect only passes
// modes saved by a successful open.
TQORFileShare ToShare(int shareMode) {
    switch (shareMode) {
    case QOR_SHARE_READWRITE:
        return TQORFileShare::ReadWrite;
    case QOR_SHARE_READ:
        return TQORFileShare::Read;
    default:
        return TQORFileShare::None;
    }
}

// Also true for an empty name, since all_of over no characters is true, so CreateFile rejects ""
// and "  " alike with 30374.
bool IsBlank(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); });
}

} // namespace

TQORDatabaseFile::TQORDatabaseFile() = default;

TQORDatabaseFile::~TQORDatabaseFile() = default; // the OS file closes itself

bool TQORDatabaseFile::IsOpen() const {
    return file_ != nullptr;
}

void TQORDatabaseFile::RequireOpen(const char* operation) const {
    if (!file_) throw EQORException(30376, operation);
}

// Keep maps to CreateNew, which fails on a taken name; Replace maps to CreateAlways. The fields
// are set only after the open succeeds, so a failed create leaves the object closed and its
// earlier name and modes untouched.
void TQORDatabaseFile::CreateFile(const std::string& fileName, TQORExistingFile existing) {
    TQORCriticalSectionGuard guard(section_);
    if (file_)
        throw EQORException(30377, "CreateFile");
    if (IsBlank(fileName)) throw EQORException(30374);
    auto file = std::make_unique<TQOROSFile>();
    const TQORFileCreation creation =
        existing == TQORExistingFile::Replace ? TQORFileCreation::CreateAlways : TQORFileCreation::CreateNew;
    if (const int error = file->Open(fileName, TQORFileAccess::ReadWrite, TQORFileShare::None, creation))
        throw EQORException(30361, fileName,
                            error, TQOROSFile::ErrorText(error));
    fileName_ = fileName;
    accessMode_ = QOR_ACCESS_READWRITE;
    shareMode_ = QOR_SHARE_NONE;
    lockingUnsupported_ = false;
    position_ = 0;
    file_ = std::move(file);
}

// Both modes are checked before anything is opened; the saved modes are what Reconnect reopens
// with later.
void TQORDatabaseFile::OpenFile(const std::string& fileName, int accessMode, int shareMode) {
    TQORCriticalSectionGuard guard(section_);
    if (file_) throw EQORException(30377, "OpenFile");
    if (accessMode != QOR_ACCESS_READ && accessMode != QOR_ACCESS_READWRITE)
        throw EQORException(30366, accessMode);
    if (shareMode != QOR_SHARE_NONE && shareMode != QOR_SHARE_READWRITE && shareMode != QOR_SHARE_READ)
        throw EQORException(30367, shareMode);
    auto file = std::make_unique<TQOROSFile>();
    if (const int error =
            file->Open(fileName, ToAccess(accessMode), ToShare(shareMode), TQORFileCreation::OpenExisting))
        throw EQORException(30364, fileName, error,
                            TQOROSFile::ErrorText(error));
    fileName_ = fileName;
    accessMode_ = accessMode;
    shareMode_ = shareMode;
    lockingUnsupported_ = false;
    position_ = 0;
    file_ = std::move(file);
}

void TQORDatabaseFile::CloseFile() {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("CloseFile");
    // The object counts as closed even when close reports an error: the descriptor is gone.
    const std::unique_ptr<TQOROSFile> file = std::move(file_);
    if (!file->IsOpen()) return; // a reconnect that failed already closed the handle
    if (const int error = file->Close())
        throw EQORException(30365, fileName_,
                            error, TQOROSFile::ErrorText(error));
}

// A size query serves as the health check: when it succeeds the handle counts as good and nothing
// is reopened. Otherwise the handle is closed and reopened up to three times; a success clears
// lockingUnsupported_ and counts the reconnect. After three failures file_ stays non-null with a
// closed handle, which CloseFile accepts.
bool TQORDatabaseFile::Reconnect() {
    std::int64_t size;
    if (file_->GetSize(size) == 0) return true;
    for (int attempt = 0; attempt < kReconnectAttempts; ++attempt) {
        if (attempt > 0) QORSleep(kReconnectPauseMilliseconds);
        if (file_->IsOpen()) file_->Close();
        if (file_->Open(fileName_, ToAccess(accessMode_), ToShare(shareMode_),
                        TQORFileCreation::OpenExisting) == 0) {
            lockingUnsupported_ = false;
            ++reconnects_;
            return true;
        }
    }
    return false;
}

// Example: a write fails, but GetSize still works, so Reconnect returns true without reopening and
// the write runs once more; whatever that second run returns is final. When Reconnect fails, the
// first error is returned.
template <typename Operation> int TQORDatabaseFile::WithRetry(Operation operation) {
    const int error = operation();
    if (error == 0 || !Reconnect()) return error;
    return operation();
}

std::int64_t TQORDatabaseFile::GetPosition() {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("GetPosition");
    return position_;
}

// Any non-negative value is accepted, even past the end; a negative one raises 30372 with the
// current position and the size, or -1 when the size cannot be read.
void TQORDatabaseFile::SetPosition(std::int64_t position) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("SetPosition");
    if (position < 0) {
        std::int64_t size = -1;
        file_->GetSize(size);
        throw EQORException(30372,
                            position, fileName_, position_, size);
    }
    position_ = position;
}

std::int64_t TQORDatabaseFile::GetSize() {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("GetSize");
    std::int64_t size = 0;
    if (const int error = WithRetry([&] { return file_->GetSize(size); }))
        throw EQORException(30371,
                            fileName_, error, TQOROSFile::ErrorText(error));
    return size;
}

void TQORDatabaseFile::SetSize(std::int64_t size) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("SetSize");
    if (const int error = WithRetry([&] { return file_->SetSize(size); }))
        throw EQORException(30370,
                            fileName_, size, error, TQOROSFile::ErrorText(error));
    // The end of the file is set where the file pointer is moved to.
    position_ = size;
}

// Example: attempt 1 fails, Reconnect succeeds, attempt 2 fails, Reconnect fails, so the loop
// stops and attempt 2's error is returned. Attempt 8 is never followed by a reconnect. position_
// moves only on success.
int TQORDatabaseFile::ReadWithRetries(void* buffer, std::int64_t position, std::int64_t count) {
    int error = 0;
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        error = file_->Read(buffer, position, count);
        if (error == 0) {
            position_ = position + count;
            return 0;
        }
        // Only a reconnect sleeps; a good handle is tried again at once.
        if (attempt < kReadAttempts && !Reconnect()) break;
    }
    return error;
}

// The size is fetched only for the message; its own error is ignored and leaves -1.
void TQORDatabaseFile::RaiseTransfer(int errorCode, TQORErrorFormat format, std::int64_t position,
                                     std::int64_t count, int error) {
    std::int64_t size = -1;
    file_->GetSize(size);
    throw EQORException(errorCode, format, fileName_, position, count, position_, size, error,
                        TQOROSFile::ErrorText(error));
}

void TQORDatabaseFile::ReadBuffer(void* buffer, int errorCode, std::int64_t position, std::int64_t count) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("ReadBuffer");
    if (const int error = ReadWithRetries(buffer, position, count))
        RaiseTransfer(errorCode, QORErrorTexts::kCannotReadFromFile, position, count, error);
}

// Unlike ReadBuffer, a closed file yields false instead of raising 30376.
bool TQORDatabaseFile::TryReadBuffer(void* buffer, std::int64_t position, std::int64_t count) {
    TQORCriticalSectionGuard guard(section_);
    return file_ && ReadWithRetries(buffer, position, count) == 0;
}

void TQORDatabaseFile::WriteBuffer(const void* buffer, int errorCode, std::int64_t position,
                                   std::int64_t count) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("WriteBuffer");
    if (const int error = WithRetry([&] { return file_->Write(buffer, position, count); }))
        RaiseTransfer(errorCode, QORErrorTexts::kCannotWriteToFile, position, count, error);
    // Reached only when the write succeeded, because RaiseTransfer always throws.
    position_ = position + count;
}

void TQORDatabaseFile::Flush() {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("FlushFileBuffers");
    if (const int error = WithRetry([&] { return file_->Flush(); }))
        throw EQORException(30379,
                            fileName_, error, TQOROSFile::ErrorText(error));
}

// Done and Unsupported both count as success, and Unsupported also sets lockingUnsupported_, which
// then makes every later failure succeed until a reconnect resets it.
bool TQORDatabaseFile::LockSucceeded(const TQORLockResult& result) {
    switch (result.status) {
    case TQORLockStatus::Done:
        return true;
    case TQORLockStatus::Unsupported:
        lockingUnsupported_ = true;
        return true;
    default:
        // Without locking on this file system nothing can be held, so nothing can be refused.
        return lockingUnsupported_;
    }
}

bool TQORDatabaseFile::LockByte(std::int64_t position) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("LockByte");
    TQORLockResult result = file_->LockByte(position);
    // Any status but Done, a conflict included, runs the reconnect check; on a good handle the
    // lock is simply tried again once. A handle that was reopened holds none of the locks taken
    // before.
    if (result.status != TQORLockStatus::Done && Reconnect()) result = file_->LockByte(position);
    return LockSucceeded(result);
}

bool TQORDatabaseFile::UnlockByte(std::int64_t position) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("UnlockByte");
    TQORLockResult result = file_->UnlockByte(position);
    if (result.status != TQORLockStatus::Done && Reconnect()) result = file_->UnlockByte(position);
    return LockSucceeded(result);
}

bool TQORDatabaseFile::LockRegion(std::int64_t position, std::int64_t length) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("LockRegion");
    TQORLockResult result = file_->LockRegion(position, length);
    if (result.status != TQORLockStatus::Done && Reconnect()) result = file_->LockRegion(position, length);
    return LockSucceeded(result);
}

bool TQORDatabaseFile::UnlockRegion(std::int64_t position, std::int64_t length) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("UnlockRegion");
    TQORLockResult result = file_->UnlockRegion(position, length);
    if (result.status != TQORLockStatus::Done && Reconnect()) result = file_->UnlockRegion(position, length);
    return LockSucceeded(result);
}

// Takes neither the guard nor RequireOpen itself; both callers do that first. Returns true when
// the region is held.
bool TQORDatabaseFile::TestRegion(std::int64_t position, std::int64_t length) {
    TQORLockResult result = file_->TestRegion(position, length);
    // A conflict is an answer, not a failure.
    if (result.status != TQORLockStatus::Done && result.status != TQORLockStatus::Conflict && Reconnect())
        result = file_->TestRegion(position, length);
    switch (result.status) {
    case TQORLockStatus::Done:
        return false;
    case TQORLockStatus::Conflict:
        return true;
    default:
        // As if a lock had been tried: where locking works, a lock that could not be had means
        // the region is taken; where it does not, nothing is ever taken.
        return !LockSucceeded(result);
    }
}

bool TQORDatabaseFile::IsByteLocked(std::int64_t position) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("IsByteLocked");
    // A byte is tested as a region of length 1.
    return TestRegion(position, 1);
}

bool TQORDatabaseFile::IsRegionLocked(std::int64_t position, std::int64_t length) {
    TQORCriticalSectionGuard guard(section_);
    RequireOpen("IsRegionLocked");
    return TestRegion(position, length);
}
