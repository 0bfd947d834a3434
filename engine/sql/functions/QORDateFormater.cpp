/*
 * Compiles a date/time format string into a list of steps, each either a named element or a run of
 * literal text. Format, FormattedSize, Parse and ParsedType then walk that list in order without
 * changing it. Format turns a timestamp into text, FormattedSize bounds the width of that text,
 * Parse reads text back into a timestamp, and ParsedType tells whether the format holds a date, a
 * time or both. Only the constructor fills steps_. It recognizes an element by the longest
 * case-insensitive match in the element table and treats quoted text as literal.
 */
#include "engine/sql/functions/QORDateFormater.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "engine/core/QORException.h"
#include "platform/os/QORCalendar.h"

// Order matters here: IsDateElement counts every member before HH12 as a date element. A new date
// element must therefore go before HH12 and a new time element after it.
enum class TDateFormater::Element : std::uint8_t {
    // Date elements, up to D.
    YYYY,
    Year,
    YY,
    Q,
    Month,
    Mon,
    MM,
    M,
    RM,
    DDD,
    DD,
    Day,
    DY,
    DW,
    D,
    // Time elements, from HH12.
    HH12,
    HH,
    HH24,
    H12,
    H,
    H24,
    NN,
    N,
    SS,
    S,
    AmPm,
    // A run of fixed text held in the step's literal. It has no entry in kElements, so NameOf
    // gives an empty name for it.
    Literal,
};

namespace {

using Element = TDateFormater::Element;

struct ElementName {
    std::string_view name;
    Element element;
};

// Names are uppercase because StartsWithIgnoringCase upper-cases only the format text. The
// constructor keeps the longest match, so "HH24" reads as HH24 rather than HH followed by "24".
// Among matches of equal length, the earlier entry wins.
constexpr ElementName kElements[] = {
    {"YYYY", Element::YYYY},   {"YEAR", Element::Year}, {"YY", Element::YY},   {"Q", Element::Q},
    {"MONTH", Element::Month}, {"MON", Element::Mon},   {"MM", Element::MM},   {"M", Element::M},
    {"RM", Element::RM},       {"DDD", Element::DDD},   {"DD", Element::DD},   {"DAY", Element::Day},
    {"DY", Element::DY},       {"DW", Element::DW},     {"D", Element::D},     {"HH12", Element::HH12},
    {"HH", Element::HH},       {"HH24", Element::HH24}, {"H12", Element::H12}, {"H", Element::H},
    {"H24", Element::H24},     {"NN", Element::NN},     {"N", Element::N},     {"SS", Element::SS},
    {"S", Element::S},         {"AMPM", Element::AmPm},
};

// The longest name, "September", has 9 characters, the width FormattedSize reserves for MONTH.
constexpr std::string_view kMonthNames[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
// "VIII" is the longest entry at 4 characters, the width reserved for RM.
constexpr std::string_view kRomanMonths[] = {"I",   "II",   "III", "IV", "V",  "VI",
                                             "VII", "VIII", "IX",  "X",  "XI", "XII"};
// Monday first, as DW counts.
constexpr std::string_view kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};

// The platform's zero date, 1899-12-30, as a day number.
constexpr std::int32_t kZeroDate = TQORCalendar::PlatformDateOffset;
constexpr std::int32_t kMsPerHour = 3600000;

// Parse uses the length of this name to skip the text of elements it does not read.
std::string_view NameOf(Element element) {
    for (const auto& e : kElements)
        if (e.element == element) return e.name;
    return {};
}

bool IsDateElement(Element element) {
    return element < Element::HH12;
}

// Only text is upper-cased, so prefix must already be uppercase. A prefix longer than text never
// matches.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Pads with zeros to at least minDigits and never cuts: Number(7, 2) is "07", while Number(2024,
// 2) stays "2024".
std::string Number(int value, int minDigits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", minDigits, value);
    return text;
}

bool IsDigit(std::string_view text, std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// Reads the number of count digits at pos; false when one of them is no digit.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    value = 0;
    // pos moves past every digit read, even when a later one fails, and callers then drop the
    // result. For example, "0930" with count 2 gives 9 and leaves pos at the "3".
    for (std::size_t i = 0; i < count; ++i, ++pos) {
        if (!IsDigit(text, pos)) return false;
        value = value * 10 + (text[pos] - '0');
    }
    return true;
}

// One digit, or two when a second digit follows.
bool ReadOneOrTwoDigits(std::string_view text, std::size_t& pos, int& value) {
    // Two digits are read only when the character after pos is a digit. So "7:" gives 7, "12:"
    // gives 12, and "123" gives 12 with the "3" left for the next step.
    return ReadDigits(text, pos, IsDigit(text, pos + 1) ? 2 : 1, value);
}

} // namespace

TDateFormater::TDateFormater(std::string_view format) {
    const auto appendLiteral = [&](std::string_view text) {
        // Consecutive literal text joins the last Literal step instead of opening a new one, so
        // "--" becomes a single step.
        if (steps_.empty() || steps_.back().element != Element::Literal)
            steps_.push_back({Element::Literal, std::string()});
        steps_.back().literal += text;
    };
    std::size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        // A quote of either kind runs to the next quote of the same kind, or to the end of the
        // format when none follows. The text inside is literal even if it spells an element name,
        // and an empty pair adds nothing.
        if (c == '\'' || c == '"') {
            const auto end = format.find(c, pos + 1);
            const auto stop = end == std::string_view::npos ? format.size() : end;
            if (stop > pos + 1) appendLiteral(format.substr(pos + 1, stop - pos - 1));
            pos = end == std::string_view::npos ? format.size() : end + 1;
            continue;
        }
        const ElementName* longest = nullptr;
        for (const auto& e : kElements)
            if ((!longest || e.name.size() > longest->name.size()) &&
                StartsWithIgnoringCase(format.substr(pos), e.name))
                longest = &e;
        if (longest) {
            steps_.push_back({longest->element, std::string()});
            pos += longest->name.size();
        } else {
            // A character that starts no element name becomes literal text on its own, such as
            // each "/" in "DD/MM/YYYY".
            appendLiteral(format.substr(pos, 1));
            ++pos;
        }
    }
}

std::optional<std::string> TDateFormater::Format(TQORDateTimeStamp value) const {
    // An empty date is formatted as the zero date. A day number that Decode rejects, or a time
    // outside [0, QOR_MS_PER_DAY), gives no text.
    const std::int32_t dayNumber = value.Date == QOR_EMPTY_DATE ? kZeroDate : value.Date;
    const auto date = TQORCalendar::Decode(dayNumber);
    if (!date || value.Time < 0 || value.Time >= QOR_MS_PER_DAY) return std::nullopt;
    const int hour = value.Time / kMsPerHour;
    const int minute = value.Time / 60000 % 60;
    const int second = value.Time / 1000 % 60;
    // Hour 0 and hour 12 both show as 12, and hour 13 shows as 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    // 0001-01-01, day 1, was a Monday.
    const int weekDay = (dayNumber - 1) % 7; // 0 Monday
    // The day of the year counts from 1: January 1 gives 1 and February 1 gives 32.
    const int yearDay = dayNumber - *TQORCalendar::Encode(date->Year, 1, 1) + 1;
    std::string text;
    for (const auto& step : steps_) {
        switch (step.element) {
        case Element::YYYY:
        case Element::Year:
            text += Number(date->Year, 4);
            break;
        case Element::YY:
            // Keeps the last two digits: 2024 gives "24" and 2005 gives "05".
            text += Number(date->Year % 100, 2);
            break;
        case Element::Q:
            // For month 5 the quarter is 4 / 3 + 1 = 2.
            text += Number((date->Month - 1) / 3 + 1, 1);
            break;
        case Element::Month:
            text += kMonthNames[date->Month - 1];
            break;
        case Element::Mon:
            text += kMonthNames[date->Month - 1].substr(0, 3);
            break;
        case Element::MM:
            text += Number(date->Month, 2);
            break;
        case Element::M:
            text += Number(date->Month, 1);
            break;
        case Element::RM:
            text += kRomanMonths[date->Month - 1];
            break;
        case Element::DDD:
            // DDD gives the first three letters of the day name. DY below gives the day of the
            // year, not a day count.
            text += kDayNames[weekDay].substr(0, 3);
            break;
        case Element::DD:
            text += Number(date->Day, 2);
            break;
        case Element::Day:
            text += kDayNames[weekDay];
            break;
        case Element::DY:
            text += Number(yearDay, 1);
            break;
        case Element::DW:
            // Monday is 1 and Sunday is 7.
            text += Number(weekDay + 1, 1);
            break;
        case Element::D:
            text += Number(date->Day, 1);
            break;
        case Element::HH12:
        case Element::HH:
            text += Number(hour12, 2);
            break;
        case Element::HH24:
            text += Number(hour, 2);
            break;
        case Element::H12:
        case Element::H:
            text += Number(hour12, 1);
            break;
        case Element::H24:
            text += Number(hour, 1);
            break;
        case Element::NN:
            text += Number(minute, 2);
            break;
        case Element::N:
            text += Number(minute, 1);
            break;
        case Element::SS:
            text += Number(second, 2);
            break;
        case Element::S:
            text += Number(second, 1);
            break;
        case Element::AmPm:
            // Hours 0 to 11 are AM and hours 12 to 23 are PM.
            text += hour < 12 ? "AM" : "PM";
            break;
        case Element::Literal:
            text += step.literal;
            break;
        }
    }
    return text;
}

std::int32_t TDateFormater::FormattedSize() const {
    // Sums in 64 bits and clamps the total, so a very long literal cannot overflow the int32
    // result.
    std::int64_t size = 0;
    for (const auto& step : steps_) {
        switch (step.element) {
        case Element::YYYY:
        case Element::Year:
        case Element::RM:
            size += 4;
            break;
        case Element::Q:
            size += 1;
            break;
        case Element::Month:
            size += 9;
            break;
        case Element::Mon:
        case Element::DDD:
        case Element::DY: // up to 366
            size += 3;
            break;
        case Element::Day:
            size += 12;
            break;
        case Element::Literal:
            size += static_cast<std::int64_t>(step.literal.size());
            break;
        default:
            // The default covers the numeric elements of at most two digits, plus AMPM.
            size += 2;
        }
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));
}

// Reads the text step by step and gives nothing when an expected digit is missing. Characters
// after the last step are not looked at.
std::optional<TQORDateTimeStamp> TDateFormater::Parse(std::string_view text) const {
    // A field the format does not contain stays 0, and a 0 year, month or day below selects the
    // zero date.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ignored = 0;
    enum class Half { None, AM, PM } half = Half::None;
    std::size_t pos = 0;
    for (const auto& step : steps_) {
        bool ok = true;
        switch (step.element) {
        case Element::YYYY:
        case Element::Year:
            ok = ReadDigits(text, pos, 4, year);
            break;
        case Element::YY:
            ok = ReadDigits(text, pos, 2, year);
            // Two-digit years pivot at 30: "29" becomes 2029 and "30" becomes 1930.
            year += year < 30 ? 2000 : 1900;
            break;
        case Element::Q:
            // The quarter is read only to move pos past it; its value is not used.
            ok = ReadDigits(text, pos, 1, ignored);
            break;
        case Element::MM:
            ok = ReadDigits(text, pos, 2, month);
            break;
        case Element::M:
            ok = ReadOneOrTwoDigits(text, pos, month);
            break;
        case Element::DD:
            ok = ReadDigits(text, pos, 2, day);
            break;
        case Element::D:
            ok = ReadOneOrTwoDigits(text, pos, day);
            break;
        case Element::HH12:
        case Element::HH:
        case Element::H24:
            ok = ReadOneOrTwoDigits(text, pos, hour);
            break;
        case Element::HH24:
            ok = ReadDigits(text, pos, 2, hour);
            break;
        case Element::NN:
            ok = ReadDigits(text, pos, 2, minute);
            break;
        case Element::N:
            ok = ReadOneOrTwoDigits(text, pos, minute);
            break;
        case Element::SS:
            ok = ReadDigits(text, pos, 2, second);
            break;
        case Element::S:
            ok = ReadOneOrTwoDigits(text, pos, second);
            break;
        case Element::AmPm: {
            // pos may already lie past the end after a literal or name skip, and clamping it keeps
            // substr from throwing out_of_range.
            const auto word = text.substr(std::min(pos, text.size()), 2);
            if (StartsWithIgnoringCase(word, "AM") && word.size() == 2)
                half = Half::AM;
            else if (StartsWithIgnoringCase(word, "PM") && word.size() == 2)
                half = Half::PM;
            else
                throw EQORException(30129, std::string(word));
            pos += 2;
            break;
        }
        case Element::Literal:
            // Literal text is skipped by its length; its characters are not compared.
            pos += step.literal.size();
            break;
        default: // names, Roman months, day numbers and the 12-hour hour without leading zero
            // MONTH, for example, moves pos by 5 whatever month name the text holds, and RM moves
            // it by 2.
            pos += NameOf(step.element).size();
        }
        if (!ok) return std::nullopt;
    }
    // 12 AM is midnight and 12 PM noon; PM moves the other hours to the afternoon.
    if (half == Half::PM && hour < 12) hour += 12;
    if (half == Half::AM && hour == 12) hour = 0;
    // Only upper limits need checking, since every field is read from digits and cannot be
    // negative.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    TQORDateTimeStamp stamp;
    stamp.Time = hour * kMsPerHour + minute * 60000 + second * 1000;
    // A time-only format leaves all three at 0 and so yields the zero date.
    if (year == 0 || month == 0 || day == 0) {
        stamp.Date = kZeroDate;
    } else {
        const auto dayNumber = TQORCalendar::Encode(year, month, day);
        // When Encode gives no day number for the year, month and day read, the parse fails.
        if (!dayNumber) return std::nullopt;
        stamp.Date = *dayNumber;
    }
    return stamp;
}

// A format with both kinds of element, or with only literals, is fdtDateTime. AMPM counts as a
// time element.
TQORFieldDataType TDateFormater::ParsedType() const {
    bool date = false, time = false;
    for (const auto& step : steps_) {
        if (step.element == Element::Literal) continue;
        (IsDateElement(step.element) ? date : time) = true;
    }
    if (date && !time) return fdtDate;
    if (time && !date) return fdtTime;
    return fdtDateTime;
}
