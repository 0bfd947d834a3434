#include "platform/os/QORCaseMapping.h"

#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <stdexcept>

namespace {

const UCaseMap* CaseMap() {
    static const struct Holder {
        UCaseMap* map;
        Holder() {
            UErrorCode status = U_ZERO_ERROR;
            map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
            if (U_FAILURE(status)) throw std::runtime_error("ICU case mapping unavailable");
        }
        ~Holder() { ucasemap_close(map); }
    } holder;
    return holder.map;
}

using Utf8Mapper = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);
using Utf16Mapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Case mapping may change the length (ß -> SS); one retry with the reported size suffices.
std::string Map8(Utf8Mapper mapper, std::string_view s) {
    std::string out(s.size() + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    auto n = mapper(CaseMap(), out.data(), static_cast<int32_t>(out.size()), s.data(),
                    static_cast<int32_t>(s.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), '\0');
        status = U_ZERO_ERROR;
        n = mapper(CaseMap(), out.data(), n, s.data(), static_cast<int32_t>(s.size()), &status);
    }
    if (U_FAILURE(status)) return std::string(s);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::u16string Map16(Utf16Mapper mapper, std::u16string_view s) {
    std::u16string out(s.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    auto n = mapper(out.data(), static_cast<int32_t>(out.size()), s.data(), static_cast<int32_t>(s.size()),
                    "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        status = U_ZERO_ERROR;
        n = mapper(out.data(), n, s.data(), static_cast<int32_t>(s.size()), "", &status);
    }
    if (U_FAILURE(status)) return std::u16string(s);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace

std::string TQORCaseMapping::Upper(std::string_view s) {
    return Map8(ucasemap_utf8ToUpper, s);
}
std::string TQORCaseMapping::Lower(std::string_view s) {
    return Map8(ucasemap_utf8ToLower, s);
}
std::u16string TQORCaseMapping::Upper(std::u16string_view s) {
    return Map16(u_strToUpper, s);
}
std::u16string TQORCaseMapping::Lower(std::u16string_view s) {
    return Map16(u_strToLower, s);
}

namespace {
bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool TQORCaseMapping::SameText(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && a == b) return true;
    // Case folding maps an ASCII text to its ASCII lower case (other characters may fold to ASCII
    // letters, the Kelvin sign to "k" say, so a text with any of them goes the whole way). Names
    // of tables, fields and indexes are nearly always ASCII, and compared very often.
    if (IsAscii(a) && IsAscii(b))
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return AsciiLower(x) == AsciiLower(y);
               });
    return Map8(ucasemap_utf8FoldCase, a) == Map8(ucasemap_utf8FoldCase, b);
}
