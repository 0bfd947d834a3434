/*
 * Checks the arithmetic function node: its values, its declared result type and the value's base
 * type, which must match the type catalogue's mapping. Expect takes the NaN constant kNull to mean
 * "expect NULL", since a NULL result reads as an empty optional. Domain and range failures give
 * NULL, while overflow in an integer argument's own type throws. The rounding table runs every
 * mode over halves, negatives, negative digits and binary fractions near a half.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/QORTypeCatalogue.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/functions/QORFunctionTestNodes.h"

using namespace qortest;

namespace {

// NaN equals nothing, so it is recognised with isnan rather than compared.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

// Evaluates node and checks its value (kNull for NULL), the value's type and GetDataType.
void Expect(Node node, double expected, TQORFieldDataType type, const char* label) {
    SCOPED_TRACE(label);
    const auto value = Number(*node);
    if (std::isnan(expected)) {
        // Google Test evaluates the streamed message only on failure, so the value is dereferenced
        // only when it exists.
        EXPECT_FALSE(value.has_value()) << *value;
    } else {
        // ASSERT returns from Expect, so the value is never read when it is empty.
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, expected);
    }
    EXPECT_EQ(node->GetDataType(), type);
    EXPECT_EQ(node->Value().DataType(), TQORTypeCatalogue::BaseTypeOf(type));
}

} // namespace

TEST(QORNumericFunctionTest, ValuesAndTypes) {
    Expect(Fn(ekAbs, C(Int(-7))), 7, fdtInteger, "ABS keeps INTEGER");
    Expect(Fn(ekAbs, C(Float(-2.5))), 2.5, fdtFloat, "ABS of FLOAT");
    // A string argument is read as a FLOAT, so the result type changes with it.
    Expect(Fn(ekAbs, C(Str("-3"))), 3, fdtFloat, "ABS of a string reads a FLOAT");
    Expect(Fn(ekSqr, C(Int(-12))), 144, fdtInteger, "SQR keeps INTEGER");
    Expect(Fn(ekSign, C(Float(-0.1))), -1, fdtInteger, "SIGN");
    Expect(Fn(ekSign, C(Int(0))), 0, fdtInteger, "SIGN 0");
    Expect(Fn(ekCeil, C(Float(-1.5))), -1, fdtInteger, "CEIL");
    Expect(Fn(ekFloor, C(Float(-1.5))), -2, fdtInteger, "FLOOR");
    Expect(Fn(ekSqrt, C(Int(16))), 4, fdtFloat, "SQRT");
    Expect(Fn(ekPower, C(Int(2)), C(Int(10))), 1024, fdtFloat, "POWER");
    Expect(Fn(ekExp, C(Int(0))), 1, fdtFloat, "EXP");
    Expect(Fn(ekLog, C(Float(std::exp(2.0)))), 2, fdtFloat, "LOG");
    Expect(Fn(ekCos, C(Int(0))), 1, fdtFloat, "COS");
    Expect(Fn(ekSin, C(Int(0))), 0, fdtFloat, "SIN");
    Expect(Fn(ekAtan, C(Int(1))), std::atan(1.0), fdtFloat, "ATAN");
    Expect(Fn(ekAcos, C(Int(1))), 0, fdtFloat, "ACOS");
    Expect(Fn(ekAsin, C(Int(1))), std::asin(1.0), fdtFloat, "ASIN");
    // RAND(n) draws integers from 0 up to n - 1, so n = 1 leaves only 0.
    Expect(Fn(ekRand, C(Int(1))), 0, fdtInteger, "RAND(1) has one outcome");
    Expect(Fn(ekRound, C(Float(2.5))), 2, fdtInteger, "ROUND(2.5) halves to even");
    Expect(Fn(ekRound, C(Float(3.5))), 4, fdtInteger, "ROUND(3.5) halves to even");
    // Given digits and a mode, ROUND returns a FLOAT; HALFUP takes the half away from zero, to -3.
    Expect(Round(-2.5, 0, TQORRoundMode::HalfUp), -3, fdtFloat, "ROUND(-2.5, 0, HALFUP)");
    // Negative digits round to the left of the point: 1234.5 to the hundreds is 1200.
    Expect(Fn(ekRound, C(Float(1234.5)), C(Int(-2))), 1200, fdtFloat, "ROUND(1234.5, -2)");
    // 2.675 is stored a little below itself yet still gives 2.68, as the 1.005 row of the rounding
    // table shows again.
    Expect(Fn(ekRound, C(Float(2.675)), C(Int(2))), 2.68, fdtFloat, "ROUND(2.675, 2)");

    for (int i = 0; i < 50; ++i) {
        const auto draw = Number(*Fn(ekRand, C(Int(6))));
        ASSERT_TRUE(draw.has_value());
        EXPECT_TRUE(*draw >= 0 && *draw < 6) << *draw;
    }
}

// Outside a function's domain, or beyond its result type, the value is NULL; a NULL argument
// gives NULL; overflow in the type of x is an engine error, as for the operators.
TEST(QORNumericFunctionTest, DomainErrors) {
    Expect(Fn(ekLog, C(Int(0))), kNull, fdtFloat, "LOG(0)");
    Expect(Fn(ekLog, C(Int(-1))), kNull, fdtFloat, "LOG(-1)");
    Expect(Fn(ekSqrt, C(Int(-1))), kNull, fdtFloat, "SQRT(-1)");
    Expect(Fn(ekAcos, C(Int(2))), kNull, fdtFloat, "ACOS(2)");
    Expect(Fn(ekAsin, C(Int(-2))), kNull, fdtFloat, "ASIN(-2)");
    Expect(Fn(ekPower, C(Int(10)), C(Int(400))), kNull, fdtFloat, "POWER overflow");
    Expect(Fn(ekPower, C(Int(-8)), C(Float(1.0 / 3))), kNull, fdtFloat, "POWER without a real result");
    Expect(Fn(ekPower, C(Int(0)), C(Int(-1))), kNull, fdtFloat, "POWER(0, -1)");
    Expect(Fn(ekExp, C(Int(1000))), kNull, fdtFloat, "EXP overflow");
    // 1e10 has no INTEGER form, so CEIL gives NULL rather than an error.
    Expect(Fn(ekCeil, C(Float(1e10))), kNull, fdtInteger, "CEIL beyond INTEGER");
    Expect(Fn(ekFloor, C(Float(-1e10))), kNull, fdtInteger, "FLOOR beyond INTEGER");
    // FLOOR of -2147483648.5 is -2147483649, one below INT32_MIN, while CEIL gives INT32_MIN
    // itself.
    Expect(Fn(ekFloor, C(Float(-2147483648.5))), kNull, fdtInteger, "FLOOR just beyond INTEGER");
    Expect(Fn(ekCeil, C(Float(-2147483648.5))), -2147483648.0, fdtInteger, "CEIL just inside INTEGER");
    Expect(Fn(ekRound, C(Float(3e9))), kNull, fdtInteger, "one-argument ROUND beyond INTEGER");
    Expect(Fn(ekRand, C(Int(0))), kNull, fdtInteger, "RAND(0)");
    Expect(Fn(ekRand, C(Int(-5))), kNull, fdtInteger, "RAND(-5)");
    // Digit counts too large to matter, even ones beyond int, leave the value as it is.
    Expect(Fn(ekRound, C(Float(1.25)), C(Int(500))), 1.25, fdtFloat, "ROUND to 500 digits");
    Expect(Fn(ekRound, C(Float(1.25)), C(Float(1e12))), 1.25, fdtFloat, "digits beyond int");
    // Scaling 1e300 by 10^300 would overflow a double, yet the value comes back unchanged.
    Expect(Fn(ekRound, C(Float(1e300)), C(Int(300))), 1e300, fdtFloat, "scaling beyond the float range");
    // Digits far below zero round everything to 0.
    Expect(Fn(ekRound, C(Float(123.0)), C(Float(-1e12))), 0, fdtFloat, "digits below int");
    // Rounding 1 up at the 10^400 place needs a value past the double range, so the result is
    // NULL.
    Expect(Round(1, -400, TQORRoundMode::RndUp), kNull, fdtFloat, "rounded away beyond the float range");
    Expect(Round(-1e300, -300, TQORRoundMode::RndNeg), -1e300, fdtFloat, "large negative digits");
    // A FLOAT square beyond the range is NULL, while an INTEGER square that overflows, further
    // below, throws.
    Expect(Fn(ekSqr, C(Float(1e200))), kNull, fdtFloat, "SQR beyond the float range");
    Expect(Fn(ekSin, C(Float(HUGE_VAL))), kNull, fdtFloat, "SIN of an infinity");
    Expect(Fn(ekSqrt, C(Null(bdtFloat))), kNull, fdtFloat, "NULL argument");
    Expect(Fn(ekRound, C(Float(1.5)), C(Null(bdtInteger))), kNull, fdtFloat, "NULL digits");
    Expect(Fn(ekPower, C(Int(2)), C(Null(bdtInteger))), kNull, fdtFloat, "NULL exponent");

    EXPECT_TRUE(Fn(ekAbs, C(Null(bdtInteger)))->GetValue().IsNull());
    // ABS of INT32_MIN would be 2^31, one past INT32_MAX, so it throws.
    EXPECT_QOR_ERROR(30125, Fn(ekAbs, C(Int(INT32_MIN)))->GetValue());
    // 65536 squared is 2^32, beyond INTEGER.
    EXPECT_QOR_ERROR(30125, Fn(ekSqr, C(Int(65536)))->GetValue());
    EXPECT_QOR_ERROR(30051, Fn(ekSqrt, C(Str("four")))->GetValue());
    // A plain 7 as the mode argument is refused.
    EXPECT_QOR_ERROR(30121, Fn(ekRound, C(Float(1)), C(Int(0)), C(Int(7)))->GetValue());
}

// Each row: x and digits, then the result under HALFEVEN HALFPOS HALFNEG HALFDOWN HALFUP RNDNEG
// RNDPOS RNDDOWN RNDUP.
TEST(QORNumericFunctionTest, RoundingModes) {
    // expected holds one result per mode, in the enum's order as named above the test.
    struct Row {
        double x;
        int digits;
        double expected[kQORRoundModeCount];
    };
    // In the half rows, HALFDOWN and HALFUP go toward and away from zero, and HALFNEG and HALFPOS
    // go toward minus and plus infinity. RNDNEG, RNDPOS, RNDDOWN and RNDUP floor, ceil, truncate
    // and round away from zero. 0.125 to two digits is an exact half, so HALFEVEN gives 0.12.
    const Row rows[] = {
        {2.5, 0, {2, 3, 2, 2, 3, 2, 3, 2, 3}},
        {-2.5, 0, {-2, -2, -3, -2, -3, -3, -2, -2, -3}},
        {3.5, 0, {4, 4, 3, 3, 4, 3, 4, 3, 4}},
        {2.4, 0, {2, 2, 2, 2, 2, 2, 3, 2, 3}},
        {-2.6, 0, {-3, -3, -3, -3, -3, -3, -2, -2, -3}},
        {0.125, 2, {0.12, 0.13, 0.12, 0.12, 0.13, 0.12, 0.13, 0.12, 0.13}},
        {1.005, 2, {1.0, 1.01, 1.0, 1.0, 1.01, 1.0, 1.01, 1.0, 1.01}}, // 100.49999... is a half
        {-1250, -2, {-1200, -1200, -1300, -1200, -1300, -1300, -1200, -1200, -1300}},
        {0.1 + 0.2, 1, {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3}}, // 3.0000000000000004 is 3
        {0.7 - 0.4, 1, {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3}}, // 2.9999999999999996 is 3
        {7, 0, {7, 7, 7, 7, 7, 7, 7, 7, 7}},
        {0, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // ASSERT stops the test at the first NULL, since every row expects a value.
    for (const auto& row : rows)
        for (int mode = 0; mode < kQORRoundModeCount; ++mode) {
            const auto value = Number(*Round(row.x, row.digits, static_cast<TQORRoundMode>(mode)));
            ASSERT_TRUE(value.has_value());
            EXPECT_DOUBLE_EQ(*value, row.expected[mode])
                << row.x << " to " << row.digits << " by mode " << mode;
        }
}
