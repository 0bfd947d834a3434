/*
 * Converts between UTF-8 and UTF-16 through ICU, sizing each output to its worst case and
 * shrinking it to the length ICU reports; a conversion error yields an empty string. FittingPrefix
 * and CharCount walk code points with ICU's macros instead of converting.
 */
#include "platform/os/QORTextEncoding.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace {
constexpr UChar32 kReplacement = 0xFFFD;
}

std::u16string TQORTextEncoding::ToUtf16(std::string_view utf8) {
    std::u16string out(utf8.size(), u'\0'); // UTF-16 never needs more units than UTF-8 bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
    // A not-terminated warning still means every unit was written; a real error returns an empty
    // string, not partial text.
    out.resize(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING
                   ? static_cast<std::size_t>(length)
                   : 0);
    return out;
}

std::string TQORTextEncoding::ToUtf8(std::u16string_view utf16) {
    std::string out(utf16.size() * 3, '\0'); // one unit gives at most 3 bytes, a pair 4
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                       static_cast<int32_t>(utf16.size()), kReplacement, nullptr, &status);
    out.resize(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING
                   ? static_cast<std::size_t>(length)
                   : 0);
    return out;
}

std::size_t TQORTextEncoding::FittingPrefix(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8.size();
    int32_t end = static_cast<int32_t>(maxBytes);
    // Move back to the start of the character that the cut would split.
    U8_SET_CP_START(reinterpret_cast<const uint8_t*>(utf8.data()), 0, end);
    return static_cast<std::size_t>(end);
}

std::size_t TQORTextEncoding::FittingPrefix(std::u16string_view utf16, std::size_t maxUnits) {
    if (utf16.size() <= maxUnits) return utf16.size();
    int32_t end = static_cast<int32_t>(maxUnits);
    // Example: u"a😀" is 0061 D83D DE00; with maxUnits 2 index 2 is the trail surrogate, so end
    // moves back to 1.
    U16_SET_CP_START(utf16.data(), 0, end);
    return static_cast<std::size_t>(end);
}

std::size_t TQORTextEncoding::CharCount(std::string_view utf8) {
    std::size_t count = 0;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    while (i < length) {
        // Each step skips one code point; a stray byte still advances at least one position, so
        // the loop always ends.
        U8_FWD_1(reinterpret_cast<const uint8_t*>(utf8.data()), i, length);
        ++count;
    }
    return count;
}

std::size_t TQORTextEncoding::CharCount(std::u16string_view utf16) {
    std::size_t count = 0;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf16.size());
    while (i < length) {
        U16_FWD_1(utf16.data(), i, length);
        ++count;
    }
    return count;
}
