#pragma once
// LIKE pattern matching. The pattern language, position by position:
//   - when the rest of the pattern is exactly "%", the match succeeds (also on an exhausted value);
//   - an exhausted value matches only an exhausted pattern;
//   - "%" matches any run of characters, but the rest of the pattern after it must start at a
//     character of the value: the empty rest of the value is not tried, so "%%" and "a%%" need
//     at least one character where the second "%" stands;
//   - "_" matches any one character;
//   - the escape character takes the next pattern character literally ("%" and "_" are never
//     escape characters, they keep their meaning first); an escape at the end of the pattern
//     matches nothing;
//   - any other character must equal the value character as a one-character string under the
//     engine's collation (ignoring case when asked), so canonically equivalent and ignorable
//     characters follow the collation's rules;
//   - a value character left over after the pattern ends fails the match.
// The matcher works on characters (code points), never on bytes, and takes time proportional to
// the product of the value's and the pattern's lengths whatever the pattern (no backtracking).
#include <optional>
#include <string>
#include <string_view>

class TQORLikeMatcher {
public:
    // UTF-8 text. A byte that starts no valid sequence is a character of its own that only equals
    // the same byte.
    static bool Match(std::string_view value, std::string_view pattern, std::optional<char32_t> escape,
                      bool caseInsensitive);
    // UTF-16 text; a surrogate pair is one character.
    static bool Match(std::u16string_view value, std::u16string_view pattern, std::optional<char32_t> escape,
                      bool caseInsensitive);
    // The first character of an escape text, nothing for an empty text.
    static std::optional<char32_t> EscapeOf(std::string_view text);
    static std::optional<char32_t> EscapeOf(std::u16string_view text);

    // The collation equality of two decoded characters that Match uses.
    static bool SameChar(char32_t a, char32_t b, bool caseInsensitive);
    static std::u32string Decode(std::string_view utf8);
    static std::u32string Decode(std::u16string_view utf16);
};
