/*
 * Wraps std::chrono: QORSleep blocks the calling thread, and QORTickCount reads the monotonic
 * steady clock in milliseconds.
 */
#include "platform/os/QORClock.h"

#include <chrono>
#include <thread>

void QORSleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::uint64_t QORTickCount() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
