/*
 * Runs the repair command. It checks that the file exists, opens it with the tool's password and
 * rebuilds it under a percentage bar. It then prints, per table, what was copied, lost or set to
 * NULL, followed by a total line for each kind of loss. A failed rebuild is thrown as status 2
 * after the bar is finished.
 */
#include "tools/qor/QORRepairCommand.h"

#include <filesystem>
#include <sstream>
#include <string>

#include "components/QORDatabase.h"
#include "tools/qor/QORProgressBar.h"
#include "tools/qor/QORToolFailure.h"
#include "tools/qor/QORToolPassword.h"

namespace {

// A table's log is one line per record that was not copied as it stood: the first lines tell
// what went wrong, the count tells how much.
constexpr int kLogLinesShown = 10;

// Prints at most the first ten non-empty lines, indented, then a count of the rest; e.g. 13 lines
// print 10 followed by "... and 3 more".
void PrintLog(const std::string& log, std::ostream& out) {
    std::istringstream lines(log);
    std::string text;
    int shown = 0, more = 0;
    while (std::getline(lines, text)) {
        if (text.empty()) continue;
        if (shown < kLogLinesShown) {
            out << "    " << text << "\n";
            ++shown;
        } else {
            ++more;
        }
    }
    if (more > 0) out << "    ... and " << more << " more\n";
}

} // namespace

int QORRepairDatabase(const TQORToolCommandLine& line, std::ostream& out) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(line.fileName, error))
        throw TQORToolFailure(2, line.fileName + ": no such database file");
    TQORDatabase database;
    database.SetDatabaseFileName(line.fileName);
    database.Password = QORToolPasswordForFile(line).password;
    // The total of 100 makes the bar's count the percentage reported by the repair.
    TQORProgressBar bar("Repairing (%)", 100);
    database.OnRepairProgress = [&](TQORDatabase&, int percent, bool&) { bar.Update(percent); };
    const std::string failure = database.RepairDatabase();
    // Ends the bar's line before any report text or failure message is printed.
    bar.Finish();
    const TQORRepairReport& report = database.LastRepairReport();
    if (!failure.empty())
        throw TQORToolFailure(2, line.fileName + ": nothing was rebuilt, the file is unchanged: " + failure);
    for (const TQORRepairedTable& table : report.Tables) {
        out << table.Name << ": " << table.RecordsCopied << " records copied";
        if (table.RecordsLost > 0) out << ", " << table.RecordsLost << " could not be read";
        if (table.FieldsNulled > 0) out << ", " << table.FieldsNulled << " values set to NULL";
        out << "\n";
        PrintLog(table.ErrorLog, out);
    }
    out << "Rebuilt " << line.fileName << "; the damaged original is kept as " << report.DamagedCopy << "\n";
    const std::int64_t lost = report.RecordsLost();
    std::int64_t nulled = 0;
    for (const TQORRepairedTable& table : report.Tables)
        nulled += table.FieldsNulled;
    if (lost > 0)
        out << lost << (lost == 1 ? " record" : " records")
            << " could not be read and are missing from the rebuilt file\n";
    if (nulled > 0)
        out << nulled << (nulled == 1 ? " value" : " values")
            << " could not be read and are NULL in the rebuilt file\n";
    // Status 1 when anything was lost or nulled, 0 when the rebuild kept every value.
    return lost > 0 || nulled > 0 ? 1 : 0;
}
