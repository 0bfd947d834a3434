#pragma once
// The qor command line: a command, a database file and the command's options.
#include <optional>
#include <string>
#include <vector>

struct TQORToolCommandLine {
    std::string command; // "create", "info", "check", "help"
    std::string fileName;
    int pageSize = 4096;
    int extentPages = 8;
    int maxConnections = 500;
    bool catalogue = false; // create: the catalogue's database
};

// The parsed command line, or nothing with the reason in error.
std::optional<TQORToolCommandLine> QORParseToolCommandLine(const std::vector<std::string>& args,
                                                           std::string& error);
// The help text.
const char* QORToolUsage();
