/*
 * Implements the statement batch. The constructor takes the locks (only outside a transaction) and
 * opens the cursor's update batch, and the statement reports its inserts and changes. Then either
 * Commit ends the batch, or the destructor cancels it and replays the undo journal backwards. The
 * locks are released only by the destructor. The journal is kept only when the cursor is outside a
 * transaction and no storage batch is pending after BeginUpdate.
 */
#include "engine/sql/commands/QORStatementBatch.h"

#include "engine/core/QORException.h"
#include "engine/sql/operators/QORRowValues.h"

TQORStatementBatch::TQORStatementBatch(TQORCursor& cursor, const TQORLockAttempts& wait, int lockedCode)
    : cursor_(cursor) {
    // Inside an explicit transaction no lock is taken here, so both lock flags stay false and
    // ReleaseLocks releases nothing.
    if (!cursor_.InTransaction()) {
        if (!cursor_.LockTable(QOR_LOCK_WRITE, wait.attempts, false, wait.waitMilliseconds))
            throw EQORException(lockedCode, QORErrorTexts::kTableIsLocked);
        writeLocked_ = true;
        // The transaction lock is tried with the SQL-transaction attempts; not getting it is no
        // error, it is just not released later.
        const TQORLockAttempts once = QORLockAttempts::kSQLTransaction;
        transactionLocked_ =
            cursor_.LockTable(QOR_LOCK_TRANSACTION, once.attempts, false, once.waitMilliseconds);
    }
    cursor_.BeginUpdate();
    // Read after BeginUpdate: when the storage already has a batch pending, that batch discards
    // the changes and the journal stays off.
    journal_ = !cursor_.InTransaction() && !cursor_.UpdateBatchPending;
}

TQORStatementBatch::~TQORStatementBatch() {
    // A batch destroyed without Commit, as when an exception unwinds the statement, discards the
    // storage batch and then replays the journal.
    if (!done_) {
        try {
            cursor_.CancelUpdate();
        } catch (...) {
            // The statement's own error is the one being raised; a failed discard cannot add to it.
        }
        Undo();
    }
    ReleaseLocks();
}

void TQORStatementBatch::Inserted() {
    if (journal_) undo_.push_back({TQORUndoKind::Insert, cursor_.RecordID, {}});
}

void TQORStatementBatch::Changing(bool deleting) {
    if (!journal_) return;
    TQORUndoStep step{deleting ? TQORUndoKind::Delete : TQORUndoKind::Update, cursor_.RecordID, {}};
    QORReadRow(cursor_, step.Values);
    undo_.push_back(std::move(step));
}

// done_ makes the destructor skip cancel and undo; the locks stay held until the destructor runs.
void TQORStatementBatch::Commit() {
    cursor_.EndUpdate();
    done_ = true;
    undo_.clear();
}

bool TQORStatementBatch::MoveTo(TQORCursor& cursor, const TQORRecordID& recordID) {
    // The position is restored by record ID alone; GetRecord then confirms that the record still
    // exists.
    cursor.RestorePosition({false, false, recordID});
    return cursor.GetRecord(grmCurrent) == grrFound;
}

void TQORStatementBatch::Undo() noexcept {
    // Reverse order matters: a record inserted and then updated is first restored to its inserted
    // values, and only then deleted.
    for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
        try {
            UndoStep(*step);
        } catch (...) {
            // The other steps are still taken back.
        }
    }
    undo_.clear();
}

void TQORStatementBatch::UndoStep(const TQORUndoStep& step) {
    // A deleted record is reinserted from a freshly initialised buffer; the other kinds need the
    // record still present and pass over one that is gone.
    if (step.Kind == TQORUndoKind::Delete) {
        cursor_.InitRecordBuffer(cursor_.RecordBuffer.get(), false);
        cursor_.BeginInsert();
    } else if (!MoveTo(cursor_, step.RecordID)) {
        return;
    } else if (step.Kind == TQORUndoKind::Insert) {
        cursor_.Delete();
        return;
    } else if (cursor_.BeginEdit() != 0) {
        return;
    }
    // Only a Delete step is undone by an insert; an Update step edits the existing record.
    const bool isInsert = step.Kind == TQORUndoKind::Delete;
    try {
        for (std::size_t i = 0; i < step.Values.size(); ++i)
            QORWriteRowValue(cursor_, static_cast<std::int32_t>(i), step.Values[i]);
    } catch (...) {
        cursor_.Cancel(isInsert);
        throw;
    }
    // A refused post is cancelled so the cursor does not stay in edit or insert state.
    if (cursor_.Post(isInsert) != 0) cursor_.Cancel(isInsert);
}

void TQORStatementBatch::ReleaseLocks() noexcept {
    try {
        // The transaction lock is released before the write lock, the reverse of the order they
        // were taken.
        if (transactionLocked_) cursor_.UnlockTable(QOR_LOCK_TRANSACTION, false);
        if (writeLocked_) cursor_.UnlockTable(QOR_LOCK_WRITE, false);
    } catch (...) {
        // A table whose lock cannot be released has lost its connection; nothing is left to undo.
    }
}
