#pragma once
// Adds the rows of a CSV file to an open table. The header names the columns (without regard to
// case; columns it leaves out stay NULL or take their defaults); every row must have one field per
// header name. Each field is converted to its column's type: an unquoted empty field is NULL, a
// Boolean is True, False, 1 or 0, a BYTES or VARBYTES column and a binary BLOB take hexadecimal
// text (a byte column's shorter value is padded with zero bytes), and a text or value longer than
// its column is refused rather than cut.
// Rows are committed in transactions of batchRows rows: a refused row rolls back its own batch
// only and stops the import with a TQORImportFailure naming the line, the column and the reason.
// The progress callback hears of every row added; when it asks to stop, the batch not committed
// yet is rolled back, so that only whole batches stay.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/QORCsvReader.h"
#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"
#include "components/QORTransferProgress.h"

// A row the table cannot take, or input that is not CSV, part-way through an import; the batches
// committed before it stay.
class TQORImportFailure : public std::runtime_error {
public:
    TQORImportFailure(const std::string& message, std::int64_t committedRows)
        : std::runtime_error(message), committedRows_(committedRows) {}
    // The rows of the whole batches committed before the failure.
    std::int64_t CommittedRows() const { return committedRows_; }

private:
    std::int64_t committedRows_;
};

class TQORTableImporter {
public:
    // cursor is an open cursor on the table, in session; csvName names the input in messages.
    TQORTableImporter(TQORLocalSession& session, TQORLocalCursor& cursor, std::string csvName, int batchRows);
    // Imports the rows after header, the record the reader read last. The session must not be in a
    // transaction: the import runs its own.
    TQORTransferResult Import(const std::vector<TQORCsvField>& header, TQORCsvReader& reader,
                              const TQORTransferProgress& progress = {});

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

    TQORLocalSession& session_;
    TQORLocalCursor& cursor_;
    std::string csvName_;
    int batchRows_;
    // Rows of the batches committed so far.
    std::int64_t committed_ = 0;
    // The table's field number of each header field.
    std::vector<std::int32_t> columns_;
};
