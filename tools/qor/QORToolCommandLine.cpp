/*
 * Parses the qor arguments in one pass. "create --catalogue" is turned into a plain create with a
 * flag. The first word then picks a CommandShape, which says how many operands must follow. Every
 * remaining word is matched against the options that command allows; numeric options are checked
 * against the bounds in kNumberOptions and stored through a member pointer. Any failure returns
 * nothing and puts the message in error. The returned line keeps the struct's defaults for
 * everything not given.
 */
#include "tools/qor/QORToolCommandLine.h"

#include <charconv>

namespace {

// Accepts only a whole decimal number that fills the entire text and lies within low to high, both
// included. "4096" with 512 to 32767 gives true, while "", "12x" and "+5" give false. When the
// number parses but is out of range, value is already overwritten even though the result is false.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && stop == end && value >= low && value <= high;
}

// A numeric option: the command that accepts it, its spelling, its inclusive bounds, and the
// member of TQORToolCommandLine that receives its value.
struct NumberOption {
    const char* command;
    const char* name;
    int low;
    int high;
    int TQORToolCommandLine::*field;
};

// A page must hold its 40-byte header and the structures that start on one page; the stored
// page size is a 16-bit signed field. A batch is one transaction, so its rows stay in memory
// until the commit: the bound keeps that finite.
constexpr NumberOption kNumberOptions[] = {
    {"create", "--page-size", 512, 32767, &TQORToolCommandLine::pageSize},
    {"create", "--extent-pages", 1, 65535, &TQORToolCommandLine::extentPages},
    {"create", "--max-connections", 1, 100000, &TQORToolCommandLine::maxConnections},
    {"import", "--batch", 1, 1000000, &TQORToolCommandLine::batchRows},
    {"create", "--cipher", 0, 7, &TQORToolCommandLine::cipherID},
};

// The operands after the command, the database file first.
struct CommandShape {
    const char* command;
    std::size_t operands;
    // The words that name the operands, used in the "needs ..." error message.
    const char* missing;
};
// A command that is not in this table is refused as unknown; help is answered before this lookup.
constexpr CommandShape kCommands[] = {
    {"create", 1, "a database file"},
    {"info", 1, "a database file"},
    {"check", 1, "a database file"},
    {"repair", 1, "a database file"},
    {"import", 3, "a database file, a table and a CSV file"},
    {"export", 2, "a database file and a table"},
    {"sql", 1, "a database file"},
};

} // namespace

const char* QORToolUsage() {
    return "Usage: qor COMMAND FILE [OPTIONS]\n"
           "\n"
           "Commands:\n"
           "  create FILE [--page-size N] [--extent-pages N] [--max-connections N] [--force]\n"
           "              [--cipher N]\n"
           "                 make an empty database (defaults: 4096-byte pages, 8 pages per\n"
           "                 extent, 500 connections); an existing FILE is refused unless\n"
           "                 --force is given and FILE is a database, which is then replaced;\n"
           "                 --cipher protects it with a password and cipher N: 0 AES/RIPEMD-128,\n"
           "                 1 AES/RIPEMD-256, 2 DES, 3 Triple DES, 4 Blowfish, 5 Twofish/\n"
           "                 RIPEMD-128, 6 Twofish/RIPEMD-256, 7 Square\n"
           "  create --catalogue FILE [--force] [--cipher N]\n"
           "                 make the catalogue's database with its Details table\n"
           "  info FILE      print the header, the pages by type and every table with its\n"
           "                 records and its pages by use\n"
           "  check FILE     read every structure and report what is wrong; the file is\n"
           "                 never changed\n"
           "  repair FILE    rebuild a damaged database table by table into a fresh file that\n"
           "                 replaces it; the damaged original is kept as FILE.damaged; tells\n"
           "                 per table the records copied and those that could not be read\n"
           "  import FILE TABLE CSVFILE [--batch N] [--multi-user]\n"
           "                 add the rows of a CSV file (UTF-8, a header naming the columns\n"
           "                 in any case) to a table, committing every N rows (default 1000);\n"
           "                 an empty field is NULL; --multi-user lets other processes use\n"
           "                 the database at the same time\n"
           "  export FILE TABLE [--output CSVFILE] [--filter TEXT]\n"
           "                 write a table as CSV (a header, then every record in storage\n"
           "                 order; NULL as an empty field) to standard output or CSVFILE;\n"
           "                 with --filter only the records for which the filter is TRUE\n"
           "                 (for example \"Marked = TRUE\", \"Category = 'Drama'\"; case-\n"
           "                 sensitive, columns named like keywords in brackets: [Year])\n"
           "  sql FILE [-c \"SQL; SQL\"] [--format table|csv|tsv] [--param NAME=VALUE]...\n"
           "              [--explain] [--changes] [--multi-user]\n"
           "                 run SQL statements (each ended by \";\"): those of -c, else those\n"
           "                 read from standard input, else, on a terminal, typed at a prompt\n"
           "                 with line editing and history (.help lists the shell's commands);\n"
           "                 each SELECT's rows are printed (default: an aligned table on a\n"
           "                 terminal, CSV otherwise); --param gives :NAME its value (a whole\n"
           "                 or decimal number as a number, anything else as text);\n"
           "                 --explain prints how each SELECT runs instead of its rows;\n"
           "                 --changes prints the rows each other statement affects. Exit\n"
           "                 status 1 at the first statement that fails, with its message on\n"
           "                 standard error\n"
           "  help           show this text\n"
           "\n"
           "Password-protected files: every command asks for the password at the terminal\n"
           "without echo, or reads the first line of --password-file FILE (for scripts). A\n"
           "password is never taken from the command line, where other users can see it.\n"
           "\n"
           "Exit status: 0 success (check: clean; repair: every record rebuilt), 1 failure\n"
           "(check: damage found; repair: records could not be read; import: a row was\n"
           "refused, earlier batches stay), 2 usage error, missing file, file that is not\n"
           "CSV, unknown table, a file that create will not replace or that repair could not\n"
           "rebuild (nothing changed).\n";
}

std::optional<TQORToolCommandLine> QORParseToolCommandLine(const std::vector<std::string>& givenArgs,
                                                           std::string& error) {
    TQORToolCommandLine line;
    // The copy lets the --catalogue word be removed without changing the caller's vector.
    std::vector<std::string> args = givenArgs;
    // "create --catalogue FILE" makes the catalogue's database.
    if (args.size() >= 2 && args[0] == "create" && args[1] == "--catalogue") {
        line.catalogue = true;
        // After the erase, {"create","--catalogue","db","--force"} becomes
        // {"create","db","--force"} with catalogue set, and is parsed like any plain create.
        args.erase(args.begin() + 1);
    }
    if (args.empty()) {
        error = "no command";
        return std::nullopt;
    }
    // help needs no operands, and any words after it are ignored.
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        line.command = "help";
        return line;
    }
    line.command = args[0];
    const CommandShape* shape = nullptr;
    for (const CommandShape& candidate : kCommands)
        if (line.command == candidate.command) shape = &candidate;
    if (!shape) {
        error = "unknown command '" + line.command + "'";
        return std::nullopt;
    }
    // Each required operand must be present, non-empty and not start with "--". So "export db
    // --output x.csv" fails with "needs a database file and a table" instead of taking "--output"
    // as the table name.
    for (std::size_t i = 1; i <= shape->operands; ++i)
        if (i >= args.size() || args[i].empty() || args[i].starts_with("--")) {
            error = "command '" + line.command + "' needs " + shape->missing;
            return std::nullopt;
        }
    // Every shape has at least one operand, so args[1] is the database file by this point.
    line.fileName = args[1];
    if (shape->operands >= 2) line.tableName = args[2];
    // For import the third operand fills csvFileName; for export that field is filled only by
    // --output.
    if (shape->operands >= 3) line.csvFileName = args[3];
    // Options follow the operands in any order; an option that takes a value consumes the next
    // word by advancing i.
    for (std::size_t i = 1 + shape->operands; i < args.size(); ++i) {
        // --password-file is accepted for every command.
        if (args[i] == "--password-file") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--password-file needs a file name";
                return std::nullopt;
            }
            line.passwordFile = args[++i];
            continue;
        }
        // Checked before any command-specific option, so no command accepts a password in its
        // arguments, with or without "=".
        if (args[i] == "--password" || args[i].starts_with("--password=")) {
            error = "a password is never taken from the command line (other users see it); use "
                    "--password-file FILE or type it when asked";
            return std::nullopt;
        }
        if ((line.command == "import" || line.command == "sql") && args[i] == "--multi-user") {
            line.multiUser = true;
            continue;
        }
        if (line.command == "sql") {
            const std::string& option = args[i];
            if (option == "--explain" || option == "--changes") {
                (option == "--explain" ? line.explain : line.changes) = true;
                continue;
            }
            // The next word is always taken as the value, whatever it looks like.
            if (option == "-c" || option == "--format" || option == "--param") {
                if (i + 1 >= args.size()) {
                    error = option + " needs a value";
                    return std::nullopt;
                }
                const std::string& value = args[++i];
                if (option == "-c") {
                    line.script = value;
                } else if (option == "--format") {
                    if (value != "table" && value != "csv" && value != "tsv") {
                        error = "--format needs table, csv or tsv";
                        return std::nullopt;
                    }
                    line.format = value;
                } else {
                    // Only the first "=" splits the word, so "a=b=c" gives name "a" and value
                    // "b=c". An empty name is refused, but an empty value is accepted.
                    const std::size_t equals = value.find('=');
                    if (equals == 0 || equals == std::string::npos) {
                        error = "--param needs NAME=VALUE";
                        return std::nullopt;
                    }
                    // A repeated --param keeps every pair, in the order given.
                    line.params.emplace_back(value.substr(0, equals), value.substr(equals + 1));
                }
                continue;
            }
        }
        if (line.command == "create" && args[i] == "--force") {
            line.force = true;
            continue;
        }
        // The filter text is not checked here; export parses it when it sets the filter on the
        // table.
        if (line.command == "export" && args[i] == "--filter") {
            if (i + 1 >= args.size()) {
                error = "--filter needs a filter text";
                return std::nullopt;
            }
            line.filter = args[++i];
            continue;
        }
        if (line.command == "export" && args[i] == "--output") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--output needs a file name";
                return std::nullopt;
            }
            // --output reuses csvFileName, which stays empty for export otherwise and then means
            // standard output.
            line.csvFileName = args[++i];
            continue;
        }
        // Any word not matched so far must be a numeric option of this command. Giving the same
        // option again overwrites the earlier value.
        const NumberOption* option = nullptr;
        for (const NumberOption& candidate : kNumberOptions)
            if (line.command == candidate.command && args[i] == candidate.name) option = &candidate;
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
        // Skips the value word that was just parsed.
        ++i;
    }
    // cipherID stays -1 unless --cipher was given, so a create with a password file but no cipher
    // is refused. Only create is checked here.
    if (line.command == "create" && !line.passwordFile.empty() && line.cipherID < 0) {
        error = "--password-file on create needs --cipher";
        return std::nullopt;
    }
    return line;
}
