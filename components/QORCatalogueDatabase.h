#pragma once
// The catalogue's database: the file "videos.QOR" with its one table, Details.
#include <string>

#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"
#include "engine/disk/QORDiskEngine.h"

inline constexpr const char* kQORCatalogueFileName = "videos.QOR";
inline constexpr const char* kQORCatalogueTableName = "Details";

// The 32 columns of Details.
TQORFieldDefs QORCatalogueFields();
// Title is required (NOT NULL).
TQORConstraintDefs QORCatalogueConstraints();
// Title order, and category then title, both without regard to case: the views order by title
// and select by category, and the quick search locates titles ignoring case.
TQORIndexDefs QORCatalogueIndexes();
// Builds the catalogue indexes that the open database's Details table lacks (catalogues made before
// an index was added to QORCatalogueIndexes); answers how many were built. The records stay as they
// are.
class TQORLocalSession;
int QORAddMissingCatalogueIndexes(TQORLocalSession& session);
// Creates the database file at path with the Details table. A file already there is left alone
// (30361) unless the caller asks to replace it. A password makes the file encrypted with its cipher.
void QORCreateCatalogueDatabase(const std::string& path, TQORExistingFile existing = TQORExistingFile::Keep,
                                const TQORDatabasePassword& password = {});
