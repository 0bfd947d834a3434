/*
 * Computes the date functions: the current timestamp, date and time from the local clock, TODATE
 * and TOSTRING through a TDateFormater, and EXTRACT of one part. The constructor a node is built
 * with decides what it holds. The format constructor compiles formater_ once, the part constructor
 * sets part_, and the kind-only one serves the clock functions. Compute dispatches on kind_ and
 * clears value_ to the base of GetDataType before the argument is read, so a NULL argument gives a
 * NULL of the declared type.
 */
#include "engine/sql/functions/QORExprNodeDateFunction.h"

#include <chrono>
#include <ctime>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORCalendar.h"

namespace {

// The day number of the zero date, which also stands in for the empty-date marker.
constexpr std::int32_t kZeroDate = TQORCalendar::PlatformDateOffset;

// The local date and time now.
TQORDateTimeStamp Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r fills local calendar fields; tm_year counts from 1900 and tm_mon from 0, hence
    // the +1900 and +1 below.
    localtime_r(&seconds, &local);
    // The milliseconds come from the epoch count, since to_time_t keeps only whole seconds.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    TQORDateTimeStamp stamp;
    stamp.Date =
        TQORCalendar::Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(kZeroDate);
    // For example 12:34:56.789 gives ((12 * 60 + 34) * 60 + 56) * 1000 + 789 = 45296789.
    stamp.Time =
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + static_cast<std::int32_t>(ms);
    return stamp;
}

// The part of a date-time; nothing outside the calendar or the day.
std::optional<int> PartOf(TQORDateTimeStamp stamp, TQORDatePart part) {
    // The empty-date marker reads as the zero date, so a bare time still yields year, month and
    // day.
    const auto date = TQORCalendar::Decode(stamp.Date == QOR_EMPTY_DATE ? kZeroDate : stamp.Date);
    if (!date || stamp.Time < 0 || stamp.Time >= QOR_MS_PER_DAY) return std::nullopt;
    switch (part) {
    case TQORDatePart::Year:
        return date->Year;
    case TQORDatePart::Month:
        return date->Month;
    case TQORDatePart::Day:
        return date->Day;
    case TQORDatePart::Hour:
        // With Time 45296789 this gives hour 12, minute 754 % 60 = 34 and second 45296 % 60 = 56.
        return stamp.Time / 3600000;
    case TQORDatePart::Minute:
        return stamp.Time / 60000 % 60;
    default:
        // The remaining part is the seconds.
        return stamp.Time / 1000 % 60;
    }
}

} // namespace

TQORExprNodeDateFunction::TQORExprNodeDateFunction(TQORExprKind kind) : TQORExprNode(kind) {}

TQORExprNodeDateFunction::TQORExprNodeDateFunction(TQORExprKind kind, Ptr value, std::string_view format)
    : TQORExprNode(kind, 1, 0, std::move(value)), formater_(std::make_unique<TDateFormater>(format)) {}

TQORExprNodeDateFunction::TQORExprNodeDateFunction(TQORDatePart part, Ptr value)
    : TQORExprNode(ekExtract, 1, 0, std::move(value)), part_(part) {}

const TQORVariant& TQORExprNodeDateFunction::GetValue() {
    TQORUndoGuard clear([&] { value_.Clear(); });
    Compute();
    return value_;
}

void TQORExprNodeDateFunction::Compute() {
    switch (kind_) {
    case ekCurrentTimestamp:
        value_.Clear(bdtDateTime);
        return value_.SetAsDateTimeStamp(Now());
    case ekCurrentDate:
        value_.Clear(bdtDate);
        return value_.SetAsDate(Now().Date);
    case ekCurrentTime:
        value_.Clear(bdtTime);
        return value_.SetAsTime(Now().Time);
    case ekToDate:
    case ekToString:
        // Only the constructor with a format builds these two.
        if (!formater_) throw EQORException(30130, KindName());
        break;
    case ekExtract:
        break;
    default:
        throw EQORException(30130, KindName());
    }
    value_.Clear(TQORTypeCatalogue::BaseTypeOf(GetDataType()));
    const TQORVariant& x = Child(0).GetValue();
    if (x.IsNull()) return;
    switch (kind_) {
    case ekToDate: {
        const auto stamp = formater_->Parse(x.AsString());
        if (!stamp) return;
        // The stored type follows the parsed value: input with only time elements parses to the
        // zero date and gives TIME. A time of exactly 0 gives DATE, and anything else gives
        // DATETIME.
        if (stamp->Date == kZeroDate) {
            value_.Clear(bdtTime);
            return value_.SetAsTime(stamp->Time);
        }
        if (stamp->Time == 0) {
            value_.Clear(bdtDate);
            return value_.SetAsDate(stamp->Date);
        }
        value_.Clear(bdtDateTime);
        return value_.SetAsDateTimeStamp(*stamp);
    }
    case ekToString: {
        const auto text = formater_->Format(x.AsDateTimeStamp());
        // A value that Format cannot render stays NULL.
        if (text) value_.SetAsString(*text);
        return;
    }
    case ekExtract: {
        const auto part = PartOf(x.AsDateTimeStamp(), part_);
        // Each part is small and never negative, so it fits a word.
        if (part) value_.SetAsWord(static_cast<std::uint16_t>(*part));
        return;
    }
    }
}

TQORFieldDataType TQORExprNodeDateFunction::GetDataType() const {
    switch (kind_) {
    case ekCurrentTimestamp:
        return fdtDateTime;
    case ekCurrentDate:
        return fdtDate;
    case ekCurrentTime:
        return fdtTime;
    case ekToDate:
        // Without a formater_ the type is DATETIME.
        return formater_ ? formater_->ParsedType() : TQORFieldDataType(fdtDateTime);
    case ekToString:
        return fdtString;
    case ekExtract:
        return fdtWord;
    default:
        return TQORExprNode::GetDataType();
    }
}

std::int32_t TQORExprNodeDateFunction::GetDataSize() const {
    // Only TOSTRING with a formater_ reports a size; every other kind gives 0.
    return kind_ == ekToString && formater_ ? formater_->FormattedSize() : 0;
}
