#pragma once
// A temporary (result) table: append-only records in a temporary record manager, index pages in
// a temporary page manager, both spilling to temporary files past their share of memory unless
// the creating cursor asked for an InMemory table. BLOB values are appended to one BLOB stream
// (a 20-byte full header and the stored bytes each; the field's slot holds the header's 64-bit
// offset); space in it is never reused.
#include <memory>

#include "engine/core/QORStream.h"
#include "engine/memory/QORTemporaryPageManager.h"
#include "engine/memory/QORTemporaryRecordManager.h"
#include "engine/memory/QORVolatileTableData.h"

class TQORTemporaryTableData : public TQORVolatileTableData {
public:
    TQORTemporaryTableData(TQORDatabaseData& database, std::string tableName, std::int32_t growthStep,
                           std::int32_t writeBufferRecords, TQORIndexFactory indexFactory);
    ~TQORTemporaryTableData() override;
    bool IsWorkTable() const override { return true; }

    void CreateRecordManager() override;
    // 10132 without fields.
    void CreateTable(TQORCursor& cursor, const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                     const TQORConstraintDefs& constraintDefs) override;
    void EmptyTable(TQORCursor* cursor) override;
    std::int64_t MaxRecordPosition(int sessionID) override;
    std::int64_t RecordIDToPosition(const TQORRecordID& recordID) override {
        return static_cast<std::int64_t>(recordID.As48());
    }
    TQORRecordID PositionToRecordID(std::int64_t position) override {
        return TQORRecordID::From48(std::uint64_t(position));
    }
    void WriteBLOB(TQORCursor& cursor, std::int32_t fieldNo, TQORFieldBLOBStream& blobStream) override;
    std::unique_ptr<TQORFieldBLOBStream> OpenBLOBStream(TQORCursor& cursor, bool editing, int mode,
                                                        std::int32_t fieldNo) override;
    void GetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, TQORBuffer& data, TQORBLOBHeader& header,
                     const std::uint8_t* recordBuffer) override;
    void SetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, const std::uint8_t* data,
                     const TQORBLOBHeader& header, std::uint8_t* recordBuffer) override;
    bool InsertRecord(TQORCursor& cursor) override;
    bool DeleteRecord(TQORCursor&) override { return false; }
    bool UpdateRecord(TQORCursor&) override { return false; }
    void SetRecNoNatural(TQORCursor& cursor, std::int64_t recNo) override;
    std::int64_t GetRecNoNatural(TQORCursor& cursor) override;

    bool InMemory() const { return inMemory_; }
    TQORTemporaryRecordManager* TemporaryRecords() const {
        return static_cast<TQORTemporaryRecordManager*>(recordManager_.get());
    }
    TQORTemporaryPageManager* TemporaryPages() const { return pages_.get(); }

protected:
    bool CanMarkAllBits() const override { return true; }

private:
    // Appends a full header and the stored bytes to the BLOB stream and points the slot at them.
    void AppendBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo, const TQORBLOBHeader& header,
                    TQORStream* source, const std::uint8_t* data, int seekCode, int writeCode);
    // The header and stored bytes of a non-null BLOB field.
    TQORBLOBHeader ReadBLOB(const std::uint8_t* recordBuffer, std::int32_t fieldNo, TQORBuffer& data,
                            int seekCode, int readCode);
    TQORStream& BLOBStream(int code);

    std::int32_t growthStep_;
    std::int32_t writeBufferRecords_;
    TQORIndexFactory indexFactory_;
    bool inMemory_ = false;
    std::unique_ptr<TQORTemporaryPageManager> pages_;
    std::unique_ptr<TQORStream> blobs_;
};
