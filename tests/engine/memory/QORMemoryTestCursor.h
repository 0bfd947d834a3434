#pragma once
// The test cursor for memory and temporary tables: a post checks the record against the table's
// constraints first, as the component layer does before it writes.
#include <gtest/gtest.h>

#include "tests/support/QORTestCursor.h"

class TQORMemoryTestCursor : public TQORTestCursor {
public:
    using TQORTestCursor::TQORTestCursor;

    int Post(bool isInsert) override {
        TQORTableData& table = *TableData();
        // An update is checked against the stored record it replaces.
        TQORBuffer old;
        if (!isInsert) {
            old = AllocRecordBuffer();
            if (!table.ReadRecord(SessionID(), RecordID, old.get())) return -1;
        }
        table.ConstraintManager().CheckRecord(SessionID(), RecordBuffer.get(), true, RecordID, isInsert,
                                              old.get());
        return TQORTestCursor::Post(isInsert);
    }
};
