#pragma once
// What all cursors on one table share: its definitions and its four managers (fields, records,
// indexes, constraints), the open cursors, and the insert, update and delete flows that keep the
// indexes in step with the records. Disk, memory and temporary tables derive from it. Every
// operation that touches shared state runs under the owning database's lock.
//
// Threads. The table has no lock of its own: Lock/Unlock take the owning database's critical
// section (see TQORDatabaseData for the lock order), which guards the definitions, the managers,
// the list of open cursors and the counters. The lock hooks (LockTable, LockRecord) are taken
// inside that section and may sleep there while another process holds the table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORBaseConstraintManager.h"
#include "engine/core/QORBaseFieldManager.h"
#include "engine/core/QORBaseIndexManager.h"
#include "engine/core/QORBaseRecordManager.h"
#include "engine/core/QORFieldBLOBStream.h"
#include "engine/core/QORScanSearchCondition.h"

class TQORCursor;
class TQORDatabaseData;
class TQORPageManager;
class TQORSearchExpression;
class TQORBaseSession;

struct TQORRecordLayout {
    std::int32_t RecordSize = 0;
    std::int32_t NullBitmapSize = 0;
};

// The result of a search: whether a record was found and which.
struct TQORSearchResult {
    bool Found = false;
    TQORRecordID RecordID;
};

class TQORTableData {
public:
    TQORTableData(TQORDatabaseData& database, std::string tableName);
    virtual ~TQORTableData();
    TQORTableData(const TQORTableData&) = delete;
    TQORTableData& operator=(const TQORTableData&) = delete;

    virtual void CreateRecordManager() = 0;
    virtual void SetFieldDefs(const TQORFieldDefs& fieldDefs);
    virtual void SetIndexDefs(const TQORIndexDefs& indexDefs);
    virtual void SetConstraintDefs(const TQORConstraintDefs& constraintDefs);
    virtual void GetRecordLayout(TQORRecordLayout& layout);
    virtual void CommitSession(int sessionID, bool inTransaction);
    virtual void RollbackSession(int sessionID, bool inTransaction);
    virtual void CreateTable(TQORCursor& cursor, const TQORFieldDefs& fieldDefs,
                             const TQORIndexDefs& indexDefs, const TQORConstraintDefs& constraintDefs) = 0;
    // Unless forced, fails with 20017 while a cursor is open. True when the object destroyed
    // itself (memory and temporary tables): the caller must not touch it again.
    virtual bool DeleteTable(int sessionID, bool force);
    virtual void EmptyTable(TQORCursor* cursor);
    virtual void RenameTable(const std::string& newName, TQORCursor* cursor);
    virtual void AddCursor(TQORCursor& cursor);
    virtual void RemoveCursor(TQORCursor& cursor);
    virtual void RenameField(const std::string& oldName, const std::string& newName);
    virtual void AddIndex(const TQORIndexDef& indexDef, TQORCursor* cursor);
    virtual void DropIndex(std::int32_t indexID, TQORCursor* cursor);
    virtual std::int64_t MaxRecordPosition(int sessionID) = 0;
    virtual std::int64_t RecordIDToPosition(const TQORRecordID& recordID) = 0;
    virtual TQORRecordID PositionToRecordID(std::int64_t position) = 0;
    virtual void ReleaseRecordBLOBs(std::uint8_t* recordBuffer) {}
    virtual TQORGetRecordResult GetRecord(TQORCursor& cursor, TQORGetRecordMode mode);
    virtual bool LocateRecord(TQORCursor& cursor, TQORSearchExpression* expression);
    virtual bool FindKey(TQORCursor& cursor, TQORKeyOperation operation);
    virtual void WriteBLOB(TQORCursor& cursor, std::int32_t fieldNo, TQORFieldBLOBStream& blobStream) = 0;
    virtual void FreeBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo) {}
    virtual void FreeRecordBLOBs(std::uint8_t* recordBuffer);
    virtual std::unique_ptr<TQORFieldBLOBStream> OpenBLOBStream(TQORCursor& cursor, bool editing, int mode,
                                                                std::int32_t fieldNo) = 0;
    virtual void GetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, TQORBuffer& data,
                             TQORBLOBHeader& header, const std::uint8_t* recordBuffer) = 0;
    virtual void SetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, const std::uint8_t* data,
                             const TQORBLOBHeader& header, std::uint8_t* recordBuffer) = 0;
    virtual void FreeBLOBData(TQORCursor& cursor, std::int32_t fieldNo, TQORBuffer& data,
                              const TQORBLOBHeader& header, const std::uint8_t* recordBuffer) {
        data.reset();
    }
    virtual bool InsertRecord(TQORCursor& cursor) = 0;
    virtual bool DeleteRecord(TQORCursor& cursor) = 0;
    virtual bool UpdateRecord(TQORCursor& cursor) = 0;
    virtual void SetRecNo(TQORCursor& cursor, std::int64_t recNo);
    virtual std::int64_t GetRecNo(TQORCursor& cursor);
    virtual void SetRecNoNatural(TQORCursor& cursor, std::int64_t recNo) = 0;
    virtual std::int64_t GetRecNoNatural(TQORCursor& cursor) = 0;
    virtual std::int64_t GetRecordCount(TQORCursor* cursor) = 0;
    // While the database is being repaired: how many records of the table were found damaged and
    // left out of what its cursors read.
    virtual std::int64_t RecordsLostInRepair() const { return 0; }
    virtual std::int64_t LastAutoincValue(std::int32_t fieldNo, const TQORBaseSession* session) { return 0; }
    virtual void ReleaseSessionResources(int sessionID);

    // Locks between processes. Only a table of a database file that processes share takes them
    // (UsesFileLocks); the table and record locks of any other table are granted at once and
    // never held, which is all a store private to one process needs.
    virtual bool UsesFileLocks() const { return false; }
    // Takes a table lock of the given type for the session, polling `tries` times `delay` ms apart.
    virtual bool LockTable(int sessionID, int lockType, bool edit, int tries, int delay) { return true; }
    // `ifHeld` releases the lock only when the session holds it.
    virtual void UnlockTable(int sessionID, int lockType, bool forced, bool ifHeld) {}
    virtual bool HoldsTableLock(int sessionID, int lockType) { return false; }
    virtual bool LockRecord(int sessionID, const TQORRecordID& recordID, int waitMilliseconds, int attempts) {
        return true;
    }
    virtual void UnlockRecord(int sessionID, const TQORRecordID& recordID) {}
    // A query's work table: cursors read it and never change it.
    virtual bool IsWorkTable() const { return false; }

    // 10131 without fields.
    std::int32_t RecordSize() const;
    void Lock();
    void Unlock();
    // A matching index or a new temporary one; committed on success, rolled back on failure.
    std::int32_t AddIndexByFields(TQORCursor& cursor, const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& directions,
                                  const std::vector<std::string>& caseModes, std::string& indexName,
                                  bool& created);
    bool IndexExists(TQORCursor& cursor, const std::vector<std::string>& fieldNames,
                     const std::vector<std::string>& directions, const std::vector<std::string>& caseModes);
    void DropAllIndexes(TQORCursor* cursor);

    // The cursor engine.
    // The records visible through the cursor. Storage that other processes change first brings
    // the table's counters up to date (the disk table's read wrapping).
    virtual std::int64_t CountRecords(TQORCursor& cursor) { return CountInCursorOrder(cursor); }
    TQORSearchResult Search(TQORCursor& cursor, TQORSearchExpression* searchExpression, bool rebuildBitmap,
                            TQORRecordBitmap* bitmap, bool forward, bool fromEdge,
                            const TQORScanSearchCondition* keyCondition);
    bool PassesRange(TQORCursor& cursor);
    bool PassesFilters(TQORCursor& cursor);
    // Reads a record into buffer through the record manager; false when it does not exist.
    bool ReadRecord(int sessionID, const TQORRecordID& recordID, std::uint8_t* buffer);
    // How many records searches and navigation have read (a measure of plan quality).
    std::int64_t RecordReads() const { return recordReads_; }
    // Whether the record's key satisfies a key condition, in its index's order.
    bool KeyConditionHolds(const TQORScanSearchCondition& condition, const std::uint8_t* recordBuffer);
    // Merges the key conditions index by index; false when no record can pass them all.
    bool MergeConditions(TQORScanSearchConditionArray& conditions);

    TQORDatabaseData& Database() const { return database_; }
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name) { tableName_ = name; }
    TQORPageManager* PageManager() const { return pageManager_; }
    TQORBaseFieldManager& FieldManager() const { return *fieldManager_; }
    TQORBaseIndexManager& IndexManager() const { return *indexManager_; }
    TQORBaseConstraintManager& ConstraintManager() const { return *constraintManager_; }
    TQORBaseRecordManager* RecordManager() const { return recordManager_.get(); }
    const std::vector<TQORCursor*>& Cursors() const { return cursors_; }
    bool IsMemoryTable() const { return storageFlag_ == 1; }
    // The stored size of one record, for costing record reads.
    virtual std::int32_t StoredRecordSize() const;

protected:
    // CountRecords without a storage's wrapping, for operations that are already inside it.
    std::int64_t CountInCursorOrder(TQORCursor& cursor);
    // The insert, update and delete flows shared by the variants (the caller holds the lock).
    bool InsertFlow(TQORCursor& cursor);
    bool UpdateFlow(TQORCursor& cursor);
    bool DeleteFlow(TQORCursor& cursor);
    // Sets or clears the record's bit in the cursor's active bitmap as the record passes or not.
    void UpdateCursorBitmap(TQORCursor& cursor);
    // Commits the cursor's session unless it is inside a transaction.
    void CommitUnlessInTransaction(TQORCursor* cursor);
    // Marks every bit of a natural-order bitmap at once; memory and temporary tables can.
    virtual bool CanMarkAllBits() const { return false; }

    TQORPageManager* pageManager_ = nullptr;
    std::unique_ptr<TQORBaseFieldManager> fieldManager_;
    std::unique_ptr<TQORBaseConstraintManager> constraintManager_;
    std::unique_ptr<TQORBaseIndexManager> indexManager_;
    std::unique_ptr<TQORBaseRecordManager> recordManager_;
    std::uint8_t storageFlag_ = 0;

private:
    struct SearchPlan;
    void CollectConditions(TQORCursor& cursor, TQORSearchExpression* searchExpression,
                           const TQORScanSearchCondition* keyCondition, bool atEdge, bool forward,
                           TQORScanSearchConditionArray& conditions);
    void MatchIndexes(TQORCursor& cursor, TQORScanSearchConditionArray& conditions);
    SearchPlan ChoosePlan(TQORCursor& cursor, TQORScanSearchConditionArray& conditions, bool fromEdge);
    TQORSearchResult Execute(TQORCursor& cursor, SearchPlan& plan, TQORRecordBitmap* bitmap, bool forward,
                             bool fromEdge);
    TQORSearchResult AnswerFromBitmap(TQORCursor& cursor, TQORRecordBitmap& bitmap, bool forward,
                                      bool fromEdge);
    void RebuildBitmap(TQORCursor& cursor, TQORRecordBitmap& bitmap);
    // One step in the cursor's order (natural or its index) from the request's position.
    void StepInCursorOrder(TQORCursor& cursor, TQORRecordRequest& request);
    void RefreshCursorIndex(TQORCursor& cursor);
    std::int64_t recordReads_ = 0;

    TQORDatabaseData& database_;
    std::string tableName_;
    std::vector<TQORCursor*> cursors_;
};

// Holds a table's lock (the database lock) for the lifetime of the guard.
class TQORTableLock {
public:
    explicit TQORTableLock(TQORTableData& table) : table_(table) { table_.Lock(); }
    ~TQORTableLock() { table_.Unlock(); }
    TQORTableLock(const TQORTableLock&) = delete;
    TQORTableLock& operator=(const TQORTableLock&) = delete;

private:
    TQORTableData& table_;
};
