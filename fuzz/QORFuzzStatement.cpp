// Fuzz target: the input is an SQL script. It is tokenised with three parameters (a string, a
// LIKE pattern and an integer) and every command is parsed; each parsed command is printed, the
// printed text parsed again, and the second print must equal the first. The lexer and the parser
// may refuse the text with engine errors; anything else (a crash, a hang, a leak, undefined
// behaviour, a print that does not parse back to the same command) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/QORException.h"
#include "engine/sql/parser/QORSQLProcessor.h"

namespace {

struct TParams {
    TQORSQLParams list;
    TParams() {
        auto& cat = list.AddParam();
        cat.Name = "theCat";
        cat.SetAsString("Drama");
        auto& txt = list.AddParam();
        txt.Name = "theTxt";
        txt.SetAsString("%ea%");
        auto& n = list.AddParam();
        n.Name = "n";
        n.SetAsInteger(3);
    }
};

std::string Printed(std::string_view text, const TQORSQLParams& params) {
    TQORSQLProcessor processor;
    processor.ParseScript(text, &params);
    return processor.PrintedCommands();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TParams params;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string printed;
    try {
        printed = Printed(text, params.list);
    } catch (const EQORException&) {
        return 0;
    }
    std::string again;
    try {
        again = Printed(printed, params.list);
    } catch (const EQORException& e) {
        std::fprintf(stderr, "printed form does not parse: %s\n%s\n", e.what(), printed.c_str());
        std::abort();
    }
    if (again != printed) {
        std::fprintf(stderr, "printed form parses into another command:\n%s\n%s\n", printed.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
