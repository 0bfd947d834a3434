#pragma once
// Writes an open table as CSV: a header of the column names, then every record in storage order.
// NULL is an empty field; a memo is written as its text; the bytes of a BYTES or VARBYTES column
// (its whole slot) and of a binary BLOB as hexadecimal text; other values as the engine's
// conversion to text gives them (Booleans as True / False, numbers exactly). The importer reads
// every one of them back to the same value.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "tools/qor/QORToolTable.h"

class TQORTableExporter {
public:
    explicit TQORTableExporter(TQORToolTable& table) : table_(table) {}
    // Returns the number of records written.
    std::int64_t Export(std::ostream& out);

private:
    // The text of a field of the record in the cursor's buffer; nothing for NULL.
    std::optional<std::string> FieldText(std::int32_t fieldNo);

    TQORToolTable& table_;
};
