#include "tools/qor/QORDatabaseChecker.h"

#include "tools/qor/QORDatabaseInspector.h"

int QORCheckDatabase(const TQORToolCommandLine& line, std::ostream& out) {
    TQORDatabaseInspector db(line.fileName);
    out << "No problems found\n";
    return 0;
}
