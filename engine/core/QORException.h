#pragma once
// The engine's exception: a five-digit code and a message. The full text is the formatted
// message, " - Native error: " and the code written with five digits; when the arguments do
// not fit the format, the unformatted message followed by " Arguments are invalid!".
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/QORFormat.h"

class EQORException : public std::exception {
public:
    template <typename... Args>
    requires(std::is_constructible_v<TQORFormatArg, Args>&&...)
        EQORException(int code, std::string_view format, Args&&... args)
        : EQORException(code, format,
                        std::vector<TQORFormatArg>{TQORFormatArg(std::forward<Args>(args))...}) {}

    EQORException(int code, std::string_view format, const std::vector<TQORFormatArg>& args);

    int Code() const noexcept { return code_; }
    // The message without the native-error suffix.
    const std::string& Text() const noexcept { return text_; }
    // The whole text as shown to a user.
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    int code_;
    std::string text_;
    std::string message_;
};
