/*
 * Wraps the three system files of one table (a locks file and two transacted files for metadata
 * and most-updated content) over the page manager. Create, Open, Close and Delete act on all three
 * together, and FillEntry reports their first pages for the table list. Metadata is serialized
 * into a memory stream and written compressed; ReadMetadata loads the definitions back in the same
 * order. The most-updated content is a flat byte layout: the auto-increment state followed by two
 * little-endian int32 counters. ReadMostUpdated needs the field manager to parse that state, while
 * ReadCounters skips over it using its leading count.
 */
#include "engine/disk/QORDiskTableFiles.h"

#include <vector>

#include "engine/core/QORBaseFieldManager.h"
#include "engine/core/QORBinaryStream.h"
#include "engine/core/QORException.h"
#include "engine/compression/QORCompression.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/core/QORMemoryStream.h"

namespace {
constexpr int kMetadataLevel = 1;
constexpr int kReadCode = 20189;
constexpr int kWriteCode = 20187;
// The most-updated content of a table read without its field definitions: the largest field
// count a record can have.
constexpr std::int32_t kMostUpdatedCeiling = 4 * (8 * 65535 + 8);

[[noreturn]] void InvalidHeader() {
    throw EQORException(20164);
}
} // namespace

TQORDiskTableFiles::TQORDiskTableFiles(TQORDiskPageManager& pageManager, int connections)
    : pm_(pageManager), metadata_(pageManager, QOR_PAGE_TABLE_METADATA),
      mostUpdated_(pageManager, QOR_PAGE_TABLE_MOST_UPDATED), locks_(pageManager, connections) {}

void TQORDiskTableFiles::Create() {
    locks_.CreateFile();
    metadata_.CreateFile(QOR_SYSTEM_SESSION);
    mostUpdated_.CreateFile(QOR_SYSTEM_SESSION);
}

void TQORDiskTableFiles::Open(const TQORTableListEntry& entry) {
    // Every page number must lie in 1..total-1. With 100 pages, 99 passes and 0 or 100 throw. All
    // three are checked before any file is opened, so a bad entry leaves none of them open.
    const std::int32_t total = pm_.GetTotalPageCount();
    for (const std::int32_t pageNo : {entry.metadataPageNo, entry.mostUpdatedPageNo, entry.locksPageNo})
        if (pageNo <= 0 || pageNo >= total) throw EQORException(20237);
    locks_.OpenFile(entry.locksPageNo);
    metadata_.OpenFile(entry.metadataPageNo);
    mostUpdated_.OpenFile(entry.mostUpdatedPageNo);
}

void TQORDiskTableFiles::Close() {
    locks_.CloseFile();
    metadata_.CloseFile();
    mostUpdated_.CloseFile();
}

// Only open files are deleted, so a table whose Open failed part way can still be deleted.
void TQORDiskTableFiles::Delete() {
    if (locks_.IsOpen()) locks_.DeleteFile();
    if (metadata_.IsOpen()) metadata_.DeleteFile(QOR_SYSTEM_SESSION);
    if (mostUpdated_.IsOpen()) mostUpdated_.DeleteFile(QOR_SYSTEM_SESSION);
}

void TQORDiskTableFiles::FillEntry(TQORTableListEntry& entry) const {
    entry.metadataPageNo = metadata_.FirstPageNo();
    entry.mostUpdatedPageNo = mostUpdated_.FirstPageNo();
    entry.locksPageNo = locks_.FirstPageNo();
}

void TQORDiskTableFiles::WriteMetadata(int session, const TQORFieldDefs& fields, const TQORIndexDefs& indexes,
                                       const TQORConstraintDefs& constraints,
                                       std::int32_t recordPageIndexRoot, std::int32_t blobPageIndexRoot) {
    TQORMemoryStream stream;
    fields.SaveToStream(stream);
    indexes.SaveToStream(stream);
    constraints.SaveToStream(stream);
    // The two roots follow the constraints, and ReadMetadata reads them in exactly this order; the
    // two orders must change together.
    QORWriteInt(stream, recordPageIndexRoot, kWriteCode);
    QORWriteInt(stream, blobPageIndexRoot, kWriteCode);
    metadata_.WriteFile(session, stream.Memory(), kMetadataLevel, QOR_COMPRESSION_ZLIB,
                        static_cast<std::int32_t>(stream.Size()));
}

void TQORDiskTableFiles::ReadMetadata(int session, TQORTableMetadata& metadata) {
    const TQORCodecBuffer content = metadata_.ReadContent(session, true);
    // An empty result is treated as content that could not be decompressed.
    if (content.Size() == 0)
        throw EQORException(kReadCode, QORErrorTexts::kTableFileDecompressionErrorProbablyTable);
    TQORMemoryStream stream;
    stream.Write(content.Data(), static_cast<std::int64_t>(content.Size()));
    stream.SetPosition(0);
    // Clearing first keeps definitions from an earlier load from mixing with the ones read now.
    metadata.fields.Clear();
    metadata.indexes.Clear();
    metadata.constraints.Clear();
    metadata.fields.LoadFromStream(stream);
    // Offsets are computed from the loaded field definitions before the rest of the stream is
    // read.
    metadata.fields.CalcOffsets();
    metadata.indexes.LoadFromStream(stream);
    metadata.constraints.LoadFromStream(stream);
    metadata.recordPageIndexRoot = QORReadInt<std::int32_t>(stream, kReadCode);
    metadata.blobPageIndexRoot = QORReadInt<std::int32_t>(stream, kReadCode);
}

std::int32_t TQORDiskTableFiles::MostUpdatedLimit(const TQORBaseFieldManager& fields) const {
    // For example, 10 fields give 4 x (80 + 8) = 352 bytes.
    return 4 * (8 * fields.FieldDefs().Count() + 8);
}

void TQORDiskTableFiles::WriteMostUpdated(int session, const TQORBaseFieldManager& fields,
                                          const TQORTableCounters& counters) {
    // The 8 extra bytes hold the modification counter and the record count. WriteAutoincState
    // advances position past the state, so the counters land right after it.
    const std::int32_t size = fields.AutoincStateSize() + 8;
    if (size > MostUpdatedLimit(fields)) InvalidHeader();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::int32_t position = 0;
    fields.WriteAutoincState(bytes.data(), size, position);
    QORWriteLE(bytes.data() + position, counters.modificationCounter);
    QORWriteLE(bytes.data() + position + 4, counters.recordCount);
    // Written with level 0 and compression 0, so the content is stored as raw bytes.
    mostUpdated_.WriteFile(session, bytes.data(), 0, 0, size);
}

TQORTableCounters TQORDiskTableFiles::ReadMostUpdated(int session, TQORBaseFieldManager& fields,
                                                      bool validate) {
    const std::int32_t size = mostUpdated_.GetSize(session);
    // Twelve bytes is the smallest valid content: a zero auto-increment count plus the two
    // counters.
    if (size < 12 || size > MostUpdatedLimit(fields)) InvalidHeader();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    mostUpdated_.ReadFile(session, bytes.data(), validate, size);
    std::int32_t position = 0;
    fields.ReadAutoincState(bytes.data(), size, position);
    // ReadAutoincState has moved position past the state, and both counters still have to fit
    // after it.
    if (position + 8 > size) InvalidHeader();
    return {QORReadLE<std::int32_t>(bytes.data() + position),
            QORReadLE<std::int32_t>(bytes.data() + position + 4)};
}

TQORTableCounters TQORDiskTableFiles::ReadCounters(int session, bool validate) {
    const std::int32_t size = mostUpdated_.GetSize(session);
    if (size < 12 || size > kMostUpdatedCeiling) InvalidHeader();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    mostUpdated_.ReadFile(session, bytes.data(), validate, size);
    const std::int32_t values = QORReadLE<std::int32_t>(bytes.data());
    // The int64 cast keeps 8 x values from overflowing. For example, values = 2 puts the counters
    // at offset 20 and needs a size of at least 28.
    if (values < 0 || 4 + 8 * static_cast<std::int64_t>(values) + 8 > size) InvalidHeader();
    const std::uint8_t* counters = bytes.data() + 4 + 8 * values;
    return {QORReadLE<std::int32_t>(counters), QORReadLE<std::int32_t>(counters + 4)};
}
