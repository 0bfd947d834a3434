/*
 * Factory functions that each return a new memory or temporary database, owned by the caller
 * through a unique_ptr.
 */
#include "engine/memory/QORMemoryEngine.h"

#include "engine/memory/QORMemoryDatabaseData.h"
#include "engine/memory/QORTemporaryDatabaseData.h"

std::unique_ptr<TQORDatabaseData> QORMakeMemoryDatabase() {
    return std::make_unique<TQORMemoryDatabaseData>();
}

std::unique_ptr<TQORDatabaseData> QORMakeTemporaryDatabase() {
    return std::make_unique<TQORTemporaryDatabaseData>();
}
