#pragma once
// The read locks a query holds on its base tables while it reads them. All tables are locked
// together: when one refuses, the locks taken so far are released and the whole set is tried
// again after a pause, up to a number of attempts; then 20225 "Table is locked". The locks are
// released when the object goes.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/QORCursor.h"

struct TQORLockRetry {
    int Attempts = 900;
    int PauseMilliseconds = 100;
    // Told once, with the name of the table that refused, when the wait goes on: after
    // NoticeAfterAttempts refused attempts.
    std::function<void(const std::string& tableName)> OnLongWait;
    int NoticeAfterAttempts = 10;
};

class TQORQueryTableLocks {
public:
    TQORQueryTableLocks(const std::vector<TQORCursor*>& tables, const TQORLockRetry& retry);
    ~TQORQueryTableLocks();
    TQORQueryTableLocks(const TQORQueryTableLocks&) = delete;
    TQORQueryTableLocks& operator=(const TQORQueryTableLocks&) = delete;

    // Releases the locks now; "Cannot unlock table" under the caller's code (20226, 20227) when
    // one cannot be released.
    void Release(int errorCode);

private:
    // Takes every lock or none; false with refused_ naming the table that refused.
    bool TryAll();
    void ReleaseTaken() noexcept;

    const std::vector<TQORCursor*>& tables_;
    std::vector<TQORCursor*> locked_;
    std::string refused_;
};
