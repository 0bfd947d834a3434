/*
 * Takes read locks on a query's base tables all together and gives them back. The constructor
 * retries TryAll until every table grants its lock. TryAll returns whatever it took on the first
 * refusal or exception. The destructor or Release frees what locked_ holds. tables_ refers to the
 * caller's vector, so that vector must outlive the object.
 */
#include "engine/sql/operators/QORQueryTableLocks.h"

#include "engine/core/QORException.h"
#include "engine/core/QORTableLockTypes.h"
#include "platform/os/QORClock.h"

TQORQueryTableLocks::TQORQueryTableLocks(const std::vector<TQORCursor*>& tables, const TQORLockRetry& retry)
    : tables_(tables) {
    // With Attempts 0 or less the loop never runs and 20225 is thrown at once.
    for (int attempt = 0; attempt < retry.Attempts; ++attempt) {
        if (TryAll()) return;
        // Fires on exactly one attempt, number NoticeAfterAttempts (10 by default), and names the
        // table that refused on that attempt.
        if (attempt + 1 == retry.NoticeAfterAttempts && retry.OnLongWait) retry.OnLongWait(refused_);
        // No pause follows the final attempt: 900 attempts pause 899 times, about 90 seconds at
        // 100 ms.
        if (attempt + 1 < retry.Attempts) QORSleep(static_cast<unsigned>(retry.PauseMilliseconds));
    }
    throw EQORException(20225);
}

TQORQueryTableLocks::~TQORQueryTableLocks() {
    ReleaseTaken();
}

bool TQORQueryTableLocks::TryAll() {
    for (TQORCursor* table : tables_) {
        bool taken = false;
        try {
            taken = table->LockTable(QOR_LOCK_READ, 1, false, 0);
        } catch (...) {
            ReleaseTaken();
            throw;
        }
        if (!taken) {
            refused_ = table->TableName;
            ReleaseTaken();
            return false;
        }
        locked_.push_back(table);
    }
    return true;
}

void TQORQueryTableLocks::Release(int errorCode) {
    std::vector<TQORCursor*> locked;
    // Swapping empties locked_ before any unlock, so the destructor never unlocks these tables a
    // second time, even when this throws.
    locked.swap(locked_);
    bool failed = false;
    for (TQORCursor* table : locked) {
        try {
            table->UnlockTable(QOR_LOCK_READ, false);
        } catch (const EQORException&) {
            failed = true;
        }
    }
    // Every table is still tried after one fails; the single error comes only after the loop.
    if (failed) throw EQORException(errorCode, QORErrorTexts::kCannotUnlockTable);
}

void TQORQueryTableLocks::ReleaseTaken() noexcept {
    for (TQORCursor* table : locked_) {
        try {
            table->UnlockTable(QOR_LOCK_READ, false);
        } catch (...) {
            // Unwinding already: the first error is the one to report.
        }
    }
    locked_.clear();
}
