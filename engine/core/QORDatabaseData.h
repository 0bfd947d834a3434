#pragma once
// What all users of one database in this process share: its table data objects, its attached
// sessions and its lock. One object exists per database and process; every object enters a
// process-wide list on creation and leaves it on destruction, so that sessions opening the same
// database find the same object.
//
// Threads. The database's critical section (lock_, re-entrant, Lock/Unlock and TQORDatabaseLock)
// guards the table data objects (tables_), the attached sessions (sessions_) and every table and
// cursor operation on the database: TQORTableData::Lock takes this same section, so one thread at
// a time works inside a database. The process-wide list of database objects has a mutex of its
// own, held only while the list is searched or changed and never while calling out of it.
// Lock order, outermost first: the local sessions' list (components/QORLocalSession.cpp), a
// database's critical section, its page manager's mutex (TQORPageManager::CriticalSection), a
// table lock manager's mutex. A thread that holds one of them never asks for an earlier one;
// byte-range locks in the file are taken under these, and a wait for one sleeps with only the
// database's section held (the lock manager drops its own mutex while it sleeps).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/QORCriticalSection.h"

class TQORBaseSession;
class TQORCursor;
class TQORPageManager;
class TQORTableData;

class TQORDatabaseData {
public:
    explicit TQORDatabaseData(std::string databaseName);
    virtual ~TQORDatabaseData();
    TQORDatabaseData(const TQORDatabaseData&) = delete;
    TQORDatabaseData& operator=(const TQORDatabaseData&) = delete;

    virtual void AddSession(TQORBaseSession& session);
    virtual void RemoveSession(TQORBaseSession& session);
    // Destroys the object when no session is attached; true when it did (the object is gone).
    virtual bool FreeIfUnused();
    virtual void GetTableNames(std::vector<std::string>& list);
    virtual void CreateDatabase() {}
    // Creates, registers and returns the table data named by the cursor's table.
    virtual TQORTableData& CreateTableData(TQORCursor& cursor) = 0;
    virtual TQORTableData* FindTableData(const TQORCursor& cursor);
    virtual TQORTableData& GetTableData(TQORCursor& cursor);
    virtual std::int32_t NextObjectID() = 0;
    virtual void Commit(int sessionID, bool flush);
    virtual void Rollback(int sessionID);
    virtual void Flush() {}

    // What only a database file has. Memory and temporary databases are private to the process
    // and single-user: no file name, never read-only or in need of repair, one connection.
    virtual bool IsFile() const { return false; }
    virtual const std::string& FileName() const;
    virtual bool MultiUser() const { return false; }
    // True when sessions may only read (opened read-only, or beside another process's writer).
    virtual bool SessionsReadOnly() const { return false; }
    virtual bool NeedsRepair() const { return false; }
    // The file is of a format too old to be repaired in place: it must be converted.
    virtual bool NeedsConversion() const { return false; }
    virtual bool RepairMode() const { return false; }
    virtual void SetRepairMode(bool repairMode) {}
    // Gives the file's unused trailing pages back to the file system (a store without a file has
    // none).
    virtual void TruncateUnusedPages() {}
    virtual int Connections() const { return 1; }
    // The size of the store's pages (0 for a store without a page manager).
    virtual int PageSize() const;
    // The pages a file grows by at a time (0 for a store without a file).
    virtual int ExtentPageCount() const { return 0; }
    // The cipher a password-protected file is enciphered with (0 for any other store).
    virtual std::uint8_t CipherID() const { return 0; }
    // Refuses a session that joins an open password-protected file with another password
    // (20298): the file was opened, and is read, with the first session's key.
    virtual void CheckJoiningPassword(const std::string& password) const {}

    bool TableExists(const std::string& name);
    TQORTableData* FindTableDataByName(const std::string& name);
    // Takes ownership of a new table data object.
    TQORTableData& RegisterTableData(std::unique_ptr<TQORTableData> tableData);
    // Destroys a registered table data object.
    void DestroyTableData(TQORTableData& tableData);
    std::size_t SessionCount();

    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }
    TQORCriticalSection& CriticalSection() { return lock_; }
    const std::string& DatabaseName() const { return databaseName_; }
    TQORPageManager* PageManager() const { return pageManager_; }

    // The process-wide list.
    static TQORDatabaseData* Find(const std::string& databaseName);
    static std::size_t Count();

protected:
    void SetPageManager(TQORPageManager* pageManager) { pageManager_ = pageManager; }
    // Destroys every table data object (the derived destructor calls it while it is still whole).
    void DestroyAllTables();

private:
    TQORCriticalSection lock_;
    std::vector<TQORBaseSession*> sessions_;
    std::vector<std::unique_ptr<TQORTableData>> tables_;
    std::string databaseName_;
    TQORPageManager* pageManager_ = nullptr;
};

// Holds the database lock for the lifetime of the guard.
class TQORDatabaseLock {
public:
    explicit TQORDatabaseLock(TQORDatabaseData& database) : database_(database) { database_.Lock(); }
    ~TQORDatabaseLock() { database_.Unlock(); }
    TQORDatabaseLock(const TQORDatabaseLock&) = delete;
    TQORDatabaseLock& operator=(const TQORDatabaseLock&) = delete;

private:
    TQORDatabaseData& database_;
};
