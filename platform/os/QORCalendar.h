#pragma once
// The proleptic Gregorian calendar in the engine's day numbers: day 1 is 0001-01-01, so the
// platform date value 0 (1899-12-30) is day 693594. Years 1..9999 are supported.
#include <cstdint>
#include <optional>

struct TQORCivilDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

class TQORCalendar {
public:
    static constexpr std::int32_t FirstDay = 1;      // 0001-01-01
    static constexpr std::int32_t LastDay = 3652059; // 9999-12-31
    static constexpr std::int32_t PlatformDateOffset = 693594;

    // Nothing for an invalid date (month 13, 30 February, year 0).
    static std::optional<std::int32_t> Encode(int year, int month, int day);
    // Nothing outside FirstDay..LastDay.
    static std::optional<TQORCivilDate> Decode(std::int32_t dayNumber);
    static bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
    static int DaysInMonth(int year, int month);
};
