#pragma once
// The table lock types and how long each caller waits for one. Every table answers lock requests
// in these terms (TQORTableData's lock hooks); only tables shared between processes ever refuse.
//
// 0 table open (shared), 1 a read or record operation in progress, 2 a record edited outside a
// transaction, 3 table changed inside a transaction, 4 changes being written, 5 a record lock on
// the table, 6 exclusive use.

enum : int {
    QOR_LOCK_OPEN = 0,
    QOR_LOCK_READ = 1,
    QOR_LOCK_EDIT = 2,
    QOR_LOCK_TRANSACTION = 3,
    QOR_LOCK_WRITE = 4,
    QOR_LOCK_RECORD = 5,
    QOR_LOCK_EXCLUSIVE = 6,
};

// Attempts and waits of the callers, in milliseconds.
struct TQORLockAttempts {
    int attempts;
    int waitMilliseconds;
};
namespace QORLockAttempts {
constexpr TQORLockAttempts kOpenTable{50, 100};
constexpr TQORLockAttempts kOpenExclusive{50, 100};
constexpr TQORLockAttempts kRead{2250, 40};
constexpr TQORLockAttempts kComponentRead{900, 100};
constexpr TQORLockAttempts kQuerySources{2, 20};
constexpr TQORLockAttempts kStartEdit{900, 100};
constexpr TQORLockAttempts kPost{2250, 40};
constexpr TQORLockAttempts kDelete{900, 100};
constexpr TQORLockAttempts kRecordLock{15, 100};
constexpr TQORLockAttempts kCommit{900, 100};
constexpr TQORLockAttempts kKeepEditAfterCommit{900, 100};
constexpr TQORLockAttempts kSQLWrite{1125, 80};
constexpr TQORLockAttempts kSQLTransaction{1, 0};
} // namespace QORLockAttempts
