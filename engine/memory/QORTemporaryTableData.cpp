/*
 * Holds a temporary result table: records go to an append-only record manager, index pages to a
 * page manager made at CreateTable, and BLOB values to one stream per table. A BLOB is always
 * appended to that stream as a full header followed by its stored bytes, and the record's BLOB
 * slot keeps the 8-byte little-endian offset of that header. Values are never overwritten; a new
 * value for a field appends again and moves the slot. CreateTable must run before records or BLOBs
 * are used, and emptying the table drops the BLOB stream.
 */
#include "engine/memory/QORTemporaryTableData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/compression/QORDetachedBLOBStream.h"
#include "engine/core/QORMemoryStream.h"
#include "engine/core/QORTemporaryStream.h"

TQORTemporaryTableData::TQORTemporaryTableData(TQORDatabaseData& database, std::string tableName,
                                               std::int32_t growthStep, std::int32_t writeBufferRecords,
                                               TQORIndexFactory indexFactory)
    : TQORVolatileTableData(database, std::move(tableName), 10133), growthStep_(growthStep),
      writeBufferRecords_(writeBufferRecords), indexFactory_(indexFactory) {
    // Until the table is created there are no pages for indexes.
    indexManager_ = std::make_unique<TQORBaseIndexManager>(*this, nullptr, nullptr, indexFactory_);
}

TQORTemporaryTableData::~TQORTemporaryTableData() {
    // Index objects go before the pages they live in; the spill files close with their managers.
    indexManager_.reset();
    if (pages_) pages_->CancelChanges(QOR_SYSTEM_SESSION);
}

void TQORTemporaryTableData::CreateRecordManager() {
    // inMemory_ is read as it stands at this call; CreateTable sets it from the cursor before
    // defining the table.
    recordManager_ = std::make_unique<TQORTemporaryRecordManager>(RecordSize(), growthStep_,
                                                                  writeBufferRecords_, inMemory_);
}

void TQORTemporaryTableData::CreateTable(TQORCursor& cursor, const TQORFieldDefs& fieldDefs,
                                         const TQORIndexDefs& indexDefs,
                                         const TQORConstraintDefs& constraintDefs) {
    TQORTableLock lock(*this);
    // A table needs at least one field; 10132 otherwise.
    if (fieldDefs.Count() == 0) throw EQORException(10132);
    SetTableName(cursor.TableName);
    inMemory_ = cursor.InMemory;
    // The page manager is made before the index manager because the new index manager is handed
    // these pages for both its arguments.
    pages_ = std::make_unique<TQORTemporaryPageManager>(inMemory_);
    pageManager_ = pages_.get();
    indexManager_ = std::make_unique<TQORBaseIndexManager>(*this, pages_.get(), pages_.get(), indexFactory_);
    DefineTable(fieldDefs, indexDefs, constraintDefs);
    // Only tables with BLOB fields get a stream; other tables report the caller's error code from
    // BLOBStream on any BLOB call.
    if (fieldManager_->HasBlobFields()) {
        if (inMemory_) {
            auto stream = std::make_unique<TQORMemoryStream>();
            // An in-memory table starts from a 1048576-byte buffer, so no BLOB data goes to a
            // file.
            stream->Adopt(QORAllocateBuffer(1048576).release(), 0);
            blobs_ = std::move(stream);
        } else {
            blobs_ = std::make_unique<TQORTemporaryStream>(false);
        }
    }
    indexManager_->CreateAllIndexes(&cursor);
    CommitSession(cursor.SessionID(), cursor.InTransaction());
}

void TQORTemporaryTableData::EmptyTable(TQORCursor* cursor) {
    TQORTableLock lock(*this);
    // An emptied table takes no more BLOB values: only creating a table makes a BLOB stream.
    blobs_.reset();
    TQORTableData::EmptyTable(cursor);
    if (recordManager_) recordManager_->EmptyTable(QOR_SYSTEM_SESSION);
    CommitEmptied(cursor);
}

std::int64_t TQORTemporaryTableData::MaxRecordPosition(int) {
    // Before a record manager exists the table reports 0 positions.
    return recordManager_ ? recordManager_->RecordCount() : 0;
}

bool TQORTemporaryTableData::InsertRecord(TQORCursor& cursor) {
    if (!recordManager_) throw EQORException(10134);
    if (!cursor.RecordBuffer) throw EQORException(10135);
    return InsertFlow(cursor);
}

void TQORTemporaryTableData::SetRecNoNatural(TQORCursor& cursor, std::int64_t recNo) {
    TQORTableLock lock(*this);
    // Record numbers are 1-based: recNo 5 reads ID 4, and any recNo below 2 reads the first
    // record.
    const TQORRecordID recordID = TQORRecordID::From48(recNo < 2 ? 0 : std::uint64_t(recNo - 1));
    // If the record cannot be read, the cursor keeps its old position.
    if (!ReadRecord(cursor.SessionID(), recordID, cursor.RecordBuffer.get())) return;
    cursor.RecordID = recordID;
    cursor.BeforeFirst = cursor.AfterLast = false;
}

std::int64_t TQORTemporaryTableData::GetRecNoNatural(TQORCursor& cursor) {
    return static_cast<std::int64_t>(cursor.RecordID.As48()) + 1;
}

TQORStream& TQORTemporaryTableData::BLOBStream(int code) {
    // The caller's code is used, so each BLOB operation reports its own error when there is no
    // stream.
    if (!blobs_) throw EQORException(code, QORErrorTexts::kNilPointerOccured);
    return *blobs_;
}

void TQORTemporaryTableData::AppendBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo,
                                        const TQORBLOBHeader& header, TQORStream* source,
                                        const std::uint8_t* data, int seekCode, int writeCode) {
    TQORStream& stream = BLOBStream(writeCode);
    if (header.StoredSize < 0) throw EQORException(writeCode, QORErrorTexts::kInvalidBlobSizeD, header.StoredSize);
    // The value starts at the stream's current end; a stream of 1000 bytes puts the header at 1000
    // and the stored bytes at 1000 + kFullSize.
    const std::int64_t offset = stream.Size();
    if (stream.Seek(0, TQORSeekOrigin::End) != offset)
        throw EQORException(seekCode, QORErrorTexts::kCannotSetStreamPositionToD, offset,
                            stream.Position(), stream.Size());
    std::uint8_t full[TQORBLOBHeader::kFullSize];
    header.WriteFull(full);
    const std::int64_t written = stream.Write(full, sizeof full);
    if (written != std::int64_t(sizeof full))
        throw EQORException(writeCode, QORErrorTexts::kCannotWriteToStreamPositionD,
                            offset, stream.Size(), std::int64_t(sizeof full), written);
    // A source stream is copied from its start in 8192-byte chunks; a short or empty read before
    // StoredSize bytes throws 10125.
    if (source) {
        source->SetPosition(0);
        std::uint8_t chunk[8192];
        for (std::int64_t left = header.StoredSize; left > 0;) {
            const std::int64_t n = source->Read(chunk, std::min<std::int64_t>(left, sizeof chunk));
            if (n <= 0 || stream.Write(chunk, n) != n) throw EQORException(10125);
            left -= n;
        }
    } else if (header.StoredSize > 0 && stream.Write(data, header.StoredSize) != header.StoredSize) {
        throw EQORException(10125);
    }
    const TQORFieldDef& field = fieldManager_->FieldDefs().Field(fieldNo);
    // The slot points at the header, not the stored bytes, so readers get the header first.
    QORWriteLE(recordBuffer + field.MemoryOffset, offset);
    SetFieldNull(false, fieldNo, recordBuffer);
}

TQORBLOBHeader TQORTemporaryTableData::ReadBLOB(const std::uint8_t* recordBuffer, std::int32_t fieldNo,
                                                TQORBuffer& data, int seekCode, int readCode) {
    TQORStream& stream = BLOBStream(readCode);
    const TQORFieldDef& field = fieldManager_->FieldDefs().Field(fieldNo);
    const auto offset = QORReadLE<std::int64_t>(recordBuffer + field.MemoryOffset);
    // The stream position is saved and restored, on failure too, so reading a BLOB leaves other
    // users of the stream where they were.
    const std::int64_t saved = stream.Position();
    // The offset must leave room for a full header: with Size 500 it can be at most 500 -
    // kFullSize.
    if (offset < 0 || offset > stream.Size() - TQORBLOBHeader::kFullSize ||
        stream.Seek(offset, TQORSeekOrigin::Beginning) != offset)
        throw EQORException(seekCode, QORErrorTexts::kCannotSetStreamPositionToD, offset,
                            stream.Position(), stream.Size());
    std::uint8_t full[TQORBLOBHeader::kFullSize];
    std::int64_t read = stream.Read(full, sizeof full);
    const TQORBLOBHeader header = TQORBLOBHeader::ReadFull(full);
    // A stored size is trusted only as far as the stream reaches.
    if (read == std::int64_t(sizeof full) &&
        (header.StoredSize < 0 || header.StoredSize > stream.Size() - offset - TQORBLOBHeader::kFullSize))
        read = -1;
    // A stored size of 0 leaves data empty and returns just the header.
    if (read == std::int64_t(sizeof full) && header.StoredSize > 0) {
        data = QORAllocateBuffer(std::size_t(header.StoredSize));
        if (stream.Read(data.get(), header.StoredSize) != header.StoredSize) read = -1;
    }
    stream.SetPosition(saved);
    if (read != std::int64_t(sizeof full))
        throw EQORException(readCode, QORErrorTexts::kCannotReadFromStreamPositionD,
            offset, stream.Size(), std::int64_t(sizeof full), read);
    return header;
}

void TQORTemporaryTableData::WriteBLOB(TQORCursor& cursor, std::int32_t fieldNo,
                                       TQORFieldBLOBStream& blobStream) {
    // The stream check comes first, so a table without a BLOB stream fails with 10144 even for an
    // unmodified field.
    BLOBStream(10144);
    if (!blobStream.Modified()) return;
    std::uint8_t* record = cursor.RecordBuffer.get();
    // An empty value becomes a null field, and nothing is appended.
    if (blobStream.Size() == 0) {
        SetFieldNull(true, fieldNo, record);
        return;
    }
    // The stored bytes come from the field stream's own stored-bytes stream, with its header
    // written in front.
    AppendBLOB(record, fieldNo, blobStream.Header(), &blobStream.StoredBytes(), nullptr, 10422, 10145);
}

std::unique_ptr<TQORFieldBLOBStream> TQORTemporaryTableData::OpenBLOBStream(TQORCursor& cursor, bool editing,
                                                                            int mode, std::int32_t fieldNo) {
    BLOBStream(10140);
    const TQORFieldDef& field = fieldManager_->FieldDefs().Field(fieldNo);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    TQORBuffer data;
    TQORBLOBHeader header;
    // The existing value is loaded only when reading a non-null field; editing or rewriting starts
    // from an empty stream with a default header.
    if (!editing && mode != QOR_BLOB_STREAM_REWRITE && !IsFieldNull(fieldNo, record))
        header = ReadBLOB(record, fieldNo, data, 10141, 10142);
    return std::make_unique<TQORDetachedBLOBStream>(inMemory_, field.BlobCompressionAlgorithm,
                                                    field.BlobCompressionMode, field.BlobBlockSize,
                                                    data.get(), header);
}

void TQORTemporaryTableData::GetBLOBData(TQORCursor&, std::int32_t fieldNo, TQORBuffer& data,
                                         TQORBLOBHeader& header, const std::uint8_t* recordBuffer) {
    // Outputs are reset first, so a null field returns a default header and no data.
    header = {};
    data.reset();
    if (IsFieldNull(fieldNo, recordBuffer)) return;
    header = ReadBLOB(recordBuffer, fieldNo, data, 10509, 10510);
}

void TQORTemporaryTableData::SetBLOBData(TQORCursor&, std::int32_t fieldNo, const std::uint8_t* data,
                                         const TQORBLOBHeader& header, std::uint8_t* recordBuffer) {
    BLOBStream(10506);
    // Unlike WriteBLOB, emptiness is judged by the header's uncompressed size; 0 makes the field
    // null and appends nothing.
    if (header.UncompressedSize == 0) {
        SetFieldNull(true, fieldNo, recordBuffer);
        return;
    }
    AppendBLOB(recordBuffer, fieldNo, header, nullptr, data, 10507, 10508);
}
