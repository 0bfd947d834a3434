#pragma once
// The 10-byte x87 extended float (64-bit mantissa with an explicit integer bit, 15-bit exponent
// biased by 16383, sign bit; little-endian) read and written explicitly, whatever the compiler's
// long double is. The engine computes in double: encoding a double is exact, decoding rounds the
// 64-bit mantissa to 53 bits; exponents beyond the double range give infinity or zero.
#include <cstdint>

inline constexpr int QOR_EXTENDED_SIZE = 10;

void QOREncodeExtended(double value, void* destination);
double QORDecodeExtended(const void* source);
