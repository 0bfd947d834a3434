#pragma once
// An open database file inside this process, shared by every session that works with it: the
// page manager, the system files (system directory, active sessions file, table list), the lock
// manager of multi-user mode, and the connection of sessions. The file is opened by the first
// session that connects and closed when the last one leaves.
//
// Single-user mode (the default) gives every session the number 0 and holds every connection
// slot while any session is connected; when another process holds a slot, this process works
// read-only. Multi-user mode gives each session a connection slot of its own as its number.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/btree/QORBTreeRecordIndex.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORIndex.h"
#include "engine/disk/QORDatabaseTableLockManager.h"
#include "engine/disk/QORDiskEngine.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORDiskSystemFiles.h"

class TQORDiskDatabaseData : public TQORDatabaseData {
public:
    TQORDiskDatabaseData(std::string databaseName, std::string fileName, TQORDiskDatabaseOptions options,
                         TQORIndexFactory indexFactory = QORMakeRecordIndex);
    ~TQORDiskDatabaseData() override;

    // Makes a new database file with its system files; the file is closed again afterwards. A file
    // of that name is left alone (30361) unless the creation asks to replace it.
    static void CreateDatabaseFile(const std::string& fileName, const TQORDiskDatabaseCreation& creation);

    // 20235 when the session asks for the other of single- and multi-user mode.
    void AddSession(TQORBaseSession& session) override;
    void RemoveSession(TQORBaseSession& session) override;
    void GetTableNames(std::vector<std::string>& list) override;
    void CreateDatabase() override { CreateDatabaseFile(fileName_, TQORDiskDatabaseCreation{}); }
    TQORTableData& CreateTableData(TQORCursor& cursor) override;
    std::int32_t NextObjectID() override;
    // Multi-user: takes type 4 on every table the session changed (20233 when that fails); then
    // writes the session's pages, flushing the file when asked, and drops the transaction locks.
    void Commit(int sessionID, bool flush) override;
    void Rollback(int sessionID) override;
    void Flush() override;

    bool IsOpen() const { return pm_ && pm_->IsOpen(); }
    bool IsFile() const override { return true; }
    const std::string& FileName() const override { return fileName_; }
    bool MultiUser() const override { return options_.multiUser; }
    bool ReadOnly() const { return options_.readOnly; }
    bool SessionsReadOnly() const override { return ReadOnly() || SharedReadOnly(); }
    // Single-user, but only reading beside another process that holds the database: every read
    // re-reads the table counters and checks cached pages against the file.
    bool SharedReadOnly() const { return sharedReadOnly_; }
    // Held by such a reader around each read: the writer commits under the same lock, so a read
    // sees every page from before a commit or every one from after it (20307 when refused).
    // Empty for everyone else.
    std::optional<TQORDatabaseLockGuard> LockForSharedRead();
    bool NeedsRepair() const override { return needsRepair_; }
    bool NeedsConversion() const override {
        return pm_->Header().formatVersion < QORDatabaseHeader::kMinimumCurrentFormat;
    }
    bool RepairMode() const override { return pm_->FreeSpace().RepairMode(); }
    void SetRepairMode(bool repairMode) override { pm_->FreeSpace().SetRepairMode(repairMode); }
    void TruncateUnusedPages() override { pm_->TruncateUnusedPages(); }
    void CheckJoiningPassword(const std::string& password) const override;
    std::uint8_t CipherID() const override {
        return pm_->Encrypted() ? static_cast<std::uint8_t>(pm_->CipherID()) : 0;
    }
    int Connections() const override { return connections_; }
    int PageSize() const override { return pm_->Header().pageSize; }
    int ExtentPageCount() const override { return pm_->Header().extentPageCount; }
    TQORDiskPageManager& DiskPages() { return *pm_; }
    TQORDiskSystemFiles& SystemFiles() { return *files_; }
    TQORDatabaseTableLockManager& LockManager() { return *lockManager_; }
    TQORIndexFactory IndexFactory() const { return indexFactory_; }

    // The table list under the table-list lock (20210 / 20211); `inside` skips the lock for
    // calls made from within a table-list operation.
    void LockTableList() { pm_->LockTableList(); }
    void UnlockTableList() { pm_->UnlockTableList(); }
    // Re-reads the table list and finds a table (null when it is not listed).
    const TQORTableListEntry* FindTable(const std::string& name);

private:
    void Open();
    void Close();
    bool UsesTableLocks(int sessionID) const;

    std::string fileName_;
    TQORDiskDatabaseOptions options_;
    TQORIndexFactory indexFactory_;
    bool requestedMultiUser_; // every session must ask for this mode (20235)
    bool requestedReadOnly_;  // a caller who asked to read may share a file another user holds
    std::unique_ptr<TQORDiskPageManager> pm_;
    std::unique_ptr<TQORDiskSystemFiles> files_;
    std::unique_ptr<TQORDatabaseTableLockManager> lockManager_;
    int connections_ = 0;
    bool needsRepair_ = false;
    bool holdsAllSlots_ = false;
    bool sharedReadOnly_ = false;
    int connected_ = 0;
};

// Holds the table-list lock for a scope.
class TQORTableListLock {
public:
    explicit TQORTableListLock(TQORDiskDatabaseData& database) : database_(database) {
        database_.LockTableList();
    }
    ~TQORTableListLock() noexcept(false) {
        if (std::uncaught_exceptions() == 0)
            database_.UnlockTableList();
        else
            try {
                database_.UnlockTableList();
            } catch (...) {
            }
    }
    TQORTableListLock(const TQORTableListLock&) = delete;
    TQORTableListLock& operator=(const TQORTableListLock&) = delete;

private:
    TQORDiskDatabaseData& database_;
};
