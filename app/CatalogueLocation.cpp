/*
 * Works out the catalogue file's path from the first argument or from the user's data folder.
 */
#include "app/CatalogueLocation.h"

#include <cstdlib>

#include "components/QORCatalogueDatabase.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, so an unset and an empty XDG_DATA_HOME both fall back to
    // HOME.
    return value ? value : "";
}

} // namespace

std::string CatalogueDataFolder() {
    const std::string data = Environment("XDG_DATA_HOME");
    if (!data.empty()) return data + "/marquee";
    return Environment("HOME") + "/.local/share/marquee";
}

std::string CataloguePathFromArguments(int count, const char* const* arguments) {
    // An empty first argument counts as none.
    if (count >= 1 && arguments[0][0] != '\0') return arguments[0];
    return CatalogueDataFolder() + "/" + kQORCatalogueFileName;
}
