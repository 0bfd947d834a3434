#pragma once
// The catalogue's Details table for tests: its 32 fields and two indexes on the leading 20 bytes
// of Title and of Category then Title.
#include <utility>

#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"

// The catalogue's table: strings, a memo and a Boolean.
inline TQORFieldDefs CatalogueFields() {
    TQORFieldDefs fields;
    const std::pair<const char*, int> strings[] = {
        {"Title", 50}, {"Category", 30}, {"Director", 20}, {"Producer", 20}, {"Format", 20}, {"Runtime", 20},
        {"User1", 30}, {"User2", 30},    {"User3", 30},    {"User4", 30},    {"Rated", 20},  {"Rating", 20}};
    for (const auto& [name, size] : strings)
        fields.AddField(name, fdtString, size);
    fields.AddField("Summary", fdtMemo);
    const std::pair<const char*, int> more[] = {
        {"Star1", 30}, {"Star2", 30}, {"Star3", 30},     {"Star4", 30},   {"Year", 20},
        {"Speed", 20}, {"Sound", 20}, {"Close_cap", 20}, {"Content", 20}, {"Price", 20}};
    for (const auto& [name, size] : more)
        fields.AddField(name, fdtString, size);
    fields.AddField("Marked", fdtLogical);
    const std::pair<const char*, int> rest[] = {{"Multiset", 20}, {"Tapes", 20},    {"Av_clip", 20},
                                                {"Picture", 20},  {"Surround", 20}, {"Clipfile", 100},
                                                {"Display", 20},  {"ID", 20}};
    for (const auto& [name, size] : rest)
        fields.AddField(name, fdtString, size);
    return fields;
}

// Title order, and category then title, both without regard to case.
inline TQORIndexDefs CatalogueIndexes() {
    TQORIndexDefs indexes;
    auto& byTitle = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byTitle.Name = "ByTitle";
    byTitle.Columns.push_back({"Title", false, true, 20});
    auto& byCategory = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byCategory.Name = "ByCategory";
    byCategory.Columns.push_back({"Category", false, true, 20});
    byCategory.Columns.push_back({"Title", false, true, 20});
    return indexes;
}
