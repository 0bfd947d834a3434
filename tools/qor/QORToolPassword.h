#pragma once
// The one place where qor gets a database password: the first line of the --password-file, or
// typed at the terminal without echo. Never from the command line (other users see it in the
// process list), never printed, and wiped when the record goes.
#include "engine/disk/QORDiskEngine.h"
#include "tools/qor/QORToolCommandLine.h"

// The password and cipher for the file that create makes: none without --cipher; with it, typed
// twice at the terminal unless a password file is given.
TQORDatabasePassword QORToolPasswordForNewFile(const TQORToolCommandLine& line);
// The password of an existing database file: none when the file does not ask for one.
TQORDatabasePassword QORToolPasswordForFile(const TQORToolCommandLine& line);
