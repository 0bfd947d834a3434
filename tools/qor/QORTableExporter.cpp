/*
 * Turns each record the table's cursor reaches into one CSV row. Export writes a header row from
 * the field definitions, then reads forward through the cursor. For every field of the current
 * record buffer it asks FieldText for the text. FieldText chooses the conversion by the kind of
 * field: BLOBs first, then byte arrays, then the engine's variant conversion to a string.
 */
#include "tools/qor/QORTableExporter.h"

#include <string_view>
#include <vector>

#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "tools/qor/QORBlobText.h"
#include "tools/qor/QORCsvWriter.h"
#include "tools/qor/QORHexText.h"
#include "tools/qor/QORProgressBar.h"

std::optional<std::string> TQORTableExporter::FieldText(std::int32_t fieldNo) {
    TQORLocalCursor& cursor = table_.Cursor();
    const TQORFieldDef& field = cursor.FieldDefs.Field(fieldNo);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    // NULL is tested before anything else, so a NULL field of any type becomes an empty optional,
    // which the writer writes as an empty field.
    if (IsFieldNull(fieldNo, record)) return std::nullopt;
    if (QORIsBlobType(field.BaseType)) return QORBlobText(cursor, fieldNo);
    if (QORIsByteArrayFieldType(field.FieldType))
        return QORHexText(record + field.MemoryOffset, static_cast<std::size_t>(field.MemoryDataSize));
    TQORVariant value;
    value.SetDataPointer(record + field.MemoryOffset, field.MemoryDataSize, false, field.BaseType);
    return value.AsString();
}

std::int64_t TQORTableExporter::Export(std::ostream& out) {
    TQORLocalCursor& cursor = table_.Cursor();
    const std::int32_t count = cursor.FieldDefs.Count();
    TQORCsvWriter writer(out);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < count; ++i)
        names.push_back(cursor.FieldDefs.Field(i).Name);
    writer.WriteRecord(std::vector<std::optional<std::string_view>>(names.begin(), names.end()));

    TQORProgressBar progress("export", cursor.GetRecordCount());
    // texts owns the strings and fields holds views into them, so both are refilled together for
    // each record before WriteRecord reads them.
    std::vector<std::optional<std::string>> texts(static_cast<std::size_t>(count));
    std::vector<std::optional<std::string_view>> fields(static_cast<std::size_t>(count));
    std::int64_t rows = 0;
    cursor.First();
    // The loop stops at the first result that is not grrFound, so the return value counts only the
    // rows actually written.
    while (cursor.GetRecord(grmNext) == grrFound) {
        for (std::int32_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            texts[at] = FieldText(i);
            fields[at] = texts[at] ? std::optional<std::string_view>(*texts[at]) : std::nullopt;
        }
        writer.WriteRecord(fields);
        progress.Update(++rows);
    }
    progress.Finish();
    return rows;
}
