/*
 * Implements the table behaviour that memory and temporary tables share. Deleting the table
 * destroys its object through the database. Index changes run under the table lock and then
 * commit. Defining a table stores its field, index and constraint definitions and then asks the
 * subclass's CreateRecordManager for storage. The record count needs that record manager, so it
 * raises the subclass's own code until the table is defined.
 */
#include "engine/memory/QORVolatileTableData.h"

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORPageManager.h"

TQORVolatileTableData::TQORVolatileTableData(TQORDatabaseData& database, std::string tableName,
                                             int noRecordsCode)
    : TQORTableData(database, std::move(tableName)), noRecordsCode_(noRecordsCode) {}

bool TQORVolatileTableData::DeleteTable(int sessionID, bool force) {
    TQORTableData::DeleteTable(sessionID, force);
    // With force and open cursors the table survives and false is returned; otherwise the database
    // destroys this object, so no member may be touched after DestroyTableData returns.
    if (force && !Cursors().empty()) return false;
    Database().DestroyTableData(*this);
    return true;
}

void TQORVolatileTableData::AddCursor(TQORCursor& cursor) {
    // Each cursor added gives the table its own TableName, so the cursor added last sets the name.
    SetTableName(cursor.TableName);
    TQORTableData::AddCursor(cursor);
}

void TQORVolatileTableData::AddIndex(const TQORIndexDef& indexDef, TQORCursor* cursor) {
    TQORTableLock lock(*this);
    TQORTableData::AddIndex(indexDef, cursor);
    CommitUnlessInTransaction(cursor);
}

void TQORVolatileTableData::DropIndex(std::int32_t indexID, TQORCursor* cursor) {
    TQORTableLock lock(*this);
    TQORTableData::DropIndex(indexID, cursor);
    CommitUnlessInTransaction(cursor);
}

std::int64_t TQORVolatileTableData::GetRecordCount(TQORCursor*) {
    TQORTableLock lock(*this);
    if (!recordManager_) throw EQORException(noRecordsCode_, QORErrorTexts::kNilPointerOccured);
    return recordManager_->RecordCount();
}

std::int64_t TQORVolatileTableData::LastAutoincValue(std::int32_t fieldNo, const TQORBaseSession* session) {
    return fieldManager_->LastAutoincValue(session, fieldNo);
}

void TQORVolatileTableData::DefineTable(const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                                        const TQORConstraintDefs& constraintDefs) {
    SetFieldDefs(fieldDefs);
    SetIndexDefs(indexDefs);
    SetConstraintDefs(constraintDefs);
    // Last, so the record manager is built only once all three sets of definitions are in place.
    CreateRecordManager();
}

void TQORVolatileTableData::CommitEmptied(TQORCursor* cursor) {
    // The system session commits first, then the cursor's session, passing whether that cursor is
    // inside a transaction.
    CommitSession(QOR_SYSTEM_SESSION, false);
    if (cursor) CommitSession(cursor->SessionID(), cursor->InTransaction());
}
