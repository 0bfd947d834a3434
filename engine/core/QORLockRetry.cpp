/*
 * Runs lock attempts under a process-wide retry policy held in two atomics, so any thread can read
 * or change the policy while waits are running.
 */
#include "engine/core/QORLockRetry.h"

#include <atomic>

#include "platform/os/QORClock.h"

namespace {
std::atomic<unsigned> g_attempts{TQORLockRetryPolicy{}.attempts};
std::atomic<unsigned> g_sleep{TQORLockRetryPolicy{}.sleepMilliseconds};
} // namespace

bool QORLockRetry(const std::function<bool()>& tryOnce) {
    const unsigned attempts = g_attempts.load();
    for (unsigned i = 0; i < attempts; ++i) {
        if (tryOnce()) return true;
        // There is no sleep after the last attempt, so 4500 attempts sleep 4499 times and failure
        // is reported at once.
        if (i + 1 < attempts) QORSleep(g_sleep.load());
    }
    return false;
}

TQORLockRetryPolicy QORGetLockRetryPolicy() {
    return {g_attempts.load(), g_sleep.load()};
}

void QORSetLockRetryPolicy(TQORLockRetryPolicy policy) {
    // Zero attempts is stored as one, so QORLockRetry always tries at least once.
    g_attempts.store(policy.attempts == 0 ? 1 : policy.attempts);
    g_sleep.store(policy.sleepMilliseconds);
}
