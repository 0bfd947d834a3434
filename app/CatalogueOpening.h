#pragma once
// Opens the catalogue's database component on a file, first creating an empty catalogue (the
// Details table and its indexes) when the file does not exist yet.
#include <string>

class TQORDatabase;

enum class TCatalogueOpening { Opened, Created };

// Raises what opening or creating raises (the file cannot be made, is damaged, is locked); the
// component is left closed then.
TCatalogueOpening OpenCatalogue(TQORDatabase& database, const std::string& path);
