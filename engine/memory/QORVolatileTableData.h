#pragma once
// What memory and temporary tables share: tables of this process alone, whose contents end with
// it. Nothing journals their changes, so a change of indexes commits at once unless the cursor is
// inside a transaction, and deleting the table destroys its object (this) at once.
#include <cstdint>
#include <string>

#include "engine/core/QORTableData.h"

class TQORVolatileTableData : public TQORTableData {
public:
    bool DeleteTable(int sessionID, bool force) override;
    void AddCursor(TQORCursor& cursor) override;
    void AddIndex(const TQORIndexDef& indexDef, TQORCursor* cursor) override;
    void DropIndex(std::int32_t indexID, TQORCursor* cursor) override;
    // noRecordsCode before the table is created.
    std::int64_t GetRecordCount(TQORCursor* cursor) override;
    std::int64_t LastAutoincValue(std::int32_t fieldNo, const TQORBaseSession* session) override;

protected:
    // noRecordsCode: what GetRecordCount raises while the table has no record manager; each kind
    // of table has its own.
    TQORVolatileTableData(TQORDatabaseData& database, std::string tableName, int noRecordsCode);

    // Takes the definitions of a new table and makes its record manager (the caller holds the lock).
    void DefineTable(const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                     const TQORConstraintDefs& constraintDefs);
    // Commits an emptied table: the system session's changes and those of the cursor's session.
    void CommitEmptied(TQORCursor* cursor);

private:
    int noRecordsCode_;
};
