#pragma once
// Writes an open table as CSV: a header of the column names, then every record in storage order.
// NULL is an empty field; a memo is written as its text; the bytes of a BYTES or VARBYTES column
// (its whole slot) and of a binary BLOB as hexadecimal text; other values as the engine's
// conversion to text gives them (Booleans as True / False, numbers exactly). The importer reads
// every one of them back to the same value. The cursor may be a table's or a query result's.
// The progress callback hears of every record written, with the cursor's record count as the
// total; when it asks to stop, the output ends after the record just written.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "components/QORLocalCursor.h"
#include "components/QORTransferProgress.h"

class TQORTableExporter {
public:
    // cursor is open; the export moves it.
    explicit TQORTableExporter(TQORLocalCursor& cursor) : cursor_(cursor) {}
    TQORTransferResult Export(std::ostream& out, const TQORTransferProgress& progress = {});

private:
    // The text of a field of the record in the cursor's buffer; nothing for NULL.
    std::optional<std::string> FieldText(std::int32_t fieldNo);

    TQORLocalCursor& cursor_;
};
