#pragma once
// The text forms of dates, times, floats and currency values. They are fixed, not taken from the
// environment, so that a value converts to the same text (and back) on every machine:
//   date       yyyy-mm-dd               (parsing also takes 1..4-digit years, 1..2-digit months and
//                                        days, and "/" or "." as separators)
//   time       hh:nn:ss, with .zzz when the milliseconds are not whole seconds
//                                       (parsing takes h:n, h:n:s and h:n:s.z with 1..3 digits)
//   date-time  the date, a blank, the time (parsing also takes a date alone)
//   numbers    "." as the decimal separator, no thousands separators
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TQORDayTime {
    std::int32_t Day = 0; // day number, see TQORCalendar
    std::int32_t Ms = 0;  // milliseconds since midnight
};

class TQORLocaleFormat {
public:
    static constexpr std::int32_t MsPerDay = 86400000;

    // Nothing when the day number lies outside the calendar or the milliseconds outside a day.
    static std::optional<std::string> DateText(std::int32_t dayNumber);
    static std::optional<std::string> TimeText(std::int32_t ms);
    static std::optional<std::string> DateTimeText(std::int32_t dayNumber, std::int32_t ms);

    // Surrounding blanks are ignored; nothing when the text is no valid date or time.
    static std::optional<std::int32_t> ParseDate(std::string_view text);
    static std::optional<std::int32_t> ParseTime(std::string_view text);
    static std::optional<TQORDayTime> ParseDateTime(std::string_view text);

    // The shortest text that reads back (through ParseFloat) as the same double, or as the same
    // single once the double read is narrowed. The layout is the general format's with 15
    // significant digits (7 for a single), or with as many as the value needs when that is more:
    // exponent notation when the decimal exponent is below -4 or not below that digit count,
    // plain decimals otherwise ("0.1", "100", "1e+20", "0.30000000000000004", "-0", "inf").
    static std::string FloatText(double value);
    static std::string SingleText(float value);
    // Decimal or exponent notation with an optional sign; nothing for anything else.
    static std::optional<double> ParseFloat(std::string_view text);

    // A currency value is a count of ten-thousandths; its text has as many decimals as it needs.
    static std::string CurrencyText(std::int64_t tenThousandths);
    // Plain decimal text; a fifth and further decimals round half away from zero. Nothing for
    // other text or a value outside the 64-bit range of ten-thousandths.
    static std::optional<std::int64_t> ParseCurrency(std::string_view text);
};

// The text without leading and trailing blanks and tabs.
std::string_view QORTrimBlanks(std::string_view s);
