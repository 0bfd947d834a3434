/*
 * Binds the generic table logic to the database file's page manager. The first cursor loads the
 * table: its table-list entry, its files, its metadata, a record manager and a BLOB manager with
 * their page indexes, and then its counters or a self-repair. The last cursor to leave unloads it.
 * A record change stores its BLOBs before running the base flow. BLOBs that are replaced or
 * deleted wait in pendingDeletes_ until CommitSession frees them. In multi-user files every read
 * runs under a table read lock, with the counters refreshed from the file. Creating, dropping and
 * renaming tables or fields run in the system session with a single commit, and their pages are
 * cancelled on failure.
 */
#include "engine/disk/QORDiskTableData.h"

#include <algorithm>
#include <cstring>

#include "engine/compression/QORDetachedBLOBStream.h"
#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORUndoGuard.h"
#include "engine/disk/QORDiskDatabaseData.h"

namespace {
constexpr int kSystem = QOR_SYSTEM_SESSION;
} // namespace

TQORDiskTableData::TQORDiskTableData(TQORDiskDatabaseData& database, std::string tableName)
    : TQORTableData(database, std::move(tableName)), disk_(database),
      // Temporary indexes of an encrypted file hold its keys: they never go to a temporary file.
      temporaryPages_(std::make_unique<TQORTemporaryPageManager>(database.DiskPages().Encrypted())) {
    pageManager_ = &database.DiskPages();
    // The index manager gets the file's page manager and the table's own temporary one. Temporary
    // indexes live in the temporary one, so DropTemporaryIndexes applies each drop there.
    indexManager_ = std::make_unique<TQORBaseIndexManager>(*this, pageManager_, temporaryPages_.get(),
                                                           database.IndexFactory());
}

TQORDiskTableData::~TQORDiskTableData() {
    // Unload drops temporary indexes through indexManager_, so it has to run while indexManager_
    // still exists.
    Unload();
    indexManager_.reset(); // its open indexes hold pages of the temporary page manager
}

// Frees each stored BLOB in the given session, in list order. If one delete throws, the addresses
// after it are not deleted.
void TQORDiskTableData::DeleteBlobs(int sessionID, const std::vector<TQORBlobAddress>& addresses) {
    for (const TQORBlobAddress& address : addresses)
        blobs_->DeleteStored(sessionID, address);
}

// Load and CreateTable both assign the field defs before calling this, because SetRecordSize sizes
// the slots from them. The BLOB manager is rebuilt along with the record manager on every load.
// The losses pointer lets salvage counts outlive the manager.
void TQORDiskTableData::CreateRecordManager() {
    auto records = std::make_unique<TQORDiskRecordManager>(disk_.DiskPages(), fieldManager_->FieldDefs(),
                                                           objectID_, &salvageLosses_);
    records->SetRecordSize();
    recordManager_ = std::move(records);
    blobs_ = std::make_unique<TQORDiskBlobManager>(disk_.DiskPages(), fieldManager_->FieldDefs());
}

void TQORDiskTableData::SetConstraintDefs(const TQORConstraintDefs& constraintDefs) {
    // Every kind is checked before any constraint is applied, so a rejected kind (30040) leaves
    // the current defs untouched.
    for (std::int32_t i = 0; i < constraintDefs.Count(); ++i) {
        const std::uint8_t kind = constraintDefs.Constraint(i).ConstraintKind;
        if (kind != QOR_CONSTRAINT_PRIMARY && kind != QOR_CONSTRAINT_UNIQUE &&
            kind != QOR_CONSTRAINT_NOT_NULL && kind != QOR_CONSTRAINT_CHECK)
            throw EQORException(30040);
    }
    TQORTableData::SetConstraintDefs(constraintDefs);
}

void TQORDiskTableData::WriteMetadata(int sessionID) {
    // The roots of both page indexes are stored with the defs. Load reopens the indexes from
    // exactly these roots, so this must be rewritten whenever a def or a root changes.
    files_->WriteMetadata(sessionID, fieldManager_->FieldDefs(), indexManager_->IndexDefs(),
                          constraintManager_->ConstraintDefs(), DiskRecords()->PageIndex().RootPageNo(),
                          blobs_->PageIndexRoot());
}

void TQORDiskTableData::WriteCounters(int sessionID) {
    // The header holds the record count in 32 bits, which is why the count is cast here.
    const TQORTableCounters counters{DiskRecords()->ChangeCounter(),
                                     static_cast<std::int32_t>(DiskRecords()->RecordCount())};
    files_->WriteMostUpdated(sessionID, *fieldManager_, counters);
    // written_ mirrors the header as it now stands. CommitSession compares the change counter
    // against it to decide whether the header needs rewriting.
    written_ = counters;
}

void TQORDiskTableData::ReadCounters(int sessionID) {
    // A writer of another process that died inside a commit leaves pages of this table half
    // written until someone plays its journal back: that comes first, before anything is read or
    // built on what was read.
    if (disk_.MultiUser()) disk_.DiskPages().SettleInterruptedCommit();
    // The file's counters replace the ones in memory, so records another process added or removed
    // since are counted here.
    written_ = files_->ReadMostUpdated(sessionID, *fieldManager_, true);
    DiskRecords()->SetCounters(written_.recordCount, written_.modificationCounter);
}

void TQORDiskTableData::CommitSession(int sessionID, bool inTransaction) {
    if (!pendingDeletes_.empty()) {
        // The addresses are taken out before deleting. If DeleteBlobs throws, the next commit does
        // not try them again. The clear is needed because a moved-from vector is only
        // valid-but-unspecified.
        const std::vector<TQORBlobAddress> addresses = std::move(pendingDeletes_);
        pendingDeletes_.clear();
        DeleteBlobs(sessionID, addresses);
    }
    // Every change of the records rewrites the table's header in the same session, so that it
    // reaches the file with them.
    if (files_ && DiskRecords() && DiskRecords()->ChangeCounter() != written_.modificationCounter)
        WriteCounters(sessionID);
    // Inside a transaction the file commit waits for the transaction to end, but pages of
    // temporary indexes are applied either way.
    if (!inTransaction) disk_.Commit(sessionID, false);
    temporaryPages_->ApplyChanges(sessionID);
}

void TQORDiskTableData::RollbackSession(int sessionID, bool inTransaction) {
    TQORTableData::RollbackSession(sessionID, inTransaction);
    // Changes the session made to temporary-index pages are discarded together with its other
    // changes.
    temporaryPages_->CancelChanges(sessionID);
}

void TQORDiskTableData::DropTemporaryIndexes() {
    const TQORIndexDefs& defs = indexManager_->IndexDefs();
    // The walk runs backwards, so removing index i does not shift the positions still to be
    // visited. Each drop is applied at once in the session that owns the index.
    for (std::int32_t i = defs.Count() - 1; i >= 0; --i) {
        const TQORIndexDef& def = defs.Index(i);
        if (!def.Temporary) continue;
        const int owner = def.OwnerSessionID;
        indexManager_->DropIndex(owner, def.ObjectID);
        temporaryPages_->ApplyChanges(owner);
    }
}

void TQORDiskTableData::CreateTable(TQORCursor& cursor, const TQORFieldDefs& fieldDefs,
                                    const TQORIndexDefs& indexDefs,
                                    const TQORConstraintDefs& constraintDefs) {
    TQORTableLock lock(*this);
    if (fieldDefs.Count() == 0) throw EQORException(20128);
    // Indexes need the database's index implementation.
    if (indexDefs.Count() > 0 && !disk_.IndexFactory()) throw EQORException(30040);
    SetTableName(cursor.TableName);
    // The table-list lock is held until the commit. Other processes never see the new table's
    // files without its list entry, or the entry without its files.
    TQORTableListLock listLock(disk_);
    {
        // Every page allocated for the table goes back with the system session.
        const TQORUndoGuard cancel([&] {
            disk_.DiskPages().CancelChanges(kSystem);
            recordManager_.reset();
            files_.reset();
        });
        // The object number comes first: the record manager created below marks its pages with it.
        objectID_ = disk_.NextObjectID();
        files_ = std::make_unique<TQORDiskTableFiles>(disk_.DiskPages(), disk_.Connections());
        files_->Create();
        SetFieldDefs(fieldDefs);
        SetIndexDefs(indexDefs);
        SetConstraintDefs(constraintDefs);
        CreateRecordManager();
        // The page indexes are created before WriteCounters and WriteMetadata, because the
        // metadata records their root pages.
        DiskRecords()->CreatePageIndex(kSystem);
        if (fieldManager_->HasBlobFields()) blobs_->CreatePageIndex(kSystem);
        WriteCounters(kSystem);
        indexManager_->CreateAllIndexes(nullptr);
        WriteMetadata(kSystem);
        TQORTableListEntry entry{cursor.TableName, objectID_};
        files_->FillEntry(entry);
        // The list is re-read under the lock, so the entry is added to the file's current list and
        // not to a copy that lacks tables other processes added.
        disk_.SystemFiles().TableList().Read(kSystem, true);
        disk_.SystemFiles().TableList().Add(kSystem, entry);
        // This is the single commit for the whole table. A throw at any step above reaches the
        // guard, which cancels everything the system session allocated.
        disk_.Commit(kSystem, false);
    }
    Unload(); // the first cursor loads it again from the file
}

void TQORDiskTableData::Load(int sessionID) {
    // The shared-read lock covers the whole load, so metadata, page-index roots and counters all
    // come from one state of the file.
    const auto readLock = disk_.LockForSharedRead();
    const TQORTableListEntry* entry = disk_.FindTable(TableName());
    if (!entry) throw EQORException(30396, TableName());
    // If anything fails below, Unload resets files_ to null, so the next cursor tries the whole
    // load again.
    const TQORUndoGuard unload([&] { Unload(); });
    objectID_ = entry->objectID;
    files_ = std::make_unique<TQORDiskTableFiles>(disk_.DiskPages(), disk_.Connections());
    files_->Open(*entry);
    // Read as the session sees them: inside its transaction the table's metadata and counters may
    // have changes that only it sees yet, and the table may have been unloaded in between.
    TQORTableMetadata metadata;
    files_->ReadMetadata(sessionID, metadata);
    fieldManager_->FieldDefs().Assign(metadata.fields);
    // Offsets are computed before CreateRecordManager, because SetRecordSize depends on them.
    fieldManager_->FieldDefs().CalcOffsets();
    fieldManager_->ResetAutoincState();
    indexManager_->Assign(metadata.indexes);
    constraintManager_->ConstraintDefs().Assign(metadata.constraints);
    CreateRecordManager();
    blobs_->OpenPageIndex(metadata.blobPageIndexRoot);
    DiskRecords()->OpenPageIndex(metadata.recordPageIndexRoot);
    // In repair mode the counters are read and checked inside SelfRepair, in the system session.
    if (disk_.RepairMode())
        SelfRepair(kSystem);
    else
        ReadCounters(sessionID);
}

void TQORDiskTableData::SelfRepair(int sessionID) {
    // The -1 keeps the loss check below from firing when the counters could not be read at all. In
    // that case recordedCount stays -1, and -1 is never greater than a count.
    std::int64_t recordedCount = -1;
    try {
        ReadCounters(sessionID);
        recordedCount = DiskRecords()->RecordCount();
        // The index is kept only when its total agrees with the header's count. Any exception,
        // from the read or the check, leads to a rebuild.
        DiskRecords()->PageIndex().CheckTotal(sessionID, recordedCount);
        return;
    } catch (const EQORException&) {
    }
    // When the stored record size is a page's data size or more, no record fits a page and a
    // rebuild can find nothing, so the load fails with 10512.
    if (DiskRecords()->StoredRecordSize() >= disk_.DiskPages().DataSize())
        throw EQORException(10512, TableName());
    fieldManager_->ResetAutoincState();
    DiskRecords()->RebuildPageIndex(sessionID);
    // The pages found hold fewer records than the table counted: the rest were on pages that
    // could not be told apart from other pages any more.
    if (recordedCount > DiskRecords()->RecordCount())
        salvageLosses_.outsidePages = recordedCount - DiskRecords()->RecordCount();
    // The version moves on so that cached views of the damaged state are not trusted.
    DiskRecords()->SetCounters(DiskRecords()->RecordCount(), written_.modificationCounter + 1);
    // Metadata (with the record index's root) and counters (with the new count) are both written
    // before the one commit.
    WriteMetadata(sessionID);
    WriteCounters(sessionID);
    disk_.Commit(sessionID, false);
}

std::int64_t TQORDiskTableData::RecordsLostInRepair() const {
    // salvageLosses_ belongs to the table object, so the total still covers walks made by record
    // managers that Unload has since destroyed.
    return salvageLosses_.Total();
}

void TQORDiskTableData::Unload() {
    // Each member is reset or checked for null, so Unload also works on a partly loaded table and
    // serves as the undo of a failed Load.
    openedExclusively_ = false;
    try {
        DropTemporaryIndexes();
    } catch (const EQORException&) {
        // Their pages stay in the temporary page manager, which lives only as long as this object.
    }
    pendingDeletes_.clear();
    blobs_.reset();
    recordManager_.reset();
    if (files_) files_->Close();
    files_.reset();
}

bool TQORDiskTableData::TakeOpenLock(int sessionID, bool exclusive) {
    // Single-user files take no open lock, so the answer is always yes. In multi-user files,
    // files_ must be loaded.
    if (!disk_.MultiUser()) return true;
    const TQORLockAttempts attempts =
        exclusive ? QORLockAttempts::kOpenExclusive : QORLockAttempts::kOpenTable;
    return disk_.LockManager().LockTable(sessionID, exclusive ? QOR_LOCK_EXCLUSIVE : QOR_LOCK_OPEN, false,
                                         attempts.attempts, attempts.waitMilliseconds, files_->Locks());
}

void TQORDiskTableData::ReleaseOpenLock(int sessionID, bool exclusive) {
    // ifHeld is passed as true, so releasing an open lock this session never got is not an error.
    if (disk_.MultiUser() && files_)
        disk_.LockManager().UnlockTable(sessionID, exclusive ? QOR_LOCK_EXCLUSIVE : QOR_LOCK_OPEN, false,
                                        true, files_->Locks());
}

namespace {
[[noreturn]] void RaiseExclusiveRefused(const std::string& tableName) {
    throw EQORException(20208, tableName);
}
} // namespace

// Holds the exclusive open lock for a scope, so no other process has the table open while it is
// dropped, emptied or renamed. A refused lock throws 20208. Release errors are swallowed, since
// the destructor may run during unwinding.
class TQORDiskTableData::ExclusiveUse {
public:
    // Sessions without a connection slot (the system session) work only inside table-list
    // operations, which the table-list lock already keeps apart from every other process.
    ExclusiveUse(TQORDiskTableData& table, int sessionID)
        : table_(table), sessionID_(sessionID), held_(sessionID >= 0 && table.disk_.MultiUser()) {
        if (held_ && !table_.TakeOpenLock(sessionID_, true)) RaiseExclusiveRefused(table_.TableName());
    }
    ~ExclusiveUse() {
        if (!held_) return;
        try {
            table_.ReleaseOpenLock(sessionID_, true);
        } catch (...) {
        }
    }
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

private:
    TQORDiskTableData& table_;
    int sessionID_;
    bool held_;
};

void TQORDiskTableData::AddCursor(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    // Once cursors are open, an exclusive cursor may join only if the first cursor opened the
    // table exclusively (else 20242). A shared cursor may still join an exclusively opened table.
    if (!Cursors().empty() && cursor.Exclusive && !openedExclusively_)
        throw EQORException(20242, TableName());
    if (Cursors().empty()) {
        if (!files_) {
            // The table-list lock is held only while the table is loaded from the file.
            TQORTableListLock listLock(disk_);
            Load(cursor.SessionID());
        }
        openedExclusively_ = cursor.Exclusive;
    }
    TQORTableData::AddCursor(cursor);
    // A cursor without its open lock is not the table's: a failed or refused lock takes it out.
    const TQORUndoGuard remove([&] { RemoveCursor(cursor); });
    const bool exclusive = cursor.Exclusive;
    // When the lock is refused, an exclusive open reports 20208 and a shared one 20209. Either way
    // the guard removes the cursor again.
    if (TakeOpenLock(cursor.SessionID(), exclusive)) return;
    if (exclusive) RaiseExclusiveRefused(TableName());
    throw EQORException(20209, TableName());
}

void TQORDiskTableData::RenameField(const std::string& oldName, const std::string& newName) {
    TQORTableLock lock(*this);
    // Other processes read the metadata when they open the table, under the table-list lock.
    TQORTableListLock listLock(disk_);
    TQORTableData::RenameField(oldName, newName);
    // The guard is set after the rename in memory. A failed write or commit cancels the pages and
    // restores the old name, while a failed base rename has nothing to undo.
    const TQORUndoGuard renameBack([&] {
        disk_.DiskPages().CancelChanges(kSystem);
        TQORTableData::RenameField(newName, oldName);
    });
    WriteMetadata(kSystem);
    disk_.Commit(kSystem, false);
}

void TQORDiskTableData::AddIndex(const TQORIndexDef& indexDef, TQORCursor* cursor) {
    TQORTableLock lock(*this);
    if (!disk_.IndexFactory()) throw EQORException(30040);
    // Without a cursor the change goes in the system session and is committed at once. With a
    // cursor in a transaction, the metadata pages wait for the transaction's commit.
    const int sessionID = cursor ? cursor->SessionID() : kSystem;
    TQORTableData::AddIndex(indexDef, cursor);
    WriteMetadata(sessionID);
    CommitSession(sessionID, cursor && cursor->InTransaction());
}

void TQORDiskTableData::DropIndex(std::int32_t indexID, TQORCursor* cursor) {
    TQORTableLock lock(*this);
    const int sessionID = cursor ? cursor->SessionID() : kSystem;
    TQORTableData::DropIndex(indexID, cursor);
    WriteMetadata(sessionID);
    CommitSession(sessionID, cursor && cursor->InTransaction());
}

void TQORDiskTableData::RemoveCursor(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    // Only a listed cursor ever asked for an open lock. A cursor that AddCursor listed but whose
    // lock was refused gets a release with ifHeld set, which passes over the lock it never got.
    const bool listed = std::find(Cursors().begin(), Cursors().end(), &cursor) != Cursors().end();
    if (listed) ReleaseOpenLock(cursor.SessionID(), cursor.Exclusive);
    TQORTableData::RemoveCursor(cursor);
    if (Cursors().empty()) Unload();
}

bool TQORDiskTableData::DeleteTable(int sessionID, bool force) {
    // The database's lock, not the table's: the table object is gone before the lock is released.
    TQORDatabaseLock lock(Database());
    // The base class handles the generic deletion checks first, before anything on disk is
    // touched.
    TQORTableData::DeleteTable(sessionID, force);
    {
        TQORTableListLock listLock(disk_);
        const bool wasOpen = files_ != nullptr;
        {
            const TQORUndoGuard cancel([&] {
                disk_.DiskPages().CancelChanges(kSystem);
                Unload();
            });
            // A table that no cursor has open is loaded just to reach its indexes and pages.
            if (!wasOpen) Load(kSystem);
            // Indexes, records, page indexes and system files go in the system session, and the
            // table-list entry with them: one commit, or nothing on failure.
            {
                // The scope ends before files_->Delete, because the exclusive lock lives in the
                // locks file that the delete removes.
                ExclusiveUse exclusive(*this, sessionID);
                // Index 0 is dropped again and again, since each drop removes it from the defs.
                while (indexManager_->IndexDefs().Count() > 0)
                    indexManager_->DropIndex(kSystem, indexManager_->IndexDefs().Index(0).ObjectID);
                if (blobs_->PageIndexRoot() != -1) {
                    // The record manager is handed to EmptyTableBlobs, so the BLOBs are emptied
                    // before the records.
                    blobs_->EmptyTableBlobs(kSystem, *DiskRecords());
                    blobs_->PageIndex().Drop(kSystem);
                }
                DiskRecords()->EmptyTable(kSystem);
                DiskRecords()->PageIndex().Drop(kSystem);
            }
            files_->Delete();
            disk_.SystemFiles().TableList().Read(kSystem, true);
            disk_.SystemFiles().TableList().Remove(kSystem, TableName());
            disk_.Commit(kSystem, false);
        }
        Unload();
    }
    // This destroys the table object, so nothing of it may be used after this call.
    Database().DestroyTableData(*this);
    return true;
}

void TQORDiskTableData::EmptyTable(TQORCursor* cursor) {
    TQORTableLock lock(*this);
    const int sessionID = cursor ? cursor->SessionID() : kSystem;
    const bool wasOpen = files_ != nullptr;
    if (!wasOpen) {
        TQORTableListLock listLock(disk_);
        Load(sessionID);
    }
    {
        // Loaded only for this, the table is unloaded again whatever happens.
        const TQORUndoGuard unload([&] {
            if (!wasOpen) Unload();
        });
        // No other process may have the table open while its records and BLOBs are removed (20208
        // otherwise).
        ExclusiveUse exclusive(*this, sessionID);
        TQORTableData::EmptyTable(cursor);
        if (blobs_->PageIndexRoot() != -1) blobs_->EmptyTableBlobs(sessionID, *DiskRecords());
        DiskRecords()->EmptyTable(sessionID);
        // The count is now zero and the change counter has moved on, so the header is rewritten
        // before the commit.
        WriteCounters(sessionID);
        CommitSession(sessionID, cursor && cursor->InTransaction());
    }
    // The guard unloads only on failure, so the success path unloads here.
    if (!wasOpen) Unload();
}

void TQORDiskTableData::RenameTable(const std::string& newName, TQORCursor* cursor) {
    TQORTableLock lock(*this);
    TQORTableListLock listLock(disk_);
    const int sessionID = cursor ? cursor->SessionID() : kSystem;
    if (sessionID >= 0 && disk_.MultiUser()) {
        // Opened and closed exclusively: no other process has the table open when it is renamed.
        const bool wasOpen = files_ != nullptr;
        if (!wasOpen) Load(sessionID);
        {
            const TQORUndoGuard unload([&] {
                if (!wasOpen) Unload();
            });
            // The lock is taken and released at once. It only proves that no other process has the
            // table open, and is refused with 20208 otherwise.
            ExclusiveUse exclusive(*this, sessionID);
        }
        if (!wasOpen) Unload();
    }
    TQORTableList& list = disk_.SystemFiles().TableList();
    list.Read(kSystem, true);
    // The new name must not be taken yet (30395). The check runs on the list just re-read under
    // the table-list lock.
    if (list.Find(newName)) throw EQORException(30395, newName);
    {
        const TQORUndoGuard cancel([&] { disk_.DiskPages().CancelChanges(kSystem); });
        list.Rename(kSystem, TableName(), newName);
        disk_.Commit(kSystem, false);
    }
    // The name in memory changes only after the commit succeeds.
    SetTableName(newName);
}

std::int64_t TQORDiskTableData::MaxRecordPosition(int sessionID) {
    TQORTableLock lock(*this);
    TQORBTreeRecordPageIndex& index = DiskRecords()->PageIndex();
    if (!index.GotoLast(sessionID)) return 0;
    // Gives one past the highest position RecordIDToPosition can return. For example, last page 7
    // with 50 per page gives 400, while that page's last slot maps to 7*50+49 = 399. An empty
    // index gives 0.
    return (static_cast<std::int64_t>(index.CurrentPage(sessionID)) + 1) * DiskRecords()->RecordsPerPage();
}

std::int64_t TQORDiskTableData::RecordIDToPosition(const TQORRecordID& recordID) {
    // For example, page 3, slot 5 with 50 per page gives 155. PositionToRecordID undoes this:
    // 155/50 = 3 and 155%50 = 5.
    return static_cast<std::int64_t>(recordID.Number) * DiskRecords()->RecordsPerPage() + recordID.Slot;
}

TQORRecordID TQORDiskTableData::PositionToRecordID(std::int64_t position) {
    const int perPage = DiskRecords()->RecordsPerPage();
    return {static_cast<std::int32_t>(position / perPage), static_cast<std::int16_t>(position % perPage)};
}

template <typename F>
auto TQORDiskTableData::UnderReadLock(TQORCursor* cursor, int refusedCode, F operation) {
    if (!disk_.MultiUser() || !cursor) {
        // Only shared read-only files with the table loaded refresh their counters here, under the
        // shared-read lock. Otherwise the operation runs as it stands.
        if (!disk_.SharedReadOnly() || !files_) return operation();
        // A commit cut short is seen too (its journal), and refused rather than read.
        const auto readLock = disk_.LockForSharedRead();
        ReadCounters(cursor ? cursor->SessionID() : kSystem);
        return operation();
    }
    const int sessionID = cursor->SessionID();
    TQORDatabaseTableLockManager& locks = disk_.LockManager();
    // A refused lock is reported: answering "not found" would hide records that exist.
    if (!locks.LockTable(sessionID, QOR_LOCK_READ, false, QORLockAttempts::kRead.attempts,
                         QORLockAttempts::kRead.waitMilliseconds, files_->Locks()))
        throw EQORException(refusedCode, QORErrorTexts::kTableIsLocked);
    TQORDiskTablePagesCacheManager& cache = disk_.DiskPages().TablePagesCache();
    // The page cache learns of the read lock and of the table now in use, and both are undone in
    // the reverse order by release.
    cache.LockAcquired(sessionID, objectID_, QOR_LOCK_READ);
    cache.EnterTable(sessionID, objectID_);
    // Runs once: a release that fails after the operation is not repeated by the guard, which
    // would leave the cache's table stack and read-lock count one step too low.
    bool released = false;
    const auto release = [&] {
        if (released) return;
        released = true;
        cache.LeaveTable(sessionID);
        cache.LockReleased(sessionID, objectID_, QOR_LOCK_READ);
        locks.UnlockTable(sessionID, QOR_LOCK_READ, false, false, files_->Locks());
    };
    const TQORUndoGuard releaseOnFailure(release);
    ReadCounters(sessionID);
    // Tells the cache which version of the table this read sees, using the change counter just
    // read from the file.
    cache.SetVersion(sessionID, objectID_, written_.modificationCounter);
    auto result = operation();
    // On success release runs here. On a throw, the guard runs the same lambda instead.
    release();
    return result;
}

TQORGetRecordResult TQORDiskTableData::GetRecord(TQORCursor& cursor, TQORGetRecordMode mode) {
    return UnderReadLock(&cursor, 20304, [&] { return TQORTableData::GetRecord(cursor, mode); });
}

bool TQORDiskTableData::LocateRecord(TQORCursor& cursor, TQORSearchExpression* expression) {
    return UnderReadLock(&cursor, 20214, [&] { return TQORTableData::LocateRecord(cursor, expression); });
}

bool TQORDiskTableData::FindKey(TQORCursor& cursor, TQORKeyOperation operation) {
    return UnderReadLock(&cursor, 20215, [&] { return TQORTableData::FindKey(cursor, operation); });
}

void TQORDiskTableData::SetRecNo(TQORCursor& cursor, std::int64_t recNo) {
    // The lambda returns 0 only because UnderReadLock returns the operation's result.
    UnderReadLock(&cursor, 20216, [&] {
        TQORTableData::SetRecNo(cursor, recNo);
        return 0;
    });
}

std::int64_t TQORDiskTableData::GetRecNo(TQORCursor& cursor) {
    return UnderReadLock(&cursor, 20217, [&] { return TQORTableData::GetRecNo(cursor); });
}

std::int64_t TQORDiskTableData::CountRecords(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    // 20176 means the table is not loaded, since there is no record manager to count with.
    if (!recordManager_) throw EQORException(20176);
    return UnderReadLock(&cursor, 20218, [&] { return CountInCursorOrder(cursor); });
}

std::int64_t TQORDiskTableData::GetRecordCount(TQORCursor* cursor) {
    TQORTableLock lock(*this);
    if (!recordManager_) throw EQORException(20176);
    return UnderReadLock(cursor, 20218, [&] { return recordManager_->RecordCount(); });
}

void TQORDiskTableData::SetRecNoNatural(TQORCursor& cursor, std::int64_t recNo) {
    TQORTableLock lock(*this);
    UnderReadLock(&cursor, 20219, [&] {
        // An ordinal outside 1..count, such as 0 or count+1, leaves the cursor where it was and
        // does not throw.
        if (recNo < 1 || recNo > DiskRecords()->RecordCount()) return 0;
        const TQORRecordID recordID = DiskRecords()->GetRecordIDByNo(cursor.SessionID(), recNo);
        if (!ReadRecord(cursor.SessionID(), recordID, cursor.RecordBuffer.get())) return 0;
        cursor.RecordID = recordID;
        cursor.BeforeFirst = cursor.AfterLast = false;
        return 0;
    });
}

std::int64_t TQORDiskTableData::GetRecNoNatural(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    return UnderReadLock(&cursor, 20220,
                         [&] { return DiskRecords()->GetRecordNo(cursor.SessionID(), cursor.RecordID); });
}

TQORTableLocksFile& TQORDiskTableData::LocksFile() {
    // 20221 means the table is not loaded. Every lock wrapper below goes through here.
    if (!files_) throw EQORException(20221);
    return files_->Locks();
}

bool TQORDiskTableData::InsertRecord(TQORCursor& cursor) {
    if (!recordManager_) throw EQORException(20135);
    if (!cursor.RecordBuffer) throw EQORException(20136);
    TQORTableLock lock(*this);
    // Another process may have added records since: the new record's place and the record count
    // written with it start from the file's counters.
    if (disk_.MultiUser()) ReadCounters(cursor.SessionID());
    std::vector<TQORBlobAddress> replaced, written;
    // BLOBs are stored first, so the record written after them holds their addresses. written
    // lists the BLOBs newly stored.
    blobs_->StoreModifiedBlobs(cursor.SessionID(), cursor.RecordBuffer.get(), replaced, written);
    const auto deleteWritten = [&] { DeleteBlobs(cursor.SessionID(), written); };
    bool inserted = false;
    {
        const TQORUndoGuard undoStore(deleteWritten);
        inserted = InsertFlow(cursor);
    }
    // The new BLOBs are removed both when the flow throws (by the guard) and when it answers
    // false.
    if (!inserted) deleteWritten();
    return inserted;
}

bool TQORDiskTableData::DeleteRecord(TQORCursor& cursor) {
    if (!recordManager_) throw EQORException(20137);
    TQORTableLock lock(*this);
    if (disk_.MultiUser()) ReadCounters(cursor.SessionID());
    // The stored record is read again to learn its BLOB addresses. If the record cannot be read,
    // nothing is deleted.
    TQORBuffer stored = QORAllocateBuffer(static_cast<std::size_t>(RecordSize()), true);
    if (!ReadRecord(cursor.SessionID(), cursor.RecordID, stored.get())) return false;
    blobs_->FreeRecordBlobCache(cursor.RecordBuffer.get(), true);
    // Set only while DeleteFlow runs, so a CommitSession inside it frees these BLOBs along with
    // the record. It is cleared afterwards, or by the guard on a throw, so no later commit frees
    // them for a delete that did not happen.
    pendingDeletes_ = blobs_->StoredAddresses(stored.get());
    const TQORUndoGuard forget([&] { pendingDeletes_.clear(); });
    const bool deleted = DeleteFlow(cursor);
    pendingDeletes_.clear();
    return deleted;
}

bool TQORDiskTableData::UpdateRecord(TQORCursor& cursor) {
    if (!recordManager_) throw EQORException(20138);
    if (!cursor.RecordBuffer) throw EQORException(20139);
    TQORTableLock lock(*this);
    if (disk_.MultiUser()) ReadCounters(cursor.SessionID());
    std::vector<TQORBlobAddress> replaced, written;
    blobs_->StoreModifiedBlobs(cursor.SessionID(), cursor.RecordBuffer.get(), replaced, written);
    // The replaced BLOBs wait for the commit, as in DeleteRecord. The newly written ones are
    // removed if the update fails or throws.
    pendingDeletes_ = replaced;
    const auto deleteWritten = [&] { DeleteBlobs(cursor.SessionID(), written); };
    bool updated = false;
    {
        const TQORUndoGuard undoStore([&] {
            pendingDeletes_.clear();
            deleteWritten();
        });
        updated = UpdateFlow(cursor);
    }
    pendingDeletes_.clear();
    if (!updated) deleteWritten();
    return updated;
}

std::int64_t TQORDiskTableData::LastAutoincValue(std::int32_t fieldNo, const TQORBaseSession* session) {
    return fieldManager_->LastAutoincValue(session, fieldNo);
}

void TQORDiskTableData::ReleaseSessionResources(int sessionID) {
    // After a rollback the counters in memory may be ahead of the file's; temporary indexes that
    // took in the cancelled changes see the difference and are rebuilt.
    if (files_ && recordManager_) ReadCounters(sessionID);
    // Temporary pages are reset first, so the base release works on them as they were before the
    // session. Whatever it changes there is then applied.
    temporaryPages_->CancelChanges(sessionID);
    TQORTableData::ReleaseSessionResources(sessionID);
    temporaryPages_->ApplyChanges(sessionID);
}

void TQORDiskTableData::FreeBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo) {
    if (blobs_) blobs_->FreeBlobCache(recordBuffer, fieldNo, true);
}

void TQORDiskTableData::WriteBLOB(TQORCursor& cursor, std::int32_t fieldNo, TQORFieldBLOBStream& blobStream) {
    if (!blobStream.Modified()) return;
    const TQORBLOBHeader header = blobStream.Header();
    // The header's stored size has to fit the stream's bytes (20248). A short read gives 20162. A
    // size of zero passes a null buffer.
    if (header.StoredSize < 0 || header.StoredSize > blobStream.StoredBytes().Size())
        throw EQORException(20248);
    TQORBuffer bytes =
        header.StoredSize ? QORAllocateBuffer(static_cast<std::size_t>(header.StoredSize)) : nullptr;
    TQORStream& stored = blobStream.StoredBytes();
    stored.SetPosition(0);
    if (header.StoredSize && stored.Read(bytes.get(), header.StoredSize) != header.StoredSize)
        throw EQORException(20162);
    blobs_->AssignBlob(cursor.RecordBuffer.get(), fieldNo, header.NumBlocks, header.UncompressedSize,
                       bytes.get(), header.StoredSize);
}

std::unique_ptr<TQORFieldBLOBStream> TQORDiskTableData::OpenBLOBStream(TQORCursor& cursor, bool, int mode,
                                                                       std::int32_t fieldNo) {
    const TQORFieldDef& field = fieldManager_->FieldDefs().Field(fieldNo);
    // A field without a BLOB block size cannot give a stream (20149).
    if (field.BlobBlockSize == 0) throw EQORException(20149);
    // The stream works on a copy of the stored bytes (spilled to a temporary file when large);
    // WriteBLOB hands a changed value back to the record buffer.
    TQORBuffer data;
    TQORBLOBHeader header;
    // Rewrite mode starts from an empty value, so nothing is read.
    if (mode != QOR_BLOB_STREAM_REWRITE)
        GetBLOBData(cursor, fieldNo, data, header, cursor.RecordBuffer.get());
    return std::make_unique<TQORDetachedBLOBStream>(false, field.BlobCompressionAlgorithm,
                                                    field.BlobCompressionMode, field.BlobBlockSize,
                                                    data.get(), header);
}

void TQORDiskTableData::GetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, TQORBuffer& data,
                                    TQORBLOBHeader& header, const std::uint8_t* recordBuffer) {
    TQORTableLock lock(*this);
    header = {};
    data.reset();
    // For a null field the header stays zeroed and data stays null.
    if (IsFieldNull(fieldNo, recordBuffer)) return;
    TQORBlobDescriptor value = blobs_->ValueOf(cursor.SessionID(), recordBuffer, fieldNo);
    header.NumBlocks = value.blockCount;
    header.UncompressedSize = value.originalSize;
    header.StoredSize = value.storedSize;
    data = std::move(value.bytes);
}

void TQORDiskTableData::SetBLOBData(TQORCursor&, std::int32_t fieldNo, const std::uint8_t* data,
                                    const TQORBLOBHeader& header, std::uint8_t* recordBuffer) {
    TQORTableLock lock(*this);
    blobs_->AssignBlob(recordBuffer, fieldNo, header.NumBlocks, header.UncompressedSize, data,
                       header.StoredSize);
}

bool TQORDiskTableData::UsesFileLocks() const {
    return disk_.MultiUser();
}

bool TQORDiskTableData::LockTable(int sessionID, int lockType, bool edit, int tries, int delay) {
    return disk_.LockManager().LockTable(sessionID, lockType, edit, tries, delay, LocksFile());
}

void TQORDiskTableData::UnlockTable(int sessionID, int lockType, bool forced, bool ifHeld) {
    TQORDatabaseTableLockManager& locks = disk_.LockManager();
    // With ifHeld, a lock this session does not hold is skipped before the lock manager is asked.
    if (ifHeld && !HoldsTableLock(sessionID, lockType)) return;
    locks.UnlockTable(sessionID, lockType, forced, ifHeld, LocksFile());
}

bool TQORDiskTableData::HoldsTableLock(int sessionID, int lockType) {
    // The lock manager files a table's locks under its locks file's first page.
    return disk_.LockManager().HoldsLock(sessionID, lockType, LocksFile().FirstPageNo());
}

bool TQORDiskTableData::LockRecord(int sessionID, const TQORRecordID& recordID, int waitMilliseconds,
                                   int attempts) {
    return disk_.LockManager().LockRecord(sessionID, LocksFile(), waitMilliseconds, attempts, recordID);
}

void TQORDiskTableData::UnlockRecord(int sessionID, const TQORRecordID& recordID) {
    disk_.LockManager().UnlockRecord(sessionID, LocksFile(), recordID);
}
