/*
 * Walks the page entries in page order to find the page that holds a record position, and sums all
 * per-page record counts to check them against an expected total.
 */
#include "engine/btree/QORBTreeRecordPageIndex.h"

#include "engine/core/QORException.h"

std::int32_t TQORBTreeRecordPageIndex::RecordPositionToPage(int session, std::int64_t n,
                                                            int& positionInPage) const {
    std::int32_t found = -1;
    std::int64_t before = 0;
    // A negative n skips the walk and leaves found at -1, so it fails with 20113 just as a
    // position past the last record does.
    if (n >= 0)
        ForEachEntry(session, [&](std::int32_t pageNo, int count) {
            // Example: counts 3 then 5 with n = 4: the first page gives 3, not above 4, so before
            // becomes 3; the second gives 8 > 4, so it holds n at offset 1.
            if (before + count > n) {
                found = pageNo;
                return true;
            }
            before += count;
            return false;
        });
    if (found < 0) throw EQORException(20113);
    positionInPage = static_cast<int>(n - before);
    return found;
}

void TQORBTreeRecordPageIndex::CheckTotal(int session, std::int64_t expected) const {
    std::int64_t total = 0;
    ForEachEntry(session, [&](std::int32_t, int count) {
        total += count;
        return false;
    });
    if (total != expected)
        throw EQORException(20292,
                            total, expected);
}
