#pragma once
// The record store of a table. Every variant (memory, temporary, disk) keeps the table's record
// count and a change counter that grows with every insert, update and delete; indexes and record
// bitmaps remember the counter value they were built for and are stale when it moved on.
#include <cstdint>

#include "engine/core/QORRecordID.h"

enum TQORGetRecordMode : std::uint8_t { grmCurrent = 0, grmNext = 1, grmPrior = 2 };

enum TQORGetRecordResult : std::uint8_t {
    grrFound = 0,
    grrBeginningReached = 1,
    grrEndReached = 2,
    grrRecordNotFound = 3
};

// One navigation request. With BeforeFirst set, next yields the first record (and clears the
// flag) and prior yields grrBeginningReached; with AfterLast set, prior yields the last record
// (and clears the flag) and next grrEndReached. An empty table yields grrEndReached always.
struct TQORRecordRequest {
    TQORGetRecordMode Mode = grmCurrent;
    TQORRecordID RecordID;
    std::uint8_t* RecordBuffer = nullptr; // receives the record when found; may be null
    bool BeforeFirst = false;
    bool AfterLast = false;
    TQORGetRecordResult Result = grrFound;
};

class TQORBaseRecordManager {
public:
    explicit TQORBaseRecordManager(std::int32_t recordBufferSize) : recordBufferSize_(recordBufferSize) {}
    virtual ~TQORBaseRecordManager() = default;
    TQORBaseRecordManager(const TQORBaseRecordManager&) = delete;
    TQORBaseRecordManager& operator=(const TQORBaseRecordManager&) = delete;

    virtual void EmptyTable(int sessionID) = 0;
    // False when the record could not be stored; the table is then unchanged.
    virtual bool InsertRecord(int sessionID, const std::uint8_t* buffer, TQORRecordID& recordID) = 0;
    virtual bool UpdateRecord(int sessionID, const std::uint8_t* buffer, const TQORRecordID& recordID) = 0;
    // recordID may be changed to tell the caller where the table now ends (memory tables).
    virtual bool DeleteRecord(int sessionID, TQORRecordID& recordID) = 0;
    virtual void GetRecord(int sessionID, TQORRecordRequest& request) = 0;
    // -1, 0, +1 in the store's natural order.
    virtual int CompareRecordIDs(const TQORRecordID& id1, const TQORRecordID& id2) const = 0;
    // 1-based approximate number of the record in natural order, -1 when not in the table.
    virtual std::int64_t GetApproxRecordNo(int sessionID, const TQORRecordID& recordID) = 0;

    std::int64_t RecordCount() const { return recordCount_; }
    std::int32_t ChangeCounter() const { return changeCounter_; }
    std::int32_t RecordBufferSize() const { return recordBufferSize_; }

protected:
    // The counter only grows (wrapping is harmless: only equality with a remembered value counts).
    void CountChange() {
        changeCounter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(changeCounter_) + 1u);
    }

    std::int64_t recordCount_ = 0;
    std::int32_t changeCounter_ = 0;
    std::int32_t recordBufferSize_;
};
