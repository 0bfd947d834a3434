/*
 * Stores a table's fixed-size records on record pages stamped with its object ID, and keeps a
 * B-tree page index that maps each listed page to how many records it holds. SetRecordSize must
 * run before any record is read or written: it fixes the stored size, the records per page, the
 * reused work buffer and the copy runs and gaps that convert between the memory and stored forms.
 * Inserts take a page with room from the index or add one, and deletes give back a page they
 * empty. Navigation starts on the current record's own page and otherwise walks the index in page
 * order through FirstFrom and LastFrom. While the free-space manager is in repair mode, damaged
 * pages are skipped and their records are counted in TQORSalvageLosses.
 */
#include "engine/disk/QORDiskRecordManager.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORException.h"
#include "engine/disk/QORDatabaseHeader.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORSmallRecordPage.h"

namespace {
// IsRecordPage rejects a page whose stamp is negative or above this value, even when its type and
// owner match.
constexpr std::int32_t kLastValidStamp = 0x7FFFFFFD;
} // namespace

// Without a caller's loss record, salvage counts go into the manager's own one, so losses_ always
// has somewhere to write.
TQORDiskRecordManager::TQORDiskRecordManager(TQORDiskPageManager& pageManager, const TQORFieldDefs& fields,
                                             std::int32_t objectID, TQORSalvageLosses* losses)
    : TQORBaseRecordManager(fields.MemoryRecordSize()), pm_(pageManager), fields_(fields),
      objectID_(objectID), index_(std::make_unique<TQORBTreeRecordPageIndex>(pageManager, 1)),
      losses_(losses ? *losses : ownLosses_) {}

// Throws 20174 when not even one stored record fits in a page's data area; every later slot
// computation divides the page by perPage_.
void TQORDiskRecordManager::SetRecordSize() {
    recordSize_ = fields_.StoredRecordSize();
    perPage_ = TQORSmallRecordPage::RecordsPerPage(pm_.DataSize(), recordSize_);
    if (perPage_ == 0) throw EQORException(20174);
    recordBufferSize_ = fields_.MemoryRecordSize();
    work_ = QORAllocateBuffer(static_cast<std::size_t>(recordSize_));
    index_->SetRecordsPerPage(perPage_);
    // Consecutive fields whose bytes are consecutive in both forms copy as one run.
    runs_.assign(1, {0, 0, fields_.NullBitmapSize()});
    for (std::int32_t i = 0; i < fields_.Count(); ++i) {
        const TQORFieldDef& field = fields_.Field(i);
        CopyRun& last = runs_.back();
        // A field extends the last run only when it follows it directly in both forms. Example:
        // the null bitmap run {0,0,4} and a field at memory 4, stored 4, size 8 become {0,0,12}; a
        // field at memory 16 starts a new run.
        if (field.MemoryOffset == last.memoryOffset + last.size &&
            field.StoredOffset == last.storedOffset + last.size)
            last.size += field.StoredDataSize;
        else
            runs_.push_back({field.MemoryOffset, field.StoredOffset, field.StoredDataSize});
    }
    // Runs follow field order, which need not be memory order, so they are sorted before gaps are
    // found; max keeps overlapping runs from moving filled backwards.
    std::vector<CopyRun> byMemory = runs_;
    std::sort(byMemory.begin(), byMemory.end(),
              [](const CopyRun& a, const CopyRun& b) { return a.memoryOffset < b.memoryOffset; });
    gaps_.clear();
    std::int32_t filled = 0;
    for (const CopyRun& run : byMemory) {
        // Example: runs covering memory [0,12) and [16,20) in a 24-byte buffer leave the gaps
        // {12,0,4} and {20,0,4}.
        if (run.memoryOffset > filled) gaps_.push_back({filled, 0, run.memoryOffset - filled});
        filled = std::max(filled, run.memoryOffset + run.size);
    }
    if (filled < recordBufferSize_) gaps_.push_back({filled, 0, recordBufferSize_ - filled});
}

void TQORDiskRecordManager::CreatePageIndex(int session) {
    index_->Create(session);
}

void TQORDiskRecordManager::OpenPageIndex(std::int32_t rootPageNo) {
    index_->SetRootPageNo(rootPageNo);
}

void TQORDiskRecordManager::SetCounters(std::int64_t recordCount, std::int32_t changeCounter) {
    recordCount_ = recordCount;
    changeCounter_ = changeCounter;
}

// Only run bytes are written, so stored bytes that no run covers keep whatever the work buffer
// held before.
void TQORDiskRecordManager::ToStored(const std::uint8_t* buffer, std::uint8_t* stored) const {
    for (const CopyRun& run : runs_)
        std::memcpy(stored + run.storedOffset, buffer + run.memoryOffset, static_cast<std::size_t>(run.size));
}

// Gaps are zeroed before the runs are copied; the two never overlap, so the order only matters if
// they ever do.
void TQORDiskRecordManager::FromStored(const std::uint8_t* stored, std::uint8_t* buffer) const {
    // What the stored form lacks (the BLOB cache references) starts empty.
    for (const CopyRun& gap : gaps_)
        std::memset(buffer + gap.memoryOffset, 0, static_cast<std::size_t>(gap.size));
    for (const CopyRun& run : runs_)
        std::memcpy(buffer + run.memoryOffset, stored + run.storedOffset, static_cast<std::size_t>(run.size));
}

bool TQORDiskRecordManager::RelaxedPageChecks() const {
    // Files older than the minimum current format accept any page as a record page, so stamp, type
    // and owner go unchecked for them.
    return pm_.Header().formatVersion < QORDatabaseHeader::kMinimumCurrentFormat;
}

bool TQORDiskRecordManager::Salvaging() const {
    return pm_.FreeSpace().RepairMode();
}

std::int64_t TQORSalvageLosses::Total() const {
    // Records lost outside any page plus the shortfall recorded for each page.
    std::int64_t lost = outsidePages;
    for (const auto& [pageNo, count] : pages)
        lost += count;
    return lost;
}

bool TQORDiskRecordManager::IsRecordPage(const TQORPage& page) const {
    if (RelaxedPageChecks()) return true;
    return page.Stamp() >= 0 && page.Stamp() <= kLastValidStamp && page.PageType() == QOR_PAGE_TABLE_RECORD &&
           page.Owner() == objectID_;
}

// Raises 20303 for page 0, a number past the file's end, or a page that is not a record page of
// this table; the pinned page moves to the caller.
TQORPinnedPage TQORDiskRecordManager::IndexedPage(int sessionID, std::int32_t pageNo) {
    if (pageNo <= 0 || pageNo >= pm_.GetTotalPageCount()) throw EQORException(20303, pageNo);
    TQORPinnedPage page(pm_, pm_.GetPage(sessionID, pageNo, true, QOR_PAGE_TABLE_RECORD));
    if (!IsRecordPage(*page)) throw EQORException(20303, pageNo);
    return page;
}

bool TQORDiskRecordManager::ListedPageWithRecords(int sessionID, std::int32_t pageNo, int indexed,
                                                  TQORPinnedPage& page) {
    // Outside salvage, any failure raises to the caller and a page with no records is still
    // returned.
    if (!Salvaging()) {
        page = IndexedPage(sessionID, pageNo);
        return true;
    }
    try {
        page = IndexedPage(sessionID, pageNo);
        const int held = TQORSmallRecordPage(page.Get(), recordSize_, perPage_).RecordCount();
        // Example: the index lists 5 records and the page holds 3, so 2 are recorded as lost for
        // that page.
        if (held < indexed) losses_.pages[pageNo] = indexed - held;
        if (held > 0) return true;
    } catch (const EQORException&) {
        // An unreadable or foreign page loses every record the index listed for it.
        losses_.pages[pageNo] = indexed;
    }
    // Returning false with the pin released tells the walk to move on to the next listed page.
    page.Release();
    return false;
}

void TQORDiskRecordManager::EmptyTable(int sessionID) {
    // Page numbers are gathered first and removed afterwards, so removing pages does not disturb
    // the index walk.
    std::vector<std::int32_t> pages;
    if (index_->GotoFirst(sessionID)) do
            pages.push_back(index_->CurrentPage(sessionID));
        while (index_->Next(sessionID));
    for (const std::int32_t pageNo : pages)
        pm_.RemovePage(sessionID, pageNo);
    index_->Clear(sessionID);
    recordCount_ = 0;
    // The version only grows: a table emptied back to 0 must not look like an older state.
    CountChange();
}

// A failure raises with its reason rather than answering false: the caller could only report
// "not inserted" without saying why. Nothing is counted before the record is on its page.
bool TQORDiskRecordManager::InsertRecord(int sessionID, const std::uint8_t* buffer, TQORRecordID& recordID) {
    // -1 means no listed page has room for one more record; a new page then gets this table's
    // owner so IsRecordPage accepts it.
    const std::int32_t withRoom = index_->FindPageWithRoom(sessionID, 1);
    TQORPinnedPage page;
    if (withRoom != -1) {
        page = IndexedPage(sessionID, withRoom);
    } else {
        page = TQORPinnedPage(pm_, pm_.AddPage(sessionID, QOR_PAGE_TABLE_RECORD));
        page->SetOwner(objectID_);
    }
    // If AddRecord raises, neither the index nor the counters have been touched yet.
    ToStored(buffer, work_.get());
    TQORSmallRecordPage view(page.Get(), recordSize_, perPage_);
    const int slot = view.AddRecord(work_.get());
    index_->AddAmount(sessionID, page->PageNo(), 1);
    recordID = {page->PageNo(), static_cast<std::int16_t>(slot)};
    ++recordCount_;
    CountChange();
    return true;
}

bool TQORDiskRecordManager::UpdateRecord(int sessionID, const std::uint8_t* buffer,
                                         const TQORRecordID& recordID) {
    // A slot the page refuses leaves the change counter as it was and answers false.
    TQORPinnedPage page = IndexedPage(sessionID, recordID.Number);
    ToStored(buffer, work_.get());
    if (!TQORSmallRecordPage(page.Get(), recordSize_, perPage_).UpdateRecord(recordID.Slot, work_.get()))
        return false;
    CountChange();
    return true;
}

bool TQORDiskRecordManager::DeleteRecord(int sessionID, TQORRecordID& recordID) {
    TQORPinnedPage page = IndexedPage(sessionID, recordID.Number);
    TQORSmallRecordPage view(page.Get(), recordSize_, perPage_);
    // An empty slot answers false without changing any count.
    if (!view.DeleteRecord(recordID.Slot)) return false;
    --recordCount_;
    CountChange();
    // A page emptied by this delete goes back to the page manager; its index entry is then reduced
    // by one.
    if (view.RecordCount() == 0) pm_.RemovePage(sessionID, page->PageNo());
    index_->SetOrSubtract(sessionID, page->PageNo(), -1, 1);
    return true;
}

int TQORDiskRecordManager::CompareRecordIDs(const TQORRecordID& id1, const TQORRecordID& id2) const {
    // Orders by page number, then slot: the same order in which the natural walks visit records.
    if (id1.Number != id2.Number) return id1.Number < id2.Number ? -1 : 1;
    if (id1.Slot != id2.Slot) return id1.Slot < id2.Slot ? -1 : 1;
    return 0;
}

std::int64_t TQORDiskRecordManager::GetApproxRecordNo(int sessionID, const TQORRecordID& recordID) {
    return recordCount_ / 2;
}

void TQORDiskRecordManager::Deliver(TQORRecordRequest& request, TQORPage* page, const TQORRecordID& id,
                                    int missingCode) {
    // Without a record buffer only the position is reported and the slot is not checked; an empty
    // slot raises the caller's code.
    if (request.RecordBuffer) {
        const TQORSmallRecordPage view(page, recordSize_, perPage_);
        if (!view.IsOccupied(id.Slot)) throw EQORException(missingCode, QORErrorTexts::kRecordNotFound);
        FromStored(view.SlotData(id.Slot), request.RecordBuffer);
    }
    request.RecordID = id;
    request.Result = grrFound;
    request.BeforeFirst = request.AfterLast = false;
}

void TQORDiskRecordManager::RaiseIndexDamaged() const {
    throw EQORException(20352, index_->RootPageNo());
}

// Finds the first record on a listed page after afterPage, or on the first listed page when
// fromStart is set. Example: afterPage 40 is no longer listed and the index lists 12, 37 and 55;
// the loop steps past 12 and 37 and stops on 55. If every listed page is 40 or lower, nothing is
// positioned and the answer is false.
bool TQORDiskRecordManager::FirstFrom(int sessionID, bool fromStart, std::int32_t afterPage, TQORRecordID& id,
                                      TQORPinnedPage& page) {
    bool positioned = false;
    if (fromStart) {
        positioned = index_->GotoFirst(sessionID);
    } else if (index_->Find(sessionID, afterPage)) {
        positioned = index_->Next(sessionID);
    } else if (index_->GotoFirst(sessionID)) {
        // The page left the index meanwhile: the first listed page after it.
        while ((positioned = index_->CurrentPage(sessionID) > afterPage) == false &&
               index_->Next(sessionID)) {
        }
    }
    // Walks in natural order only move on to higher pages, so that they end even when a damaged
    // index reaches a page a second time.
    for (; positioned; positioned = index_->Next(sessionID)) {
        const std::int32_t pageNo = index_->CurrentPage(sessionID);
        // fromStart is cleared after the first page, so from then on each page must lie above the
        // one visited before it, or the index counts as damaged.
        if (!fromStart && pageNo <= afterPage) RaiseIndexDamaged();
        const int indexed = index_->GetValue(sessionID);
        fromStart = false;
        afterPage = pageNo;
        if (!ListedPageWithRecords(sessionID, pageNo, indexed, page)) continue;
        const int slot = TQORSmallRecordPage(page.Get(), recordSize_, perPage_).First();
        // A page that ListedPageWithRecords accepted but that yields no first slot raises 20143
        // with the page and its indexed count.
        if (slot == -1) throw EQORException(20143, pageNo, indexed);
        id = {pageNo, static_cast<std::int16_t>(slot)};
        return true;
    }
    return false;
}

// The mirror of FirstFrom: moves to lower pages only and reports an empty page with 20144.
bool TQORDiskRecordManager::LastFrom(int sessionID, bool fromEnd, std::int32_t beforePage, TQORRecordID& id,
                                     TQORPinnedPage& page) {
    bool positioned = false;
    if (fromEnd) {
        positioned = index_->GotoLast(sessionID);
    } else if (index_->Find(sessionID, beforePage)) {
        positioned = index_->Prior(sessionID);
    } else if (index_->GotoLast(sessionID)) {
        while ((positioned = index_->CurrentPage(sessionID) < beforePage) == false &&
               index_->Prior(sessionID)) {
        }
    }
    for (; positioned; positioned = index_->Prior(sessionID)) {
        const std::int32_t pageNo = index_->CurrentPage(sessionID);
        if (!fromEnd && pageNo >= beforePage) RaiseIndexDamaged();
        const int indexed = index_->GetValue(sessionID);
        fromEnd = false;
        beforePage = pageNo;
        if (!ListedPageWithRecords(sessionID, pageNo, indexed, page)) continue;
        const int slot = TQORSmallRecordPage(page.Get(), recordSize_, perPage_).Last();
        if (slot == -1) throw EQORException(20144);
        id = {pageNo, static_cast<std::int16_t>(slot)};
        return true;
    }
    return false;
}

void TQORDiskRecordManager::GetRecord(int sessionID, TQORRecordRequest& request) {
    TQORRecordID id;
    TQORPinnedPage found;
    // An empty table answers end reached for every mode, even Prior.
    if (recordCount_ == 0) {
        request.Result = grrEndReached;
        return;
    }
    // From before the first record only Next moves, to the first record; from after the last only
    // Prior moves, to the last.
    if (request.BeforeFirst || request.AfterLast) {
        const bool first = request.BeforeFirst;
        if (request.Mode == grmCurrent) {
            request.Result = grrRecordNotFound;
        } else if (first && request.Mode == grmPrior) {
            request.Result = grrBeginningReached;
        } else if (!first && request.Mode == grmNext) {
            request.Result = grrEndReached;
        } else if (first ? FirstFrom(sessionID, true, 0, id, found)
                         : LastFrom(sessionID, true, 0, id, found)) {
            Deliver(request, found.Get(), id, first ? 20145 : 20147);
        } else {
            request.Result = first ? grrEndReached : grrBeginningReached;
        }
        return;
    }

    // The current record's own page: still a record page of this table?
    const TQORRecordID current = request.RecordID;
    TQORPinnedPage own;
    int slot = -1;
    // The current page is read only when its number lies inside the file and outside the system
    // pages; it is read as any type and then judged by IsRecordPage.
    if (current.Number > 0 && current.Number < pm_.GetTotalPageCount() &&
        !pm_.FreeSpace().IsSystemPage(current.Number)) {
        own = TQORPinnedPage(pm_, pm_.GetPage(sessionID, current.Number, true, QOR_PAGE_ANY));
        if (IsRecordPage(*own)) {
            const TQORSmallRecordPage view(own.Get(), recordSize_, perPage_);
            // Next and Prior look for a neighbour on the same page first; Current keeps the slot
            // only when it is still occupied.
            slot = request.Mode == grmNext    ? view.NextAfter(current.Slot)
                   : request.Mode == grmPrior ? view.PriorBefore(current.Slot)
                                              : (view.IsOccupied(current.Slot) ? current.Slot : -1);
        } else {
            own.Release();
        }
    }
    const bool ownPage = own.Get() != nullptr;
    // A page the index still lists but that cannot be trusted is damage, not the table's end;
    // a salvaging walk goes on from the pages around it.
    const bool salvaging = Salvaging();
    // When the own page failed but the index still lists it, that is damage (20303) and not a
    // missing record, unless salvaging.
    if (!ownPage && !salvaging && current.Number > 0 && index_->Find(sessionID, current.Number))
        throw EQORException(20303, current.Number);

    switch (request.Mode) {
    case grmCurrent:
        if (slot == -1) {
            request.Result = grrRecordNotFound;
            return;
        }
        Deliver(request, own.Get(), current, 20145);
        return;
    case grmNext:
        // Outside salvage, a page that is gone and no longer listed ends a Next walk.
        if (!ownPage && !salvaging) {
            request.Result = grrEndReached;
            return;
        }
        if (slot != -1) {
            Deliver(request, own.Get(), {current.Number, static_cast<std::int16_t>(slot)}, 20145);
            return;
        }
        own.Release();
        if (FirstFrom(sessionID, false, current.Number, id, found))
            Deliver(request, found.Get(), id, 20145);
        else
            request.Result = grrEndReached;
        return;
    case grmPrior:
        if (slot != -1) {
            Deliver(request, own.Get(), {current.Number, static_cast<std::int16_t>(slot)}, 20147);
            return;
        }
        own.Release();
        // Outside salvage, Prior from a page that is gone restarts from the last page; while
        // salvaging it goes on from the pages below the current one.
        if (!ownPage && !salvaging ? LastFrom(sessionID, true, 0, id, found)
                                   : LastFrom(sessionID, false, current.Number, id, found))
            Deliver(request, found.Get(), id, 20147);
        else
            request.Result = grrBeginningReached;
        return;
    }
}

TQORRecordID TQORDiskRecordManager::GetRecordIDByNo(int sessionID, std::int64_t ordinal) {
    int position = 0;
    // The ordinal counts from 1; the index takes a zero-based position and returns both the page
    // and the position within that page.
    const std::int32_t pageNo = index_->RecordPositionToPage(sessionID, ordinal - 1, position);
    TQORPinnedPage page = IndexedPage(sessionID, pageNo);
    const int slot = TQORSmallRecordPage(page.Get(), recordSize_, perPage_).SlotOfRecord(position);
    if (slot == -1) throw EQORException(20146);
    return {pageNo, static_cast<std::int16_t>(slot)};
}

// Sums the indexed counts of the pages below the record's page, then adds the records before its
// slot and 1. Example: pages 3 (4 records) and 9 (2), with the record second on page 9, give 4 + 1
// + 1 = 6.
std::int64_t TQORDiskRecordManager::GetRecordNo(int sessionID, const TQORRecordID& recordID) {
    std::int64_t before = 0;
    if (index_->GotoFirst(sessionID)) do {
            if (index_->CurrentPage(sessionID) >= recordID.Number) break;
            before += index_->GetValue(sessionID);
        } while (index_->Next(sessionID));
    TQORPinnedPage page = IndexedPage(sessionID, recordID.Number);
    return before + TQORSmallRecordPage(page.Get(), recordSize_, perPage_).RecordsBefore(recordID.Slot) + 1;
}

// Lists every used, non-system page that carries this table's record-page marks, and recounts
// recordCount_ from what those pages hold.
void TQORDiskRecordManager::RebuildPageIndex(int sessionID) {
    try {
        index_->Clear(sessionID);
    } catch (const EQORException&) {
        // A damaged index cannot be walked to give its pages back: a new one starts empty, and
        // the old pages stay marked used until the file is rebuilt.
        CreatePageIndex(sessionID);
    }
    recordCount_ = 0;
    TQORDatabaseFreeSpaceManager& freeSpace = pm_.FreeSpace();
    const std::int32_t total = pm_.GetTotalPageCount();
    for (std::int32_t pageNo = 1; pageNo < total; ++pageNo) {
        if (freeSpace.IsSystemPage(pageNo) || !freeSpace.IsPageUsed(pageNo)) continue;
        TQORPinnedPage page;
        try {
            page = TQORPinnedPage(pm_, pm_.GetPage(sessionID, pageNo, true, QOR_PAGE_TABLE_RECORD));
        } catch (const EQORException&) {
            continue; // unreadable or of another type: not one of ours
        }
        // The type and owner are checked here as well, because IsRecordPage accepts any page of an
        // old-format file.
        if (page->PageType() != QOR_PAGE_TABLE_RECORD || page->Owner() != objectID_ || !IsRecordPage(*page))
            continue;
        const int count = TQORSmallRecordPage(page.Get(), recordSize_, perPage_).RecordCount();
        if (count == 0) {
            // An empty page of the table is given back rather than listed with nothing on it.
            pm_.RemovePage(sessionID, pageNo);
            continue;
        }
        index_->AddAmount(sessionID, pageNo, count);
        recordCount_ += count;
    }
}
