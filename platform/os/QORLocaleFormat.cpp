/*
 * Converts dates, times, floats and currency values to and from fixed text forms that ignore the
 * locale. Digits and Expect move a cursor through the text, ParseDateAt and ParseTimeAt are built
 * from them, and each public Parse method trims blanks, parses from position 0 and accepts only
 * when the cursor ends exactly at the end of the text. Day numbers pass through TQORCalendar both
 * ways, and times are milliseconds since midnight. Currency is an integer count of
 * ten-thousandths, worked on as an unsigned magnitude.
 */
#include "platform/os/QORLocaleFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/os/QORCalendar.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads 1..maxDigits digits at pos.
std::optional<int> Digits(std::string_view s, std::size_t& pos, std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    while (pos < s.size() && IsDigit(s[pos]) && n < maxDigits) {
        value = value * 10 + (s[pos++] - '0');
        ++n;
    }
    // A field is rejected rather than split when more digits follow: with maxDigits 4, "12345"
    // stops after 1234, sees the '5' and fails. The cap also keeps value far from int overflow.
    if (n == 0 || (pos < s.size() && IsDigit(s[pos]))) return std::nullopt;
    return value;
}

// Consumes one character only when it is one of separators; otherwise pos stays where it was,
// which includes the end of the text.
bool Expect(std::string_view s, std::size_t& pos, std::string_view separators) {
    if (pos >= s.size() || separators.find(s[pos]) == std::string_view::npos) return false;
    ++pos;
    return true;
}

// Parses a date at the start of s; pos is left after it.
std::optional<std::int32_t> ParseDateAt(std::string_view s, std::size_t& pos) {
    const auto y = Digits(s, pos, 4);
    if (!y) return std::nullopt;
    // The first separator is remembered so the second one must match it: "2024-5-1" parses,
    // "2024-5/1" does not. The '\0' used at the end of the text never matters, because Expect
    // fails there.
    const char separator = pos < s.size() ? s[pos] : '\0';
    if (!Expect(s, pos, "-/.")) return std::nullopt;
    const auto m = Digits(s, pos, 2);
    if (!m || pos >= s.size() || s[pos] != separator) return std::nullopt;
    ++pos;
    const auto d = Digits(s, pos, 2);
    if (!d) return std::nullopt;
    // Only digit counts and separators are checked here; the day number comes from
    // TQORCalendar::Encode.
    return TQORCalendar::Encode(*y, *m, *d);
}

std::optional<std::int32_t> ParseTimeAt(std::string_view s, std::size_t& pos) {
    const auto h = Digits(s, pos, 2);
    if (!h || !Expect(s, pos, ":")) return std::nullopt;
    const auto n = Digits(s, pos, 2);
    if (!n) return std::nullopt;
    int sec = 0, ms = 0;
    // Seconds are optional, and a fraction is read only after seconds, so "7:05.25" leaves ".25"
    // unread and the caller rejects it.
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        const auto sv = Digits(s, pos, 2);
        if (!sv) return std::nullopt;
        sec = *sv;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            const std::size_t start = pos;
            const auto z = Digits(s, pos, 3);
            if (!z) return std::nullopt;
            ms = *z;
            for (std::size_t i = pos - start; i < 3; ++i)
                ms *= 10; // ".5" is 500 ms
        }
    }
    // Ranges are checked only after every field is read. For example, "7:05:03.25" gives
    // ((7*60+5)*60+3)*1000+250 = 25503250 ms.
    if (*h > 23 || *n > 59 || sec > 59) return std::nullopt;
    return ((*h * 60 + *n) * 60 + sec) * 1000 + ms;
}

} // namespace

std::optional<std::string> TQORLocaleFormat::DateText(std::int32_t dayNumber) {
    const auto d = TQORCalendar::Decode(dayNumber);
    if (!d) return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d->Year, d->Month, d->Day);
    return std::string(text);
}

std::optional<std::string> TQORLocaleFormat::TimeText(std::int32_t ms) {
    // For example, 45296789 ms gives s = 45296, which is "12:34:56.789". Whole seconds leave out
    // the fraction.
    if (ms < 0 || ms >= MsPerDay) return std::nullopt;
    const int s = ms / 1000;
    char text[24];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", s / 3600, s / 60 % 60, s % 60, ms % 1000);
    return std::string(text);
}

std::optional<std::string> TQORLocaleFormat::DateTimeText(std::int32_t dayNumber, std::int32_t ms) {
    auto date = DateText(dayNumber);
    auto time = TimeText(ms);
    if (!date || !time) return std::nullopt;
    return *date + " " + *time;
}

std::optional<std::int32_t> TQORLocaleFormat::ParseDate(std::string_view text) {
    text = QORTrimBlanks(text);
    std::size_t pos = 0;
    auto day = ParseDateAt(text, pos);
    // Trailing text after a valid date, such as "2024-01-02x", makes the parse fail instead of
    // being ignored.
    return day && pos == text.size() ? day : std::nullopt;
}

std::optional<std::int32_t> TQORLocaleFormat::ParseTime(std::string_view text) {
    text = QORTrimBlanks(text);
    std::size_t pos = 0;
    auto ms = ParseTimeAt(text, pos);
    return ms && pos == text.size() ? ms : std::nullopt;
}

std::optional<TQORDayTime> TQORLocaleFormat::ParseDateTime(std::string_view text) {
    text = QORTrimBlanks(text);
    std::size_t pos = 0;
    const auto day = ParseDateAt(text, pos);
    if (!day) return std::nullopt;
    if (pos == text.size()) return TQORDayTime{*day, 0};
    if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
    // Any run of blanks and 'T's separates the date from the time, so "2024-01-02T10:00" and
    // "2024-01-02 T 10:00" both parse. A date with no time reads as midnight.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T'))
        ++pos;
    const auto ms = ParseTimeAt(text, pos);
    if (!ms || pos != text.size()) return std::nullopt;
    return TQORDayTime{*day, *ms};
}

namespace {

// The shortest round-trip digits come from to_chars in exponent notation; the same digits are
// written as plain decimals when the general format with generalDigits (or more, as needed)
// would. Plain decimals then need at most 17 integer digits or 4 leading zeros, so the text stays
// short.
template <typename T> std::string ShortestText(T value, int generalDigits) {
    char text[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same value, in
    // both the scientific and the fixed form.
    const auto scientific = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string_view shortest(text, static_cast<std::size_t>(scientific.ptr - text));
    const std::size_t e = shortest.find('e');
    if (e == std::string_view::npos) return std::string(shortest); // inf, nan
    int digits = 0;
    for (const char c : shortest.substr(0, e))
        digits += IsDigit(c) ? 1 : 0;
    std::string_view exponentText = shortest.substr(e + 1);
    // The exponent is written with a sign, as in "e+02", and integer from_chars rejects '+', so
    // the sign is dropped first.
    if (exponentText.front() == '+') exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // For example, 123.45 gives "1.2345e+02": 5 digits and exponent 2, which lies inside [-4, 15),
    // so the result is "123.45". 1e20 has exponent 20 and stays "1e+20".
    if (exponent < -4 || exponent >= std::max(digits, generalDigits)) return std::string(shortest);
    const auto fixed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, fixed.ptr);
}

} // namespace

std::string TQORLocaleFormat::FloatText(double value) {
    return ShortestText(value, 15);
}

std::string TQORLocaleFormat::SingleText(float value) {
    return ShortestText(value, 7);
}

std::optional<double> TQORLocaleFormat::ParseFloat(std::string_view text) {
    text = QORTrimBlanks(text);
    // from_chars does not accept a leading '+', so one is removed here. A second one, as in "++1",
    // is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    // from_chars never consults the C locale: "." is the separator whatever LC_NUMERIC says.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A value outside the double range makes from_chars report an error, and any unread trailing
    // character also yields nothing.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string TQORLocaleFormat::CurrencyText(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Work on the magnitude unsigned: the smallest 64-bit value has no positive counterpart.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                       : static_cast<std::uint64_t>(tenThousandths);
    // For example, -12345 gives "-1" with fraction 2345, so "-1.2345". 15000 gives "1.5" once the
    // trailing zeros of "5000" are cut.
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04u", fraction);
        std::string decimals(digits);
        while (decimals.back() == '0')
            decimals.pop_back();
        text += "." + decimals;
    }
    return text;
}

std::optional<std::int64_t> TQORLocaleFormat::ParseCurrency(std::string_view text) {
    text = QORTrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t pos = 0;
    // The integer loop stops as soon as the value passes 2^64, and at most four more decimal
    // places follow, so the value stays far below 2^128 and never wraps.
    unsigned __int128 value = 0;
    std::size_t digits = 0, decimals = 0;
    bool roundUp = false;
    // digits counts integer and decimal digits together, so ".5" and "5." are accepted but "." is
    // not.
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits) {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        if (value > (static_cast<unsigned __int128>(1) << 64)) return std::nullopt;
    }
    if (pos < text.size() && text[pos] == '.') {
        for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits) {
            if (decimals < 4) {
                value = value * 10 + static_cast<unsigned>(text[pos] - '0');
                ++decimals;
            } else if (decimals++ == 4) {
                roundUp = text[pos] >= '5';
            }
        }
    }
    if (digits == 0 || pos != text.size()) return std::nullopt;
    for (; decimals < 4; ++decimals)
        value *= 10;
    if (roundUp) ++value;
    const unsigned __int128 limit =
        negative ? (static_cast<unsigned __int128>(1) << 63) : (static_cast<unsigned __int128>(1) << 63) - 1;
    if (value > limit) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(value))
                    : static_cast<std::int64_t>(value);
}

std::string_view QORTrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}
