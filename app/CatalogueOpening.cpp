/*
 * Opens the catalogue, first creating the file and its folder when the file is missing. It reports
 * which of the three outcomes happened.
 */
#include "app/CatalogueOpening.h"

#include <filesystem>

#include "components/QORCatalogueDatabase.h"
#include "components/QORDatabase.h"
#include "components/QORLocalSession.h"

TCatalogueOpening OpenCatalogue(TQORDatabase& database, const std::string& path) {
    TCatalogueOpening opening = TCatalogueOpening::Opened;
    if (!std::filesystem::exists(path)) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // A bare file name has an empty parent path, and then no folder is made.
        if (!folder.empty()) std::filesystem::create_directories(folder);
        QORCreateCatalogueDatabase(path);
        opening = TCatalogueOpening::Created;
    }
    database.SetDatabaseFileName(path);
    database.Open();
    // Only a catalogue that already existed is checked for indexes, because a new one was just
    // created with them.
    if (opening == TCatalogueOpening::Opened) {
        try {
            if (QORAddMissingCatalogueIndexes(*database.Handle()) > 0)
                opening = TCatalogueOpening::IndexesAdded;
        } catch (const std::exception&) {
            // The catalogue works on the indexes it has (its views are only slower); the next
            // start tries again.
        }
    }
    return opening;
}
