#pragma once
// Which pages of a database file are used. Two kinds of map pages live in the file itself:
// PFS pages (one bit per page, 1 = used) and EAM pages (two bits per extent of ExtentPageCount
// pages: 0 empty, 1 partly used, 3 full). Map pages bypass the page cache and the session
// transaction: every change is written at once, under the database lock, and every operation
// starts by re-reading header part 1, so processes sharing the file see one set of maps. The
// manager keeps the map pages it read or wrote for the length of one operation (under the
// database lock nobody else changes them), and for as long as this process is the file's only
// writer, until ForgetMaps says the file may have changed behind it (a journal played back).
//
// The file's only writer also keeps the map changes of its allocations in memory (nobody else
// reads its maps) until WriteDeferred, which the page manager calls before a commit, a free, a
// growth of the file and closing. A map bit on disk that lags is always a used page shown free:
// such a page belongs to a transaction that has not committed, and after a crash it is simply free
// (recovery from the allocation log frees only pages marked used). The memory copy is the truth
// while writes lag, so a failed write keeps the page waiting instead of forgetting it.
//
// With D = page data size and E = pages per extent: a PFS page describes P = 8D pages and sits
// at page k*P; an EAM page describes X = 4D extents (G = X*E pages) and sits at page k*G, or at
// k*G + 1 when a PFS page is already there.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/core/QORPage.h"

class TQORDiskPageManager;

class TQORDatabaseFreeSpaceManager {
public:
    TQORDatabaseFreeSpaceManager(TQORDiskPageManager& pageManager, int extentPageCount);

    // Finds or makes a free page and marks it used; chosen learns the page before anything is
    // written, so that it can be recorded first.
    std::int32_t AllocatePageNo(const std::function<void(std::int32_t)>& chosen = {});
    // Marks a page free, recomputes the last used page and cuts whole growth steps of free pages
    // off the end of the file.
    void FreePageNo(std::int32_t pageNo);
    bool IsSystemPage(std::int64_t pageNo) const;
    // 30434 for a map page.
    void CheckNotSystemPage(std::int32_t pageNo) const;

    // Relaxes record-page checks while a repair copies a database.
    bool RepairMode() const { return repairMode_; }
    void SetRepairMode(bool repairMode) { repairMode_ = repairMode; }

    std::int64_t PagesPerPFS() const { return pagesPerPFS_; }
    std::int64_t PagesPerEAM() const { return pagesPerEAM_; }
    std::int64_t PFSPageNo(std::int64_t index) const { return index * pagesPerPFS_; }
    std::int64_t EAMPageNo(std::int64_t index) const;
    // The EAM entry of an extent (0, 1 or 3) as stored.
    int ExtentState(std::int64_t extent);
    // True when the page's PFS bit is set.
    bool IsPageUsed(std::int32_t pageNo);
    // Drops the map pages kept in memory: they are read again from the file. Nothing may be
    // waiting to be written (WriteDeferred first).
    void ForgetMaps();
    // Writes the map pages that allocations changed in memory only.
    void WriteDeferred();

private:
    std::int64_t GrowthStep() const;
    std::int32_t SearchFreePage(const std::function<void(std::int32_t)>& chosen);
    std::int32_t SearchEAMPage(std::int64_t eamIndex, const std::function<void(std::int32_t)>& chosen);
    std::int32_t GrowFile(const std::function<void(std::int32_t)>& chosen);
    void SetPageUsed(std::int64_t pageNo, bool used);
    // The page's PFS bit, within an operation.
    bool UsedBit(std::int64_t pageNo);
    void RecomputeExtent(std::int64_t extent);
    void RecomputeLastUsedPage();
    // Clears the bits of pages first .. end - 1 in PFS pages up to lastPFS and corrects the
    // entries of their extents.
    void ClearBits(std::int64_t first, std::int64_t end, std::int64_t lastPFS);
    void Shrink();

    // Starts an operation: the kept map pages stay valid only for the file's only writer.
    void BeginOperation();
    // The map page as kept, read on first use (wrongTypeCode when it is not of wantedType).
    TQORPage& MapPage(std::int64_t pageNo, int wantedType, int wrongTypeCode);
    // Writes a kept page's change through to the file, or marks it to be written later while an
    // allocation of the only writer defers its writes. A failed write forgets every kept page of
    // a shared file, and keeps the page waiting for the only writer.
    void WriteMapPage(TQORPage& page);
    void WriteNewMapPage(std::int64_t pageNo, int pageType);

    TQORDiskPageManager& pm_;
    std::int64_t extentPages_;   // E
    std::int64_t pagesPerPFS_;   // P
    std::int64_t extentsPerEAM_; // X
    std::int64_t pagesPerEAM_;   // G
    std::int64_t total_ = 0;     // working copy of TotalPageCount
    std::int64_t lastUsed_ = -1; // working copy of LastUsedPageNo
    bool repairMode_ = false;
    bool deferWrites_ = false;            // inside an allocation of the file's only writer
    std::set<std::int64_t> unwritten_;    // kept map pages changed in memory only
    std::unordered_map<std::int64_t, std::unique_ptr<TQORPage>> maps_;
};
