#pragma once
// Process-wide random numbers for stamps, salts and read-only object numbers. Not for secrets.
#include <cstdint>

// A uniformly drawn number in 0 .. bound - 1 (bound > 0).
std::uint32_t QORRandom(std::uint32_t bound);
