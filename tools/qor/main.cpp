// qor: create, inspect and check database files, import and export tables as CSV, and run SQL.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/QORException.h"
#include "tools/qor/QORDatabaseChecker.h"
#include "tools/qor/QORSqlShell.h"
#include "tools/qor/QORToolCommandLine.h"
#include "tools/qor/QORToolCommands.h"
#include "tools/qor/QORToolFailure.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // No command at all is a usage error: the usage goes where errors go.
    if (args.empty()) {
        std::cerr << QORToolUsage();
        return 2;
    }
    std::string error;
    const auto line = QORParseToolCommandLine(args, error);
    if (!line) {
        std::cerr << "qor: " << error << " (see 'qor help')\n";
        return 2;
    }
    try {
        if (line->command == "help") {
            std::cout << QORToolUsage();
            return 0;
        }
        if (line->command == "create") return QORCreateDatabase(*line, std::cout);
        if (line->command == "info") return QORPrintDatabaseInfo(*line, std::cout);
        if (line->command == "import") return QORImportTable(*line, std::cout);
        if (line->command == "export") return QORExportTable(*line, std::cout);
        if (line->command == "sql") return TQORSqlShell(*line, std::cout, std::cerr).Run();
        return QORCheckDatabase(*line, std::cout);
    } catch (const TQORToolFailure& e) {
        std::cerr << "qor: " << e.what() << "\n";
        return e.Status();
    } catch (const EQORException& e) {
        std::cerr << "qor: " << line->fileName << ": " << e.Message() << "\n";
        // The commands that read without writing cannot roll back what a crash left.
        if (e.Code() == 30462)
            std::cerr << "qor: open the file once for writing to roll the interrupted commit back "
                         "(qor export FILE TABLE does, and changes nothing), then run the command again\n";
    } catch (const std::exception& e) {
        std::cerr << "qor: " << line->fileName << ": " << e.what() << "\n";
    }
    return 1;
}
