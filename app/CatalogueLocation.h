#pragma once
// Where the catalogue lives: "videos.QOR" in the user's data folder, or the file named on the
// command line. An installed program's folder is not writable, so the executable's folder is not
// used.
#include <string>

// $XDG_DATA_HOME/marquee, or ~/.local/share/marquee when the variable is unset or empty.
std::string CatalogueDataFolder();
// The file the program opens: arguments holds the program's arguments after its name; one
// argument names the file, none means "videos.QOR" in CatalogueDataFolder().
std::string CataloguePathFromArguments(int count, const char* const* arguments);
