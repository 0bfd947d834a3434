#pragma once
// The record page index of a disk table: for every record page of the table, the number of
// records it holds. A page takes more records while its count stays within the records-per-page
// figure of the table.
#include "engine/btree/QORBTreePageIndex.h"

class TQORBTreeRecordPageIndex : public TQORBTreePageIndex {
public:
    TQORBTreeRecordPageIndex(TQORPageManager& pageManager, int recordsPerPage, std::int32_t rootPageNo = -1)
        : TQORBTreePageIndex(pageManager, rootPageNo), recordsPerPage_(recordsPerPage) {}

    int RecordsPerPage() const { return recordsPerPage_; }
    void SetRecordsPerPage(int recordsPerPage) { recordsPerPage_ = recordsPerPage; }

    // The page holding the record at 0-based position n in page order, and n's offset among
    // that page's records. n beyond the last record fails with 20113.
    std::int32_t RecordPositionToPage(int session, std::int64_t n, int& positionInPage) const;
    // The sum of all record counts must equal `expected`, else 20292.
    void CheckTotal(int session, std::int64_t expected) const;

protected:
    bool Accepts(int value, int amount) const override { return value + amount <= recordsPerPage_; }

private:
    int recordsPerPage_;
};
