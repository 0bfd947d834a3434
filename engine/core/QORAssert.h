#pragma once
// Checks of invariants that the code relies on without testing them on every run. They are
// compiled into the sanitizer build (QOR_ASSERTIONS) and into nothing in a release build, where
// the condition is not evaluated; a failed check names the condition and its place, then aborts.
// Conditions a caller or a file can break are not invariants: those raise EQORException.
#include <cstdio>
#include <cstdlib>

#if defined(QOR_ASSERTIONS)
[[noreturn]] inline void QORAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}
#define QOR_ASSERT(condition) ((condition) ? (void)0 : QORAssertFailed(#condition, __FILE__, __LINE__))
#else
#define QOR_ASSERT(condition) ((void)sizeof((condition) ? 1 : 0))
#endif
