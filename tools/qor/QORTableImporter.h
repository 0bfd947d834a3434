#pragma once
// Adds the rows of a CSV file to an open table. The header names the columns (without regard to
// case; columns it leaves out stay NULL or take their defaults); every row must have one field per
// header name. Each field is converted to its column's type: an unquoted empty field is NULL, a
// Boolean is True, False, 1 or 0, a BYTES or VARBYTES column and a binary BLOB take hexadecimal
// text (a byte column's shorter value is padded with zero bytes), and a text or value longer than
// its column is refused rather than cut.
// Rows are committed in transactions of batchRows rows: a refused row rolls back its own batch
// only and stops the import with exit status 1, naming the line, the column and the reason.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qor/QORCsvReader.h"
#include "tools/qor/QORToolTable.h"

class TQORTableImporter {
public:
    TQORTableImporter(TQORToolTable& table, std::string csvName, int batchRows);
    // Imports the rows after header, the record reader read last; returns the number of rows added.
    std::int64_t Import(const std::vector<TQORCsvField>& header, TQORCsvReader& reader);

private:
    void MapHeader(const std::vector<TQORCsvField>& header, std::int64_t line);
    void FillRecord(const std::vector<TQORCsvField>& fields, std::int64_t line);
    void StoreField(std::int32_t fieldNo, const TQORCsvField& field, std::int64_t line);
    void StoreBytes(std::int32_t fieldNo, const std::string& text, std::int64_t line);
    void StoreBLOB(std::int32_t fieldNo, const std::string& text, std::int64_t line);
    // The bytes that a field's hexadecimal text stands for; refuses any other text.
    std::vector<std::uint8_t> ParseBytes(const TQORFieldDef& field, const std::string& text,
                                         std::int64_t line) const;
    [[noreturn]] void Refuse(std::int64_t line, const std::string& column, const std::string& reason) const;

    TQORToolTable& table_;
    std::string csvName_;
    int batchRows_;
    // The table's field number of each header field.
    std::vector<std::int32_t> columns_;
};
