/*
 * Wraps variant and node construction so each test line reads as a function call. Float and Stamp
 * make values, Fn, StrFn and the date builders wrap the three node classes, and Number reads a
 * result for numeric comparisons.
 */
#pragma once
// Builders for the function nodes in tests, on top of the expression builders.
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/sql/functions/QORExprNodeArithmetic.h"
#include "engine/sql/functions/QORExprNodeDateFunction.h"
#include "engine/sql/functions/QORExprNodeStringFunction.h"
#include "platform/os/QORCalendar.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

namespace qortest {

inline TQORVariant Float(double d) {
    TQORVariant v;
    v.SetAsFloat(d);
    return v;
}
// The time part is milliseconds since midnight; calling value() on Encode's optional throws for an
// invalid date.
inline TQORVariant Stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    TQORVariant v;
    v.SetAsDateTimeStamp(
        {TQORCalendar::Encode(year, month, day).value(), ((hour * 60 + minute) * 60 + second) * 1000});
    return v;
}

// Unused arguments stay as empty nodes.
inline Node Fn(TQORExprKind kind, Node a, Node b = {}, Node c = {}) {
    return std::make_unique<TQORExprNodeArithmetic>(kind, std::move(a), std::move(b), std::move(c));
}
inline Node Round(double x, int digits, TQORRoundMode mode) {
    // The mode is passed as its keyword code, which is the first code plus the enum's index.
    return Fn(ekRound, C(Float(x)), C(Int(digits)),
              C(Int(kQORRoundModeFirstKeyword + static_cast<int>(mode))));
}
inline Node StrFn(TQORExprKind kind, Node a, Node b = {}, Node c = {}) {
    return std::make_unique<TQORExprNodeStringFunction>(kind, std::move(a), std::move(b), std::move(c));
}
inline Node ToString(const TQORVariant& x, std::string_view format) {
    return std::make_unique<TQORExprNodeDateFunction>(ekToString, C(x), format);
}
inline Node ToDate(std::string_view text, std::string_view format) {
    return std::make_unique<TQORExprNodeDateFunction>(ekToDate, C(Str(text)), format);
}

// A number result read as a double, nothing for NULL.
inline std::optional<double> Number(TQORExprNode& node) {
    const auto& v = node.GetValue();
    if (v.IsNull()) return std::nullopt;
    return v.AsFloat();
}

} // namespace qortest
