#pragma once
// Rebuilds a damaged database file: every table is copied, record by record, into a fresh file of
// the same password and creation parameters, which then takes the original's name.
//
// Nothing the user had is lost on the way:
//  - the original is held open exclusively and only read, as a byte copy; the copy is what the
//    repair opens, so that tables repairing themselves as they open (and a commit journal played
//    back) change the copy, never the original;
//  - the rebuilt file replaces the original in one rename, after it is complete and flushed;
//  - the original stays beside it under the name FILE.damaged (FILE.damaged-2, ... when taken);
//  - a failure removes the rebuilt file and the copy and leaves the original as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TQORDatabase;

struct TQORRepairedTable {
    std::string Name;
    std::int64_t RecordsCopied = 0;
    // Records that could not be read from the damaged file or not written to the new one.
    std::int64_t RecordsLost = 0;
    // Values that could not be read and were written as NULL.
    std::int64_t FieldsNulled = 0;
    // One line per record or value that was not copied as it stood.
    std::string ErrorLog;
};

struct TQORRepairReport {
    std::vector<TQORRepairedTable> Tables;
    // The name the damaged original keeps, once the rebuilt file has replaced it.
    std::string DamagedCopy;
    // Why the repair failed; empty when the rebuilt file replaced the original.
    std::string Error;

    std::int64_t RecordsLost() const;
};

class TQORDatabaseRepair {
public:
    // The percentage done (0 to 100), and a stop answer.
    using TProgress = std::function<void(int, bool&)>;

    // The database must be closed; its file name, password, session and creation parameters say
    // what to repair and what the new file is made with.
    TQORDatabaseRepair(TQORDatabase& database, TProgress progress);

    TQORRepairReport Run();

private:
    // Copies every table of the scratch copy into the new file.
    void CopyTables(const std::string& sourceFile, const std::string& targetFile, TQORRepairReport& report);
    void ReportProgress(int percent);

    TQORDatabase& database_;
    TProgress progress_;
};
