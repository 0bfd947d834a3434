#pragma once
// A re-entrant critical section: the thread that holds it may enter again, and must leave as
// often as it entered before another thread gets in. Satisfies Lockable, so std::lock_guard and
// std::unique_lock work with it as well as TQORCriticalSectionGuard.
#include <mutex>

class TQORCriticalSection {
public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a critical section for the lifetime of the guard.
class TQORCriticalSectionGuard {
public:
    explicit TQORCriticalSectionGuard(TQORCriticalSection& section) : section_(section) { section_.Enter(); }
    ~TQORCriticalSectionGuard() { section_.Leave(); }
    TQORCriticalSectionGuard(const TQORCriticalSectionGuard&) = delete;
    TQORCriticalSectionGuard& operator=(const TQORCriticalSectionGuard&) = delete;

private:
    TQORCriticalSection& section_;
};
