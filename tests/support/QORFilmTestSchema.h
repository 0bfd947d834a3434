#pragma once
// A small table for storage tests: a title, a year, a BLOB poster and memo notes, with a
// case-insensitive index on the title.
#include <cstdint>

#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"

inline constexpr std::int32_t kFilmPoster = 2;
inline constexpr std::int32_t kFilmNotes = 3;

inline TQORFieldDefs FilmFields() {
    TQORFieldDefs fields;
    fields.AddField("Title", fdtString, 40);
    fields.AddField("Year", fdtInteger);
    fields.AddField("Poster", fdtBlob);
    fields.AddField("Notes", fdtMemo);
    return fields;
}

inline TQORIndexDefs FilmIndexes() {
    TQORIndexDefs indexes;
    auto& byTitle = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byTitle.Name = "ByTitle";
    byTitle.Columns.push_back({"Title", false, true, 40});
    return indexes;
}
