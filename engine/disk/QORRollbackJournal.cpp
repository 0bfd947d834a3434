#include "engine/disk/QORRollbackJournal.h"

#include <algorithm>
#include <cstring>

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

constexpr const char* kJournalFailed = "Cannot write rollback journal '%s'. ErrorCode:%d. ErrorMessage: %s";

std::uint32_t RecordCRC(std::int64_t position, std::int32_t length, const std::uint8_t* data) {
    std::uint8_t head[12];
    QORWriteLE(head, position);
    QORWriteLE(head + 8, length);
    return QORCRC32(data, static_cast<std::size_t>(length), QORCRC32(head, sizeof head));
}

[[noreturn]] void RaiseJournalError(const std::string& name, int error) {
    throw EQORException(30456, kJournalFailed, name, error, TQOROSFile::ErrorText(error));
}
} // namespace

TQORRollbackJournal::TQORRollbackJournal(std::string databaseFileName)
    : databaseFileName_(std::move(databaseFileName)), journalName_(NameFor(databaseFileName_)) {}

TQORRollbackJournal::~TQORRollbackJournal() {
    if (Active()) {
        try {
            Abandon();
        } catch (...) {
            // The journal stays on disk and is played back at the next open.
        }
    }
}

bool TQORRollbackJournal::Exists(const std::string& databaseFileName) {
    return QORFileExists(NameFor(databaseFileName));
}

void TQORRollbackJournal::Begin(TQORDatabaseFile& database, bool sync) {
    database_ = &database;
    sync_ = sync;
    originalSize_ = database.GetSize();
    protected_.clear();
    pending_.clear();
    auto file = std::make_unique<TQOROSFile>();
    if (const int error = file->Open(journalName_, TQORFileAccess::ReadWrite, TQORFileShare::None,
                                     TQORFileCreation::CreateAlways))
        RaiseJournalError(journalName_, error);
    std::uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    QORWriteLE<std::int32_t>(header + 8, kHeaderSize);
    QORWriteLE<std::int64_t>(header + 16, originalSize_);
    QORWriteLE<std::uint32_t>(header + 28, QORCRC32(header, 28));
    if (const int error = file->Write(header, 0, kHeaderSize)) {
        file->Close();
        QORDeleteFile(journalName_);
        RaiseJournalError(journalName_, error);
    }
    file_ = std::move(file);
    journalSize_ = kHeaderSize;
    unsynced_ = true;
    if (sync_) QORSyncFolderOf(journalName_);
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
}

void TQORRollbackJournal::BeforeDatabaseWrite() {
    if (!Active()) return;
    if (!pending_.empty()) {
        if (const int error =
                file_->Write(pending_.data(), journalSize_, static_cast<std::int64_t>(pending_.size())))
            RaiseJournalError(journalName_, error);
        journalSize_ += static_cast<std::int64_t>(pending_.size());
        pending_.clear();
        unsynced_ = true;
    }
    if (sync_ && unsynced_) {
        if (const int error = file_->Flush()) RaiseJournalError(journalName_, error);
        unsynced_ = false;
    }
}

void TQORRollbackJournal::Close(bool remove) {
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
    Close(true);
}

void TQORRollbackJournal::Abandon() {
    if (!Active()) return;
    pending_.clear(); // records not yet written protect writes that never happened
    file_->Close();
    file_.reset();
    Recover(databaseFileName_, *database_);
}

bool TQORRollbackJournal::Recover(const std::string& databaseFileName, TQORDatabaseFile& database) {
    const std::string name = NameFor(databaseFileName);
    TQOROSFile journal;
    if (journal.Open(name, TQORFileAccess::Read, TQORFileShare::ReadWrite, TQORFileCreation::OpenExisting) !=
        0)
        return false;
    std::uint8_t header[kHeaderSize];
    const bool valid = journal.Read(header, 0, kHeaderSize) == 0 &&
                       std::memcmp(header, kMagic, sizeof kMagic) == 0 &&
                       QORReadLE<std::uint32_t>(header + 28) == QORCRC32(header, 28);
    bool restored = false;
    if (valid) {
        if (database.AccessMode() != QOR_ACCESS_READWRITE)
            throw EQORException(30462,
                                "Database '%s' has an interrupted commit that only a writer can roll back",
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
            restored = true;
            at += kRecordHeaderSize + length;
        }
        database.SetSize(originalSize);
        database.Flush();
    }
    journal.Close();
    QORDeleteFile(name);
    QORSyncFolderOf(name);
    return restored || valid;
}
