#include "engine/disk/QORAllocationLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "platform/os/QORFileSystem.h"
#include "platform/os/QOROSFile.h"

namespace {
const char* const kInfix = "-alloc-";
constexpr std::int32_t kCommitMarker = -1;
constexpr std::int32_t kUndoneMarker = -2;
constexpr std::int32_t kObtainedMarker = -3;
constexpr std::int64_t kMarkerSize = 12;
// A log is never longer than every page number a 32-bit page count allows; anything larger is
// not ours to read.
constexpr std::int64_t kMaxLogSize = std::int64_t(1) << 33;

[[noreturn]] void RaiseLogError(const std::string& name, int error) {
    throw EQORException(30464, name, error, TQOROSFile::ErrorText(error));
}
} // namespace

// Named by process, by page manager object and by session, so that no two owners ever share one.
TQORAllocationLog::TQORAllocationLog(const std::string& databaseFileName, int session) {
    static std::atomic<unsigned> owners{0};
    name_ = databaseFileName + kInfix + std::to_string(::getpid()) + "-" + std::to_string(owners++) + "-" +
            std::to_string(session + 2);
}

TQORAllocationLog::~TQORAllocationLog() {
    if (!file_) return;
    file_->Close();
    // A log that still names pages belongs to a transaction that never ended (its writes failed,
    // say): it stays for the next opener, who can take its lock now and gives the pages back.
    if (size_ == 0) QORDeleteFile(name_);
}

void TQORAllocationLog::Add(std::int32_t pageNo, bool mayWait) {
    std::uint8_t bytes[4];
    QORWriteLE(bytes, pageNo);
    waiting_.insert(waiting_.end(), std::begin(bytes), std::end(bytes));
    tailIsPage_ = true;
    if (!mayWait) WriteWaiting();
}

void TQORAllocationLog::WriteWaiting() {
    if (waiting_.empty()) return;
    if (!file_) {
        auto file = std::make_unique<TQOROSFile>();
        if (const int error = file->Open(name_, TQORFileAccess::ReadWrite, TQORFileShare::ReadWrite,
                                         TQORFileCreation::CreateAlways))
            RaiseLogError(name_, error);
        // Held for the log's life: whoever can take it knows the owner is dead.
        const TQORLockStatus locked = file->LockByte(0).status;
        if (locked != TQORLockStatus::Done && locked != TQORLockStatus::Unsupported)
            RaiseLogError(name_, EAGAIN);
        file_ = std::move(file);
        size_ = 0;
    }
    if (const int error = file_->Write(waiting_.data(), size_, static_cast<std::int64_t>(waiting_.size())))
        RaiseLogError(name_, error);
    size_ += static_cast<std::int64_t>(waiting_.size());
    waiting_.clear();
}

void TQORAllocationLog::RetractLast() {
    if (!tailIsPage_) return;
    if (!waiting_.empty()) {
        waiting_.resize(waiting_.size() - 4);
        tailIsPage_ = !waiting_.empty() || size_ > 0;
        MarkObtained();
        return;
    }
    if (!file_) return;
    if (const int error = file_->SetSize(size_ - 4)) RaiseLogError(name_, error);
    size_ -= 4;
    // Whatever the log named before was obtained. The entry now last may be a page: say so (after
    // a marker the obtained marker is redundant and harmless).
    tailIsPage_ = size_ > 0;
    MarkObtained();
}

void TQORAllocationLog::MarkObtained() {
    if (!tailIsPage_) return;
    WriteWaiting();
    if (!file_) return;
    std::uint8_t bytes[4];
    QORWriteLE(bytes, kObtainedMarker);
    Append(bytes, sizeof bytes);
    tailIsPage_ = false;
}

void TQORAllocationLog::Append(const std::uint8_t* bytes, std::int64_t count) {
    WriteWaiting();
    if (const int error = file_->Write(bytes, size_, count)) RaiseLogError(name_, error);
    size_ += count;
}

void TQORAllocationLog::MarkCommit(std::uint64_t commitID) {
    WriteWaiting();
    if (!file_ || size_ == 0) return; // nothing allocated: nothing a recovery could free
    std::uint8_t bytes[kMarkerSize];
    QORWriteLE<std::int32_t>(bytes, kCommitMarker);
    QORWriteLE<std::uint64_t>(bytes + 4, commitID);
    Append(bytes, sizeof bytes);
    lastCommitID_ = commitID;
    tailIsPage_ = false;
}

void TQORAllocationLog::MarkUndone(std::uint64_t commitID) {
    if (!file_ || size_ == 0 || lastCommitID_ != commitID) return;
    std::uint8_t bytes[kMarkerSize];
    QORWriteLE<std::int32_t>(bytes, kUndoneMarker);
    QORWriteLE<std::uint64_t>(bytes + 4, commitID);
    Append(bytes, sizeof bytes);
    lastCommitID_ = 0;
    tailIsPage_ = false;
}

void TQORAllocationLog::Clear() {
    waiting_.clear();
    tailIsPage_ = false;
    if (!file_ || size_ == 0) return;
    if (const int error = file_->SetSize(0)) RaiseLogError(name_, error);
    size_ = 0;
    lastCommitID_ = 0;
    tailIsPage_ = false;
}

void TQORAllocationLog::Sync() {
    WriteWaiting();
    if (!file_ || size_ == 0) return;
    if (const int error = file_->Flush()) RaiseLogError(name_, error);
}

namespace {
// One log beside a database, as read by a recovery.
struct FoundLog {
    std::string name;
    std::unique_ptr<TQOROSFile> file;
    bool ownerGone = false;     // its lock could be taken, and is held while the log is open here
    std::vector<std::int32_t> pages;
    std::uint64_t lastCommitID = 0; // of its last commit not undone, 0 when none
    // The log ends with this page: its owner may have died between logging it and marking it
    // used, so the page may never have been its own (-1 when the log ends otherwise).
    std::int32_t unsurePage = -1;
};

// The logs beside a database, each opened; a log's lock is taken when its owner is gone, so that
// while it is open here no other recovery touches it. With ownersGone, only those logs.
std::vector<FoundLog> FindLogs(const std::string& databaseFileName, bool ownersGone) {
    namespace fs = std::filesystem;
    const fs::path database(databaseFileName);
    const std::string prefix = database.filename().string() + kInfix;
    std::error_code error;
    const fs::path folder = database.has_parent_path() ? database.parent_path() : fs::path(".");
    std::vector<FoundLog> logs;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        FoundLog log{entry.path().string(), std::make_unique<TQOROSFile>()};
        if (log.file->Open(log.name, TQORFileAccess::ReadWrite, TQORFileShare::ReadWrite,
                           TQORFileCreation::OpenExisting) != 0)
            continue;
        log.ownerGone = log.file->LockByte(0).status != TQORLockStatus::Conflict;
        if (ownersGone && !log.ownerGone) continue;
        std::int64_t size = 0;
        if (log.file->GetSize(size) != 0 || size > kMaxLogSize) continue;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (!bytes.empty() && log.file->Read(bytes.data(), 0, size) != 0) continue;
        // An entry or marker cut short by the owner's death counts as not written.
        bool endsWithPage = false;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            const auto value = QORReadLE<std::int32_t>(bytes.data() + i);
            endsWithPage = value >= 0 && i + 4 == bytes.size();
            if (value >= 0) {
                log.pages.push_back(value);
                continue;
            }
            if (value == kObtainedMarker) continue;
            if (i + kMarkerSize > bytes.size()) break;
            const auto commitID = QORReadLE<std::uint64_t>(bytes.data() + i + 4);
            if (value == kCommitMarker)
                log.lastCommitID = commitID;
            else if (value == kUndoneMarker && commitID == log.lastCommitID)
                log.lastCommitID = 0;
            i += kMarkerSize - 4;
        }
        if (endsWithPage) log.unsurePage = log.pages.back();
        logs.push_back(std::move(log));
    }
    return logs;
}
} // namespace

void TQORAllocationLog::RecoverOrphans(const std::string& databaseFileName,
                                       const std::function<void(std::int32_t)>& freePage,
                                       const std::function<bool(std::int32_t)>& neverWritten) {
    std::vector<FoundLog> logs = FindLogs(databaseFileName, false);
    // Whether a log other than skip names the page: then it is that log's owner's.
    const auto namedElsewhere = [&](const FoundLog& skip, std::int32_t pageNo) {
        for (const FoundLog& other : logs)
            if (&other != &skip && std::find(other.pages.begin(), other.pages.end(), pageNo) != other.pages.end())
                return true;
        return false;
    };
    for (FoundLog& log : logs) {
        if (!log.ownerGone) continue;
        if (log.lastCommitID == 0)
            for (const std::int32_t pageNo : log.pages) {
                // A page the dead owner logged but may not have marked used was free after its
                // death: anyone may have allocated it since. It is the owner's only if no other
                // log names it (an allocation in progress elsewhere) and nothing was ever
                // written into it (a commit that made it someone else's writes it).
                if (pageNo == log.unsurePage && (namedElsewhere(log, pageNo) || !neverWritten(pageNo)))
                    continue;
                freePage(pageNo);
            }
        log.file->Close();
        QORDeleteFile(log.name);
    }
}

void TQORAllocationLog::MarkUndoneInOrphans(const std::string& databaseFileName, std::uint64_t commitID) {
    // The log's lock is not asked for: a writer killed in its commit releases the database lock
    // (which let the journal be played back) before the lock on its log, and a log that names the
    // commit just played back has no live owner in another process (a committer holds the database
    // lock to the end of its commit). This process's own logs were marked through their objects
    // first, so they no longer name it.
    for (FoundLog& log : FindLogs(databaseFileName, false)) {
        if (log.lastCommitID != commitID) continue;
        std::int64_t size = 0;
        if (log.file->GetSize(size) != 0) RaiseLogError(log.name, EIO);
        std::uint8_t bytes[kMarkerSize];
        QORWriteLE<std::int32_t>(bytes, kUndoneMarker);
        QORWriteLE<std::uint64_t>(bytes + 4, commitID);
        if (const int error = log.file->Write(bytes, size, kMarkerSize)) RaiseLogError(log.name, error);
        if (const int error = log.file->Flush()) RaiseLogError(log.name, error);
    }
}
