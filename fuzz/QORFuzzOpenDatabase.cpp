// Fuzz target: the input is a whole database file. It is opened through a local session like any
// program opens one, and everything in it is read: every table's records in stored order and in
// the order of each of its indexes (forwards and backwards), every field converted to a value,
// every BLOB and memo streamed to its end. Refusing the file with an engine error is a correct
// outcome; a crash, a hang, a leak or a sanitizer report is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "components/QORLocalEngine.h"
#include "engine/core/QORException.h"
#include "engine/core/QORLockRetry.h"
#include "engine/core/QORRecordBuffer.h"

namespace {

// QOR_FUZZ_VERBOSE=1 reports what each input yields: the records read per table and the engine's
// errors, for looking into one input by hand.
bool Verbose() {
    static const bool verbose = std::getenv("QOR_FUZZ_VERBOSE") != nullptr;
    return verbose;
}

std::filesystem::path& ScratchFolder() {
    static std::filesystem::path folder;
    return folder;
}

void RemoveScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(ScratchFolder(), error);
}

void ReadField(TQORLocalCursor& cursor, std::int32_t fieldNo) {
    const TQORFieldDef& field = cursor.FieldDefs.Field(fieldNo);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    if (IsFieldNull(fieldNo, record)) return;
    if (QORIsBlobType(field.BaseType)) {
        TQORStream* stream = cursor.OpenBlob(fieldNo, 0);
        std::uint8_t chunk[4096];
        while (stream->Read(chunk, sizeof chunk) > 0) {
        }
        cursor.CloseBlob(fieldNo);
        return;
    }
    if (QORIsByteArrayFieldType(field.FieldType)) return;
    TQORVariant value;
    value.SetDataPointer(record + field.MemoryOffset, field.MemoryDataSize, false, field.BaseType);
    value.AsString();
}

// Walks the records in the cursor's current order, reading every field of each.
std::int64_t Walk(TQORLocalCursor& cursor, TQORGetRecordMode direction) {
    if (direction == grmNext)
        cursor.First();
    else
        cursor.Last();
    std::int64_t records = 0;
    for (; cursor.GetRecord(direction) == grrFound; ++records)
        for (std::int32_t i = 0; i < cursor.FieldDefs.Count(); ++i)
            ReadField(cursor, i);
    return records;
}

void ReadTable(TQORLocalSession& session, const std::string& name) {
    TQORLocalCursor cursor(session, name);
    cursor.OpenTable(nullptr, nullptr, nullptr);
    const std::int64_t count = cursor.GetRecordCount();
    const std::int64_t walked = Walk(cursor, grmNext);
    if (Verbose()) std::fprintf(stderr, "table %s: count %lld, walked %lld\n", name.c_str(),
                                static_cast<long long>(count), static_cast<long long>(walked));
    std::vector<std::string> indexes;
    for (std::int32_t i = 0; i < cursor.IndexDefs.Count(); ++i)
        indexes.push_back(cursor.IndexDefs.Index(i).Name);
    for (const std::string& index : indexes) {
        cursor.SetIndexName(index);
        const std::int64_t forwards = Walk(cursor, grmNext);
        const std::int64_t backwards = Walk(cursor, grmPrior);
        if (Verbose()) std::fprintf(stderr, "  index %s: %lld forwards, %lld backwards\n", index.c_str(),
                                    static_cast<long long>(forwards), static_cast<long long>(backwards));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qor-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);
    // A lock that cannot be had fails at once instead of being retried for a minute.
    QORSetLockRetryPolicy({1, 0});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input starts in an empty folder: no journal or lock file of the input before.
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder()))
        std::filesystem::remove_all(entry.path());
    const std::string path = (ScratchFolder() / "fuzz.QOR").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                static_cast<std::streamsize>(size));

    TQORLocalSession session;
    session.DatabaseName = "fuzz";
    session.DatabaseFileName = path;
    try {
        std::vector<std::string> tables;
        session.GetTableNames(tables);
        for (const std::string& table : tables) {
            // A damaged table does not keep the others from being read.
            try {
                ReadTable(session, table);
            } catch (const EQORException& e) {
                if (Verbose()) std::fprintf(stderr, "table %s: %s\n", table.c_str(), e.Message().c_str());
            }
        }
    } catch (const EQORException& e) {
        if (Verbose()) std::fprintf(stderr, "database: %s\n", e.Message().c_str());
    }
    return 0;
}
