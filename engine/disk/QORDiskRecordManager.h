#pragma once
// The records of a disk table: fixed slots on record pages (type 10) whose owner field is the
// table's object number, and the record page index listing every such page with its record
// count. A record ID is {page number, slot}; IDs order by page, then slot, which is also the
// table's physical order. Every record fits one page.
//
// A record page is trusted only when it is still the table's: readable (its stamp is not the
// freed mark), of type 10 and owned by the table; in files of an old format every page counts. A
// page the index lists that fails this test is damage and is reported, never taken for the end of
// the table -- except while the database is repaired: a walk then salvages what it can, passing
// over a damaged page and counting the records the index says it held as lost.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/btree/QORBTreeRecordPageIndex.h"
#include "engine/core/QORBaseRecordManager.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPageManager.h"

class TQORDiskPageManager;
class TQORSmallRecordPage;

// What salvaging walks found lost. The table keeps it, so that it outlives reloads of the record
// manager while the repair reopens the table.
struct TQORSalvageLosses {
    // Damaged pages passed over, with the record count the index gave each: a page is counted
    // once however often walks pass it.
    std::map<std::int32_t, int> pages;
    // Records lost where no page can be named (the page index had to be rebuilt without them).
    std::int64_t outsidePages = 0;

    std::int64_t Total() const;
};

class TQORDiskRecordManager : public TQORBaseRecordManager {
public:
    TQORDiskRecordManager(TQORDiskPageManager& pageManager, const TQORFieldDefs& fields,
                          std::int32_t objectID, TQORSalvageLosses* losses = nullptr);

    // Sizes slots from the stored record size; 20174 when no record fits a page.
    void SetRecordSize();
    int RecordsPerPage() const { return perPage_; }
    int StoredRecordSize() const { return recordSize_; }
    std::int32_t ObjectID() const { return objectID_; }

    // The record page index: a new empty one, or an existing one by its root page.
    void CreatePageIndex(int session);
    void OpenPageIndex(std::int32_t rootPageNo);
    TQORBTreeRecordPageIndex& PageIndex() { return *index_; }

    // The persistent counters, as read from and written to the table's header.
    void SetCounters(std::int64_t recordCount, std::int32_t changeCounter);

    void EmptyTable(int sessionID) override;
    bool InsertRecord(int sessionID, const std::uint8_t* buffer, TQORRecordID& recordID) override;
    bool UpdateRecord(int sessionID, const std::uint8_t* buffer, const TQORRecordID& recordID) override;
    bool DeleteRecord(int sessionID, TQORRecordID& recordID) override;
    void GetRecord(int sessionID, TQORRecordRequest& request) override;
    int CompareRecordIDs(const TQORRecordID& id1, const TQORRecordID& id2) const override;
    std::int64_t GetApproxRecordNo(int sessionID, const TQORRecordID& recordID) override;

    // The record at a 1-based ordinal in physical order (20146 when there is none).
    TQORRecordID GetRecordIDByNo(int sessionID, std::int64_t ordinal);
    // The 1-based ordinal of a record in physical order.
    std::int64_t GetRecordNo(int sessionID, const TQORRecordID& recordID);
    // Rebuilds the record page index from the pages of the file that belong to the table.
    void RebuildPageIndex(int sessionID);

    // Converts between a record buffer and the stored form (BLOB references shrink to their
    // 6-byte address).
    void ToStored(const std::uint8_t* buffer, std::uint8_t* stored) const;
    void FromStored(const std::uint8_t* stored, std::uint8_t* buffer) const;

private:
    struct CopyRun {
        std::int32_t memoryOffset, storedOffset, size;
    };

    bool IsRecordPage(const TQORPage& page) const;
    bool RelaxedPageChecks() const;
    // Whether walks pass over damaged pages (the database is being repaired).
    bool Salvaging() const;
    // A page the index lists, which must be a record page of the table.
    TQORPinnedPage IndexedPage(int sessionID, std::int32_t pageNo);
    // IndexedPage, except that while salvaging a damaged page, or one without the records the
    // index promised, is counted as lost and answers false.
    bool ListedPageWithRecords(int sessionID, std::int32_t pageNo, int indexed, TQORPinnedPage& page);
    // The first or last record of the table, or of the index pages after / before a page, with its
    // page pinned.
    bool FirstFrom(int sessionID, bool fromStart, std::int32_t afterPage, TQORRecordID& id,
                   TQORPinnedPage& page);
    bool LastFrom(int sessionID, bool fromEnd, std::int32_t beforePage, TQORRecordID& id,
                  TQORPinnedPage& page);
    // 20352: the record page index lists its pages out of order.
    [[noreturn]] void RaiseIndexDamaged() const;
    // Copies the record from its pinned record page into the request.
    void Deliver(TQORRecordRequest& request, TQORPage* page, const TQORRecordID& id, int missingCode);

    TQORDiskPageManager& pm_;
    const TQORFieldDefs& fields_;
    std::int32_t objectID_;
    int recordSize_ = 0;
    int perPage_ = 0;
    TQORBuffer work_; // a record in stored form, on its way to a page
    std::vector<CopyRun> runs_;
    // The bytes of a record buffer that no run fills (the BLOB cache references): memory offset
    // and size in the fields memoryOffset and size.
    std::vector<CopyRun> gaps_;
    std::unique_ptr<TQORBTreeRecordPageIndex> index_;
    // The losses of salvaging walks: the table's, or the manager's own when it has none to give.
    TQORSalvageLosses ownLosses_;
    TQORSalvageLosses& losses_;
};
