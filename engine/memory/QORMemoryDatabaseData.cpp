#include "engine/memory/QORMemoryDatabaseData.h"

#include "engine/core/QORCursor.h"
#include "engine/memory/QORMemoryTableData.h"

TQORMemoryDatabaseData::TQORMemoryDatabaseData(TQORIndexFactory indexFactory)
    : TQORDatabaseData("MEMORY"), indexFactory_(indexFactory) {}

TQORMemoryDatabaseData::~TQORMemoryDatabaseData() {
    DestroyAllTables();
}

TQORTableData& TQORMemoryDatabaseData::CreateTableData(TQORCursor& cursor) {
    TQORDatabaseLock lock(*this);
    return RegisterTableData(
        std::make_unique<TQORMemoryTableData>(*this, cursor.TableName, 1000, indexFactory_));
}

std::int32_t TQORMemoryDatabaseData::NextObjectID() {
    TQORDatabaseLock lock(*this);
    return ++lastObjectID_;
}
