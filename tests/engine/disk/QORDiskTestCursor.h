#pragma once
// The test cursor for disk tables: record numbers and counts follow the table's natural order and
// are read under the table's read lock, as the disk table data serves them.
#include "tests/support/QORTestCursor.h"

class TQORDiskTestCursor : public TQORTestCursor {
public:
    using TQORTestCursor::TQORTestCursor;

    std::int64_t GetRecordCount() override { return TableData()->GetRecordCount(this); }
    void SetRecNo(std::int64_t recNo) override { TableData()->SetRecNoNatural(*this, recNo); }
    std::int64_t GetRecNo() override { return TableData()->GetRecNoNatural(*this); }
};
