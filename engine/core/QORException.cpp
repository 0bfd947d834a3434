#include "engine/core/QORException.h"

#include <cstdio>

EQORException::EQORException(int code, std::string_view format, const std::vector<TQORFormatArg>& args)
    : code_(code) {
    if (auto formatted = QORTryFormat(format, args))
        text_ = std::move(*formatted);
    else
        text_ = std::string(format) + " Arguments are invalid!";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.5d", code);
    message_ = text_ + " - Native error: " + digits;
}
