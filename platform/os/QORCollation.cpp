#include "platform/os/QORCollation.h"

#include <unicode/ucol.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <stdexcept>

namespace {

// The root locale: the common ordering of all scripts, without any tailoring of a language.
constexpr const char* kCollationLocale = "";

class Collators {
public:
    Collators() {
        caseSensitive_ = Open(UCOL_TERTIARY);
        caseInsensitive_ = Open(UCOL_SECONDARY);
    }
    ~Collators() {
        ucol_close(caseSensitive_);
        ucol_close(caseInsensitive_);
    }
    const UCollator* Get(bool caseInsensitive) const {
        return caseInsensitive ? caseInsensitive_ : caseSensitive_;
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
    UCollator* caseSensitive_ = nullptr;
    UCollator* caseInsensitive_ = nullptr;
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
