#pragma once
// The engine's exception: a five-digit code and a message. The full text is the formatted
// message, " - Native error: " and the code written with five digits; when the arguments do
// not fit the format, the unformatted message followed by " Arguments are invalid!".
//
// Messages come from the error catalogue (QORErrorCatalogue.h): a raise site names a code of the
// catalogue, EQORException(20166, pageNo, count), or a code chosen at run time with a named text,
// EQORException(code, QORErrorTexts::kTableIsLocked).
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/QORErrorCatalogue.h"
#include "engine/core/QORFormat.h"

// The position of a catalogue code in the catalogue, or the catalogue's size for a code without
// a text of its own. (A position, not a pointer: the undefined-behaviour sanitizer's checks on
// pointer comparisons would keep a pointer result from being a constant expression.)
constexpr std::size_t QORFindErrorText(int code) {
    std::size_t low = 0, high = std::size(kQORErrorCatalogue);
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (kQORErrorCatalogue[middle].code < code)
            low = middle + 1;
        else
            high = middle;
    }
    return low < std::size(kQORErrorCatalogue) && kQORErrorCatalogue[low].code == code
               ? low
               : std::size(kQORErrorCatalogue);
}

// A code written at a raise site. It must be listed in the catalogue: a site naming any other
// code does not compile (the lookup is not a constant expression then).
class TQORErrorCode {
public:
    consteval TQORErrorCode(int code) : index_(QORFindErrorText(code)) {
        if (index_ == std::size(kQORErrorCatalogue)) NotInTheErrorCatalogue();
    }
    int Code() const { return kQORErrorCatalogue[index_].code; }
    std::string_view Format() const { return kQORErrorCatalogue[index_].format; }

private:
    static void NotInTheErrorCatalogue() {}
    std::size_t index_;
};

class EQORException : public std::exception {
public:
    template <typename... Args>
    requires(std::is_constructible_v<TQORFormatArg, Args>&&...)
        EQORException(TQORErrorCode code, Args&&... args)
        : EQORException(code.Code(), TQORErrorFormat{code.Format()},
                        std::vector<TQORFormatArg>{TQORFormatArg(std::forward<Args>(args))...}) {}

    template <typename... Args>
    requires(std::is_constructible_v<TQORFormatArg, Args>&&...)
        EQORException(int code, TQORErrorFormat format, Args&&... args)
        : EQORException(code, format,
                        std::vector<TQORFormatArg>{TQORFormatArg(std::forward<Args>(args))...}) {}

    EQORException(int code, TQORErrorFormat format, const std::vector<TQORFormatArg>& args);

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
