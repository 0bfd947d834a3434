#pragma once
// How LASTAUTOINC opens its table: the component layer installs this opener into the expression
// nodes with the process's list of databases.
#include <memory>
#include <string>

#include "engine/core/QORCursor.h"

// Opens tableName for reading in the database that a local session of this process has open under
// databaseName, or in MEMORY when inMemory. The cursor carries a session of its own, attached to that
// database, and disconnects it when it is destroyed; the database stays open at least as long. 20151
// when no open database has the name; the cursor's error when the table does not open.
std::unique_ptr<TQORCursor> QOROpenLocalTableForReading(const std::string& databaseName,
                                                        const std::string& tableName, bool inMemory);
