/*
 * Turns a cursor's rows into text in one of three formats. Print picks the fields to show, reads
 * the first row, writes the header for CSV or TSV, then converts each row's fields with ValueText.
 * CSV and TSV rows are written as they are read, while the table format collects every row so
 * PrintTable can size the columns before printing. ValueText returns nothing for NULL, which CSV
 * writes as an empty field, TSV as nothing and the table as the word NULL.
 */
#include "tools/qor/QORResultPrinter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "components/QORBlobText.h"
#include "components/QORCsvWriter.h"
#include "components/QORHexText.h"
#include "engine/core/QORRecordBuffer.h"
#include "platform/os/QORCalendar.h"

namespace {

// A day number the calendar cannot decode is shown as the bare number rather than failing the row.
std::string DateText(std::int32_t dayNumber) {
    const auto date = TQORCalendar::Decode(dayNumber);
    if (!date) return std::to_string(dayNumber);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->Year, date->Month, date->Day);
    return text;
}

// Milliseconds are truncated to whole seconds; e.g. 3723500 gives 3723 s, shown as 01:02:03.
std::string TimeText(std::int32_t ms) {
    const int seconds = ms / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// std::to_chars without a format gives the shortest text that reads back to the same double, with
// "." whatever the locale; e.g. 0.1 stays 0.1.
std::string NumberText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A column's width in characters (UTF-8 continuation bytes take no room).
std::size_t Width(const std::string& text) {
    // Counts every byte not of the form 10xxxxxx, so a two-byte character such as "é" counts 1.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::optional<std::string> TQORResultPrinter::ValueText(TQORLocalCursor& cursor, std::int32_t fieldNo) {
    const TQORFieldDef& field = cursor.FieldDefs.Field(fieldNo);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    // NULL is tested first, so a NULL BLOB or byte field never reaches the text conversions.
    if (IsFieldNull(fieldNo, record)) return std::nullopt;
    if (QORIsBlobType(field.BaseType)) return QORBlobText(cursor, fieldNo);
    // Fixed and variable byte fields are hex-encoded straight from the record buffer over their
    // full memory size, without a variant.
    if (field.BaseType == bdtBytes || field.BaseType == bdtVarBytes)
        return QORHexText(record + field.MemoryOffset, static_cast<std::size_t>(field.MemoryDataSize));
    const TQORVariant value = cursor.GetFieldValue(fieldNo, true);
    switch (field.BaseType) {
    case bdtLogical:
        return value.AsBoolean() ? "TRUE" : "FALSE";
    case bdtSingle:
    case bdtFloat:
    case bdtExtended:
    case bdtCurrency:
        return NumberText(value.AsFloat());
    case bdtDate:
        return DateText(value.AsDate());
    case bdtTime:
        return TimeText(value.AsTime());
    case bdtDateTime: {
        const TQORDateTimeStamp stamp = value.AsDateTimeStamp();
        return DateText(stamp.Date) + " " + TimeText(stamp.Time);
    }
    default:
        return value.AsString();
    }
}

std::int64_t TQORResultPrinter::Print(TQORLocalCursor& cursor, const std::vector<std::string>& columnNames,
                                      std::uint64_t milliseconds) {
    // A live result shows the table fields its projection names, in its order; a work table all
    // of its fields.
    const TQORFieldDefs& projected = cursor.ProjectedFieldDefs;
    std::vector<std::int32_t> fieldNos;
    // With a projection, result column i shows table field projected.Field(i).TableFieldNo;
    // without one, column i is field i of the cursor.
    for (std::int32_t i = 0; i < (projected.Count() ? projected.Count() : cursor.FieldDefs.Count()); ++i)
        fieldNos.push_back(projected.Count() ? projected.Field(i).TableFieldNo : i);
    const auto count = static_cast<std::int32_t>(fieldNos.size());
    std::vector<std::string> names = columnNames;
    // Names are padded or cut to one per column, and an empty given name falls back to the field's
    // own name.
    names.resize(fieldNos.size());
    for (std::int32_t i = 0; i < count; ++i)
        if (names[static_cast<std::size_t>(i)].empty())
            names[static_cast<std::size_t>(i)] =
                (projected.Count() ? projected : cursor.FieldDefs).Field(i).Name;
    // The first row is read before anything is written: a live result tests its condition on the
    // table when it is first read, and a condition that fails there fails the statement with
    // nothing printed, as it does for a work table.
    cursor.First();
    bool found = cursor.GetRecord(grmNext) == grrFound;
    TQORCsvWriter csv(out_);
    if (format_ == TQORResultFormat::Csv)
        csv.WriteRecord(std::vector<std::optional<std::string_view>>(names.begin(), names.end()));
    auto tsvLine = [&](const std::vector<std::optional<std::string>>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            out_ << (i ? "\t" : "") << fields[i].value_or("");
        out_ << "\n";
    };
    if (format_ == TQORResultFormat::Tsv)
        tsvLine(std::vector<std::optional<std::string>>(names.begin(), names.end()));

    std::vector<std::vector<std::string>> table;
    std::vector<std::optional<std::string>> texts(static_cast<std::size_t>(count));
    std::int64_t rows = 0;
    // texts is reused for each row; every slot is overwritten before the row is written out.
    for (; found; found = cursor.GetRecord(grmNext) == grrFound) {
        ++rows;
        for (std::int32_t i = 0; i < count; ++i)
            texts[static_cast<std::size_t>(i)] = ValueText(cursor, fieldNos[static_cast<std::size_t>(i)]);
        if (format_ == TQORResultFormat::Csv) {
            std::vector<std::optional<std::string_view>> fields;
            for (const auto& text : texts)
                fields.push_back(text ? std::optional<std::string_view>(*text) : std::nullopt);
            csv.WriteRecord(fields);
        } else if (format_ == TQORResultFormat::Tsv) {
            tsvLine(texts);
        } else {
            std::vector<std::string> row;
            for (const auto& text : texts)
                row.push_back(text.value_or("NULL"));
            table.push_back(std::move(row));
        }
    }
    if (format_ == TQORResultFormat::Table) PrintTable(names, table, milliseconds);
    return rows;
}

void TQORResultPrinter::PrintTable(const std::vector<std::string>& names,
                                   const std::vector<std::vector<std::string>>& rows,
                                   std::uint64_t milliseconds) {
    std::vector<std::size_t> widths;
    for (const std::string& name : names)
        widths.push_back(Width(name));
    // Each column is as wide as its widest cell or name, counted in characters.
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], Width(row[i]));
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out_ << (i ? " | " : "") << cells[i];
            // The last cell is not padded, so lines carry no trailing spaces.
            if (i + 1 < cells.size()) out_ << std::string(widths[i] - Width(cells[i]), ' ');
        }
        out_ << "\n";
    };
    line(names);
    for (std::size_t i = 0; i < widths.size(); ++i)
        out_ << (i ? "-+-" : "") << std::string(widths[i], '-');
    out_ << "\n";
    for (const auto& row : rows)
        line(row);
    char time[32];
    // e.g. 1234 ms prints as 1.234 s.
    std::snprintf(time, sizeof time, "%.3f", static_cast<double>(milliseconds) / 1000.0);
    out_ << "(" << rows.size() << (rows.size() == 1 ? " row" : " rows") << ", " << time << " s)\n";
}
