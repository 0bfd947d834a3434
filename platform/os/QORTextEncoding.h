#pragma once
// Narrow strings are UTF-8, wide strings UTF-16. Conversions between them are lossless for valid
// text; an invalid sequence becomes U+FFFD. Cutting a UTF-8 string to a byte capacity never splits
// a character.
#include <cstddef>
#include <string>
#include <string_view>

class TQORTextEncoding {
public:
    static std::u16string ToUtf16(std::string_view utf8);
    static std::string ToUtf8(std::u16string_view utf16);
    // The longest prefix of text that fits into maxBytes bytes and ends on a character boundary.
    static std::size_t FittingPrefix(std::string_view utf8, std::size_t maxBytes);
    static std::size_t FittingPrefix(std::u16string_view utf16, std::size_t maxUnits);
    // Number of characters (code points).
    static std::size_t CharCount(std::string_view utf8);
    static std::size_t CharCount(std::u16string_view utf16);
};
