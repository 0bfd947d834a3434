#include "engine/disk/QORRollbackJournal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/core/QORCRC32.h"
#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/disk/QORDatabaseFile.h"
#include "platform/os/QORFileSystem.h"
#include "platform/os/QOROSFile.h"

namespace {
constexpr char kMagic[8] = {'Q', 'O', 'R', 'J', 'R', 'N', 'L', '1'};
constexpr int kHeaderSize = 32;
constexpr int kRecordHeaderSize = 16;
// No unit is larger than a page (at most 32767 bytes) or the header area.
constexpr std::int32_t kMaxRecordLength = 1 << 16;
// Records wait in memory up to this size, then go to the file: a commit of many pages holds no
// more than this of its before-images in memory. Writing records early is harmless, as none of
// them is played back before the database file has been touched.
constexpr std::size_t kPendingLimit = 1 << 20;


std::uint32_t RecordCRC(std::int64_t position, std::int32_t length, const std::uint8_t* data) {
    std::uint8_t head[12];
    QORWriteLE(head, position);
    QORWriteLE(head + 8, length);
    return QORCRC32(data, static_cast<std::size_t>(length), QORCRC32(head, sizeof head));
}

[[noreturn]] void RaiseJournalError(const std::string& name, int error) {
    throw EQORException(30456, name, error, TQOROSFile::ErrorText(error));
}
} // namespace

TQORRollbackJournal::TQORRollbackJournal(std::string databaseFileName)
    : databaseFileName_(std::move(databaseFileName)), journalName_(NameFor(databaseFileName_)) {}

TQORRollbackJournal::~TQORRollbackJournal() {
    try {
        if (Active())
            Abandon();
        else if (file_)
            Close(true);
    } catch (...) {
        // A journal left on disk is played back at the next open.
    }
}

bool TQORRollbackJournal::MayBeHot(const std::string& databaseFileName) {
    std::error_code error;
    const auto size = std::filesystem::file_size(NameFor(databaseFileName), error);
    return !error && size > 0;
}

void TQORRollbackJournal::SetKeepOpen(bool keepOpen) {
    if (keepOpen_ == keepOpen) return;
    keepOpen_ = keepOpen;
    // An idle file was opened with the share mode of the other use.
    if (HoldsIdleFile()) Close(true);
}

void TQORRollbackJournal::Open() {
    auto file = std::make_unique<TQOROSFile>();
    // A kept file admits readers, who find it empty between commits, but no other writer. A file
    // for one commit admits nobody.
    const TQORFileShare share = keepOpen_ ? TQORFileShare::Read : TQORFileShare::None;
    if (const int error =
            file->Open(journalName_, TQORFileAccess::ReadWrite, share, TQORFileCreation::CreateAlways))
        RaiseJournalError(journalName_, error);
    file_ = std::move(file);
    folderSynced_ = false;
}

void TQORRollbackJournal::Begin(TQORDatabaseFile& database, bool sync) {
    database_ = &database;
    sync_ = sync;
    originalSize_ = database.GetSize();
    protected_.clear();
    if (!file_) Open();
    // The file's name must be durable before a commit that survives power loss relies on it.
    if (sync_ && !folderSynced_) folderSynced_ = QORSyncFolderOf(journalName_);
    // The header goes to the file with the first records, before the first database write.
    pending_.assign(kHeaderSize, 0);
    std::uint8_t* header = pending_.data();
    std::memcpy(header, kMagic, sizeof kMagic);
    QORWriteLE<std::int32_t>(header + 8, kHeaderSize);
    QORWriteLE<std::int64_t>(header + 16, originalSize_);
    QORWriteLE<std::uint32_t>(header + 28, QORCRC32(header, 28));
    journalSize_ = 0;
    unsynced_ = false;
    active_ = true;
}

void TQORRollbackJournal::Protect(std::int64_t unitStart, std::int64_t unitLength) {
    if (!Active() || unitStart >= originalSize_ || !protected_.insert(unitStart).second) return;
    const auto length = static_cast<std::int32_t>(std::min(unitLength, originalSize_ - unitStart));
    const std::size_t at = pending_.size();
    pending_.resize(at + kRecordHeaderSize + static_cast<std::size_t>(length));
    std::uint8_t* record = pending_.data() + at;
    database_->ReadBuffer(record + kRecordHeaderSize, 30456, unitStart, length);
    QORWriteLE<std::int64_t>(record, unitStart);
    QORWriteLE<std::int32_t>(record + 8, length);
    QORWriteLE<std::uint32_t>(record + 12, RecordCRC(unitStart, length, record + kRecordHeaderSize));
    if (pending_.size() >= kPendingLimit) WritePending();
}

void TQORRollbackJournal::WritePending() {
    if (pending_.empty()) return;
    if (const int error =
            file_->Write(pending_.data(), journalSize_, static_cast<std::int64_t>(pending_.size())))
        RaiseJournalError(journalName_, error);
    journalSize_ += static_cast<std::int64_t>(pending_.size());
    pending_.clear();
    unsynced_ = true;
}

void TQORRollbackJournal::BeforeDatabaseWrite() {
    if (!Active()) return;
    WritePending();
    if (sync_ && unsynced_) {
        if (const int error = file_->Flush()) RaiseJournalError(journalName_, error);
        unsynced_ = false;
    }
}

void TQORRollbackJournal::Close(bool remove) {
    active_ = false;
    file_->Close();
    file_.reset();
    if (remove) {
        QORDeleteFile(journalName_);
        if (sync_) QORSyncFolderOf(journalName_);
    }
    protected_.clear();
    pending_.clear();
}

void TQORRollbackJournal::Finish() {
    if (!Active()) return;
    // The journal may go only once everything it protects is as durable as it was.
    if (sync_) database_->Flush();
    if (!keepOpen_) {
        Close(true);
        return;
    }
    // Emptied, the journal is idle. When syncing, the emptying is made durable too, so that no
    // power loss brings back before-images that this commit has outdated.
    if (journalSize_ > 0) {
        if (const int error = file_->SetSize(0)) RaiseJournalError(journalName_, error);
        if (sync_)
            if (const int error = file_->Flush()) RaiseJournalError(journalName_, error);
    }
    journalSize_ = 0;
    active_ = false;
    protected_.clear();
    pending_.clear();
}

void TQORRollbackJournal::Abandon() {
    if (!Active()) return;
    Close(false); // records not yet written protect writes that never happened
    Recover(databaseFileName_, *database_);
    // What is left (an empty journal, say) is this commit's own.
    QORDeleteFile(journalName_);
}

bool TQORRollbackJournal::Recover(const std::string& databaseFileName, TQORDatabaseFile& database) {
    const std::string name = NameFor(databaseFileName);
    TQOROSFile journal;
    if (journal.Open(name, TQORFileAccess::Read, TQORFileShare::ReadWrite, TQORFileCreation::OpenExisting) !=
        0)
        return false;
    // An empty journal is idle: it may be the kept journal of the writer that lives beside us.
    std::int64_t size = 0;
    if (journal.GetSize(size) != 0 || size == 0) return false;
    std::uint8_t header[kHeaderSize];
    const bool valid = journal.Read(header, 0, kHeaderSize) == 0 &&
                       std::memcmp(header, kMagic, sizeof kMagic) == 0 &&
                       QORReadLE<std::uint32_t>(header + 28) == QORCRC32(header, 28);
    if (valid) {
        if (database.AccessMode() != QOR_ACCESS_READWRITE)
            throw EQORException(30462,
                                databaseFileName);
        const std::int64_t originalSize = QORReadLE<std::int64_t>(header + 16);
        std::vector<std::uint8_t> data;
        for (std::int64_t at = kHeaderSize;;) {
            std::uint8_t head[kRecordHeaderSize];
            if (journal.Read(head, at, kRecordHeaderSize) != 0) break;
            const std::int64_t position = QORReadLE<std::int64_t>(head);
            const std::int32_t length = QORReadLE<std::int32_t>(head + 8);
            if (position < 0 || length <= 0 || length > kMaxRecordLength) break;
            data.resize(static_cast<std::size_t>(length));
            if (journal.Read(data.data(), at + kRecordHeaderSize, length) != 0) break;
            if (RecordCRC(position, length, data.data()) != QORReadLE<std::uint32_t>(head + 12)) break;
            database.WriteBuffer(data.data(), 30458, position, length);
            at += kRecordHeaderSize + length;
        }
        database.SetSize(originalSize);
        database.Flush();
    }
    journal.Close();
    QORDeleteFile(name);
    QORSyncFolderOf(name);
    return valid;
}
