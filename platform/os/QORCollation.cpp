#include "platform/os/QORCollation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

// The root locale: the common ordering of all scripts, without any tailoring of a language.
constexpr const char* kCollationLocale = "";

class Collators {
public:
    Collators() {
        caseSensitive_ = Open(UCOL_TERTIARY);
        caseInsensitive_ = Open(UCOL_SECONDARY);
        primary_ = Open(UCOL_PRIMARY);
        for (UChar32 c = 0; c < kLowRange; ++c)
            lowUnsafe_[static_cast<std::size_t>(c)] = HasNonZeroCombiningClass(c);
    }
    ~Collators() {
        ucol_close(caseSensitive_);
        ucol_close(caseInsensitive_);
        ucol_close(primary_);
        if (unsafe_) uset_close(unsafe_);
    }
    const UCollator* Get(bool caseInsensitive) const {
        return caseInsensitive ? caseInsensitive_ : caseSensitive_;
    }
    // Base letters only: no accent or case differences.
    const UCollator* Primary() const { return primary_; }
    // True when c may combine with a neighbour into collation elements other than the two sides'
    // own: c is a combining mark (or decomposes into one), or c begins or continues a contraction.
    // Below U+0300 the only such characters are those with a combining class (no contraction of
    // the root collation involves another, which a test checks), so text of that range is
    // answered without the full set, whose computation costs milliseconds at its first use.
    bool MayCombine(UChar32 c) const {
        if (c >= 0 && c < kLowRange) return lowUnsafe_[static_cast<std::size_t>(c)];
        std::call_once(unsafeOnce_, [this] { unsafe_ = OpenUnsafeSet(caseSensitive_); });
        return uset_contains(unsafe_, c);
    }

private:
    static UCollator* Open(UCollationStrength strength) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open(kCollationLocale, &status);
        if (U_FAILURE(status)) throw std::runtime_error("ICU collator unavailable");
        ucol_setStrength(c, strength);
        // Canonically equivalent texts (composed and decomposed accents) compare equal.
        ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        return c;
    }
    static USet* OpenUnsafeSet(const UCollator* collator) {
        UErrorCode status = U_ZERO_ERROR;
        // Characters whose canonical combining class, first or last, is not 0.
        static const UChar kCombining[] = u"[[:^tccc=0:][:^lccc=0:]]";
        USet* set = uset_openPattern(kCombining, -1, &status);
        USet* contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(collator, contractions, nullptr, false, &status);
        if (U_FAILURE(status)) throw std::runtime_error("ICU collator unavailable");
        // Every character of a contraction but its last is followed by more of it.
        std::u16string text;
        for (std::int32_t i = 0, n = uset_getItemCount(contractions); i < n; ++i) {
            UChar32 start, end;
            status = U_ZERO_ERROR;
            // A range item (length 0) holds single characters, no contraction.
            const std::int32_t length = uset_getItem(contractions, i, &start, &end, nullptr, 0, &status);
            if (length <= 0) continue;
            text.resize(std::size_t(length));
            status = U_ZERO_ERROR;
            uset_getItem(contractions, i, &start, &end, text.data(), length, &status);
            for (std::int32_t j = 0; j < length;) {
                UChar32 c;
                U16_NEXT(text.data(), j, length, c);
                if (j < length) uset_add(set, c);
            }
        }
        uset_close(contractions);
        uset_freeze(set);
        return set;
    }
    UCollator* caseSensitive_ = nullptr;
    UCollator* caseInsensitive_ = nullptr;
    static bool HasNonZeroCombiningClass(UChar32 c) {
        return u_getIntPropertyValue(c, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0 ||
               u_getIntPropertyValue(c, UCHAR_TRAIL_CANONICAL_COMBINING_CLASS) != 0;
    }

    static constexpr UChar32 kLowRange = 0x300;
    UCollator* primary_ = nullptr;
    std::array<bool, kLowRange> lowUnsafe_{};
    mutable std::once_flag unsafeOnce_;
    mutable USet* unsafe_ = nullptr;
};

const Collators& Instance() {
    static const Collators collators;
    return collators;
}

std::int32_t PrefixLength(std::string_view s, int maxChars) {
    auto length = static_cast<std::int32_t>(s.size());
    if (maxChars < 0) return length;
    std::int32_t i = 0;
    U8_FWD_N(reinterpret_cast<const std::uint8_t*>(s.data()), i, length, maxChars);
    return i;
}

std::int32_t PrefixLength(std::u16string_view s, int maxChars) {
    auto length = static_cast<std::int32_t>(s.size());
    if (maxChars < 0) return length;
    std::int32_t i = 0;
    U16_FWD_N(s.data(), i, length, maxChars);
    return i;
}

std::optional<int> Result(UCollationResult r, UErrorCode status) {
    if (U_FAILURE(status)) return std::nullopt;
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Primary (base letter) order; a failure counts as equal, which a caller reads as "cannot tell".
int ComparePrimary(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const auto r = ucol_strcollUTF8(Instance().Primary(), a.data(), static_cast<std::int32_t>(a.size()),
                                    b.data(), static_cast<std::int32_t>(b.size()), &status);
    return Result(r, status).value_or(0);
}

int ComparePrimary(std::u16string_view a, std::u16string_view b) {
    const auto r = ucol_strcoll(Instance().Primary(), a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                                static_cast<std::int32_t>(b.size()));
    return Result(r, U_ZERO_ERROR).value_or(0);
}

// The code point that starts at or before i, and where it starts.
UChar32 PreviousCodePoint(std::string_view s, std::int32_t& i) {
    UChar32 c;
    U8_PREV(reinterpret_cast<const std::uint8_t*>(s.data()), 0, i, c);
    return c;
}
UChar32 PreviousCodePoint(std::u16string_view s, std::int32_t& i) {
    UChar32 c;
    U16_PREV(s.data(), 0, i, c);
    return c;
}

// The longest part of a cut prefix whose collation elements every continuation keeps: it ends at
// a boundary where neither neighbouring character may combine with the other. What was cut off
// may combine with the last kept character, so that character is never part of it.
template <typename View> View StablePart(View s) {
    auto end = static_cast<std::int32_t>(s.size());
    if (end == 0) return s;
    UChar32 after = PreviousCodePoint(s, end); // the last kept character starts at end
    while (end > 0) {
        std::int32_t before = end;
        const UChar32 c = PreviousCodePoint(s, before);
        if (!Instance().MayCombine(after) && !Instance().MayCombine(c)) break;
        after = c;
        end = before;
    }
    return s.substr(0, static_cast<std::size_t>(end));
}

// U+FFFF carries the greatest primary weight of the collation, above every other character.
void AppendGreatest(std::string& s) {
    s += "\xEF\xBF\xBF";
}
void AppendGreatest(std::u16string& s) {
    s += u'\uFFFF';
}
bool HoldsGreatest(std::string_view s) {
    return s.find("\xEF\xBF\xBF") != std::string_view::npos;
}
bool HoldsGreatest(std::u16string_view s) {
    return s.find(u'\uFFFF') != std::u16string_view::npos;
}

// Why this order is safe for cut prefixes: a string's primary weights are compared before any
// accent or case weight, and the primary weights of a whole string begin with those of the
// stable part of any prefix of it. When the stable parts differ in primary weight at a place
// where both have one, every continuation orders the same way. When one stable part's weights
// run out first, its whole string orders first only if it was not cut; a cut one may continue
// with anything, and it still orders first when even its greatest continuation (a U+FFFF) does
// and the other side holds no U+FFFF of its own to match it. Equal primary weights, accents and
// case differences within the prefixes decide nothing: they may be outweighed by what follows.
template <typename View> int DecidePrefixes(View a, bool aCut, View b, bool bCut) {
    const View stableA = aCut ? StablePart(a) : a;
    const View stableB = bCut ? StablePart(b) : b;
    const int r = ComparePrimary(stableA, stableB);
    if (r == 0) return 0;
    const View lesser = r < 0 ? stableA : stableB;
    const View greater = r < 0 ? stableB : stableA;
    if (!(r < 0 ? aCut : bCut)) return r;
    if (HoldsGreatest(greater)) return 0;
    thread_local std::basic_string<typename View::value_type> bound;
    bound.assign(lesser);
    AppendGreatest(bound);
    return ComparePrimary(View(bound), greater) < 0 ? r : 0;
}

} // namespace

std::optional<int> TQORCollation::Compare(std::string_view a, std::string_view b, bool caseInsensitive,
                                          int maxChars) {
    UErrorCode status = U_ZERO_ERROR;
    const auto r = ucol_strcollUTF8(Instance().Get(caseInsensitive), a.data(), PrefixLength(a, maxChars),
                                    b.data(), PrefixLength(b, maxChars), &status);
    return Result(r, status);
}

std::optional<int> TQORCollation::Compare(std::u16string_view a, std::u16string_view b, bool caseInsensitive,
                                          int maxChars) {
    const auto r = ucol_strcoll(Instance().Get(caseInsensitive), a.data(), PrefixLength(a, maxChars),
                                b.data(), PrefixLength(b, maxChars));
    return Result(r, U_ZERO_ERROR);
}

int TQORCollation::ComparePrefixes(std::string_view a, bool aCut, std::string_view b, bool bCut) {
    return DecidePrefixes(a, aCut, b, bCut);
}

int TQORCollation::ComparePrefixes(std::u16string_view a, bool aCut, std::u16string_view b, bool bCut) {
    return DecidePrefixes(a, aCut, b, bCut);
}

namespace {

// The prefix without the characters at its end that may combine with what follows it. A string
// that begins with a prefix of this part keeps the part's primary weights: a following character
// changes a preceding one's weights only through a contraction (whose characters but the last are
// marked) or as a combining mark (marked itself, and without primary weight of its own to move).
template <typename View> View LeadingPart(View s) {
    auto end = static_cast<std::int32_t>(s.size());
    while (end > 0) {
        std::int32_t before = end;
        if (!Instance().MayCombine(PreviousCodePoint(s, before))) break;
        end = before;
    }
    return s.substr(0, static_cast<std::size_t>(end));
}

} // namespace

void TQORCollation::PrefixRange(std::string_view prefix, std::string& lower, std::string& upper) {
    lower.assign(LeadingPart(prefix));
    upper = lower;
    AppendGreatest(upper);
}

void TQORCollation::PrefixRange(std::u16string_view prefix, std::u16string& lower, std::u16string& upper) {
    lower.assign(LeadingPart(prefix));
    upper = lower;
    AppendGreatest(upper);
}

bool TQORCollation::MayCombine(char32_t c) {
    return Instance().MayCombine(static_cast<UChar32>(c));
}
