#pragma once
// A value as fields, parameters and searches pass it around: null, Boolean, a 64-bit integer, a
// double, a currency amount, a UTF-8 string, a date-time, raw bytes, or an array of values (the key
// values of a search over several fields). Conversions between the kinds follow the text forms of
// platform/os's locale formatting and raise EDatabaseError when a value does not convert.
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// A currency amount in ten-thousandths (four fixed decimals).
struct TCurrency {
    std::int64_t TenThousandths = 0;
    friend bool operator==(TCurrency a, TCurrency b) = default;
};

// The framework's date-time: days since 1899-12-30 with the time of day as the fraction.
struct TDateTime {
    static constexpr double MsPerDay = 86400000.0;

    double Value = 0;

    // From a calendar day number (day 1 = 0001-01-01) and milliseconds since midnight.
    static TDateTime FromDayTime(std::int32_t dayNumber, std::int32_t ms);
    // The calendar day number and the milliseconds of the day; the milliseconds are rounded to
    // the nearest one, carrying into the next day at midnight.
    std::int32_t DayNumber() const;
    std::int32_t TimeMs() const;
    friend bool operator==(TDateTime a, TDateTime b) = default;
};

using TBytes = std::vector<std::uint8_t>;

enum class TVariantType { Null, Boolean, Integer, Float, Currency, String, DateTime, Bytes, Array };

class TVariant {
public:
    TVariant() = default;
    TVariant(bool value) : value_(value) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    TVariant(T value) : value_(static_cast<std::int64_t>(value)) {}
    TVariant(double value) : value_(value) {}
    TVariant(TCurrency value) : value_(value) {}
    TVariant(std::string value) : value_(std::move(value)) {}
    TVariant(const char* value) : value_(std::string(value)) {}
    TVariant(TDateTime value) : value_(value) {}
    TVariant(TBytes value) : value_(std::move(value)) {}
    TVariant(std::vector<TVariant> values) : value_(std::move(values)) {}

    TVariantType Type() const { return static_cast<TVariantType>(value_.index()); }
    bool IsNull() const { return Type() == TVariantType::Null; }
    bool IsArray() const { return Type() == TVariantType::Array; }

    // Conversions; a null value converts only to the empty string and the empty byte string.
    bool AsBoolean() const;
    std::int64_t AsInt64() const;
    double AsFloat() const;
    TCurrency AsCurrency() const;
    std::string AsString() const;
    TDateTime AsDateTime() const;
    TBytes AsBytes() const;
    // The elements of an array; any other value is an array of itself.
    std::vector<TVariant> AsArray() const;

    static const char* TypeName(TVariantType type);
    friend bool operator==(const TVariant& a, const TVariant& b) { return a.value_ == b.value_; }

private:
    [[noreturn]] void ConversionError(TVariantType target) const;

    std::variant<std::monostate, bool, std::int64_t, double, TCurrency, std::string, TDateTime, TBytes,
                 std::vector<TVariant>>
        value_;
};
