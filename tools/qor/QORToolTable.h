#pragma once
// One table of a database file opened for the import and export commands: a local session on the
// file and a cursor on the table. A missing file and an unknown table fail with exit status 2
// before the database is changed.
#include <memory>
#include <string>

#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"
#include "tools/qor/QORToolCommandLine.h"

class TQORToolTable {
public:
    // The line's database file and table, with the file's password when it asks for one.
    TQORToolTable(const TQORToolCommandLine& line, bool multiUser);
    TQORToolTable(const TQORToolTable&) = delete;
    TQORToolTable& operator=(const TQORToolTable&) = delete;

    TQORLocalSession& Session() { return session_; }
    TQORLocalCursor& Cursor() { return *cursor_; }

private:
    // The cursor is closed before its session disconnects (members end in reverse order).
    TQORLocalSession session_;
    std::unique_ptr<TQORLocalCursor> cursor_;
};
