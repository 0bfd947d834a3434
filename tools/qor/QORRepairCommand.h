#pragma once
// qor repair: rebuilds a damaged database file table by table and reports what was saved.
#include <ostream>

#include "tools/qor/QORToolCommandLine.h"

// 0 when every record was rebuilt, 1 when records were lost (the report says how many), 2 when
// nothing was rebuilt (the file is then as it was).
int QORRepairDatabase(const TQORToolCommandLine& line, std::ostream& out);
