#pragma once
// The date and time functions.
//   ekCurrentTimestamp  NOW, SYSDATE, CURRENT_TIMESTAMP: the local date and time, DATETIME
//   ekCurrentDate       CURRENT_DATE: today, DATE
//   ekCurrentTime       CURRENT_TIME: the time of day, TIME
//   ekToDate            TODATE(s, format): s parsed by the format (TDateFormater); the type the
//                       format implies, but the value is a TIME when its date part is the zero
//                       date and a DATE when its time part is 0. NULL for input the format does
//                       not fit.
//   ekToString          TOSTRING(x, format): the date-time value of x as text, STRING of the
//                       format's size. NULL when x lies outside the calendar.
//   ekExtract           EXTRACT(part FROM x): the part of x as a WORD; NULL when x lies outside
//                       the calendar.
// x is converted to DATETIME first; a TIME (whose DATETIME form has the empty-date marker) counts
// on the zero date 1899-12-30. NULL in gives NULL out. A kind that the node does not compute
// raises 30130 "Unknown operator: '%s'".
#include <memory>
#include <string_view>

#include "engine/sql/expr/QORExprNode.h"
#include "engine/sql/functions/QORDateFormater.h"

// The parts of EXTRACT, in their stored order.
enum class TQORDatePart : std::uint8_t { Year, Month, Day, Hour, Minute, Second };

class TQORExprNodeDateFunction : public TQORExprNode {
public:
    // NOW, CURRENT_DATE, CURRENT_TIME: no children.
    explicit TQORExprNodeDateFunction(TQORExprKind kind);
    // TODATE (value is the string) and TOSTRING (value is the date-time); format is the constant
    // format text, compiled here.
    TQORExprNodeDateFunction(TQORExprKind kind, Ptr value, std::string_view format);
    // EXTRACT(part FROM value).
    TQORExprNodeDateFunction(TQORDatePart part, Ptr value);

    const TQORVariant& GetValue() override;
    TQORFieldDataType GetDataType() const override;
    // TOSTRING: the format's size; the other kinds 0.
    std::int32_t GetDataSize() const override;

    TQORDatePart Part() const { return part_; }

private:
    void Compute();

    std::unique_ptr<TDateFormater> formater_;
    TQORDatePart part_ = TQORDatePart::Year;
};
