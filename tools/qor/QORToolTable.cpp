/*
 * Opens one table for the tools. The file must exist, the session gets its name, mode and the
 * file's password, then the table is checked and opened through a cursor. Engine errors become
 * exit status 2 failures.
 */
#include "tools/qor/QORToolTable.h"

#include <filesystem>

#include "engine/core/QORException.h"
#include "tools/qor/QORToolFailure.h"
#include "tools/qor/QORToolPassword.h"

TQORToolTable::TQORToolTable(const TQORToolCommandLine& line, bool multiUser) {
    const std::string& fileName = line.fileName;
    const std::string& tableName = line.tableName;
    std::error_code error;
    // The error_code overload makes an unreadable path give false, so it is reported as a missing
    // file.
    if (!std::filesystem::is_regular_file(fileName, error))
        throw TQORToolFailure(2, fileName + ": no such database file");
    session_.DatabaseName = "qor";
    session_.DatabaseFileName = fileName;
    session_.MultiUser = multiUser;
    session_.Password = QORToolPasswordForFile(line).password;
    try {
        if (!session_.TableExists(tableName))
            throw TQORToolFailure(2, fileName + ": no table '" + tableName + "'");
        cursor_ = std::make_unique<TQORLocalCursor>(session_, tableName);
        cursor_->OpenTable(nullptr, nullptr, nullptr);
    } catch (const EQORException& e) {
        throw TQORToolFailure(2, fileName + ": " + e.Message());
    }
}
