#pragma once
// The create, info, import and export commands; each answers the process exit status or throws
// TQORToolFailure.
#include <ostream>

#include "tools/qor/QORToolCommandLine.h"

int QORCreateDatabase(const TQORToolCommandLine& line, std::ostream& out);
int QORPrintDatabaseInfo(const TQORToolCommandLine& line, std::ostream& out);
int QORImportTable(const TQORToolCommandLine& line, std::ostream& out);
// Writes to line.csvFileName, or to out when it is empty.
int QORExportTable(const TQORToolCommandLine& line, std::ostream& out);
