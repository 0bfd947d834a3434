/*
 * Implements the TVariant conversions and the split of a TDateTime into a day and its
 * milliseconds. Each As method switches on the held kind. It returns the value when the kind
 * matches, converts numbers arithmetically, and parses strings through TQORLocaleFormat or
 * ParseInt64. For kinds it cannot convert it calls ConversionError, which throws EDatabaseError
 * naming both kinds. Parse and range failures also throw EDatabaseError quoting the text, and
 * currency stays an integer count of ten-thousandths.
 */
#include "platform/dataset/QORVariant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCalendar.h"
#include "platform/os/QORLocaleFormat.h"

namespace {

// The TCurrency scale: an amount of 1.5 is held as 15000.
constexpr std::int64_t kTenThousand = 10000;

// Doubles in this open range convert to a 64-bit integer without overflow.
constexpr double kInt64Limit = 9223372036854775808.0;

// std::round sends halves away from zero, 2.5 to 3 and -2.5 to -3; the negated test also rejects
// NaN, since every comparison with NaN is false.
std::int64_t RoundToInt64(double value, const std::string& text) {
    const double rounded = std::round(value);
    if (!(rounded > -kInt64Limit && rounded < kInt64Limit))
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kIntegerOverflow, {text}));
    return static_cast<std::int64_t>(rounded);
}

// Compares byte by byte with std::tolower, so only single-byte letters fold; used for the literals
// true and false.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Accepts surrounding blanks and one leading '+', which std::from_chars alone rejects; the rest
// must parse completely, so "12a", an empty text and values past the int64 range all throw
// kInvalidInteger.
std::int64_t ParseInt64(const std::string& text) {
    std::string_view digits = QORTrimBlanks(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidInteger, {text}));
    return value;
}

} // namespace

// Example: day 693594 with 43200000 ms gives 0.5, noon of the platform's day zero; the division is
// in double because MsPerDay is a double.
TDateTime TDateTime::FromDayTime(std::int32_t dayNumber, std::int32_t ms) {
    return TDateTime{static_cast<double>(dayNumber - TQORCalendar::PlatformDateOffset) + ms / MsPerDay};
}

// floor keeps negative values right: -0.25 has day -1 and fraction 0.75. A fraction that rounds to
// a full 86400000 ms moves to the next day, matching TimeMs, which reports 0 for it.
std::int32_t TDateTime::DayNumber() const {
    const double day = std::floor(Value);
    const bool carries = std::lround((Value - day) * MsPerDay) >= static_cast<long>(MsPerDay);
    return static_cast<std::int32_t>(day) + TQORCalendar::PlatformDateOffset + (carries ? 1 : 0);
}

std::int32_t TDateTime::TimeMs() const {
    const long ms = std::lround((Value - std::floor(Value)) * MsPerDay);
    return ms >= static_cast<long>(MsPerDay) ? 0 : static_cast<std::int32_t>(ms);
}

const char* TVariant::TypeName(TVariantType type) {
    switch (type) {
    case TVariantType::Null:
        return "Null";
    case TVariantType::Boolean:
        return "Boolean";
    case TVariantType::Integer:
        return "Integer";
    case TVariantType::Float:
        return "Float";
    case TVariantType::Currency:
        return "Currency";
    case TVariantType::String:
        return "String";
    case TVariantType::DateTime:
        return "DateTime";
    case TVariantType::Bytes:
        return "Bytes";
    case TVariantType::Array:
        return "Array";
    }
    return "Unknown";
}

void TVariant::ConversionError(TVariantType target) const {
    throw EDatabaseError(
        QORFormatText(QORDataSetTexts::kVariantConversion, {TypeName(Type()), TypeName(target)}));
}

// Numbers are true when nonzero. A string must read true or false in any case after trimming
// blanks, so "yes" throws. Null, date-time, bytes and arrays raise a conversion error.
bool TVariant::AsBoolean() const {
    switch (Type()) {
    case TVariantType::Boolean:
        return std::get<bool>(value_);
    case TVariantType::Integer:
        return std::get<std::int64_t>(value_) != 0;
    case TVariantType::Float:
        return std::get<double>(value_) != 0;
    case TVariantType::Currency:
        return std::get<TCurrency>(value_).TenThousandths != 0;
    case TVariantType::String: {
        const std::string& text = std::get<std::string>(value_);
        const std::string_view trimmed = QORTrimBlanks(text);
        if (EqualsIgnoringCase(trimmed, "true")) return true;
        if (EqualsIgnoringCase(trimmed, "false")) return false;
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidBoolean, {text}));
    }
    default:
        ConversionError(TVariantType::Boolean);
    }
}

// Boolean gives 0 or 1, Float and DateTime round to nearest through RoundToInt64, and strings
// parse as decimal integers.
std::int64_t TVariant::AsInt64() const {
    switch (Type()) {
    case TVariantType::Boolean:
        return std::get<bool>(value_) ? 1 : 0;
    case TVariantType::Integer:
        return std::get<std::int64_t>(value_);
    case TVariantType::Float:
        return RoundToInt64(std::get<double>(value_), AsString());
    case TVariantType::Currency: {
        const std::int64_t amount = std::get<TCurrency>(value_).TenThousandths;
        // Division truncates toward zero, so rest keeps the sign of amount. 25000 gives 2 and
        // 5000, rounding to 3; -25000 gives -2 and -5000, rounding to -3.
        const std::int64_t whole = amount / kTenThousand, rest = amount % kTenThousand;
        // Half a unit and more rounds away from zero.
        return whole + (rest >= kTenThousand / 2 ? 1 : rest <= -kTenThousand / 2 ? -1 : 0);
    }
    case TVariantType::String:
        return ParseInt64(std::get<std::string>(value_));
    case TVariantType::DateTime:
        return RoundToInt64(std::get<TDateTime>(value_).Value, AsString());
    default:
        ConversionError(TVariantType::Integer);
    }
}

// Currency divides by 10000, so 12345 ten-thousandths give 1.2345; a date-time gives its day count
// with the time as fraction.
double TVariant::AsFloat() const {
    switch (Type()) {
    case TVariantType::Boolean:
        return std::get<bool>(value_) ? 1 : 0;
    case TVariantType::Integer:
        return static_cast<double>(std::get<std::int64_t>(value_));
    case TVariantType::Float:
        return std::get<double>(value_);
    case TVariantType::Currency:
        return std::get<TCurrency>(value_).TenThousandths / double(kTenThousand);
    case TVariantType::String: {
        const std::string& text = std::get<std::string>(value_);
        if (auto value = TQORLocaleFormat::ParseFloat(text)) return *value;
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidFloat, {text}));
    }
    case TVariantType::DateTime:
        return std::get<TDateTime>(value_).Value;
    default:
        ConversionError(TVariantType::Float);
    }
}

TCurrency TVariant::AsCurrency() const {
    switch (Type()) {
    case TVariantType::Currency:
        return std::get<TCurrency>(value_);
    case TVariantType::String: {
        const std::string& text = std::get<std::string>(value_);
        if (auto value = TQORLocaleFormat::ParseCurrency(text)) return TCurrency{*value};
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidCurrency, {text}));
    }
    case TVariantType::Integer: {
        const std::int64_t value = std::get<std::int64_t>(value_);
        // The bounds are the int64 limits divided by 10000, so the product below cannot overflow.
        // The message shows the scaled amount as the integer text with four zeros appended.
        if (value > std::numeric_limits<std::int64_t>::max() / kTenThousand ||
            value < std::numeric_limits<std::int64_t>::min() / kTenThousand)
            throw EDatabaseError(QORFormatText(QORDataSetTexts::kIntegerOverflow, {AsString() + "0000"}));
        return TCurrency{value * kTenThousand};
    }
    case TVariantType::Null:
    case TVariantType::Bytes:
    case TVariantType::Array:
        ConversionError(TVariantType::Currency);
    // Reached by Boolean, Float and DateTime: 1.23456 scales to 12345.6 and rounds to 12346.
    // ConversionError above never returns, so the null, bytes and array cases do not fall into
    // this one.
    default:
        return TCurrency{RoundToInt64(AsFloat() * kTenThousand, AsString())};
    }
}

std::string TVariant::AsString() const {
    switch (Type()) {
    case TVariantType::Null:
        return {};
    case TVariantType::Boolean:
        return std::get<bool>(value_) ? "True" : "False";
    case TVariantType::Integer:
        return std::to_string(std::get<std::int64_t>(value_));
    case TVariantType::Float:
        return TQORLocaleFormat::FloatText(std::get<double>(value_));
    case TVariantType::Currency:
        return TQORLocaleFormat::CurrencyText(std::get<TCurrency>(value_).TenThousandths);
    case TVariantType::String:
        return std::get<std::string>(value_);
    case TVariantType::DateTime: {
        const TDateTime value = std::get<TDateTime>(value_);
        // A date-time at midnight reads as its date alone.
        auto text = value.TimeMs() == 0 ? TQORLocaleFormat::DateText(value.DayNumber())
                                        : TQORLocaleFormat::DateTimeText(value.DayNumber(), value.TimeMs());
        // The formatters give nothing when they cannot render the value, which then raises a
        // conversion error.
        if (!text) ConversionError(TVariantType::String);
        return *text;
    }
    case TVariantType::Bytes: {
        // Each byte becomes one char unchanged, with no UTF-8 check.
        const TBytes& bytes = std::get<TBytes>(value_);
        return std::string(bytes.begin(), bytes.end());
    }
    case TVariantType::Array:
        ConversionError(TVariantType::String);
    }
    return {};
}

// Integer, Float and Currency values are read as the date-time number itself: 2 is 1900-01-01 and
// 2.5 is noon of that day. Boolean, null, bytes and arrays raise a conversion error.
TDateTime TVariant::AsDateTime() const {
    switch (Type()) {
    case TVariantType::DateTime:
        return std::get<TDateTime>(value_);
    case TVariantType::String: {
        const std::string& text = std::get<std::string>(value_);
        if (auto value = TQORLocaleFormat::ParseDateTime(text))
            return TDateTime::FromDayTime(value->Day, value->Ms);
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidDateTime, {text}));
    }
    case TVariantType::Integer:
    case TVariantType::Float:
    case TVariantType::Currency:
        return TDateTime{AsFloat()};
    default:
        ConversionError(TVariantType::DateTime);
    }
}

TBytes TVariant::AsBytes() const {
    switch (Type()) {
    case TVariantType::Null:
        return {};
    case TVariantType::Bytes:
        return std::get<TBytes>(value_);
    case TVariantType::String: {
        const std::string& text = std::get<std::string>(value_);
        return TBytes(text.begin(), text.end());
    }
    default:
        ConversionError(TVariantType::Bytes);
    }
}

// Returns a copy of the elements; any other value, null included, becomes a one-element array.
std::vector<TVariant> TVariant::AsArray() const {
    if (IsArray()) return std::get<std::vector<TVariant>>(value_);
    return {*this};
}
