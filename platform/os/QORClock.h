#pragma once
// Time as the engine sees it: sleeping, and a millisecond tick count for measuring waits.
#include <cstdint>

void QORSleep(unsigned milliseconds);
// Milliseconds since an arbitrary fixed point; only differences mean anything.
std::uint64_t QORTickCount();
