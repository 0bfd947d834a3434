#pragma once
// The changes of one data modification statement on one table as a whole. Outside an explicit
// transaction the statement holds the table's write lock (and, when it can be had at once, the
// transaction lock) for its whole run, and its changes are one update batch: Commit writes them
// together, and a batch that ends without Commit discards every change of the statement. Inside
// an explicit transaction the changes simply belong to the transaction, which stays usable for
// ROLLBACK after a failure.
#include "engine/core/QORCursor.h"

class TQORStatementBatch {
public:
    // lockedCode: the error raised with "Table is locked" when the write lock cannot be had.
    TQORStatementBatch(TQORCursor& cursor, int lockedCode);
    ~TQORStatementBatch();
    TQORStatementBatch(const TQORStatementBatch&) = delete;
    TQORStatementBatch& operator=(const TQORStatementBatch&) = delete;

    void Commit();

private:
    void ReleaseLocks() noexcept;

    TQORCursor& cursor_;
    bool writeLocked_ = false;
    bool transactionLocked_ = false;
    bool done_ = false;
};
