#pragma once
// A table that lives in engine memory: records in a memory record manager, index pages in its own
// memory page manager, BLOB values in memory blocks that the record's BLOB slots point to (a
// 12-byte short header and the stored bytes). The object frees itself when the table is deleted.
#include <memory>

#include "engine/memory/QORMemoryPageManager.h"
#include "engine/memory/QORMemoryRecordManager.h"
#include "engine/memory/QORVolatileTableData.h"

class TQORMemoryTableData : public TQORVolatileTableData {
public:
    TQORMemoryTableData(TQORDatabaseData& database, std::string tableName, std::int32_t growthStep,
                        TQORIndexFactory indexFactory);
    ~TQORMemoryTableData() override;

    void CreateRecordManager() override;
    void CreateTable(TQORCursor& cursor, const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                     const TQORConstraintDefs& constraintDefs) override;
    void EmptyTable(TQORCursor* cursor) override;
    std::int64_t MaxRecordPosition(int sessionID) override;
    std::int64_t RecordIDToPosition(const TQORRecordID& recordID) override { return recordID.Number; }
    TQORRecordID PositionToRecordID(std::int64_t position) override {
        return {static_cast<std::int32_t>(position), 0};
    }
    void WriteBLOB(TQORCursor& cursor, std::int32_t fieldNo, TQORFieldBLOBStream& blobStream) override;
    void FreeBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo) override;
    std::unique_ptr<TQORFieldBLOBStream> OpenBLOBStream(TQORCursor& cursor, bool editing, int mode,
                                                        std::int32_t fieldNo) override;
    void GetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, TQORBuffer& data, TQORBLOBHeader& header,
                     const std::uint8_t* recordBuffer) override;
    void SetBLOBData(TQORCursor& cursor, std::int32_t fieldNo, const std::uint8_t* data,
                     const TQORBLOBHeader& header, std::uint8_t* recordBuffer) override;
    bool InsertRecord(TQORCursor& cursor) override;
    bool DeleteRecord(TQORCursor& cursor) override;
    bool UpdateRecord(TQORCursor& cursor) override;
    void SetRecNoNatural(TQORCursor& cursor, std::int64_t recNo) override;
    std::int64_t GetRecNoNatural(TQORCursor& cursor) override;

    TQORMemoryRecordManager* MemoryRecords() const {
        return static_cast<TQORMemoryRecordManager*>(recordManager_.get());
    }

protected:
    bool CanMarkAllBits() const override { return MemoryRecords() && MemoryRecords()->Dense(); }

private:
    // The memory block a BLOB slot points to (a pointer in the slot's first 8 bytes).
    static std::uint8_t* BlockOf(const std::uint8_t* recordBuffer, const TQORFieldDef& field);
    static void SetBlock(std::uint8_t* recordBuffer, const TQORFieldDef& field, std::uint8_t* block);
    // Frees the BLOB blocks of every live record.
    void FreeAllBLOBs();
    void StoreBLOB(std::uint8_t* recordBuffer, std::int32_t fieldNo, const TQORBLOBHeader& header,
                   TQORStream* source, const std::uint8_t* data);

    std::int32_t growthStep_;
    std::unique_ptr<TQORMemoryPageManager> pages_;
};
