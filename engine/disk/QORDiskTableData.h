#pragma once
// One table of a disk database, shared by every cursor that has it open: its system files
// (metadata, most-updated counters, locks), its record manager over record pages and the record
// page index, and its indexes. Table-level operations (create, open, empty, rename, drop) run
// under the table-list lock in the system session and commit as one unit; record changes outside
// an explicit transaction commit at once.
//
// BLOB values are exchanged as stored bytes with their header (GetBLOBData, SetBLOBData,
// WriteBLOB) or through a stream over a copy of them (OpenBLOBStream).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/QORTableData.h"
#include "engine/disk/QORDiskBlobManager.h"
#include "engine/disk/QORDiskRecordManager.h"
#include "engine/disk/QORDiskTableFiles.h"
#include "engine/memory/QORTemporaryPageManager.h"

class TQORDiskDatabaseData;

class TQORDiskTableData : public TQORTableData {
public:
    TQORDiskTableData(TQORDiskDatabaseData& database, std::string tableName);
    ~TQORDiskTableData() override;

    void CreateRecordManager() override;
    void SetConstraintDefs(const TQORConstraintDefs& constraintDefs) override;
    // Pages of temporary indexes belong to this process only and are no part of a transaction:
    // they are applied with every change, committed or not, and a rollback rebuilds the indexes
    // that its records no longer match.
    void CommitSession(int sessionID, bool inTransaction) override;
    void RollbackSession(int sessionID, bool inTransaction) override;
    void CreateTable(TQORCursor& cursor, const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                     const TQORConstraintDefs& constraintDefs) override;
    bool DeleteTable(int sessionID, bool force) override;
    void EmptyTable(TQORCursor* cursor) override;
    void RenameTable(const std::string& newName, TQORCursor* cursor) override;
    void AddCursor(TQORCursor& cursor) override;
    // Each rewrites the table's metadata and commits it with the change.
    void RenameField(const std::string& oldName, const std::string& newName) override;
    void AddIndex(const TQORIndexDef& indexDef, TQORCursor* cursor) override;
    void DropIndex(std::int32_t indexID, TQORCursor* cursor) override;
    void RemoveCursor(TQORCursor& cursor) override;
    std::int64_t MaxRecordPosition(int sessionID) override;
    std::int64_t RecordIDToPosition(const TQORRecordID& recordID) override;
    TQORRecordID PositionToRecordID(std::int64_t position) override;
    // Reads run under table lock type 1 in multi-user mode.
    TQORGetRecordResult GetRecord(TQORCursor& cursor, TQORGetRecordMode mode) override;
    bool LocateRecord(TQORCursor& cursor, TQORSearchExpression* expression) override;
    bool FindKey(TQORCursor& cursor, TQORKeyOperation operation) override;
    void SetRecNo(TQORCursor& cursor, std::int64_t recNo) override;
    std::int64_t GetRecNo(TQORCursor& cursor) override;
    std::int64_t CountRecords(TQORCursor& cursor) override;
    void FreeBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo) override;
    void WriteBLOB(TQORCursor& cursor, std::int32_t fieldNo, TQORFieldBLOBStream& blobStream) override;
    std::unique_ptr<TQORFieldBLOBStream> OpenBLOBStream(TQORCursor& cursor, bool editing, int mode,
                                                        std::int32_t fieldNo) override;
    void GetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, TQORBuffer& data, TQORBLOBHeader& header,
                     const std::uint8_t* recordBuffer) override;
    void SetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, const std::uint8_t* data,
                     const TQORBLOBHeader& header, std::uint8_t* recordBuffer) override;
    bool InsertRecord(TQORCursor& cursor) override;
    bool DeleteRecord(TQORCursor& cursor) override;
    bool UpdateRecord(TQORCursor& cursor) override;
    void SetRecNoNatural(TQORCursor& cursor, std::int64_t recNo) override;
    std::int64_t GetRecNoNatural(TQORCursor& cursor) override;
    std::int64_t GetRecordCount(TQORCursor* cursor) override;
    std::int64_t RecordsLostInRepair() const override;
    std::int64_t LastAutoincValue(std::int32_t fieldNo, const TQORBaseSession* session) override;
    void ReleaseSessionResources(int sessionID) override;
    // Table and record locks go through the database's lock manager and the table's locks file.
    bool UsesFileLocks() const override;
    bool LockTable(int sessionID, int lockType, bool edit, int tries, int delay) override;
    void UnlockTable(int sessionID, int lockType, bool forced, bool ifHeld) override;
    bool HoldsTableLock(int sessionID, int lockType) override;
    bool LockRecord(int sessionID, const TQORRecordID& recordID, int waitMilliseconds, int attempts) override;
    void UnlockRecord(int sessionID, const TQORRecordID& recordID) override;

    std::int32_t ObjectID() const { return objectID_; }
    TQORDiskRecordManager* DiskRecords() const {
        return static_cast<TQORDiskRecordManager*>(recordManager_.get());
    }
    TQORDiskBlobManager* Blobs() const { return blobs_.get(); }
    bool IsOpen() const { return files_ != nullptr; }
    // The table's locks file, through which sessions take table and record locks (20221 when the
    // table is not open).
    TQORTableLocksFile& LocksFile();

private:
    // Loads the table from its files (the first cursor, or a table-level operation), with its
    // metadata and counters as the session sees them.
    void Load(int sessionID);
    void Unload();
    // Repair mode: rebuilds the record page index when the counters and the index disagree.
    void SelfRepair(int sessionID);
    void WriteMetadata(int sessionID);
    void WriteCounters(int sessionID);
    void ReadCounters(int sessionID);
    // Table lock 0 (open) or 6 (exclusive use) for a session in multi-user mode; always granted
    // otherwise. False when other sessions' locks stand in the way after every attempt.
    bool TakeOpenLock(int sessionID, bool exclusive);
    void ReleaseOpenLock(int sessionID, bool exclusive);
    // Holds lock 6 for a table-level operation (20208 when it cannot be had).
    class ExclusiveUse;
    // A record operation under table lock type 1 in multi-user mode (20214.. when refused).
    template <typename F> auto UnderReadLock(TQORCursor* cursor, int refusedCode, F operation);
    // Deletes stored BLOBs (when a record change failed, or old values once it succeeded).
    void DeleteBlobs(int sessionID, const std::vector<TQORBlobAddress>& addresses);

    // Drops the temporary indexes, whose pages would otherwise outlive their definitions.
    void DropTemporaryIndexes();

    TQORDiskDatabaseData& disk_;
    // The pages of the table's temporary indexes, in memory or a spill file, never in the database.
    std::unique_ptr<TQORTemporaryPageManager> temporaryPages_;
    std::unique_ptr<TQORDiskTableFiles> files_;
    std::int32_t objectID_ = -1;
    TQORSalvageLosses salvageLosses_;
    std::unique_ptr<TQORDiskBlobManager> blobs_;
    // Old values of a record change, deleted in the session right before its commit so that they
    // go together with the record they belonged to.
    std::vector<TQORBlobAddress> pendingDeletes_;
    TQORTableCounters written_; // the counters as last written to or read from the header
    // Whether the first cursor of the current opening asked for exclusive use: only then may
    // other exclusive cursors of this process join.
    bool openedExclusively_ = false;
};
