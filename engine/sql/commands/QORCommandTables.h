#pragma once
// What data modification needs from its caller beyond the tables of query execution: a record
// operation that storage refused is raised as the caller's own error, with the cursor's account
// of it.
#include "engine/core/QORTableLockTypes.h"
#include "engine/sql/operators/QORQueryTables.h"

class TQORCommandTables : public TQORQueryTables {
public:
    // Raises the failure of a record operation of cursor that answered code (not 0).
    [[noreturn]] virtual void RaiseRecordError(TQORCursor& cursor, int code) = 0;
    // How often and how long a statement tries for the write lock of its table.
    virtual TQORLockAttempts WriteLockWait() const { return QORLockAttempts::kSQLWrite; }
};
