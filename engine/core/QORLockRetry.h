#pragma once
// Every wait for a header lock or a lock-file lock: try, and on failure sleep and try again, a
// fixed number of times (by default 4500 attempts 20 ms apart, about 90 seconds). None of these
// waits is fair.
#include <functional>

struct TQORLockRetryPolicy {
    unsigned attempts = 4500;
    unsigned sleepMilliseconds = 20;
};

// True once tryOnce succeeded; false when every attempt failed.
bool QORLockRetry(const std::function<bool()>& tryOnce);

// The process-wide policy; tests shorten it so that a refused lock fails quickly.
TQORLockRetryPolicy QORGetLockRetryPolicy();
void QORSetLockRetryPolicy(TQORLockRetryPolicy policy);
