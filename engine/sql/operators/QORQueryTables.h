#pragma once
// What query execution needs from its caller to reach storage: base tables opened by database
// and name, and new work tables for results. The component layer supplies it (local sessions,
// the memory engine's temporary database); the operators never name a storage engine.
#include <memory>
#include <string>

#include "engine/core/QORCursor.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"

class TQORQueryTables {
public:
    virtual ~TQORQueryTables() = default;
    // An open cursor on the table, positioned before its first record. databaseName is empty
    // for the query's own database.
    virtual std::unique_ptr<TQORCursor> OpenTable(const std::string& databaseName, const std::string& tableName,
                                                  bool inMemory) = 0;
    // A new, empty work table with these fields and indexes, open for inserting; the table
    // lives as long as the returned cursor. It spills to temporary files when it outgrows memory.
    virtual std::unique_ptr<TQORCursor> CreateWorkTable(const TQORFieldDefs& fieldDefs,
                                                        const TQORIndexDefs& indexDefs) = 0;
    // The table of SELECT ... INTO, made with these fields and open for inserting: in the
    // database "MEMORY" when inMemory, else in databaseName (empty: the query's database).
    virtual std::unique_ptr<TQORCursor> CreateIntoTable(const std::string& databaseName, const std::string& tableName,
                                                        bool inMemory, const TQORFieldDefs& fieldDefs) = 0;
};
