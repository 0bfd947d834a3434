#include "engine/sql/expr/QORLikeMatcher.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/os/QORCollation.h"

namespace {

// Bytes that start no valid UTF-8 sequence are kept apart from every code point.
constexpr char32_t kRawByteBase = 0x110000;

char32_t AsciiLower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool IsPrintableAscii(char32_t c) {
    return c >= 0x20 && c < 0x7F;
}

// Two printable ASCII characters need no collator: each has a primary weight of its own, so two of
// them are equal only as the cases of one letter.
bool SamePrintableAscii(char32_t a, char32_t b, bool caseInsensitive) {
    return a == b || (caseInsensitive && AsciiLower(a) == AsciiLower(b));
}

std::u16string Encode(char32_t c) {
    std::u16string s;
    if (c > 0xFFFF) {
        s.push_back(static_cast<char16_t>(U16_LEAD(c)));
        s.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
        s.push_back(static_cast<char16_t>(c));
    }
    return s;
}

// SameChar with the answers of the collator remembered per pair of characters, in each thread,
// so that a filter over many records asks it once for each pair it meets.
class CachedEqual {
public:
    explicit CachedEqual(bool caseInsensitive) : caseInsensitive_(caseInsensitive) {}
    bool operator()(char32_t a, char32_t b) const {
        if (a == b) return true;
        if (IsPrintableAscii(a) && IsPrintableAscii(b)) return SamePrintableAscii(a, b, caseInsensitive_);
        // Bounded: a filter over arbitrary text may meet any number of pairs.
        thread_local std::unordered_map<std::uint64_t, bool> cache[2];
        auto& answers = cache[caseInsensitive_ ? 1 : 0];
        const auto key = (static_cast<std::uint64_t>(a) << 32) | b;
        const auto found = answers.find(key);
        if (found != answers.end()) return found->second;
        if (answers.size() >= 65536) answers.clear();
        const bool same = TQORLikeMatcher::SameChar(a, b, caseInsensitive_);
        answers.emplace(key, same);
        return same;
    }

private:
    bool caseInsensitive_;
};

// The buffers of one thread's matches, kept between them.
struct MatchBuffers {
    std::u32string value, pattern;
    std::vector<char> next, row, nextAny, rowAny;
};

MatchBuffers& Buffers() {
    thread_local MatchBuffers buffers;
    return buffers;
}

} // namespace

namespace {

void DecodeInto(std::string_view utf8, std::u32string& chars) {
    chars.clear();
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            chars.push_back(kRawByteBase + s[start]);
            i = start + 1;
        } else {
            chars.push_back(static_cast<char32_t>(c));
        }
    }
}

void DecodeInto(std::u16string_view utf16, std::u32string& chars) {
    chars.clear();
    const auto length = static_cast<std::int32_t>(utf16.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(utf16.data(), i, length, c);
        chars.push_back(static_cast<char32_t>(c));
    }
}

} // namespace

std::u32string TQORLikeMatcher::Decode(std::string_view utf8) {
    std::u32string chars;
    DecodeInto(utf8, chars);
    return chars;
}

std::u32string TQORLikeMatcher::Decode(std::u16string_view utf16) {
    std::u32string chars;
    DecodeInto(utf16, chars);
    return chars;
}

std::optional<char32_t> TQORLikeMatcher::EscapeOf(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return Decode(text)[0];
}

std::optional<char32_t> TQORLikeMatcher::EscapeOf(std::u16string_view text) {
    if (text.empty()) return std::nullopt;
    return Decode(text)[0];
}

bool TQORLikeMatcher::SameChar(char32_t a, char32_t b, bool caseInsensitive) {
    if (a == b) return true;
    if (a >= kRawByteBase || b >= kRawByteBase) return false;
    if (IsPrintableAscii(a) && IsPrintableAscii(b)) return SamePrintableAscii(a, b, caseInsensitive);
    const auto r = TQORCollation::Compare(Encode(a), Encode(b), caseInsensitive);
    return r && *r == 0;
}

namespace {

// M(i, j) is the outcome of matching the value from character i against the pattern from
// character j. Rows are computed from the end of the value backwards, each row from the end of
// the pattern backwards. A "%" at j needs M(k, j + 1) for some k in [i, n - 1], which is the
// running OR S(i, j + 1) = M(i, j + 1) or S(i + 1, j + 1) over the rows already done, so every
// cell costs O(1) and the whole match O(n * m).
template <typename Text>
bool MatchText(Text valueText, Text patternText, std::optional<char32_t> escape, bool caseInsensitive) {
    MatchBuffers& buffers = Buffers();
    DecodeInto(valueText, buffers.value);
    DecodeInto(patternText, buffers.pattern);
    const std::u32string& value = buffers.value;
    const std::u32string& pattern = buffers.pattern;
    const CachedEqual equal(caseInsensitive);
    const std::size_t n = value.size(), m = pattern.size();
    const bool restIsPercent = m > 0 && pattern[m - 1] == U'%';
    // Row i + 1 of M and S, then row i.
    std::vector<char>& next = buffers.next;
    std::vector<char>& row = buffers.row;
    std::vector<char>& nextAny = buffers.nextAny;
    std::vector<char>& rowAny = buffers.rowAny;
    next.assign(m + 1, 0);
    row.assign(m + 1, 0);
    nextAny.assign(m + 1, 0);
    rowAny.assign(m + 1, 0);
    // Row n: the value is exhausted.
    for (std::size_t j = 0; j <= m; ++j)
        next[j] = (j == m) || (restIsPercent && j == m - 1);
    for (std::size_t i = n; i-- > 0;) {
        const char32_t c = value[i];
        for (std::size_t j = m + 1; j-- > 0;) {
            bool result;
            if (restIsPercent && j == m - 1) {
                result = true;
            } else if (j == m) {
                result = false; // value characters left over
            } else if (pattern[j] == U'%') {
                result = rowAny[j + 1];
            } else if (pattern[j] == U'_') {
                result = next[j + 1];
            } else if (escape && pattern[j] == *escape) {
                result = j + 1 < m && next[j + 2] && equal(c, pattern[j + 1]);
            } else {
                result = next[j + 1] && equal(c, pattern[j]);
            }
            row[j] = result;
            rowAny[j] = result || nextAny[j];
        }
        std::swap(row, next);
        std::swap(rowAny, nextAny);
    }
    return next[0];
}

} // namespace

namespace {

bool AllPrintableAscii(std::string_view text) {
    for (const char c : text)
        if (!IsPrintableAscii(static_cast<unsigned char>(c))) return false;
    return true;
}

// "%text%" with no wildcard or escape inside asks whether text occurs in the value. Over printable
// ASCII on both sides two characters are equal as bytes or as the cases of one letter, so a byte
// search gives the matcher's answer; anything else is left to the matcher (nullopt).
std::optional<bool> MatchAsciiInfix(std::string_view value, std::string_view pattern,
                                    std::optional<char32_t> escape, bool caseInsensitive) {
    // By the rule an empty value matches "%" but not "%%": empty values are left to the matcher.
    if (value.empty() || pattern.size() < 2 || pattern.front() != '%' || pattern.back() != '%')
        return std::nullopt;
    const std::string_view text = pattern.substr(1, pattern.size() - 2);
    for (const char c : text)
        if (c == '%' || c == '_' || (escape && static_cast<char32_t>(static_cast<unsigned char>(c)) == *escape))
            return std::nullopt;
    if (!AllPrintableAscii(text) || !AllPrintableAscii(value)) return std::nullopt;
    if (!caseInsensitive) return value.find(text) != std::string_view::npos;
    const auto sameLetter = [](char a, char b) {
        return AsciiLower(static_cast<unsigned char>(a)) == AsciiLower(static_cast<unsigned char>(b));
    };
    return std::search(value.begin(), value.end(), text.begin(), text.end(), sameLetter) != value.end();
}

} // namespace

bool TQORLikeMatcher::Match(std::string_view value, std::string_view pattern, std::optional<char32_t> escape,
                            bool caseInsensitive) {
    if (const auto infix = MatchAsciiInfix(value, pattern, escape, caseInsensitive)) return *infix;
    return MatchText(value, pattern, escape, caseInsensitive);
}

bool TQORLikeMatcher::Match(std::u16string_view value, std::u16string_view pattern,
                            std::optional<char32_t> escape, bool caseInsensitive) {
    return MatchText(value, pattern, escape, caseInsensitive);
}
