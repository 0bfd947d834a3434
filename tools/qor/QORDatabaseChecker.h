#pragma once
// The check command: reads every structure of a database file and reports what is wrong.
#include <ostream>

#include "tools/qor/QORToolCommandLine.h"

// 0 when the file is clean, 1 when damage was found.
int QORCheckDatabase(const TQORToolCommandLine& line, std::ostream& out);
