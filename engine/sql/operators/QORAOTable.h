#pragma once
// A base table: every record of the table's cursor, in the cursor's order, as a row whose
// columns are the table's fields qualified by the reference's alias (or the table name).
#include <memory>

#include "engine/core/QORCursor.h"
#include "engine/sql/operators/QORAO.h"

class TQORAOTable : public TQORAO {
public:
    TQORAOTable(TQORExecContext& context, std::unique_ptr<TQORCursor> cursor, std::string qualifier);

    void Open() override;
    void Explain(std::string& out, int depth) const override;
    TQORCursor& Cursor() const { return *cursor_; }

protected:
    bool Fetch() override;

private:
    std::unique_ptr<TQORCursor> cursor_;
    std::string qualifier_;
};
