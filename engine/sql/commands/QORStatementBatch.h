#pragma once
// The changes of one data modification statement on one table as a whole. Outside an explicit
// transaction the statement holds the table's write lock (and, when it can be had at once, the
// transaction lock) for its whole run, and its changes are one update batch: Commit writes them
// together, and a batch that ends without Commit discards every change of the statement. Inside
// an explicit transaction the changes simply belong to the transaction, which stays usable for
// ROLLBACK after a failure.
//
// A table whose storage has no update batch of its own (a MEMORY table) is kept whole by an undo
// journal: the statement reports each record it inserts, and each record before it changes or
// deletes it (with the record's values, BLOB contents included); a batch that ends without Commit
// undoes them in reverse order, so that each step restores a state that held before.
#include <vector>

#include "engine/core/QORCursor.h"
#include "engine/core/QORTableLockTypes.h"
#include "engine/core/QORVariant.h"

class TQORStatementBatch {
public:
    // wait: the tries for the write lock; lockedCode: the error raised with "Table is locked" when
    // the write lock cannot be had.
    TQORStatementBatch(TQORCursor& cursor, const TQORLockAttempts& wait, int lockedCode);
    ~TQORStatementBatch();
    TQORStatementBatch(const TQORStatementBatch&) = delete;
    TQORStatementBatch& operator=(const TQORStatementBatch&) = delete;

    // The cursor has just posted a new record and stands on it.
    void Inserted();
    // The record the cursor stands on is about to be edited (deleting false) or deleted.
    void Changing(bool deleting);
    void Commit();

    // Positions cursor on a record; false when it is gone.
    static bool MoveTo(TQORCursor& cursor, const TQORRecordID& recordID);

private:
    enum class TQORUndoKind { Insert, Update, Delete };
    struct TQORUndoStep {
        TQORUndoKind Kind;
        TQORRecordID RecordID;
        std::vector<TQORVariant> Values; // the record before an update or delete
    };

    void ReleaseLocks() noexcept;
    // Takes back the journal's steps, last first; a step that fails is passed over.
    void Undo() noexcept;
    void UndoStep(const TQORUndoStep& step);

    TQORCursor& cursor_;
    bool writeLocked_ = false;
    bool transactionLocked_ = false;
    bool done_ = false;
    bool journal_ = false;
    std::vector<TQORUndoStep> undo_;
};
