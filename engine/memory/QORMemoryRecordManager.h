#pragma once
// Records of an in-memory table in one contiguous array indexed by slot, with a bitmap of free
// slots (set = free). Freed slots are never reused, so a record ID (slot, 0) stays valid for the
// life of the record. Record numbers are direct (slot + 1) until the first delete ("dense"), and
// are then counted through the bitmap with a per-byte table of live slots.
#include <cstdint>
#include <vector>

#include "engine/core/QORBaseRecordManager.h"
#include "engine/core/QORMemoryManager.h"

class TQORMemoryRecordManager : public TQORBaseRecordManager {
public:
    // 10011 for record size 0.
    TQORMemoryRecordManager(std::int32_t recordSize, std::int32_t growthStep);

    void EmptyTable(int sessionID) override;
    bool InsertRecord(int sessionID, const std::uint8_t* buffer, TQORRecordID& recordID) override;
    bool UpdateRecord(int sessionID, const std::uint8_t* buffer, const TQORRecordID& recordID) override;
    bool DeleteRecord(int sessionID, TQORRecordID& recordID) override;
    void GetRecord(int sessionID, TQORRecordRequest& request) override;
    int CompareRecordIDs(const TQORRecordID& id1, const TQORRecordID& id2) const override;
    std::int64_t GetApproxRecordNo(int sessionID, const TQORRecordID& recordID) override;

    // The slot of the 0-based record number n in slot order, -1 when n is not below the count.
    std::int64_t RecordNoToSlot(std::int64_t n) const;
    // The 1-based number of the live slot in slot order, -1 for a free or out-of-range slot.
    std::int64_t SlotToRecordNo(std::int64_t slot) const;
    bool IsLive(std::int64_t slot) const;

    std::int32_t MinRecordNo() const { return minRecordNo_; }
    std::int32_t MaxRecordNo() const { return maxRecordNo_; }
    std::int32_t Capacity() const { return capacity_; }
    bool Dense() const { return dense_; }
    // Where the record of a live slot is stored.
    std::uint8_t* RecordAt(std::int64_t slot) const { return records_.get() + slot * recordSize_; }

private:
    bool Grow();

    std::int32_t recordSize_;
    std::int32_t growthStep_;
    TQORBuffer records_;
    std::vector<std::uint8_t> deleted_; // one bit per slot of the capacity, set = free
    std::int32_t capacity_ = 0;
    std::int32_t minRecordNo_ = 0;
    std::int32_t maxRecordNo_ = 0;
    bool dense_ = true;
};
