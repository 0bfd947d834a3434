#pragma once
// Arithmetic and the numeric functions.
//
// Operators over the value arithmetic of TQORVariant (common type, NULL rules, overflow 30125 and
// division errors): ekPlus, an n-ary sum whose subtracted terms are negation children (AddChild
// appends further terms); ekMinus, unary negation of child1; ekMultiply and ekDivide, child1 by
// child2. The result type is the common type of the children.
//
// Numeric functions, children in argument order:
//   ABS(x), SQR(x)              the type of x (FLOAT when x is not numeric); SQR is x * x
//   ACOS ASIN ATAN COS SIN(x)   FLOAT, radians
//   EXP(x), LOG(x), SQRT(x)     FLOAT; LOG is the natural logarithm
//   POWER(x, y)                 FLOAT
//   CEIL(x), FLOOR(x), SIGN(x)  INTEGER
//   RAND(x)                     INTEGER, drawn from 0 .. x - 1
//   ROUND(x [, digits [, mode]])  INTEGER with x alone, else FLOAT. mode is an INTEGER constant
//                               holding the keyword number of the rounding mode (HALFEVEN ..
//                               RNDUP, kQORRoundModeFirstKeyword onwards); HALFEVEN and 0 digits
//                               when absent.
// A NULL argument gives NULL. An argument outside a function's domain, or a result that is not a
// finite number or does not fit the result type, gives NULL too: LOG of 0 or less, SQRT below 0,
// ACOS and ASIN outside -1..1, POWER without a real result or beyond the float range, EXP beyond
// the float range, CEIL, FLOOR and one-argument ROUND beyond INTEGER, RAND of less than 1. ABS and
// SQR compute in the type of x: an integer overflow raises 30125, as negation and "*" do, and a
// float result beyond the float range is NULL. ROUND's digits are clamped to -400..400 (every
// double is whole at 400 digits and rounds to zero at -400 unless a directed mode rounds it away
// from zero, which then leaves the float range: NULL). RAND draws below at most 2147483647, so
// that its result fits INTEGER.
// A kind that the node does not compute raises 30121 "Unknown operator: '%s'".
#include <cstdint>

#include "engine/sql/expr/QORExprNode.h"

// The rounding modes in the order of their keywords.
enum class TQORRoundMode : std::uint8_t {
    HalfEven, // to nearest; halves to the even neighbour
    HalfPos,  // to nearest; halves toward positive infinity
    HalfNeg,  // to nearest; halves toward negative infinity
    HalfDown, // to nearest; halves toward zero
    HalfUp,   // to nearest; halves away from zero
    RndNeg,   // toward negative infinity
    RndPos,   // toward positive infinity
    RndDown,  // toward zero
    RndUp,    // away from zero
};

// The keyword number of HALFEVEN; the other modes follow it in the order of TQORRoundMode.
inline constexpr std::int32_t kQORRoundModeFirstKeyword = 283;
inline constexpr int kQORRoundModeCount = 9;

// x rounded to digits decimal places (negative: tens, hundreds, ...) by mode, with the tolerance
// 5.481726184209375e-16 * |x| (scaled like x) that makes a value within it of a half a half, and
// one within it of a whole number that number for the directed modes. Not finite for a result
// beyond the float range.
double QORRoundTo(double x, std::int32_t digits, TQORRoundMode mode);

class TQORExprNodeArithmetic : public TQORExprNode {
public:
    TQORExprNodeArithmetic(TQORExprKind kind, Ptr child1, Ptr child2 = {}, Ptr child3 = {})
        : TQORExprNode(kind, 1, 0, std::move(child1), std::move(child2), std::move(child3)) {}

    // A failing operation leaves a NULL result, never a half-computed one.
    const TQORVariant& GetValue() override;
    TQORFieldDataType GetDataType() const override;

private:
    void Compute();
    void ComputeFunction();
    TQORRoundMode RoundMode() const;
};
