#pragma once
// Message formatting with the engine's format directives: %d %u %x %X (integers), %s (text),
// %f %e %g (floats), %% and optional flags, width and precision ("%.5d", "%-10s").
// Formatting fails, rather than guessing, when a directive does not fit its argument or an
// argument is missing: callers then fall back to the unformatted text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class TQORFormatArg {
public:
    using Value = std::variant<std::int64_t, std::uint64_t, double, std::string>;

    template <typename T>
    requires std::is_integral_v<T> && std::is_signed_v<T> TQORFormatArg(T v)
        : value_(static_cast<std::int64_t>(v)) {}
    template <typename T>
    requires std::is_integral_v<T> && std::is_unsigned_v<T> TQORFormatArg(T v)
        : value_(static_cast<std::uint64_t>(v)) {}
    TQORFormatArg(double v) : value_(v) {}
    TQORFormatArg(std::string v) : value_(std::move(v)) {}
    TQORFormatArg(std::string_view v) : value_(std::string(v)) {}
    TQORFormatArg(const char* v) : value_(std::string(v ? v : "")) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

// Returns the formatted text, or nothing when the arguments do not fit the format.
std::optional<std::string> QORTryFormat(std::string_view format, const std::vector<TQORFormatArg>& args);
