#include "engine/sql/expr/QORLikeMatcher.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/os/QORCollation.h"

namespace {

// Bytes that start no valid UTF-8 sequence are kept apart from every code point.
constexpr char32_t kRawByteBase = 0x110000;

bool IsAsciiAlnum(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char32_t AsciiLower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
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

// SameChar remembered per pair for one match: the collator is asked at most once for each pair
// of distinct characters of the value and the pattern.
class CachedEqual {
public:
    explicit CachedEqual(bool caseInsensitive) : caseInsensitive_(caseInsensitive) {}
    bool operator()(char32_t a, char32_t b) {
        if (a == b) return true;
        const auto key = (static_cast<std::uint64_t>(a) << 32) | b;
        const auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;
        const bool same = TQORLikeMatcher::SameChar(a, b, caseInsensitive_);
        cache_.emplace(key, same);
        return same;
    }

private:
    bool caseInsensitive_;
    std::unordered_map<std::uint64_t, bool> cache_;
};

} // namespace

std::u32string TQORLikeMatcher::Decode(std::string_view utf8) {
    std::u32string chars;
    chars.reserve(utf8.size());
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
    return chars;
}

std::u32string TQORLikeMatcher::Decode(std::u16string_view utf16) {
    std::u32string chars;
    chars.reserve(utf16.size());
    const auto length = static_cast<std::int32_t>(utf16.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(utf16.data(), i, length, c);
        chars.push_back(static_cast<char32_t>(c));
    }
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
    // Distinct ASCII letters and digits never collate equal, except letter cases when ignoring case.
    if (IsAsciiAlnum(a) && IsAsciiAlnum(b)) return caseInsensitive && AsciiLower(a) == AsciiLower(b);
    const auto r = TQORCollation::Compare(Encode(a), Encode(b), caseInsensitive);
    return r && *r == 0;
}

// M(i, j) is the outcome of matching the value from character i against the pattern from
// character j. Rows are computed from the end of the value backwards, each row from the end of
// the pattern backwards. A "%" at j needs M(k, j + 1) for some k in [i, n - 1], which is the
// running OR S(i, j + 1) = M(i, j + 1) or S(i + 1, j + 1) over the rows already done, so every
// cell costs O(1) and the whole match O(n * m).
bool TQORLikeMatcher::MatchChars(std::u32string_view value, std::u32string_view pattern,
                                 std::optional<char32_t> escape, const CharEqual& equal) {
    const std::size_t n = value.size(), m = pattern.size();
    const bool restIsPercent = m > 0 && pattern[m - 1] == U'%';
    // Row i + 1 of M and S, then row i.
    std::vector<char> next(m + 1), row(m + 1), nextAny(m + 1, 0), rowAny(m + 1);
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

bool TQORLikeMatcher::Match(std::string_view value, std::string_view pattern, std::optional<char32_t> escape,
                            bool caseInsensitive) {
    CachedEqual equal(caseInsensitive);
    return MatchChars(Decode(value), Decode(pattern), escape, std::ref(equal));
}

bool TQORLikeMatcher::Match(std::u16string_view value, std::u16string_view pattern,
                            std::optional<char32_t> escape, bool caseInsensitive) {
    CachedEqual equal(caseInsensitive);
    return MatchChars(Decode(value), Decode(pattern), escape, std::ref(equal));
}
