#include "engine/memory/QORTemporaryDatabaseData.h"

#include "engine/core/QORCursor.h"
#include "engine/memory/QORTemporaryTableData.h"

TQORTemporaryDatabaseData::TQORTemporaryDatabaseData(TQORIndexFactory indexFactory)
    : TQORDatabaseData("TEMP"), indexFactory_(indexFactory) {}

TQORTemporaryDatabaseData::~TQORTemporaryDatabaseData() {
    DestroyAllTables();
}

TQORTableData& TQORTemporaryDatabaseData::CreateTableData(TQORCursor& cursor) {
    TQORDatabaseLock lock(*this);
    return RegisterTableData(
        std::make_unique<TQORTemporaryTableData>(*this, cursor.TableName, 1000, 10, indexFactory_));
}

std::int32_t TQORTemporaryDatabaseData::NextObjectID() {
    TQORDatabaseLock lock(*this);
    return ++lastObjectID_;
}
