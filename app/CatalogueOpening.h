#pragma once
// Opens the catalogue's database component on a file, first creating an empty catalogue (the
// Details table and its indexes) when the file does not exist yet. A catalogue made before one of
// today's indexes existed gets it built once (the views read through them).
#include <string>

class TQORDatabase;

enum class TCatalogueOpening { Opened, Created, IndexesAdded };

// Raises what opening or creating raises (the file cannot be made, is damaged, is locked); the
// component is left closed then.
TCatalogueOpening OpenCatalogue(TQORDatabase& database, const std::string& path);
