#include "engine/disk/QORDiskDatabaseData.h"

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"
#include "engine/disk/QORDiskTableData.h"

TQORDiskDatabaseData::TQORDiskDatabaseData(std::string databaseName, std::string fileName,
                                           TQORDiskDatabaseOptions options, TQORIndexFactory indexFactory)
    : TQORDatabaseData(std::move(databaseName)), fileName_(std::move(fileName)), options_(options),
      indexFactory_(indexFactory), requestedMultiUser_(options.multiUser), requestedReadOnly_(options.readOnly) {}

TQORDiskDatabaseData::~TQORDiskDatabaseData() {
    try {
        Close();
    } catch (...) {
    }
}

void TQORDiskDatabaseData::CreateDatabaseFile(const std::string& fileName,
                                              const TQORDiskDatabaseCreation& creation) {
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(fileName, creation.password, creation.extentPageCount, creation.pageSize,
                          creation.existing);
    {
        const TQORUndoGuard close([&] { pm.CloseDatabaseFile(); });
        TQORDiskSystemFiles files(pm);
        files.Create(creation.connections);
        files.Close();
    }
    pm.CloseDatabaseFile();
}

void TQORDiskDatabaseData::CheckJoiningPassword(const std::string& password) const {
    if (pm_ && pm_->Encrypted() && password != options_.password.password) throw EQORException(20298);
}

void TQORDiskDatabaseData::Open() {
    const TQORUndoGuard close([&] { Close(); });
    pm_ = std::make_unique<TQORDiskPageManager>();
    TQOROpenDatabaseOptions open;
    open.multiUser = options_.multiUser;
    open.exclusive = options_.exclusive;
    open.readOnly = options_.readOnly;
    pm_->OpenDatabaseFile(fileName_, options_.password.password, open);
    options_.multiUser = open.multiUser;
    options_.readOnly = open.readOnly;
    needsRepair_ = open.needsRepair;
    // A single-user reader may have a writer beside it: cached pages are checked by their
    // stamps and every read re-reads the table counters.
    sharedReadOnly_ = options_.readOnly && !options_.multiUser;
    if (sharedReadOnly_) pm_->SetMultiUser(true);
    SetPageManager(pm_.get());
    files_ = std::make_unique<TQORDiskSystemFiles>(*pm_);
    files_->Open();
    connections_ = files_->ActiveSessions().Connections();
    lockManager_ =
        std::make_unique<TQORDatabaseTableLockManager>(connections_, &files_->ActiveSessions());
}

void TQORDiskDatabaseData::Close() {
    if (pm_) pm_->SetSoleWriter(false);
    DestroyAllTables();
    SetPageManager(nullptr);
    lockManager_.reset();
    if (files_) files_->Close();
    files_.reset();
    if (pm_ && pm_->IsOpen()) {
        try {
            pm_->CancelAllChanges();
        } catch (const EQORException&) {
            // The file is closed all the same: pages of a transaction that could not be given back
            // stay named in its allocation log, and the next writer to open the file frees them.
        }
        pm_->CloseDatabaseFile();
    }
    pm_.reset();
    holdsAllSlots_ = false;
    sharedReadOnly_ = false;
    connected_ = 0;
}

void TQORDiskDatabaseData::AddSession(TQORBaseSession& session) {
    TQORDatabaseLock lock(*this);
    // Compared with the mode asked for, not the one the open settled on (a read-only or exclusive
    // open works single-user whatever was asked).
    if (session.MultiUser != requestedMultiUser_)
        throw EQORException(20235);
    if (!IsOpen()) Open();
    if (options_.multiUser) {
        const int slot = files_->ActiveSessions().TakeSlot();
        TQORDatabaseData::AddSession(session);
        session.SessionID = slot;
    } else {
        if (connected_ == 0 && !options_.exclusive) {
            // Single-user means one user: while another connection (of another process, or of
            // another database object of this one) holds a slot, only a caller who asked to read
            // may come in. Anyone else is refused here, before reaching a commit that could not
            // run. (Opened read-only without asking, because the file cannot be written or others
            // have it open, with no slot held by anyone, the caller reads.)
            if (!options_.readOnly) {
                holdsAllSlots_ = files_->ActiveSessions().HoldAllSlots();
                pm_->SetSoleWriter(holdsAllSlots_);
            }
            if (!requestedReadOnly_ && !holdsAllSlots_ &&
                (!options_.readOnly || files_->ActiveSessions().AnySlotHeld())) {
                Close();
                throw EQORException(20094);
            }
        }
        TQORDatabaseData::AddSession(session);
        session.SessionID = 0;
    }
    ++connected_;
}

void TQORDiskDatabaseData::RemoveSession(TQORBaseSession& session) {
    TQORDatabaseLock lock(*this);
    if (IsOpen()) {
        if (options_.multiUser && session.SessionID >= 0)
            files_->ActiveSessions().FreeSlot(session.SessionID);
        if (!options_.multiUser && connected_ == 1 && holdsAllSlots_) {
            // The kept journal goes before a writer of another process may come in.
            pm_->SetSoleWriter(false);
            files_->ActiveSessions().FreeAllSlots();
            holdsAllSlots_ = false;
        }
    }
    TQORDatabaseData::RemoveSession(session);
    if (connected_ > 0) --connected_;
    if (connected_ == 0) Close();
}

std::optional<TQORDatabaseLockGuard> TQORDiskDatabaseData::LockForSharedRead() {
    if (!sharedReadOnly_) return std::nullopt;
    return std::optional<TQORDatabaseLockGuard>(std::in_place, *pm_, 20307);
}

void TQORDiskDatabaseData::GetTableNames(std::vector<std::string>& list) {
    TQORDatabaseLock lock(*this);
    const auto readLock = LockForSharedRead();
    files_->TableList().Read(QOR_SYSTEM_SESSION, true);
    for (const TQORTableListEntry& entry : files_->TableList().Entries())
        list.push_back(entry.name);
}

const TQORTableListEntry* TQORDiskDatabaseData::FindTable(const std::string& name) {
    const auto readLock = LockForSharedRead();
    files_->TableList().Read(QOR_SYSTEM_SESSION, true);
    return files_->TableList().Find(name);
}

TQORTableData& TQORDiskDatabaseData::CreateTableData(TQORCursor& cursor) {
    return RegisterTableData(std::make_unique<TQORDiskTableData>(*this, cursor.TableName));
}

std::int32_t TQORDiskDatabaseData::NextObjectID() {
    return pm_->GetNextObjectID();
}

bool TQORDiskDatabaseData::UsesTableLocks(int sessionID) const {
    // The system session holds no connection slot and so no table locks: its work (table-level
    // operations) is kept apart from other processes by the table-list lock instead.
    return options_.multiUser && sessionID >= 0;
}

void TQORDiskDatabaseData::Commit(int sessionID, bool flush) {
    TQORDatabaseLock lock(*this);
    // Writing as if the file were still held after it was reopened without this process's slots
    // could mix two writers' pages.
    files_->ActiveSessions().RetakeLostSlots();
    const bool tableLocks = UsesTableLocks(sessionID);
    if (tableLocks && !lockManager_->LockModifiedTables(sessionID))
        throw EQORException(20233);
    const bool flushing = pm_->FlushCommits();
    pm_->SetFlushCommits(flushing || flush);
    {
        const TQORUndoGuard restoreFlushing([&] { pm_->SetFlushCommits(flushing); });
        pm_->ApplyChanges(sessionID);
    }
    pm_->SetFlushCommits(flushing);
    if (tableLocks) lockManager_->ReleaseTransactionLocks(sessionID);
}

void TQORDiskDatabaseData::Rollback(int sessionID) {
    TQORDatabaseLock lock(*this);
    if (UsesTableLocks(sessionID)) lockManager_->ReleaseTransactionLocks(sessionID);
    TQORDatabaseData::Rollback(sessionID);
}

void TQORDiskDatabaseData::Flush() {
    TQORDatabaseLock lock(*this);
    pm_->File().Flush();
}
