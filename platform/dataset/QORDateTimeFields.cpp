/*
 * Converts date, time and date-time field values between their native buffers, TDateTime variants
 * and locale texts. A date field stores a 32-bit day number, a time field 32-bit milliseconds, and
 * a date-time field a double of total milliseconds. Reads split that double back into a day and
 * milliseconds. Every write goes through WriteDayTime, which range-checks the day before storing
 * the native form. Parsing and formatting are left to TQORLocaleFormat, and text that does not
 * parse raises EDatabaseError.
 */
#include "platform/dataset/QORDateTimeFields.h"

#include <cmath>

#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCalendar.h"
#include "platform/os/QORLocaleFormat.h"

namespace {

constexpr double kMsPerDay = TQORLocaleFormat::MsPerDay;

} // namespace

TVariant TDateTimeField::GetAsVariant() const {
    switch (DataType()) {
    case ftDate: {
        std::int32_t day;
        // A date field holds no time, so the variant is midnight of the stored day.
        return GetData(&day) ? TVariant(TDateTime::FromDayTime(day, 0)) : TVariant();
    }
    case ftTime: {
        std::int32_t ms;
        // A time field holds no day, so its milliseconds are paired with
        // TQORCalendar::PlatformDateOffset as the day.
        return GetData(&ms) ? TVariant(TDateTime::FromDayTime(TQORCalendar::PlatformDateOffset, ms))
                            : TVariant();
    }
    default: {
        double totalMs;
        if (!GetData(&totalMs)) return {};
        // floor, not truncation, so the milliseconds part is never negative: 2.5 days of
        // milliseconds splits into day 2 and half a day, and -0.25 day into day -1 and 0.75 day.
        const double day = std::floor(totalMs / kMsPerDay);
        return TDateTime::FromDayTime(static_cast<std::int32_t>(day),
                                      static_cast<std::int32_t>(totalMs - day * kMsPerDay));
    }
    }
}

void TDateTimeField::WriteDayTime(std::int32_t dayNumber, std::int32_t ms) {
    // Time fields skip the day check because they store no day; SetAsStringValue passes day 0 for
    // them. RangeError throws, so an out-of-range day never reaches the switch.
    if (DataType() != ftTime && (dayNumber < TQORCalendar::FirstDay || dayNumber > TQORCalendar::LastDay))
        RangeError(std::to_string(dayNumber), std::to_string(TQORCalendar::FirstDay),
                   std::to_string(TQORCalendar::LastDay));
    switch (DataType()) {
    case ftDate:
        SetData(&dayNumber);
        break;
    case ftTime:
        SetData(&ms);
        break;
    default: {
        // kMsPerDay is a double, so the product is computed in double and cannot overflow int32.
        const double totalMs = dayNumber * kMsPerDay + ms;
        SetData(&totalMs);
        break;
    }
    }
}

void TDateTimeField::SetAsVariant(const TVariant& value) {
    // Both parts are passed; WriteDayTime keeps only the part the field's type stores.
    const TDateTime dateTime = value.AsDateTime();
    WriteDayTime(dateTime.DayNumber(), dateTime.TimeMs());
}

std::string TDateTimeField::GetAsStringValue() const {
    const TVariant value = GetAsVariant();
    if (value.IsNull()) return {};
    const TDateTime dateTime = value.AsDateTime();
    std::optional<std::string> text;
    switch (DataType()) {
    case ftDate:
        text = TQORLocaleFormat::DateText(dateTime.DayNumber());
        break;
    case ftTime:
        text = TQORLocaleFormat::TimeText(dateTime.TimeMs());
        break;
    default:
        // A date-time whose TimeMs is 0 is formatted as its date alone.
        text = dateTime.TimeMs() == 0
                   ? TQORLocaleFormat::DateText(dateTime.DayNumber())
                   : TQORLocaleFormat::DateTimeText(dateTime.DayNumber(), dateTime.TimeMs());
        break;
    }
    // A formatter that returns no text yields an empty string.
    return text.value_or(std::string());
}

void TDateTimeField::SetAsStringValue(const std::string& text) {
    // Text of blanks only clears the field instead of being parsed.
    if (QORTrimBlanks(text).empty()) {
        Clear();
        return;
    }
    switch (DataType()) {
    case ftDate: {
        const auto day = TQORLocaleFormat::ParseDate(text);
        if (!day) throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidDate, {text}));
        WriteDayTime(*day, 0);
        break;
    }
    case ftTime: {
        const auto ms = TQORLocaleFormat::ParseTime(text);
        if (!ms) throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidTime, {text}));
        WriteDayTime(0, *ms);
        break;
    }
    default: {
        const auto dayTime = TQORLocaleFormat::ParseDateTime(text);
        if (!dayTime) throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidDateTime, {text}));
        WriteDayTime(dayTime->Day, dayTime->Ms);
        break;
    }
    }
}

// Defaults in characters, used while DisplayWidth is unset (0 or less).
int TDateTimeField::DefaultDisplayWidth() const {
    switch (DataType()) {
    case ftDate:
        return 10;
    case ftTime:
        return 12;
    default:
        return 23;
    }
}
