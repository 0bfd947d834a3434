#include "engine/disk/QORRollbackJournal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/core/QORAssert.h"
#include "engine/core/QORCRC32.h"
#include "engine/core/QORCRC32C.h"
#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/disk/QORDatabaseFile.h"
#include "platform/os/QORFileSystem.h"
#include "platform/os/QOROSFile.h"

namespace {
// Journals of this build say "QORJRNL3" and check records and header with CRC-32C. One left by a
// build before (interrupted commits survive an upgrade) says "QORJRNL2" and uses the engine's
// CRC-32: it is still read and played back.
constexpr char kMagic[8] = {'Q', 'O', 'R', 'J', 'R', 'N', 'L', '3'};
constexpr char kEarlierMagic[8] = {'Q', 'O', 'R', 'J', 'R', 'N', 'L', '2'};
using TChecksum = std::uint32_t (*)(const void*, std::size_t, std::uint32_t);
constexpr int kHeaderSize = 48;
constexpr int kHeaderCRCAt = 44;
constexpr int kRecordHeaderSize = 16;
// No unit is larger than a page (at most 32767 bytes) or the header area.
constexpr std::int32_t kMaxRecordLength = 1 << 16;
// Records wait in memory up to this size, then go to the file: a commit of many pages holds no
// more than this of its before-images in memory. Writing records early is harmless, as none of
// them is played back before the database file has been touched.
constexpr std::size_t kPendingLimit = 1 << 20;
// A record is added while less than the limit waits, so this much is never exceeded.
constexpr std::size_t kPendingCapacity = kPendingLimit + kRecordHeaderSize + kMaxRecordLength;

struct JournalHeader {
    TChecksum checksum = QORCRC32C;
    std::int32_t recordCount = 0;
    std::int64_t originalSize = 0;
    std::int32_t commitCounter = 0;
    std::uint64_t commitID = 0;
};

void EncodeHeader(const JournalHeader& h, std::uint8_t (&bytes)[kHeaderSize]) {
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, kMagic, sizeof kMagic);
    QORWriteLE<std::int32_t>(bytes + 8, kHeaderSize);
    QORWriteLE<std::int32_t>(bytes + 12, h.recordCount);
    QORWriteLE<std::int64_t>(bytes + 16, h.originalSize);
    QORWriteLE<std::int32_t>(bytes + 24, h.commitCounter);
    QORWriteLE<std::uint64_t>(bytes + 32, h.commitID);
    QORWriteLE<std::uint32_t>(bytes + kHeaderCRCAt, QORCRC32C(bytes, kHeaderCRCAt, 0));
}

// False when the bytes are not a header this build wrote whole.
bool DecodeHeader(const std::uint8_t (&bytes)[kHeaderSize], JournalHeader& h) {
    if (std::memcmp(bytes, kMagic, sizeof kMagic) == 0)
        h.checksum = QORCRC32C;
    else if (std::memcmp(bytes, kEarlierMagic, sizeof kEarlierMagic) == 0)
        h.checksum = QORCRC32;
    else
        return false;
    if (QORReadLE<std::int32_t>(bytes + 8) != kHeaderSize ||
        QORReadLE<std::uint32_t>(bytes + kHeaderCRCAt) != h.checksum(bytes, kHeaderCRCAt, 0))
        return false;
    h.recordCount = QORReadLE<std::int32_t>(bytes + 12);
    h.originalSize = QORReadLE<std::int64_t>(bytes + 16);
    h.commitCounter = QORReadLE<std::int32_t>(bytes + 24);
    h.commitID = QORReadLE<std::uint64_t>(bytes + 32);
    return h.recordCount >= 0 && h.originalSize >= 0;
}

std::uint32_t RecordCRC(TChecksum checksum, std::int64_t position, std::int32_t length, const std::uint8_t* data) {
    std::uint8_t head[12];
    QORWriteLE(head, position);
    QORWriteLE(head + 8, length);
    return checksum(data, static_cast<std::size_t>(length), checksum(head, sizeof head, 0));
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
            Abandon({});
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

void TQORRollbackJournal::OpenKeptFile() {
    if (keepOpen_ && !file_) Open();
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

void TQORRollbackJournal::Begin(TQORDatabaseFile& database, bool sync, std::int32_t commitCounter,
                                std::uint64_t commitID) {
    QOR_ASSERT(phase_ == TQORCommitPhase::Idle);
    database_ = &database;
    sync_ = sync;
    originalSize_ = database.GetSize();
    commitCounter_ = commitCounter;
    commitID_ = commitID;
    protected_.clear();
    if (!file_) Open();
    // The file's name must be durable before a commit that survives power loss relies on it.
    if (sync_ && !folderSynced_) folderSynced_ = QORSyncFolderOf(journalName_);
    pendingSize_ = 0;
    pendingRecords_ = 0;
    recordCount_ = 0;
    journalSize_ = 0;
    unsynced_ = false;
    phase_ = TQORCommitPhase::Journaling;
}

void TQORRollbackJournal::Protect(std::int64_t unitStart, std::int64_t unitLength) {
    if (!Active() || unitStart >= originalSize_ || !protected_.insert(unitStart).second) return;
    const auto length = static_cast<std::int32_t>(std::min(unitLength, originalSize_ - unitStart));
    QOR_ASSERT(length > 0 && length <= kMaxRecordLength);
    // Records are read straight into the buffer: it is never zero-filled first.
    if (!pending_) pending_ = std::make_unique_for_overwrite<std::uint8_t[]>(kPendingCapacity);
    std::uint8_t* record = pending_.get() + pendingSize_;
    pendingSize_ += kRecordHeaderSize + static_cast<std::size_t>(length);
    database_->ReadBuffer(record + kRecordHeaderSize, 30456, unitStart, length);
    QORWriteLE<std::int64_t>(record, unitStart);
    QORWriteLE<std::int32_t>(record + 8, length);
    QORWriteLE<std::uint32_t>(record + 12, RecordCRC(QORCRC32C, unitStart, length, record + kRecordHeaderSize));
    ++pendingRecords_;
    if (pendingSize_ >= kPendingLimit) WritePending();
}

void TQORRollbackJournal::WritePending() {
    if (pendingSize_ == 0) return;
    if (const int error = file_->Write(pending_.get(), kHeaderSize + journalSize_,
                                       static_cast<std::int64_t>(pendingSize_)))
        RaiseJournalError(journalName_, error);
    journalSize_ += static_cast<std::int64_t>(pendingSize_);
    pendingSize_ = 0;
    // The records are durable before a header that counts them.
    if (sync_)
        if (const int error = file_->Flush()) RaiseJournalError(journalName_, error);
    recordCount_ += pendingRecords_;
    pendingRecords_ = 0;
    WriteHeader();
}

void TQORRollbackJournal::WriteHeader() {
    std::uint8_t header[kHeaderSize];
    EncodeHeader({QORCRC32C, recordCount_, originalSize_, commitCounter_, commitID_}, header);
    if (const int error = file_->Write(header, 0, kHeaderSize)) RaiseJournalError(journalName_, error);
    unsynced_ = true;
}

void TQORRollbackJournal::BeforeDatabaseWrite() {
    if (!Active()) return;
    WritePending();
    if (sync_ && unsynced_) {
        if (const int error = file_->Flush()) RaiseJournalError(journalName_, error);
        unsynced_ = false;
    }
    phase_ = TQORCommitPhase::WritingDatabase;
}

void TQORRollbackJournal::Close(bool remove) {
    phase_ = TQORCommitPhase::Idle;
    file_->Close();
    file_.reset();
    if (remove) {
        QORDeleteFile(journalName_);
        if (sync_) QORSyncFolderOf(journalName_);
    }
    protected_.clear();
    pendingSize_ = 0;
}

void TQORRollbackJournal::Finish() {
    if (!Active()) return;
    // A commit finishes only after its before-images were on disk ahead of its database writes.
    QOR_ASSERT(phase_ == TQORCommitPhase::WritingDatabase);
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
    phase_ = TQORCommitPhase::Idle;
    protected_.clear();
    pendingSize_ = 0;
}

TQORJournalRecovery TQORRollbackJournal::Abandon(const std::function<void(std::uint64_t)>& undone) {
    if (!Active()) return {};
    Close(false); // records not yet written protect writes that never happened
    const TQORJournalRecovery recovery = Recover(databaseFileName_, *database_, undone);
    // What is left without a valid header (an empty journal, say) is this commit's own; a damaged
    // one stays for the repair.
    if (recovery.kind != TQORJournalRecovery::Damaged) QORDeleteFile(journalName_);
    return recovery;
}

TQORJournalRecovery TQORRollbackJournal::Recover(const std::string& databaseFileName,
                                                 TQORDatabaseFile& database,
                                                 const std::function<void(std::uint64_t)>& undone) {
    const std::string name = NameFor(databaseFileName);
    TQOROSFile journal;
    if (journal.Open(name, TQORFileAccess::Read, TQORFileShare::ReadWrite, TQORFileCreation::OpenExisting) !=
        0)
        return {};
    // An empty journal is idle: it may be the kept journal of the writer that lives beside us.
    std::int64_t size = 0;
    if (journal.GetSize(size) != 0 || size == 0) return {};
    std::uint8_t headerBytes[kHeaderSize];
    JournalHeader header;
    if (journal.Read(headerBytes, 0, kHeaderSize) != 0 || !DecodeHeader(headerBytes, header)) {
        // No commit wrote to the database before this header was whole: nothing to undo.
        journal.Close();
        QORDeleteFile(name);
        QORSyncFolderOf(name);
        return {};
    }

    // Every record the header counts must be there and sound before anything is written back.
    struct Record {
        std::int64_t position;
        std::vector<std::uint8_t> data;
    };
    std::vector<Record> records;
    std::int64_t at = kHeaderSize;
    for (std::int32_t n = 0; n < header.recordCount; ++n) {
        std::uint8_t head[kRecordHeaderSize];
        Record record;
        std::int32_t length = 0;
        bool sound = journal.Read(head, at, kRecordHeaderSize) == 0;
        if (sound) {
            record.position = QORReadLE<std::int64_t>(head);
            length = QORReadLE<std::int32_t>(head + 8);
            sound = record.position >= 0 && length > 0 && length <= kMaxRecordLength &&
                    at + kRecordHeaderSize + length <= size;
        }
        if (sound) {
            record.data.resize(static_cast<std::size_t>(length));
            sound = journal.Read(record.data.data(), at + kRecordHeaderSize, length) == 0 &&
                    RecordCRC(header.checksum, record.position, length, record.data.data()) ==
                        QORReadLE<std::uint32_t>(head + 12);
        }
        if (!sound) {
            TQORJournalRecovery damaged{TQORJournalRecovery::Damaged, header.commitID, {}};
            damaged.damage = "record " + std::to_string(n + 1) + " of the " + std::to_string(header.recordCount) +
                             " its header counts (commit " + std::to_string(header.commitCounter + 1) +
                             ") is " + (at + kRecordHeaderSize > size ? "missing" : "damaged");
            return damaged;
        }
        at += kRecordHeaderSize + length;
        records.push_back(std::move(record));
    }
    if (database.AccessMode() != QOR_ACCESS_READWRITE) throw EQORException(30462, databaseFileName);
    for (const Record& record : records)
        database.WriteBuffer(record.data.data(), 30458, record.position,
                             static_cast<std::int64_t>(record.data.size()));
    database.SetSize(header.originalSize);
    database.Flush();
    if (undone) undone(header.commitID);
    journal.Close();
    QORDeleteFile(name);
    QORSyncFolderOf(name);
    return {TQORJournalRecovery::PlayedBack, header.commitID, {}};
}
