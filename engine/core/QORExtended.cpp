/*
 * Converts doubles to and from the 10-byte extended layout. It splits the IEEE bits into sign,
 * exponent and fraction, then rebuilds them with the other bias and an explicit integer bit. Bytes
 * are written and read one at a time, so the result does not depend on the host's byte order.
 * Every finite double, including negative zero and subnormals, decodes back to the same value.
 */
#include "engine/core/QORExtended.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {
constexpr int kDoubleBias = 1023;
constexpr int kExtendedBias = 16383;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
} // namespace

void QOREncodeExtended(double value, void* destination) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 63) << 15);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint64_t mantissa = 0;
    int extendedExponent = 0;
    if (exponent == 0x7FF) { // infinity or NaN (a NaN keeps its payload, quiet bit included)
        extendedExponent = 0x7FFF;
        // Shifting the 52 fraction bits left by 11 places them just below the integer bit at
        // position 63.
        mantissa = kIntegerBit | (fraction << 11);
    } else if (exponent != 0) {
        // For example, 1.0 has exponent 1023, giving 1023 − 1023 + 16383 = 16383 and mantissa
        // 0x8000000000000000.
        extendedExponent = exponent - kDoubleBias + kExtendedBias;
        mantissa = kIntegerBit | (fraction << 11);
    } else if (fraction != 0) {                          // a subnormal double is a normal extended
        // For the smallest subnormal the fraction is 1, so top is 0 and the mantissa is 1 shifted
        // to bit 63. The exponent becomes 0 − 1074 + 16383 = 15309, which stands for 2^−1074.
        const int top = 63 - std::countl_zero(fraction); // position of the leading one, 0..51
        mantissa = fraction << (63 - top);
        extendedExponent = top - 1074 + kExtendedBias;
    }
    const std::uint16_t head = static_cast<std::uint16_t>(sign | extendedExponent);
    auto* out = static_cast<std::uint8_t*>(destination);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    out[8] = static_cast<std::uint8_t>(head);
    out[9] = static_cast<std::uint8_t>(head >> 8);
}

double QORDecodeExtended(const void* source) {
    const auto* in = static_cast<const std::uint8_t*>(source);
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    const std::uint16_t head = static_cast<std::uint16_t>(in[8] | (in[9] << 8));
    const bool negative = (head & 0x8000) != 0;
    const int exponent = head & 0x7FFF;
    double value;
    if (exponent == 0x7FFF) {
        // Only a mantissa holding nothing but the integer bit means infinity. Any other mantissa
        // gives a NaN without the stored payload.
        value = (mantissa & ~kIntegerBit) == 0 ? HUGE_VAL : std::nan("");
    } else if (mantissa == 0) {
        value = 0.0;
    } else {
        // mantissa × 2^(exponent − bias − 63); denormals (exponent 0) use the minimum exponent.
        const int scale = (exponent == 0 ? 1 : exponent) - kExtendedBias - 63;
        value = std::ldexp(static_cast<double>(mantissa), scale);
    }
    return negative ? -value : value;
}
