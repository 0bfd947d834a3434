#pragma once
// The set of records that pass a cursor's filters, range and distinct reduction: one bit per
// record position, or per position in the cursor's index when IndexOrdered. It remembers the
// record manager's change counter it was built for and is stale when that counter moved on.
#include <cstdint>

#include "engine/core/QORBitsArray.h"
#include "engine/core/QORRecordID.h"

class TQORTableData;

class TQORRecordBitmap {
public:
    explicit TQORRecordBitmap(TQORTableData& tableData) : tableData_(tableData) {}

    // Inactive, no bits, never built.
    void Clear();
    void Resize(std::int64_t bits) { bits_.Resize(bits); }
    // On an index-ordered bitmap the positions of every later record shift with a change, so
    // both deactivate it instead of setting a bit.
    void Include(const TQORRecordID& recordID);
    void Exclude(const TQORRecordID& recordID);
    std::int64_t CountSet() const { return bits_.SetCount(); }
    // 1-based number of set bits up to and including the record's, -1 when beyond the bitmap.
    std::int64_t RankOf(const TQORRecordID& recordID) const;
    std::int64_t RankOfPosition(std::int64_t position) const;
    // The record of the n-th (1-based) set bit.
    TQORRecordID SelectNth(std::int64_t n) const;
    std::int64_t FindSetBit(bool forward, bool includeStart, std::int64_t start) const;

    bool IsStale() const;
    TQORBitsArray& Bits() { return bits_; }
    const TQORBitsArray& Bits() const { return bits_; }
    TQORTableData& TableData() const { return tableData_; }

    bool Active = false;
    bool IndexOrdered = false;
    std::int32_t ChangeCounter = -1;

private:
    void SetRecordBit(const TQORRecordID& recordID, bool value);

    TQORTableData& tableData_;
    TQORBitsArray bits_;
};
