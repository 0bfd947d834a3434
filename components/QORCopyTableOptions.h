#pragma once
// What TQORTable::CopyTable is asked to do and what it reports back.
#include <cstdint>
#include <string>

struct TQORCopyTableOptions {
    std::string DestTableName;
    // Empty: the table's own database; "MEMORY": the in-memory database; else a database file.
    std::string DestDatabaseFile;
    // The password of the destination file.
    std::string Password;
    bool CopyIndexes = true;
    // An existing destination table is replaced instead of refused.
    bool Overwrite = false;
    // Errors go to the result's ErrorLog instead of being raised.
    bool CollectErrors = false;
    // The part of the progress range (0 to 100) that this copy reports through.
    int ProgressFrom = 0, ProgressTo = 100;
};

struct TQORCopyTableResult {
    // Records written to the destination.
    std::int64_t RecordsCopied = 0;
    // Records that could not be read or written (logged).
    std::int64_t RecordsSkipped = 0;
    // Fields written as NULL because they could not be converted.
    std::int64_t FieldsNulled = 0;
    // The log lines, each ending with a line break.
    std::string ErrorLog;
};
