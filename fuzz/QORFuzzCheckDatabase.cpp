// Fuzz target: the input is a whole database file, read by the checker of `qor check`, which
// trusts nothing in the file: every page reached from the system directory, the free-space maps,
// every B-tree with its key order, every record and BLOB page. Refusing the file with an engine
// error and reporting problems are both correct outcomes; a crash, a hang, a leak or a sanitizer
// report is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/QORException.h"
#include "tools/qor/QORDatabaseChecker.h"
#include "tools/qor/QORDatabaseExplorer.h"

namespace {

std::filesystem::path& ScratchFolder() {
    static std::filesystem::path folder;
    return folder;
}

void RemoveScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(ScratchFolder(), error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qor-fuzz-check-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = (ScratchFolder() / "fuzz.QOR").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        TQORDatabaseExplorer db(path);
        const auto problems = TQORDatabaseChecker(db).Run();
        if (std::getenv("QOR_FUZZ_VERBOSE"))
            for (const std::string& problem : problems)
                std::fprintf(stderr, "%s\n", problem.c_str());
    } catch (const EQORException& e) {
        if (std::getenv("QOR_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n", e.Message().c_str());
    }
    return 0;
}
