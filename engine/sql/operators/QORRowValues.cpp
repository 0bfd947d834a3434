#include "engine/sql/operators/QORRowValues.h"

#include <memory>
#include <string>

#include "engine/core/QORAssert.h"
#include "engine/core/QORFieldBLOBStream.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "engine/sql/expr/QORCursorBlobReader.h"

TQORVariant QORReadRowValue(TQORCursor& cursor, std::int32_t fieldNo) {
    const TQORFieldDef& field = cursor.FieldDefs.Field(fieldNo);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    if (!QORIsBlobType(field.BaseType) || IsFieldNull(fieldNo, record))
        return cursor.GetFieldValue(fieldNo, true);
    TQORVariant value;
    TQORCursorBlobReader(cursor).ReadContent(field, record, value, field.BaseType);
    return value;
}

void QORWriteRowValue(TQORCursor& cursor, std::int32_t fieldNo, const TQORVariant& value) {
    const TQORFieldDef& field = cursor.FieldDefs.Field(fieldNo);
    std::uint8_t* record = cursor.RecordBuffer.get();
    if (QORIsStringType(field.BaseType) && QORIsStringType(value.DataType()) && !value.IsNull()) {
        // A text read from a record fills its field's whole slot: only the text itself has to fit
        // the target, so that a value of a wider column is taken when it is short enough.
        TQORVariant text;
        if (value.IsWide())
            text.SetAsWideString(value.AsWideString());
        else
            text.SetAsString(value.AsString());
        cursor.SetFieldValue(text, fieldNo, record, true);
        return;
    }
    if (!QORIsBlobType(field.BaseType) || value.IsNull()) {
        cursor.SetFieldValue(value, fieldNo, record, true);
        return;
    }
    // A value of another type (a text into a memo) is stored as its text.
    std::string narrow;
    std::u16string wide;
    const std::uint8_t* data = value.Data();
    std::int64_t size = value.DataSize();
    if (!QORIsBlobType(value.DataType())) {
        if (field.BaseType == bdtWideMemo) {
            wide = value.AsWideString();
            data = reinterpret_cast<const std::uint8_t*>(wide.data());
            size = static_cast<std::int64_t>(wide.size() * sizeof(char16_t));
        } else {
            narrow = value.AsString();
            data = reinterpret_cast<const std::uint8_t*>(narrow.data());
            size = static_cast<std::int64_t>(narrow.size());
        }
    }
    if (size <= 0) {
        SetFieldNull(true, fieldNo, record);
        return;
    }
    TQORTableData& table = *cursor.TableData();
    if (field.BlobCompressionAlgorithm != 0) {
        // A compressed column keeps its value in compressed blocks: the table's own BLOB stream
        // makes them (a failing write raises the stream's error).
        QOR_ASSERT(record == cursor.RecordBuffer.get());
        std::unique_ptr<TQORFieldBLOBStream> stream =
            table.OpenBLOBStream(cursor, true, QOR_BLOB_STREAM_REWRITE, fieldNo);
        stream->Write(data, size);
        table.WriteBLOB(cursor, fieldNo, *stream);
        return;
    }
    TQORBLOBHeader header;
    header.UncompressedSize = header.StoredSize = size;
    table.SetBLOBData(cursor, fieldNo, data, header, record);
}

void QORReadRow(TQORCursor& cursor, std::vector<TQORVariant>& row) {
    row.resize(std::size_t(cursor.FieldDefs.Count()));
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = QORReadRowValue(cursor, static_cast<std::int32_t>(i));
}

void QORAppendRow(TQORCursor& cursor, const std::vector<TQORVariant>& row) {
    cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
    for (std::size_t i = 0; i < row.size(); ++i)
        QORWriteRowValue(cursor, static_cast<std::int32_t>(i), row[i]);
    const int posted = cursor.Post(true);
    QOR_ASSERT(posted == 0); // a work table has no constraints that could refuse a row
    (void)posted;
}
