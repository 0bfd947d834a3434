#pragma once
// The create and info commands; each answers the process exit status.
#include <ostream>

#include "tools/qor/QORToolCommandLine.h"

int QORCreateDatabase(const TQORToolCommandLine& line, std::ostream& out);
int QORPrintDatabaseInfo(const TQORToolCommandLine& line, std::ostream& out);
