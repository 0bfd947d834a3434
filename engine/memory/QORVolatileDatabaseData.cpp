/*
 * Hands out object IDs under the database lock and destroys every table when the database object
 * goes.
 */
#include "engine/memory/QORVolatileDatabaseData.h"

TQORVolatileDatabaseData::TQORVolatileDatabaseData(std::string databaseName, TQORIndexFactory indexFactory)
    : TQORDatabaseData(std::move(databaseName)), indexFactory_(indexFactory) {}

TQORVolatileDatabaseData::~TQORVolatileDatabaseData() {
    DestroyAllTables();
}

std::int32_t TQORVolatileDatabaseData::NextObjectID() {
    TQORDatabaseLock lock(*this);
    // Pre-increment from 0 under the lock, so the first ID is 1 and two callers never get the same
    // one.
    return ++lastObjectID_;
}
