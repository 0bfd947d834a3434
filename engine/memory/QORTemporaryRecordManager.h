#pragma once
// Records of a temporary (result) table: append-only, numbered 0, 1, ... in insertion order, the
// record ID being the record number as a 48-bit integer. The first MemoryRecordLimit records live
// in a memory array (a tenth of the available memory); later ones go through a small write
// buffer into a temporary spill file at (number - MemoryRecordLimit) x record size. A table made
// InMemory keeps every record in the array and never creates a file.
#include <cstdint>

#include "engine/core/QORBaseRecordManager.h"
#include "engine/core/QORMemoryManager.h"
#include "platform/os/QOROSFile.h"

class TQORTemporaryRecordManager : public TQORBaseRecordManager {
public:
    // 10124 for record size 0; a write buffer holds at least one record.
    TQORTemporaryRecordManager(std::int32_t recordSize, std::int32_t growthStep,
                               std::int32_t writeBufferRecords, bool inMemory);

    void EmptyTable(int sessionID) override;
    bool InsertRecord(int sessionID, const std::uint8_t* buffer, TQORRecordID& recordID) override;
    // The table is append-only: both report failure and change nothing.
    bool UpdateRecord(int, const std::uint8_t*, const TQORRecordID&) override { return false; }
    bool DeleteRecord(int, TQORRecordID&) override { return false; }
    void GetRecord(int sessionID, TQORRecordRequest& request) override;
    int CompareRecordIDs(const TQORRecordID& id1, const TQORRecordID& id2) const override;
    std::int64_t GetApproxRecordNo(int sessionID, const TQORRecordID& recordID) override;

    std::int64_t MemoryRecordLimit() const { return memoryRecordLimit_; }
    bool Spilled() const { return spill_.IsOpen(); }

private:
    // Writes the buffered records to the spill file (creating it on first use).
    void Flush();
    // Copies record n into buffer (10127 when it cannot be read).
    void ReadRecord(std::int64_t n, std::uint8_t* buffer);
    bool InArray(std::int64_t n) const { return inMemory_ || n < memoryRecordLimit_; }

    std::int32_t recordSize_;
    std::int32_t growthStep_;
    bool inMemory_;
    std::int64_t memoryRecordLimit_;
    TQORBuffer records_;
    std::int64_t capacity_ = 0;
    TQORBuffer writeBuffer_;
    std::int32_t writeCapacity_;
    std::int32_t buffered_ = 0;
    TQOROSFile spill_;
};
