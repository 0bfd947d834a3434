// Writes the starting corpus of the fuzz targets:
//   qor_fuzz_seeds DATABASE_FOLDER DEFINITIONS_FOLDER
// Small, valid inputs that reach deep code within few mutations: database files of 512-byte
// pages (an empty one, tables with indexes, memos, compressed and plain BLOBs, nulls, enough
// records for a B-tree of two levels), and the definitions' stream form of every table in them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/QORLocalEngine.h"
#include "engine/compression/QORCompressionCodec.h"
#include "engine/core/QORException.h"
#include "engine/core/QORMemoryStream.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"

namespace {

struct TSeedTable {
    std::string name;
    TQORFieldDefs fields;
    TQORIndexDefs indexes;
    TQORConstraintDefs constraints;
    int records = 0;
};

TQORIndexDef& AddIndex(TQORIndexDefs& indexes, const std::string& name, std::vector<TQORIndexColumn> columns,
                       bool unique = false) {
    auto& index = static_cast<TQORIndexDef&>(indexes.AddCreated());
    index.Name = name;
    index.Columns = std::move(columns);
    index.Unique = unique;
    return index;
}

// Strings of two lengths around the indexed size, a memo, a zlib-compressed BLOB, numbers, a date
// and a Boolean; indexed by title (case-insensitive, 8 bytes) and by year descending then title.
TSeedTable Movies(int records) {
    TSeedTable t;
    t.name = "Movies";
    t.records = records;
    t.fields.AddField("Title", fdtString, 30);
    TQORVariant year, earliest, latest;
    year.SetAsInteger(2000);
    earliest.SetAsInteger(1900);
    latest.SetAsInteger(2100);
    t.fields.AddField("Year", fdtInteger).SetDefaultValue(year);
    t.fields.AddField("Summary", fdtMemo);
    auto& poster = t.fields.AddField("Poster", fdtBlob);
    poster.BlobCompressionAlgorithm = QOR_COMPRESSION_ZLIB;
    poster.BlobCompressionMode = 6;
    t.fields.AddField("Price", fdtCurrency);
    t.fields.AddField("Rating", fdtFloat);
    t.fields.AddField("Added", fdtDate);
    t.fields.AddField("Marked", fdtLogical);
    AddIndex(t.indexes, "ByTitle", {{"Title", false, true, 8}});
    AddIndex(t.indexes, "ByYear", {{"Year", true, false, 20}, {"Title", false, false, 20}});
    t.constraints.AddNotNull("NN_TITLE", "Title", t.fields.Field(0).ObjectID);
    t.constraints.AddCheck("CK_YEAR", "Year", t.fields.Field(1).ObjectID, earliest, latest);
    return t;
}

// An auto-increment key with a unique index, a wide string and an uncompressed BLOB.
TSeedTable Tapes() {
    TSeedTable t;
    t.name = "Tapes";
    t.records = 3;
    t.fields.AddField("ID", fdtAutoinc);
    t.fields.AddField("Label", fdtWideString, 12);
    t.fields.AddField("Data", fdtBlob);
    AddIndex(t.indexes, "ByID", {{"ID", false, false, 20}}, true);
    return t;
}

void FillRecord(TQORLocalCursor& cursor, int n) {
    std::uint8_t* record = cursor.RecordBuffer.get();
    cursor.InitRecordBuffer(record, true);
    const TQORFieldDefs& fields = cursor.FieldDefs;
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
        const TQORFieldDef& field = fields.Field(i);
        // Every fourth record leaves its last fields null.
        if (n % 4 == 3 && i >= fields.Count() - 2) continue;
        if (QORIsBlobType(field.BaseType)) {
            std::string value;
            for (int k = 0; k <= n % 5; ++k)
                value += "Value " + std::to_string(n) + " of " + field.Name + "; ";
            const TQORBLOBHeader header{0, std::int64_t(value.size()), std::int64_t(value.size())};
            cursor.TableData()->SetBLOBData(cursor, i, reinterpret_cast<const std::uint8_t*>(value.data()),
                                            header, record);
            continue;
        }
        if (field.FieldType == fdtAutoinc) continue;
        TQORVariant value;
        switch (field.BaseType) {
        case bdtString:
        case bdtWideString:
            value.SetAsString((n % 2 ? "title " : "Title ") + std::to_string(n * 7919 % 1000) +
                              std::string(static_cast<std::size_t>(n % 3) * 4, 'x'));
            break;
        case bdtLogical:
            value.SetAsBoolean(n % 2 == 0);
            break;
        case bdtDate:
            value.SetAsDate(730000 + n * 37);
            break;
        default:
            value.SetAsInteger(1990 + n % 30);
            break;
        }
        value.ConvertTo(field.BaseType);
        QORStoreValueInSlot(field, value, record);
        SetFieldNull(false, i, record);
    }
}

// The definitions cannot be copied, so a list of tables is built by moving them in.
template <typename... Tables> std::vector<TSeedTable> TableList(Tables&&... tables) {
    std::vector<TSeedTable> list;
    (list.push_back(std::move(tables)), ...);
    return list;
}

void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WriteDefinitions(const std::filesystem::path& path, const TSeedTable& table) {
    TQORMemoryStream stream;
    table.fields.SaveToStream(stream);
    table.indexes.SaveToStream(stream);
    table.constraints.SaveToStream(stream);
    WriteFile(path, stream.Memory(), static_cast<std::size_t>(stream.Size()));
}

void WriteDatabase(const std::filesystem::path& path, const std::vector<TSeedTable>& tables) {
    TQORLocalSession session;
    session.DatabaseName = "seed";
    session.DatabaseFileName = path.string();
    session.PageSize = 512;
    session.ExtentPageCount = 4;
    session.MaxConnections = 2;
    session.CreateDatabase(TQORExistingFile::Replace);
    for (const TSeedTable& table : tables) {
        TQORLocalCursor cursor(session, table.name);
        cursor.CreateTable(table.fields, table.indexes, table.constraints);
        cursor.OpenTable(nullptr, nullptr, nullptr);
        for (int n = 0; n < table.records; ++n) {
            FillRecord(cursor, n);
            if (cursor.Post(true) != 0) throw std::runtime_error("cannot insert: " + cursor.LastErrorText());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATABASE_FOLDER DEFINITIONS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path databases = argv[1], definitions = argv[2];
    std::filesystem::create_directories(databases);
    std::filesystem::create_directories(definitions);
    try {
        WriteDatabase(databases / "empty.QOR", TableList());
        WriteDatabase(databases / "movies.QOR", TableList(Movies(6)));
        WriteDatabase(databases / "two-tables.QOR", TableList(Movies(3), Tapes()));
        WriteDatabase(databases / "two-levels.QOR", TableList(Movies(60)));
        WriteDefinitions(definitions / "movies", Movies(0));
        WriteDefinitions(definitions / "tapes", Tapes());
        // Key constraints, which only the definitions' stream form holds here.
        TSeedTable keyed = Tapes();
        keyed.constraints.AddPrimary("PK_ID", "ByID", 1, {{"ID", 1}});
        keyed.constraints.AddUnique("UQ_LABEL", "ByLabel", 2, {{"Label", 2}, {"ID", 1}});
        WriteDefinitions(definitions / "keyed", keyed);
        WriteDefinitions(definitions / "none", TSeedTable{});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
