#pragma once
// The qor command line: a command, a database file, the command's other operands and its options.
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TQORToolCommandLine {
    std::string command; // "create", "info", "check", "import", "export", "sql", "help"
    std::string fileName;
    int pageSize = 4096;
    int extentPages = 8;
    int maxConnections = 500;
    bool catalogue = false;            // create: the catalogue's database
    bool force = false;                // create: replace an existing database file
    std::string tableName;             // import, export
    std::string csvFileName;           // import: the input; export: the output, empty for standard output
    std::optional<std::string> filter; // export: only the records for which this filter is TRUE
    int batchRows = 1000;              // import: rows per transaction
    bool multiUser = false;            // import, sql: open the database in multi-user mode
    int cipherID = -1;                 // create: encrypt with this cipher number (-1: no password)
    std::string passwordFile;          // the password's file; empty: asked at the terminal when needed
    std::optional<std::string> script; // sql -c: the statements to run instead of reading them
    std::string format;                // sql: "table", "csv" or "tsv"; empty: table on a terminal, else csv
    std::vector<std::pair<std::string, std::string>> params; // sql --param NAME=VALUE, in order
    bool explain = false;                                   // sql: print how each SELECT runs, not its rows
    bool changes = false;                                   // sql: print the rows other statements affect
};

// The parsed command line, or nothing with the reason in error (also when there is no command).
std::optional<TQORToolCommandLine> QORParseToolCommandLine(const std::vector<std::string>& args,
                                                           std::string& error);
// The help text.
const char* QORToolUsage();
