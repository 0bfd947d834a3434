#pragma once
// Prints the rows of a query result: as an aligned table with the column names, the row count
// and the time taken, or as CSV (RFC 4180) or tab-separated values with a header of column
// names. Values: NULL empty, numbers in their shortest exact form with a ".", dates YYYY-MM-DD,
// times HH:MM:SS, date-times "YYYY-MM-DD HH:MM:SS", Booleans TRUE / FALSE, text in UTF-8, bytes
// and binary BLOBs in hexadecimal.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "components/QORLocalCursor.h"

enum class TQORResultFormat { Table, Csv, Tsv };

class TQORResultPrinter {
public:
    TQORResultPrinter(std::ostream& out, TQORResultFormat format) : out_(out), format_(format) {}
    // Prints every row of cursor (a result table or a live result, read from its first row)
    // under the column names; returns the number of rows. milliseconds is shown by the table
    // format.
    std::int64_t Print(TQORLocalCursor& cursor, const std::vector<std::string>& columnNames,
                       std::uint64_t milliseconds);

    // The text of field fieldNo of the cursor's current record; nothing for NULL.
    static std::optional<std::string> ValueText(TQORLocalCursor& cursor, std::int32_t fieldNo);

private:
    void PrintTable(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows,
                    std::uint64_t milliseconds);

    std::ostream& out_;
    TQORResultFormat format_;
};
