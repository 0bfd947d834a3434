/*
 * Creates tables for the in-memory database. Each new table gets the cursor's table name, a record
 * growth step of 1000 and the database's index factory, and is registered while the database lock
 * is held.
 */
#include "engine/memory/QORMemoryDatabaseData.h"

#include "engine/core/QORCursor.h"
#include "engine/memory/QORMemoryTableData.h"

TQORMemoryDatabaseData::TQORMemoryDatabaseData(TQORIndexFactory indexFactory)
    : TQORVolatileDatabaseData("MEMORY", indexFactory) {}

TQORTableData& TQORMemoryDatabaseData::CreateTableData(TQORCursor& cursor) {
    TQORDatabaseLock lock(*this);
    return RegisterTableData(
        std::make_unique<TQORMemoryTableData>(*this, cursor.TableName, 1000, IndexFactory()));
}
