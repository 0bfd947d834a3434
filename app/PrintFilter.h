#pragma once
// What the print dialog prints, and the filter each choice puts on the report tables.
#include <optional>
#include <string>

enum class TPrintWhat { SelectedEntry, SelectedCategory, MarkedEntries, EntireLibrary };

// text as a filter's string constant: in single quotes, each single quote inside doubled.
std::string QuoteFilterText(const std::string& text);

// The filter for a choice; none for "Entire Library", which prints with the filter off.
std::optional<std::string> PrintFilter(TPrintWhat what, const std::string& selectedTitle,
                                       const std::string& selectedCategory);
