#include "tools/qor/QORToolCommandLine.h"

#include <charconv>

namespace {

bool ParseNumber(const std::string& text, int low, int high, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && stop == end && value >= low && value <= high;
}

struct NumberOption {
    const char* name;
    int low;
    int high;
    int TQORToolCommandLine::*field;
};

// A page must hold its 40-byte header and the structures that start on one page; the stored
// page size is a 16-bit signed field.
constexpr NumberOption kCreateOptions[] = {
    {"--page-size", 512, 32767, &TQORToolCommandLine::pageSize},
    {"--extent-pages", 1, 65535, &TQORToolCommandLine::extentPages},
    {"--max-connections", 1, 100000, &TQORToolCommandLine::maxConnections},
};

} // namespace

const char* QORToolUsage() {
    return "Usage: qor COMMAND FILE [OPTIONS]\n"
           "\n"
           "Commands:\n"
           "  create FILE [--page-size N] [--extent-pages N] [--max-connections N]\n"
           "                 make an empty database (defaults: 4096-byte pages, 8 pages per\n"
           "                 extent, 500 connections)\n"
           "  create --catalogue FILE\n"
           "                 make the catalogue's database with its Details table\n"
           "  info FILE      print the header, the pages by type and every table\n"
           "  check FILE     read every structure and report what is wrong; the file is\n"
           "                 never changed\n"
           "  help           show this text\n"
           "\n"
           "Exit status: 0 success (check: clean), 1 failure (check: damage found), 2 usage error.\n";
}

std::optional<TQORToolCommandLine> QORParseToolCommandLine(const std::vector<std::string>& givenArgs,
                                                           std::string& error) {
    TQORToolCommandLine line;
    std::vector<std::string> args = givenArgs;
    // "create --catalogue FILE" makes the catalogue's database.
    if (args.size() >= 2 && args[0] == "create" && args[1] == "--catalogue") {
        line.catalogue = true;
        args.erase(args.begin() + 1);
    }
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        line.command = "help";
        return line;
    }
    line.command = args[0];
    if (line.command != "create" && line.command != "info" && line.command != "check") {
        error = "unknown command '" + line.command + "'";
        return std::nullopt;
    }
    if (args.size() < 2 || args[1].empty() || args[1].starts_with("--")) {
        error = "command '" + line.command + "' needs a database file";
        return std::nullopt;
    }
    line.fileName = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const NumberOption* option = nullptr;
        if (line.command == "create")
            for (const NumberOption& candidate : kCreateOptions)
                if (args[i] == candidate.name) option = &candidate;
        if (!option) {
            error = "unexpected argument '" + args[i] + "' for command '" + line.command + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size() ||
            !ParseNumber(args[i + 1], option->low, option->high, line.*(option->field))) {
            error = std::string(option->name) + " needs a whole number from " + std::to_string(option->low) +
                    " to " + std::to_string(option->high);
            return std::nullopt;
        }
        ++i;
    }
    return line;
}
