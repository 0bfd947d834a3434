#pragma once
// The memory engine as a program sees it: the process's in-memory database "MEMORY" and its
// temporary database "TEMP", reached through TQORDatabaseData like any other database.
#include <memory>

#include "engine/core/QORDatabaseData.h"

std::unique_ptr<TQORDatabaseData> QORMakeMemoryDatabase();
std::unique_ptr<TQORDatabaseData> QORMakeTemporaryDatabase();
