/*
 * Builds the exception's two strings from a code, a catalogue format and arguments, and checks at
 * compile time the catalogue order that the header's binary search depends on.
 */
#include "engine/core/QORException.h"

#include <cstdio>

// The look-up halves the catalogue: it must be sorted, each code once.
static_assert([] {
    for (std::size_t i = 1; i < std::size(kQORErrorCatalogue); ++i)
        if (kQORErrorCatalogue[i - 1].code >= kQORErrorCatalogue[i].code) return false;
    return true;
}(), "the error catalogue must be sorted by code, each code once");

EQORException::EQORException(int code, TQORErrorFormat errorFormat, const std::vector<TQORFormatArg>& args)
    : code_(code) {
    const std::string_view format = errorFormat.text;
    if (auto formatted = QORTryFormat(format, args))
        text_ = std::move(*formatted);
    else
        text_ = std::string(format) + " Arguments are invalid!";
    char digits[16];
    // The precision pads to at least five digits, so code 301 gives 00301; sixteen bytes hold any
    // int.
    std::snprintf(digits, sizeof digits, "%.5d", code);
    message_ = text_ + " - Native error: " + digits;
}
