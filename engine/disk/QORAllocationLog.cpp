#include "engine/disk/QORAllocationLog.h"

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
// A log is never longer than every page number a 32-bit page count allows; anything larger is
// not ours to read.
constexpr std::int64_t kMaxLogSize = std::int64_t(1) << 33;

[[noreturn]] void RaiseLogError(const std::string& name, int error) {
    throw EQORException(30464, name,
                        error, TQOROSFile::ErrorText(error));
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

void TQORAllocationLog::Add(std::int32_t pageNo) {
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
    std::uint8_t bytes[4];
    QORWriteLE(bytes, pageNo);
    Append(bytes, sizeof bytes);
}

void TQORAllocationLog::Append(const std::uint8_t* bytes, std::int64_t count) {
    if (const int error = file_->Write(bytes, size_, count)) RaiseLogError(name_, error);
    size_ += count;
}

void TQORAllocationLog::MarkCommit(std::int32_t counter) {
    if (!file_ || size_ == 0) return; // nothing allocated: nothing a recovery could free
    std::uint8_t bytes[8];
    QORWriteLE<std::int32_t>(bytes, kCommitMarker);
    QORWriteLE<std::int32_t>(bytes + 4, counter);
    Append(bytes, sizeof bytes);
}

void TQORAllocationLog::Clear() {
    if (!file_ || size_ == 0) return;
    if (const int error = file_->SetSize(0)) RaiseLogError(name_, error);
    size_ = 0;
}

void TQORAllocationLog::Sync() {
    if (!file_ || size_ == 0) return;
    if (const int error = file_->Flush()) RaiseLogError(name_, error);
}

void TQORAllocationLog::RecoverOrphans(const std::string& databaseFileName, std::int32_t commitCounter,
                                       const std::function<void(std::int32_t)>& freePage) {
    namespace fs = std::filesystem;
    const fs::path database(databaseFileName);
    const std::string prefix = database.filename().string() + kInfix;
    std::error_code error;
    const fs::path folder = database.has_parent_path() ? database.parent_path() : fs::path(".");
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) logs.push_back(entry.path());
    for (const fs::path& log : logs) {
        TQOROSFile file;
        if (file.Open(log.string(), TQORFileAccess::ReadWrite, TQORFileShare::ReadWrite,
                      TQORFileCreation::OpenExisting) != 0)
            continue;
        if (file.LockByte(0).status == TQORLockStatus::Conflict) continue; // its owner lives
        std::int64_t size = 0;
        if (file.GetSize(size) != 0 || size > kMaxLogSize) continue;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size / 4 * 4));
        if (!bytes.empty() && file.Read(bytes.data(), 0, static_cast<std::int64_t>(bytes.size())) != 0)
            continue;
        std::vector<std::int32_t> pages;
        bool committed = false;
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            const auto value = QORReadLE<std::int32_t>(bytes.data() + i);
            if (value != kCommitMarker) {
                pages.push_back(value);
            } else if (i + 8 <= bytes.size()) {
                i += 4;
                committed = QORReadLE<std::int32_t>(bytes.data() + i) <= commitCounter;
            }
        }
        if (!committed)
            for (const std::int32_t pageNo : pages)
                freePage(pageNo);
        file.Close();
        QORDeleteFile(log.string());
    }
}
