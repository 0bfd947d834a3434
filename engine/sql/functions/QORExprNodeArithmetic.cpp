#include "engine/sql/functions/QORExprNodeArithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORRandom.h"

namespace {

constexpr double kRoundTolerance = 5.481726184209375e-16;
constexpr std::int32_t kMaxRoundDigits = 400;
// From 2^52 on a double has no fraction: rounding leaves it as it is.
constexpr double kWholeFrom = 4503599627370496.0;

bool NearestMode(TQORRoundMode mode) {
    return mode <= TQORRoundMode::HalfUp;
}

// The whole number that a directed mode gives for s.
double RoundDirected(double s, TQORRoundMode mode) {
    switch (mode) {
    case TQORRoundMode::RndNeg:
        return std::floor(s);
    case TQORRoundMode::RndPos:
        return std::ceil(s);
    case TQORRoundMode::RndDown:
        return std::trunc(s);
    default: // RndUp
        return s < 0 ? std::floor(s) : std::ceil(s);
    }
}

// s rounded to a whole number; t is the tolerance at the scale of s.
double RoundScaled(double s, double t, TQORRoundMode mode) {
    const double below = std::floor(s);
    const double fraction = s - below;
    if (!NearestMode(mode)) {
        // Within the tolerance of a whole number the value is that number.
        if (fraction <= t) return below;
        if (1 - fraction <= t) return below + 1;
        return RoundDirected(s, mode);
    }
    if (std::fabs(fraction - 0.5) > t) return fraction < 0.5 ? below : below + 1;
    const double above = below + 1;
    switch (mode) {
    case TQORRoundMode::HalfEven:
        return std::fmod(below, 2) == 0 ? below : above;
    case TQORRoundMode::HalfPos:
        return above;
    case TQORRoundMode::HalfNeg:
        return below;
    case TQORRoundMode::HalfDown:
        return below < 0 ? above : below;
    default: // HalfUp
        return below < 0 ? below : above;
    }
}

// 10 to the power n (0 <= n <= 400); infinite from 309 on.
double PowerOfTen(std::int32_t n) {
    return std::pow(10.0, n);
}

} // namespace

double QORRoundTo(double x, std::int32_t digits, TQORRoundMode mode) {
    if (!std::isfinite(x)) return x;
    digits = std::clamp(digits, -kMaxRoundDigits, kMaxRoundDigits);
    const double tolerance = std::fabs(x) * kRoundTolerance;
    if (digits >= 0) {
        const double factor = PowerOfTen(digits);
        const double scaled = x * factor;
        if (!std::isfinite(scaled) || std::fabs(scaled) >= kWholeFrom) return x;
        return RoundScaled(scaled, tolerance * factor, mode) / factor;
    }
    const double factor = PowerOfTen(-digits);
    if (!std::isfinite(factor)) {
        // Every finite x lies within half a unit of this scale from zero.
        const double r = RoundScaled(x == 0 ? 0.0 : std::copysign(0.25, x), 0, mode);
        return r == 0 ? 0.0 : r * factor;
    }
    return RoundScaled(x / factor, tolerance / factor, mode) * factor;
}

const TQORVariant& TQORExprNodeArithmetic::GetValue() {
    TQORUndoGuard clear([&] { value_.Clear(); });
    Compute();
    return value_;
}

void TQORExprNodeArithmetic::Compute() {
    switch (kind_) {
    case ekPlus:
        value_.Assign(Child(0).GetValue(), true);
        for (int i = 1; i < ChildCount(); ++i)
            value_.Add(Child(i).GetValue());
        return;
    case ekMinus:
        value_.Assign(Child(0).GetValue(), true);
        value_.Negate();
        return;
    case ekMultiply:
        value_.Assign(Child(0).GetValue(), true);
        for (int i = 1; i < ChildCount(); ++i)
            value_.Multiply(Child(i).GetValue());
        return;
    case ekDivide:
        value_.Assign(Child(0).GetValue(), true);
        value_.Divide(Child(1).GetValue());
        return;
    default:
        ComputeFunction();
    }
}

TQORRoundMode TQORExprNodeArithmetic::RoundMode() const {
    if (ChildCount() < 3) return TQORRoundMode::HalfEven;
    const auto keyword = Child(2).GetValue().AsInteger() - kQORRoundModeFirstKeyword;
    if (keyword < 0 || keyword >= kQORRoundModeCount) throw EQORException(30121, KindName());
    return static_cast<TQORRoundMode>(keyword);
}

namespace {

// A double as the INTEGER result of a function; NULL when it does not fit.
void SetWhole(TQORVariant& value, double d) {
    if (!(d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max())) {
        value.Clear(bdtInteger);
        return;
    }
    value.Clear(bdtInteger);
    value.SetAsInteger(static_cast<std::int32_t>(d));
}

// A double as the FLOAT result of a function; NULL when it is not a finite number.
void SetReal(TQORVariant& value, double d) {
    value.Clear(bdtFloat);
    if (std::isfinite(d)) value.SetAsFloat(d);
}

// A variant's number read as a whole count, clamped into the int32 range.
std::int32_t ClampedInteger(const TQORVariant& v) {
    const double d = v.AsFloat();
    if (std::isnan(d)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(d), -2147483648.0, 2147483647.0));
}

} // namespace

void TQORExprNodeArithmetic::ComputeFunction() {
    switch (kind_) {
    case ekAbs:
    case ekAcos:
    case ekAsin:
    case ekAtan:
    case ekCeil:
    case ekCos:
    case ekExp:
    case ekFloor:
    case ekLog:
    case ekPower:
    case ekRand:
    case ekRound:
    case ekSign:
    case ekSin:
    case ekSqr:
    case ekSqrt:
        break;
    default:
        throw EQORException(30121, KindName());
    }
    const TQORVariant& x = Child(0).GetValue();
    if (x.IsNull()) {
        const bool typeOfX = kind_ == ekAbs || kind_ == ekSqr;
        value_.Clear(typeOfX ? x.DataType() : TQORTypeCatalogue::BaseTypeOf(GetDataType()));
        return;
    }
    switch (kind_) {
    case ekAbs:
    case ekSqr: {
        value_.Assign(x, true);
        if (!value_.IsNumeric()) value_.ConvertTo(bdtFloat);
        if (kind_ == ekSqr)
            value_.Multiply(TQORVariant(value_));
        else if (value_.AsFloat() < 0)
            value_.Negate();
        // Float arithmetic overflows to an infinity rather than failing.
        if (!value_.IsNull() && !std::isfinite(value_.AsFloat())) value_.Clear();
        return;
    }
    case ekSign: {
        const double d = x.AsFloat();
        if (std::isnan(d)) return SetWhole(value_, d);
        return SetWhole(value_, d > 0 ? 1 : d < 0 ? -1 : 0);
    }
    case ekCeil:
        return SetWhole(value_, std::ceil(x.AsFloat()));
    case ekFloor:
        return SetWhole(value_, std::floor(x.AsFloat()));
    case ekRand: {
        const double bound = std::floor(x.AsFloat());
        if (!(bound >= 1)) return SetWhole(value_, std::nan(""));
        const auto draw = QORRandom(static_cast<std::uint32_t>(std::min(bound, 2147483647.0)));
        return SetWhole(value_, draw);
    }
    case ekRound: {
        const double d = x.AsFloat();
        if (ChildCount() == 1) return SetWhole(value_, QORRoundTo(d, 0, TQORRoundMode::HalfEven));
        const TQORVariant& digits = Child(1).GetValue();
        if (digits.IsNull()) return SetReal(value_, std::nan(""));
        return SetReal(value_, QORRoundTo(d, ClampedInteger(digits), RoundMode()));
    }
    case ekPower: {
        const TQORVariant& y = Child(1).GetValue();
        if (y.IsNull()) return SetReal(value_, std::nan(""));
        return SetReal(value_, std::pow(x.AsFloat(), y.AsFloat()));
    }
    default:
        break;
    }
    // The one-argument float functions: outside their domain the C library gives NaN or an
    // infinity, and SetReal turns both into NULL.
    const double d = x.AsFloat();
    switch (kind_) {
    case ekAcos:
        return SetReal(value_, std::acos(d));
    case ekAsin:
        return SetReal(value_, std::asin(d));
    case ekAtan:
        return SetReal(value_, std::atan(d));
    case ekCos:
        return SetReal(value_, std::cos(d));
    case ekSin:
        return SetReal(value_, std::sin(d));
    case ekExp:
        return SetReal(value_, std::exp(d));
    case ekLog:
        return SetReal(value_, d > 0 ? std::log(d) : std::nan(""));
    default: // ekSqrt
        return SetReal(value_, std::sqrt(d));
    }
}

TQORFieldDataType TQORExprNodeArithmetic::GetDataType() const {
    switch (kind_) {
    case ekAbs:
    case ekSqr: {
        // An auto-increment column's result is a plain number of its base type.
        const auto base = TQORTypeCatalogue::BaseTypeOf(Child(0).GetDataType());
        return QORIsNumericType(base) ? TQORTypeCatalogue::FieldTypeOfBase(base)
                                      : TQORFieldDataType(fdtFloat);
    }
    case ekCeil:
    case ekFloor:
    case ekRand:
    case ekSign:
        return fdtInteger;
    case ekRound:
        return ChildCount() == 1 ? fdtInteger : fdtFloat;
    case ekAcos:
    case ekAsin:
    case ekAtan:
    case ekCos:
    case ekExp:
    case ekLog:
    case ekPower:
    case ekSin:
    case ekSqrt:
        return fdtFloat;
    default:
        return TQORExprNode::GetDataType();
    }
}
