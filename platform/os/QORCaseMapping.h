#pragma once
// Upper and lower case and case-insensitive equality with ICU and a fixed locale (the root
// locale: no language-specific rules such as the Turkish dotless i), the same for UTF-8 and
// UTF-16. Invalid UTF-8 sequences are kept as they are.
#include <string>
#include <string_view>

class TQORCaseMapping {
public:
    static std::string Upper(std::string_view s);
    static std::string Lower(std::string_view s);
    static std::u16string Upper(std::u16string_view s);
    static std::u16string Lower(std::u16string_view s);
    // Equal after full case folding ("Straße" equals "STRASSE").
    static bool SameText(std::string_view a, std::string_view b);
};
