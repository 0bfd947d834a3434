/*
 * Reads CSV rows into the cursor's table inside the session's transactions. Import maps the header
 * once through MapHeader into columns_. For each row, FillRecord resets the record buffer and
 * StoreField converts each field into its column's slot, handing blobs to StoreBLOB and byte
 * columns to StoreBytes; the cursor then posts the buffer. Every problem ends in Refuse, which
 * throws TQORImportFailure carrying committed_, the rows of the batches already committed.
 * MapHeader must run before any row is filled, because columns_ is what relates field positions to
 * table fields.
 */
#include "components/QORTableImporter.h"

#include <algorithm>

#include "components/QORHexText.h"
#include "engine/core/QORException.h"
#include "engine/core/QORFieldBLOBStream.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORTextEncoding.h"

namespace {

// The texts a Boolean column accepts: what export writes, and 1 / 0.
bool IsBooleanText(const std::string& text) {
    for (const char* word : {"True", "False", "1", "0"})
        if (TQORCaseMapping::SameText(text, word)) return true;
    return false;
}

} // namespace

TQORTableImporter::TQORTableImporter(TQORLocalSession& session, TQORLocalCursor& cursor, std::string csvName,
                                     int batchRows)
    : session_(session), cursor_(cursor), csvName_(std::move(csvName)), batchRows_(batchRows) {}

void TQORTableImporter::Refuse(std::int64_t line, const std::string& column,
                               const std::string& reason) const {
    std::string message = csvName_ + ": line " + std::to_string(line);
    if (!column.empty()) message += ", column " + column;
    // committed_ goes with the message so the caller learns which rows stay; Refuse never returns,
    // so no caller needs code after it.
    throw TQORImportFailure(message + ": " + reason, committed_);
}

void TQORTableImporter::MapHeader(const std::vector<TQORCsvField>& header, std::int64_t line) {
    const TQORFieldDefs& defs = cursor_.FieldDefs;
    columns_.clear();
    for (const TQORCsvField& name : header) {
        // Stays -1 until a name matches; the loop stops at the first match, so the lowest field
        // number that matches wins.
        std::int32_t fieldNo = -1;
        for (std::int32_t i = 0; i < defs.Count() && fieldNo < 0; ++i)
            if (TQORCaseMapping::SameText(defs.Field(i).Name, name.text)) fieldNo = i;
        if (fieldNo < 0) Refuse(line, name.text, "no such column in table " + cursor_.TableName);
        // Duplicates are found by field number, so two header names that both match one column are
        // refused even when their text differs.
        if (std::find(columns_.begin(), columns_.end(), fieldNo) != columns_.end())
            Refuse(line, name.text, "the column is named twice");
        columns_.push_back(fieldNo);
    }
}

std::vector<std::uint8_t> TQORTableImporter::ParseBytes(const TQORFieldDef& field, const std::string& text,
                                                        std::int64_t line) const {
    auto bytes = QORParseHexText(text);
    if (!bytes) Refuse(line, field.Name, "'" + text + "' is not hexadecimal bytes (two digits a byte)");
    return std::move(*bytes);
}

void TQORTableImporter::StoreBytes(std::int32_t fieldNo, const std::string& text, std::int64_t line) {
    const TQORFieldDef& field = cursor_.FieldDefs.Field(fieldNo);
    const std::vector<std::uint8_t> bytes = ParseBytes(field, text, line);
    // Example: MemoryDataSize 8 and text 'A1B2' give 2 bytes; they are copied and the other 6
    // bytes of the slot are zeroed, so the slot holds exactly the parsed bytes followed by zeros.
    const auto slotSize = static_cast<std::size_t>(field.MemoryDataSize);
    if (bytes.size() > slotSize)
        Refuse(line, field.Name,
               "the value is " + std::to_string(bytes.size()) + " bytes long, the column holds " +
                   std::to_string(slotSize));
    std::uint8_t* record = cursor_.RecordBuffer.get();
    std::uint8_t* slot = record + field.MemoryOffset;
    std::copy(bytes.begin(), bytes.end(), slot);
    std::fill(slot + bytes.size(), slot + slotSize, std::uint8_t{0});
    SetFieldNull(false, fieldNo, record);
}

void TQORTableImporter::StoreBLOB(std::int32_t fieldNo, const std::string& text, std::int64_t line) {
    const TQORFieldDef& field = cursor_.FieldDefs.Field(fieldNo);
    // Declared outside the branches so the buffer that data points into stays alive until
    // SetBLOBData has read it.
    std::u16string wide;
    std::vector<std::uint8_t> binary;
    // Other blob types are stored as the CSV text's own bytes; a wide memo is converted to UTF-16
    // first, so size counts bytes, e.g. 3 characters of the basic plane give 6.
    const void* data = text.data();
    std::size_t size = text.size();
    if (field.BaseType == bdtWideMemo) {
        wide = TQORTextEncoding::ToUtf16(text);
        data = wide.data();
        size = wide.size() * sizeof(char16_t);
    } else if (field.BaseType == bdtBlob) {
        binary = ParseBytes(field, text, line);
        data = binary.data();
        size = binary.size();
    }
    const auto bytes = static_cast<std::int64_t>(size);
    cursor_.TableData()->SetBLOBData(cursor_, fieldNo, static_cast<const std::uint8_t*>(data),
                                     {0, bytes, bytes}, cursor_.RecordBuffer.get());
}

void TQORTableImporter::StoreField(std::int32_t fieldNo, const TQORCsvField& field, std::int64_t line) {
    const TQORFieldDef& def = cursor_.FieldDefs.Field(fieldNo);
    std::uint8_t* record = cursor_.RecordBuffer.get();
    // The engine keeps no empty strings: a quoted empty field is stored as NULL too.
    if (field.text.empty()) {
        SetFieldNull(true, fieldNo, record);
        return;
    }
    // Blob types are tested before byte arrays, and both return before the generic conversion,
    // which therefore never sees them.
    if (QORIsBlobType(def.BaseType)) {
        StoreBLOB(fieldNo, field.text, line);
        return;
    }
    if (QORIsByteArrayFieldType(def.FieldType)) {
        StoreBytes(fieldNo, field.text, line);
        return;
    }
    const std::string typeName(TQORTypeCatalogue::FieldTypeName(def.FieldType));
    // The Boolean test runs before SetAsString, so a text other than True, False, 1 or 0 is
    // refused whatever the conversion would make of it.
    if (def.BaseType == bdtLogical && !IsBooleanText(field.text))
        Refuse(line, def.Name, "'" + field.text + "' is not a Boolean (True, False, 1 or 0)");
    TQORVariant value(def.BaseType);
    try {
        value.SetAsString(field.text);
    } catch (const EQORException&) {
        Refuse(line, def.Name, "'" + field.text + "' does not convert to " + typeName);
    }
    if (QORIsStringType(def.BaseType)) {
        // Sizes count bytes of UTF-8, or UTF-16 units for wide columns; DataSize has the terminator.
        const std::int32_t length =
            QORIsWideType(def.BaseType) ? value.DataSize() / 2 - 1 : value.DataSize() - 1;
        if (length > def.Size)
            Refuse(line, def.Name,
                   "the text is " + std::to_string(length) +
                       (QORIsWideType(def.BaseType) ? " units" : " bytes") + " long, the column holds " +
                       std::to_string(def.Size));
    }
    // The value is stored and marked not NULL only after every check has passed, so a refused
    // field leaves its slot as InitRecordBuffer made it.
    QORStoreValueInSlot(def, value, record);
    SetFieldNull(false, fieldNo, record);
}

void TQORTableImporter::FillRecord(const std::vector<TQORCsvField>& fields, std::int64_t line) {
    if (fields.size() != columns_.size()) {
        // Name the first column without a field, or the last one when the row has too many.
        const std::size_t at = std::min(fields.size(), columns_.size() - 1);
        Refuse(line, cursor_.FieldDefs.Field(columns_[at]).Name,
               "the row has " + std::to_string(fields.size()) + " fields, the header " +
                   std::to_string(columns_.size()));
    }
    // Reset before each row, so columns the header leaves out start from InitRecordBuffer's state
    // and not from the previous row's values.
    cursor_.InitRecordBuffer(cursor_.RecordBuffer.get(), true);
    for (std::size_t i = 0; i < fields.size(); ++i)
        StoreField(columns_[i], fields[i], line);
}

TQORTransferResult TQORTableImporter::Import(const std::vector<TQORCsvField>& header, TQORCsvReader& reader,
                                             const TQORTransferProgress& progress) {
    // Reset so that a failure in this run reports only the rows this run committed.
    committed_ = 0;
    // The header is the reader's last record, so RecordLine gives its line; MapHeader runs before
    // the guard and StartTransaction, so a bad header opens no transaction.
    MapHeader(header, reader.RecordLine());
    TQORTransferResult result;
    int inBatch = 0;
    std::vector<TQORCsvField> fields;
    // A failure or a stop takes back the batch that is not committed yet.
    const TQORUndoGuard rollback([&] {
        // The guard runs on every way out of Import, including a throw from Refuse; it rolls back
        // only while a transaction is open, so after the final Commit it does nothing.
        if (session_.InTransaction) session_.Rollback();
    });
    session_.StartTransaction();
    for (;;) {
        try {
            if (!reader.ReadRecord(fields)) break;
        } catch (const TQORCsvError& e) {
            // A malformed CSV record is reported at its own line with no column name.
            Refuse(e.Line(), {}, e.Reason());
        }
        const std::int64_t line = reader.RecordLine();
        int posted = 0;
        try {
            FillRecord(fields, line);
            // A nonzero Post result means the row was refused without an exception; LastErrorText
            // explains it when it is not empty, otherwise the number is shown.
            posted = cursor_.Post(true);
        } catch (const EQORException& e) {
            Refuse(line, {}, e.Message());
        }
        if (posted != 0)
            Refuse(line, {},
                   "the row was refused: " + (cursor_.LastErrorText().empty()
                                                  ? "error " + std::to_string(posted)
                                                  : cursor_.LastErrorText()));
        ++result.rows;
        // Example: with batchRows_ 100 a commit follows rows 100, 200 and so on, and a new
        // transaction opens at once. A batchRows_ of 0 or less never equals the count, so
        // everything is committed once at the end.
        if (++inBatch == batchRows_) {
            session_.Commit(true);
            committed_ = result.rows;
            inBatch = 0;
            session_.StartTransaction();
        }
        // The total is passed as 0 because the number of rows in the input is not known in
        // advance.
        if (progress && !progress(result.rows, 0)) {
            // Only committed rows are reported, since returning runs the guard, which rolls back
            // the open batch.
            result.rows = committed_;
            result.stopped = true;
            return result;
        }
    }
    // The last partial batch is committed here; with no rows at all the transaction opened above
    // is committed empty.
    session_.Commit(true);
    committed_ = result.rows;
    return result;
}
