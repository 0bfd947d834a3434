/*
 * Ties a memory table to its storage: records in a memory record manager, index pages in a memory
 * page manager owned by the table, and BLOB values in separate memory blocks whose pointers sit in
 * the records' BLOB fields. Insert, update and delete check their preconditions and then pass on
 * to the shared flows; record numbers and positions come from the record manager's slots. Each
 * BLOB block holds a short header followed by the stored bytes, and the stored size is worked out
 * from the block's size.
 */
#include "engine/memory/QORMemoryTableData.h"

#include <cstring>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/compression/QORDetachedBLOBStream.h"

TQORMemoryTableData::TQORMemoryTableData(TQORDatabaseData& database, std::string tableName,
                                         std::int32_t growthStep, TQORIndexFactory indexFactory)
    : TQORVolatileTableData(database, std::move(tableName), 10009), growthStep_(growthStep),
      pages_(std::make_unique<TQORMemoryPageManager>()) {
    storageFlag_ = 1;
    // pageManager_ and the index manager get raw pointers into pages_, which the table keeps for
    // its whole life.
    pageManager_ = pages_.get();
    indexManager_ = std::make_unique<TQORBaseIndexManager>(*this, pages_.get(), pages_.get(), indexFactory);
}

TQORMemoryTableData::~TQORMemoryTableData() {
    // BLOB blocks belong to the records; index objects go before the pages they live in.
    FreeAllBLOBs();
    indexManager_.reset();
    pages_->CancelChanges(QOR_SYSTEM_SESSION);
}

void TQORMemoryTableData::CreateRecordManager() {
    // The record manager uses this table's record size and the growth step given at construction;
    // tables made by the memory database use 1000.
    recordManager_ = std::make_unique<TQORMemoryRecordManager>(RecordSize(), growthStep_);
}

void TQORMemoryTableData::CreateTable(TQORCursor& cursor, const TQORFieldDefs& fieldDefs,
                                      const TQORIndexDefs& indexDefs,
                                      const TQORConstraintDefs& constraintDefs) {
    TQORTableLock lock(*this);
    // A table must have at least one field.
    if (fieldDefs.Count() == 0) throw EQORException(10025);
    SetTableName(cursor.TableName);
    DefineTable(fieldDefs, indexDefs, constraintDefs);
    // The indexes are created before the session commit, so the commit covers them.
    indexManager_->CreateAllIndexes(&cursor);
    CommitSession(cursor.SessionID(), cursor.InTransaction());
}

void TQORMemoryTableData::EmptyTable(TQORCursor* cursor) {
    TQORTableLock lock(*this);
    // The base class is emptied first; then the BLOB blocks of live records are freed before the
    // record array holding their pointers is dropped.
    TQORTableData::EmptyTable(cursor);
    FreeAllBLOBs();
    if (recordManager_) recordManager_->EmptyTable(QOR_SYSTEM_SESSION);
    CommitEmptied(cursor);
}

std::int64_t TQORMemoryTableData::MaxRecordPosition(int) {
    // Positions are slots, which run past the record count once records were deleted.
    const TQORMemoryRecordManager* records = MemoryRecords();
    // Example: slots 0 to 9 filled and slots 2 to 5 deleted leaves 6 records, but the maximum
    // position is 10.
    return !records || records->RecordCount() == 0 ? 0 : std::int64_t(records->MaxRecordNo()) + 1;
}

bool TQORMemoryTableData::InsertRecord(TQORCursor& cursor) {
    // A missing buffer and a missing record manager give different errors for each operation;
    // delete uses 10013 for both.
    if (!cursor.RecordBuffer) throw EQORException(10018);
    if (!recordManager_) throw EQORException(10010);
    return InsertFlow(cursor);
}

bool TQORMemoryTableData::UpdateRecord(TQORCursor& cursor) {
    if (!cursor.RecordBuffer) throw EQORException(10017);
    if (!recordManager_) throw EQORException(10014);
    return UpdateFlow(cursor);
}

bool TQORMemoryTableData::DeleteRecord(TQORCursor& cursor) {
    if (!cursor.RecordBuffer || !recordManager_) throw EQORException(10013);
    return DeleteFlow(cursor);
}

void TQORMemoryTableData::SetRecNoNatural(TQORCursor& cursor, std::int64_t recNo) {
    TQORTableLock lock(*this);
    // recNo is 1-based and RecordNoToSlot takes 0-based numbers; numbers out of range leave the
    // cursor where it was.
    const std::int64_t slot = MemoryRecords() ? MemoryRecords()->RecordNoToSlot(recNo - 1) : -1;
    if (slot < 0) return;
    const TQORRecordID recordID{static_cast<std::int32_t>(slot), 0};
    // The cursor moves only after the record was read successfully.
    if (!ReadRecord(cursor.SessionID(), recordID, cursor.RecordBuffer.get())) return;
    cursor.RecordID = recordID;
    cursor.BeforeFirst = cursor.AfterLast = false;
}

std::int64_t TQORMemoryTableData::GetRecNoNatural(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    // The number comes from the cursor's slot; a freed slot gives -1.
    return MemoryRecords() ? MemoryRecords()->SlotToRecordNo(cursor.RecordID.Number) : -1;
}

void TQORMemoryTableData::FreeAllBLOBs() {
    TQORMemoryRecordManager* records = MemoryRecords();
    if (!records) return;
    // Only live slots between the bounds still hold BLOB pointers to free.
    for (std::int64_t slot = records->MinRecordNo();
         records->RecordCount() > 0 && slot <= records->MaxRecordNo(); ++slot)
        if (records->IsLive(slot)) FreeRecordBLOBs(records->RecordAt(slot));
}

std::uint8_t* TQORMemoryTableData::BlockOf(const std::uint8_t* recordBuffer, const TQORFieldDef& field) {
    std::uint8_t* block = nullptr;
    // The pointer is copied byte by byte, so the field offset does not need pointer alignment.
    std::memcpy(&block, recordBuffer + field.MemoryOffset, sizeof block);
    return block;
}

void TQORMemoryTableData::SetBlock(std::uint8_t* recordBuffer, const TQORFieldDef& field,
                                   std::uint8_t* block) {
    static_assert(sizeof(std::uint8_t*) <= QOR_BLOB_MEMORY_SIZE, "a BLOB slot must hold a pointer");
    std::memcpy(recordBuffer + field.MemoryOffset, &block, sizeof block);
}

void TQORMemoryTableData::FreeBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo) {
    const TQORFieldDef& field = fieldManager_->FieldDefs().Field(fieldNo);
    // A null field holds no block, so there is nothing to free.
    if (IsFieldNull(fieldNo, recordBuffer)) return;
    std::uint8_t* block = BlockOf(recordBuffer, field);
    if (!block) throw EQORException(10118, QORErrorTexts::kNilPointerOccured);
    TQORMemoryManager::Instance().Free(block);
    SetBlock(recordBuffer, field, nullptr);
    // The pointer is cleared and the field set to null, so a second free finds nothing.
    SetFieldNull(true, fieldNo, recordBuffer);
}

void TQORMemoryTableData::StoreBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo,
                                    const TQORBLOBHeader& header, TQORStream* source,
                                    const std::uint8_t* data) {
    const TQORFieldDef& field = fieldManager_->FieldDefs().Field(fieldNo);
    // Sizes below 0 or above 2^40 bytes are rejected before any allocation.
    if (header.StoredSize < 0 || header.StoredSize > (std::int64_t(1) << 40))
        throw EQORException(10117, QORErrorTexts::kInvalidBlobSizeD, header.StoredSize);
    TQORBuffer block = QORAllocateBuffer(std::size_t(header.StoredSize) + TQORBLOBHeader::kShortSize);
    header.WriteShort(block.get());
    if (source) {
        // The stream is rewound and must deliver exactly StoredSize bytes.
        source->SetPosition(0);
        if (source->Read(block.get() + TQORBLOBHeader::kShortSize, header.StoredSize) != header.StoredSize)
            throw EQORException(10117, QORErrorTexts::kCannotReadFromStream);
    } else if (header.StoredSize > 0) {
        std::memcpy(block.get() + TQORBLOBHeader::kShortSize, data, std::size_t(header.StoredSize));
    }
    // The old block is freed only after the new one is filled, so a failed allocation or read
    // leaves the record's old value in place.
    if (!IsFieldNull(fieldNo, recordBuffer) && BlockOf(recordBuffer, field))
        TQORMemoryManager::Instance().Free(BlockOf(recordBuffer, field));
    // The record takes ownership of the block; FreeBLOB or a later store frees it.
    SetBlock(recordBuffer, field, block.release());
    SetFieldNull(false, fieldNo, recordBuffer);
}

void TQORMemoryTableData::WriteBLOB(TQORCursor& cursor, std::int32_t fieldNo,
                                    TQORFieldBLOBStream& blobStream) {
    // An unmodified stream writes nothing.
    if (!blobStream.Modified()) return;
    std::uint8_t* record = cursor.RecordBuffer.get();
    // An empty value is stored as null, not as an empty block.
    if (blobStream.Size() == 0) {
        if (!IsFieldNull(fieldNo, record)) FreeBLOB(record, fieldNo);
        SetFieldNull(true, fieldNo, record);
        return;
    }
    StoreBLOB(record, fieldNo, blobStream.Header(), &blobStream.StoredBytes(), nullptr);
}

std::unique_ptr<TQORFieldBLOBStream> TQORMemoryTableData::OpenBLOBStream(TQORCursor& cursor, bool, int mode,
                                                                         std::int32_t fieldNo) {
    const TQORFieldDef& field = fieldManager_->FieldDefs().Field(fieldNo);
    if (field.BlobBlockSize == 0) throw EQORException(10420);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    const std::uint8_t* data = nullptr;
    TQORBLOBHeader header;
    // Rewrite mode starts from an empty value, so the stored block is not read.
    if (mode != QOR_BLOB_STREAM_REWRITE && !IsFieldNull(fieldNo, record)) {
        const std::uint8_t* block = BlockOf(record, field);
        if (!block) throw EQORException(10112);
        header = TQORBLOBHeader::ReadShort(block);
        // The stored size is the memory block's size minus the short header, not a size read from
        // the header.
        header.StoredSize =
            std::int64_t(TQORMemoryManager::Instance().BlockSize(block)) - TQORBLOBHeader::kShortSize;
        data = block + TQORBLOBHeader::kShortSize;
    }
    return std::make_unique<TQORDetachedBLOBStream>(
        true, field.BlobCompressionAlgorithm, field.BlobCompressionMode, field.BlobBlockSize, data, header);
}

void TQORMemoryTableData::GetBLOBData(TQORCursor&, std::int32_t fieldNo, TQORBuffer& data,
                                      TQORBLOBHeader& header, const std::uint8_t* recordBuffer) {
    // Both outputs are cleared first, so a null field returns a default header and no data.
    header = {};
    data.reset();
    if (IsFieldNull(fieldNo, recordBuffer)) return;
    const std::uint8_t* block = BlockOf(recordBuffer, fieldManager_->FieldDefs().Field(fieldNo));
    if (!block) throw EQORException(10511);
    header = TQORBLOBHeader::ReadShort(block);
    header.StoredSize =
        std::int64_t(TQORMemoryManager::Instance().BlockSize(block)) - TQORBLOBHeader::kShortSize;
    if (header.StoredSize > 0) {
        // The caller gets its own copy, and the record keeps its block.
        data = QORAllocateBuffer(std::size_t(header.StoredSize));
        std::memcpy(data.get(), block + TQORBLOBHeader::kShortSize, std::size_t(header.StoredSize));
    }
}

void TQORMemoryTableData::SetBLOBData(TQORCursor&, std::int32_t fieldNo, const std::uint8_t* data,
                                      const TQORBLOBHeader& header, std::uint8_t* recordBuffer) {
    if (header.StoredSize == 0) {
        if (!IsFieldNull(fieldNo, recordBuffer)) FreeBLOB(recordBuffer, fieldNo);
        SetFieldNull(true, fieldNo, recordBuffer);
        return;
    }
    SetFieldNull(true, fieldNo, recordBuffer); // a copy never frees the source's block
    // StoreBLOB then allocates a new block for this record from the given bytes.
    StoreBLOB(recordBuffer, fieldNo, header, nullptr, data);
}
