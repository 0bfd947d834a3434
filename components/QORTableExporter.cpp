/*
 * Turns the cursor's records into CSV rows: Export writes the field names as a header, moves the
 * cursor with First and then reads forward with GetRecord, asking FieldText for each field.
 * FieldText reads the cursor's record buffer, so it only gives the current record's values right
 * after GetRecord has filled it.
 */
#include "components/QORTableExporter.h"

#include <string_view>
#include <vector>

#include "components/QORBlobText.h"
#include "components/QORCsvWriter.h"
#include "components/QORHexText.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"

std::optional<std::string> TQORTableExporter::FieldText(std::int32_t fieldNo) {
    const TQORFieldDef& field = cursor_.FieldDefs.Field(fieldNo);
    const std::uint8_t* record = cursor_.RecordBuffer.get();
    // NULL is tested before the type, so a NULL blob or byte column gives nothing rather than
    // empty text.
    if (IsFieldNull(fieldNo, record)) return std::nullopt;
    if (QORIsBlobType(field.BaseType)) return QORBlobText(cursor_, fieldNo);
    if (QORIsByteArrayFieldType(field.FieldType))
        return QORHexText(record + field.MemoryOffset, static_cast<std::size_t>(field.MemoryDataSize));
    TQORVariant value;
    value.SetDataPointer(record + field.MemoryOffset, field.MemoryDataSize, false, field.BaseType);
    return value.AsString();
}

TQORTransferResult TQORTableExporter::Export(std::ostream& out, const TQORTransferProgress& progress) {
    const std::int32_t count = cursor_.FieldDefs.Count();
    TQORCsvWriter writer(out);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < count; ++i)
        names.push_back(cursor_.FieldDefs.Field(i).Name);
    writer.WriteRecord(std::vector<std::optional<std::string_view>>(names.begin(), names.end()));

    const std::int64_t total = cursor_.GetRecordCount();
    // Both vectors are reused for every record; fields holds views into texts, so texts must stay
    // unchanged until WriteRecord has used them.
    std::vector<std::optional<std::string>> texts(static_cast<std::size_t>(count));
    std::vector<std::optional<std::string_view>> fields(static_cast<std::size_t>(count));
    TQORTransferResult result;
    cursor_.First();
    while (cursor_.GetRecord(grmNext) == grrFound) {
        for (std::int32_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            texts[at] = FieldText(i);
            fields[at] = texts[at] ? std::optional<std::string_view>(*texts[at]) : std::nullopt;
        }
        writer.WriteRecord(fields);
        ++result.rows;
        // The stop is asked after the row is written and counted, so rows includes that last row.
        if (progress && !progress(result.rows, total)) {
            result.stopped = true;
            break;
        }
    }
    return result;
}
