/*
 * Keeps the record bitmap in step with table records by turning record IDs into bit positions
 * through the table data (RecordIDToPosition and PositionToRecordID), so every bit operation works
 * on positions. Include and Exclude share one setter. Rank and select queries count set bits in
 * the underlying bits array. Staleness compares the stored ChangeCounter with the record manager's
 * current one.
 */
#include "engine/core/QORRecordBitmap.h"

#include "engine/core/QORTableData.h"

void TQORRecordBitmap::Clear() {
    Active = false;
    IndexOrdered = false;
    ChangeCounter = -1;
    bits_.Resize(0);
}

void TQORRecordBitmap::SetRecordBit(const TQORRecordID& recordID, bool value) {
    if (IndexOrdered) {
        Active = false;
        return;
    }
    const std::int64_t position = tableData_.RecordIDToPosition(recordID);
    if (position < 0) return;
    // Only an Include grows the bitmap, to position + 1 bits: position 9 on a 4-bit bitmap makes
    // it 10 bits. An Exclude beyond the end is dropped.
    if (position >= bits_.Size()) {
        if (!value) return;
        bits_.Resize(position + 1);
    }
    bits_.Set(position, value);
}

void TQORRecordBitmap::Include(const TQORRecordID& recordID) {
    SetRecordBit(recordID, true);
}

void TQORRecordBitmap::Exclude(const TQORRecordID& recordID) {
    SetRecordBit(recordID, false);
}

std::int64_t TQORRecordBitmap::RankOfPosition(std::int64_t position) const {
    if (position < 0 || position >= bits_.Size()) return -1;
    // Rank counts set bits among the first position + 1 bits, so the record's own bit is included:
    // with bits 1,0,1 position 2 gives 2.
    return bits_.Rank(position + 1);
}

std::int64_t TQORRecordBitmap::RankOf(const TQORRecordID& recordID) const {
    return RankOfPosition(tableData_.RecordIDToPosition(recordID));
}

TQORRecordID TQORRecordBitmap::SelectNth(std::int64_t n) const {
    // SelectNth is 1-based and Select takes a 0-based index, hence n - 1.
    return tableData_.PositionToRecordID(bits_.Select(n - 1));
}

std::int64_t TQORRecordBitmap::FindSetBit(bool forward, bool includeStart, std::int64_t start) const {
    // With includeStart the start bit itself is tested first. Otherwise the search is left to the
    // bits array from start.
    if (includeStart && start >= 0 && start < bits_.Size() && bits_.Get(start)) return start;
    return bits_.FindSetBit(false, forward, start);
}

bool TQORRecordBitmap::IsStale() const {
    const TQORBaseRecordManager* records = tableData_.RecordManager();
    // A table without a record manager counts as stale.
    return !records || records->ChangeCounter() != ChangeCounter;
}
