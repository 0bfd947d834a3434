/*
 * Reads a BLOB field's value in a given record through the cursor's table data and decompresses it
 * with the field's compression settings into a variant. ReadText picks the wide or narrow string
 * type from the field's base type.
 */
#include "engine/sql/expr/QORCursorBlobReader.h"

#include <limits>

#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTableData.h"
#include "engine/compression/QORDetachedBLOBStream.h"

void TQORCursorBlobReader::ReadText(const TQORFieldDef& field, const std::uint8_t* record,
                                    TQORVariant& value) {
    ReadContent(field, record, value, field.BaseType == bdtWideMemo ? bdtWideString : bdtString);
}

void TQORCursorBlobReader::ReadContent(const TQORFieldDef& field, const std::uint8_t* record, TQORVariant& value,
                                       TQORBaseDataType type) {
    // Cleared first, so every early return leaves a null of the requested type.
    value.Clear(type);
    TQORTableData* table = cursor_.TableData();
    const std::int32_t fieldNo = cursor_.FieldDefs.IndexOfName(field.Name);
    // A field that is not among the cursor's own fields, or a cursor without table data, raises
    // 30115 with the field name.
    if (!table || fieldNo < 0) throw EQORException(30115, field.Name);
    TQORBuffer stored;
    TQORBLOBHeader header;
    table->GetBLOBData(cursor_, fieldNo, stored, header, record);
    // Zero or negative sizes mean empty content and read as null.
    if (header.UncompressedSize <= 0 || header.StoredSize <= 0) return;
    // A text value travels as one variant: it must fit its 32-bit size.
    if (header.UncompressedSize >= std::numeric_limits<std::int32_t>::max())
        throw EQORException(20248);
    TQORDetachedBLOBStream stream(true, field.BlobCompressionAlgorithm, field.BlobCompressionMode,
                                  field.BlobBlockSize, stored.get(), header);
    const auto size = static_cast<std::int32_t>(stream.Size());
    TQORBuffer text = QORAllocateBuffer(static_cast<std::size_t>(size));
    // A short read raises 20162 rather than returning partial text.
    if (stream.Read(text.get(), size) != size) throw EQORException(20162);
    value.SetData(text.get(), size, type);
}
