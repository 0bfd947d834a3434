#pragma once
// Lends a record buffer to a cursor for one operation: the cursor works on its RecordBuffer, so
// while the loan lasts that is the borrowed buffer, and the cursor's own buffer comes back when
// the loan ends. The borrowed buffer stays its owner's. No operation that reallocates the
// cursor's buffers (opening, InitFieldDefs, closing) may run during a loan.
#include <cstdint>

#include "engine/core/QORCursor.h"

class TQORCursorBufferLoan {
public:
    TQORCursorBufferLoan(TQORCursor& cursor, std::uint8_t* buffer)
        : cursor_(cursor), own_(std::move(cursor.RecordBuffer)) {
        cursor_.RecordBuffer.reset(buffer);
    }
    ~TQORCursorBufferLoan() {
        (void)cursor_.RecordBuffer.release();
        cursor_.RecordBuffer = std::move(own_);
    }
    TQORCursorBufferLoan(const TQORCursorBufferLoan&) = delete;
    TQORCursorBufferLoan& operator=(const TQORCursorBufferLoan&) = delete;

private:
    TQORCursor& cursor_;
    TQORBuffer own_;
};
