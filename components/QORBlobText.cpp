/*
 * Reads one BLOB field of the record in the cursor's buffer through the table data, and converts
 * it by base type into UTF-8, hexadecimal or plain text before freeing the data.
 */
#include "components/QORBlobText.h"

#include <string_view>

#include "components/QORHexText.h"
#include "engine/core/QORFieldBLOBStream.h"
#include "engine/core/QORTableData.h"
#include "platform/os/QORTextEncoding.h"

std::string QORBlobText(TQORLocalCursor& cursor, std::int32_t fieldNo) {
    const TQORFieldDef& field = cursor.FieldDefs.Field(fieldNo);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    TQORBuffer data;
    TQORBLOBHeader header;
    cursor.TableData()->GetBLOBData(cursor, fieldNo, data, header, record);
    // StoredSize counts bytes: a wide memo of 10 bytes gives 5 UTF-16 units, and the division
    // drops an odd trailing byte.
    const auto size = static_cast<std::size_t>(header.StoredSize);
    std::string text;
    if (field.BaseType == bdtWideMemo)
        text = TQORTextEncoding::ToUtf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(data.get()), size / sizeof(char16_t)));
    else if (field.BaseType == bdtBlob)
        text = QORHexText(data.get(), size);
    else if (size > 0)
        text.assign(reinterpret_cast<const char*>(data.get()), size);
    // Freed after conversion with the same header and record that GetBLOBData used; text already
    // holds its own copy.
    cursor.TableData()->FreeBLOBData(cursor, fieldNo, data, header, record);
    return text;
}
