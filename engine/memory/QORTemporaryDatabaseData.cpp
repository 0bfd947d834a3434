/*
 * Serves the "TEMP" database, whose tables are all temporary tables built with this database's
 * index factory.
 */
#include "engine/memory/QORTemporaryDatabaseData.h"

#include "engine/core/QORCursor.h"
#include "engine/memory/QORTemporaryTableData.h"

TQORTemporaryDatabaseData::TQORTemporaryDatabaseData(TQORIndexFactory indexFactory)
    : TQORVolatileDatabaseData("TEMP", indexFactory) {}

TQORTableData& TQORTemporaryDatabaseData::CreateTableData(TQORCursor& cursor) {
    TQORDatabaseLock lock(*this);
    // The table grows its record array by 1000 records and buffers 10 records per spill write.
    return RegisterTableData(
        std::make_unique<TQORTemporaryTableData>(*this, cursor.TableName, 1000, 10, IndexFactory()));
}
