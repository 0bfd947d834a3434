#include "engine/sql/commands/QORStatementBatch.h"

#include "engine/core/QORException.h"
#include "engine/core/QORTableLockTypes.h"

TQORStatementBatch::TQORStatementBatch(TQORCursor& cursor, int lockedCode) : cursor_(cursor) {
    if (!cursor_.InTransaction()) {
        const TQORLockAttempts wait = QORLockAttempts::kSQLWrite;
        if (!cursor_.LockTable(QOR_LOCK_WRITE, wait.attempts, false, wait.waitMilliseconds))
            throw EQORException(lockedCode, QORErrorTexts::kTableIsLocked);
        writeLocked_ = true;
        const TQORLockAttempts once = QORLockAttempts::kSQLTransaction;
        transactionLocked_ =
            cursor_.LockTable(QOR_LOCK_TRANSACTION, once.attempts, false, once.waitMilliseconds);
    }
    cursor_.BeginUpdate();
}

TQORStatementBatch::~TQORStatementBatch() {
    if (!done_) {
        try {
            cursor_.CancelUpdate();
        } catch (...) {
            // The statement's own error is the one being raised; a failed discard cannot add to it.
        }
    }
    ReleaseLocks();
}

void TQORStatementBatch::Commit() {
    cursor_.EndUpdate();
    done_ = true;
}

void TQORStatementBatch::ReleaseLocks() noexcept {
    try {
        if (transactionLocked_) cursor_.UnlockTable(QOR_LOCK_TRANSACTION, false);
        if (writeLocked_) cursor_.UnlockTable(QOR_LOCK_WRITE, false);
    } catch (...) {
        // A table whose lock cannot be released has lost its connection; nothing is left to undo.
    }
}
