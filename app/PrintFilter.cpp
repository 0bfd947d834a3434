/*
 * Builds the report tables' filter text for each print choice, quoting user text so that a quote
 * inside a title or category cannot end the constant.
 */
#include "app/PrintFilter.h"

// For O'Brien this gives 'O''Brien'; an empty text gives ''.
std::string QuoteFilterText(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

std::optional<std::string> PrintFilter(TPrintWhat what, const std::string& selectedTitle,
                                       const std::string& selectedCategory) {
    switch (what) {
    case TPrintWhat::SelectedEntry:
        return "Title = " + QuoteFilterText(selectedTitle);
    case TPrintWhat::SelectedCategory:
        return "Category = " + QuoteFilterText(selectedCategory);
    case TPrintWhat::MarkedEntries:
        return "Marked = TRUE";
    // Entire Library leaves the switch and gets no filter, as does any value not listed.
    case TPrintWhat::EntireLibrary:
        break;
    }
    return std::nullopt;
}
