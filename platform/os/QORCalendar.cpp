/*
 * Converts between calendar dates and day numbers counted from 0001-01-01 as day 1. Both
 * directions work in days relative to 1970-01-01, on years that start in March so the leap day
 * falls last, split into 400-year eras of 146097 days; kUnixEpochDay then shifts the result onto
 * the day-number scale.
 */
#include "platform/os/QORCalendar.h"

namespace {

// Days from 1970-01-01 (civil-from-days arithmetic on 400-year eras).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months 13 and 14 of the previous year. Example: 1970-01-01
    // becomes year 1969, era 4, day of year 306, and the result is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Day number of 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 719163;

} // namespace

int TQORCalendar::DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<std::int32_t> TQORCalendar::Encode(int year, int month, int day) {
    // DaysInMonth returns 0 for a month outside 1..12, so such months fail the day test.
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    return static_cast<std::int32_t>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixEpochDay);
}

std::optional<TQORCivilDate> TQORCalendar::Decode(std::int32_t dayNumber) {
    if (dayNumber < FirstDay || dayNumber > LastDay) return std::nullopt;
    // z counts days from 0000-03-01; for day 719163 it is 719468, which decodes back to
    // 1970-01-01.
    const std::int64_t z = dayNumber - kUnixEpochDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const auto y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    return TQORCivilDate{y, static_cast<int>(m), static_cast<int>(d)};
}
