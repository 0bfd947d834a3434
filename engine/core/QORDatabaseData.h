#pragma once
// What all users of one database in this process share: its table data objects, its attached
// sessions and its lock. One object exists per database and process; every object enters a
// process-wide list on creation and leaves it on destruction, so that sessions opening the same
// database find the same object.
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
