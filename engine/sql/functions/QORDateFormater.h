#pragma once
// The date format language of TODATE and TOSTRING. A format is compiled once into steps: a quoted
// run ('...' or "...") is literal text; elsewhere the longest element that matches at the current
// position, ignoring case, is taken, and any other character is literal text.
//
//   element      formats as                            parses as
//   YYYY, YEAR   four-digit year                       4 digits
//   YY           two-digit year                        2 digits; below 30 is 20xx, else 19xx
//   Q            quarter 1..4                          1 digit, ignored
//   MONTH, MON   long, short English month name        skipped by the element's length
//   MM, M        month, with, without leading zero     2 digits; M 1 digit unless 2 follow
//   RM           month in Roman numerals I..XII        skipped by the element's length
//   DDD, DAY     short, long English day name          skipped by the element's length
//   DD, D        day, with, without leading zero       2 digits; D 1 digit unless 2 follow
//   DY           day of the year, 1 for 1 January     skipped by the element's length
//   DW           day of the week, 1 Monday..7 Sunday   skipped by the element's length
//   HH12, HH     hour of a 12-hour clock, 2 digits     hour, 1 digit unless 2 follow
//   HH24         hour, 2 digits                        2 digits
//   H12, H       12-hour clock hour, no leading zero   skipped by the element's length
//   H24          hour without leading zero             1 digit unless 2 follow
//   NN, N        minutes, with, without leading zero   2 digits; N 1 digit unless 2 follow
//   SS, S        seconds, with, without leading zero   2 digits; S 1 digit unless 2 follow
//   AMPM         "AM" before noon, "PM" from noon      "AM" or "PM" in any case, else 30129;
//                                                      PM makes hours 1..11 afternoon hours and
//                                                      AM makes 12 midnight
//   literal      copied                                skipped by its length
//
// Parsing reads the input from left to right in step order. When the year, the month or the day
// is missing or zero, the date part is the zero date (1899-12-30) and only the time counts. Input
// that does not fit the format (no digits where digits are expected, too short) and a date outside
// the calendar (month 13, 30 February) or a time outside the day (hour 24, minute 60) parse to
// nothing, and TODATE gives NULL; only a wrong AM/PM word raises (30129). Text after the last
// step is ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/QORDataTypes.h"
#include "engine/core/QORVariant.h"

class TDateFormater {
public:
    explicit TDateFormater(std::string_view format);

    // The text of value, a day number and milliseconds; the empty-date marker stands for the zero
    // date. Nothing when the day lies outside the calendar or the time outside the day.
    std::optional<std::string> Format(TQORDateTimeStamp value) const;
    // TOSTRING's result size: 4 for YYYY, YEAR and RM, 1 for Q, 9 for MONTH, 3 for MON, DDD and
    // DY, 12 for DAY, a literal's length, 2 for every other element.
    std::int32_t FormattedSize() const;

    // The day number and milliseconds that text spells in this format (see above).
    std::optional<TQORDateTimeStamp> Parse(std::string_view text) const;
    // TODATE's result type: fdtDate with date elements only, fdtTime with time elements only
    // (HH12 to AMPM), otherwise fdtDateTime.
    TQORFieldDataType ParsedType() const;

    enum class Element : std::uint8_t;

private:
    struct Step {
        Element element;
        std::string literal; // the text of a literal step
    };
    std::vector<Step> steps_;
};
