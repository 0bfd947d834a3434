#include "engine/disk/QORDatabaseFreeSpaceManager.h"

#include <algorithm>
#include <optional>

#include "engine/core/QORAssert.h"
#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/core/QORPage.h"
#include "engine/core/QORPageTypes.h"

namespace {
constexpr int kEntryFullFlag = 2;
constexpr int kExtentEmpty = 0;
constexpr int kExtentPartlyUsed = 1;
constexpr int kExtentFull = 3;
} // namespace

TQORDatabaseFreeSpaceManager::TQORDatabaseFreeSpaceManager(TQORDiskPageManager& pageManager,
                                                           int extentPageCount)
    : pm_(pageManager), extentPages_(extentPageCount) {
    const std::int64_t dataSize = pm_.DataSize();
    pagesPerPFS_ = 8 * dataSize;
    extentsPerEAM_ = 4 * dataSize;
    pagesPerEAM_ = extentsPerEAM_ * extentPages_;
}

std::int64_t TQORDatabaseFreeSpaceManager::EAMPageNo(std::int64_t index) const {
    const std::int64_t at = index * pagesPerEAM_;
    return at % pagesPerPFS_ == 0 ? at + 1 : at;
}

bool TQORDatabaseFreeSpaceManager::IsSystemPage(std::int64_t n) const {
    if (n % pagesPerPFS_ == 0 || n % pagesPerEAM_ == 0) return true;
    return n >= 1 && (n - 1) % pagesPerPFS_ == 0 && (n - 1) % pagesPerEAM_ == 0;
}

void TQORDatabaseFreeSpaceManager::CheckNotSystemPage(std::int32_t pageNo) const {
    if (pageNo >= 0 && IsSystemPage(pageNo))
        throw EQORException(30434, pageNo);
}

std::int64_t TQORDatabaseFreeSpaceManager::GrowthStep() const {
    return total_ == 0 ? 6 : std::max(total_ / 10, extentPages_);
}

void TQORDatabaseFreeSpaceManager::BeginOperation() {
    if (!pm_.SoleWriter()) maps_.clear();
}

TQORPage& TQORDatabaseFreeSpaceManager::MapPage(std::int64_t pageNo, int wantedType, int wrongTypeCode) {
    if (const auto cached = maps_.find(pageNo); cached != maps_.end()) return *cached->second;
    auto page = std::make_unique<TQORPage>(&pm_, static_cast<std::int32_t>(pageNo), pm_.PageSize(),
                                           pm_.HeaderSize(), TQORPage::ReadFollows);
    page->SetSession(-2);
    page->SetEncipherable(false);
    pm_.ReadPage(*page);
    if (page->PageType() != wantedType) QORRaiseWrongPageType(wrongTypeCode, page->PageType(), wantedType);
    return *maps_.emplace(pageNo, std::move(page)).first->second;
}

void TQORDatabaseFreeSpaceManager::WriteMapPage(TQORPage& page) {
    if (deferWrites_) {
        unwritten_.insert(page.PageNo());
        return;
    }
    if (pm_.SoleWriter()) {
        // The copy in memory is the truth; on failure it waits for the next WriteDeferred.
        unwritten_.insert(page.PageNo());
        pm_.WritePage(page);
        unwritten_.erase(page.PageNo());
        return;
    }
    // The copy in memory holds a change the file may not: read the maps again next time.
    const TQORUndoGuard forget([&] { maps_.clear(); });
    pm_.WritePage(page);
}

void TQORDatabaseFreeSpaceManager::WriteDeferred() {
    while (!unwritten_.empty()) {
        const std::int64_t pageNo = *unwritten_.begin();
        const auto kept = maps_.find(pageNo);
        QOR_ASSERT(kept != maps_.end());
        pm_.WritePage(*kept->second);
        unwritten_.erase(unwritten_.begin());
    }
}

void TQORDatabaseFreeSpaceManager::ForgetMaps() {
    QOR_ASSERT(unwritten_.empty());
    maps_.clear();
}

void TQORDatabaseFreeSpaceManager::WriteNewMapPage(std::int64_t pageNo, int pageType) {
    auto page =
        std::make_unique<TQORPage>(&pm_, static_cast<std::int32_t>(pageNo), pm_.PageSize(), pm_.HeaderSize());
    page->SetSession(-2);
    page->SetEncipherable(false);
    page->SetPageType(static_cast<std::uint16_t>(pageType));
    // The map page itself (PFS) or its first extent (EAM) is in use.
    page->Data()[0] = 1;
    WriteMapPage(*page);
    maps_[pageNo] = std::move(page);
}

void TQORDatabaseFreeSpaceManager::SetPageUsed(std::int64_t pageNo, bool used) {
    if (pageNo < 0 || pageNo >= total_)
        throw EQORException(30430, pageNo, total_);
    TQORPage& pfs = MapPage(PFSPageNo(pageNo / pagesPerPFS_), QOR_PAGE_PFS, 30424);
    const std::int64_t bit = pageNo % pagesPerPFS_;
    std::uint8_t& byte = pfs.Data()[bit / 8];
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit % 8));
    if (used && (byte & mask)) throw EQORException(30425, pageNo);
    if (!used && !(byte & mask)) throw EQORException(30427, pageNo);
    byte ^= mask;
    WriteMapPage(pfs);
    RecomputeExtent(pageNo / extentPages_);
}

void TQORDatabaseFreeSpaceManager::RecomputeExtent(std::int64_t extent) {
    const std::int64_t eamPageNo = EAMPageNo(extent / extentsPerEAM_);
    if (eamPageNo >= total_)
        throw EQORException(30431, eamPageNo, total_);

    bool sawUsed = false;
    bool sawFree = false;
    TQORPage* pfs = nullptr;
    for (std::int64_t p = extent * extentPages_; p < (extent + 1) * extentPages_ && !(sawUsed && sawFree);
         ++p) {
        const std::int64_t pfsPageNo = PFSPageNo(p / pagesPerPFS_);
        // A PFS page beyond the end of the file has not been written yet: its pages are free.
        // (One past the last used page but inside the file is written: a growth writes its new
        // map pages before it recomputes their extents, which must then count them used.)
        if (pfsPageNo >= total_) {
            sawFree = true;
            continue;
        }
        if (!pfs || pfs->PageNo() != pfsPageNo) pfs = &MapPage(pfsPageNo, QOR_PAGE_PFS, 30430);
        const std::int64_t bit = p % pagesPerPFS_;
        ((pfs->Data()[bit / 8] >> (bit % 8)) & 1 ? sawUsed : sawFree) = true;
    }
    const int state = !sawFree ? kExtentFull : !sawUsed ? kExtentEmpty : kExtentPartlyUsed;

    TQORPage& eam = MapPage(eamPageNo, QOR_PAGE_EAM, 30428);
    const std::int64_t entry = extent % extentsPerEAM_;
    std::uint8_t& byte = eam.Data()[entry / 4];
    const int shift = static_cast<int>(2 * (entry % 4));
    const std::uint8_t updated =
        static_cast<std::uint8_t>((byte & ~(3u << shift)) | (unsigned(state) << shift));
    if (updated == byte) return;
    byte = updated;
    WriteMapPage(eam);
}

int TQORDatabaseFreeSpaceManager::ExtentState(std::int64_t extent) {
    BeginOperation();
    const TQORPage& eam = MapPage(EAMPageNo(extent / extentsPerEAM_), QOR_PAGE_EAM, 30428);
    const std::int64_t entry = extent % extentsPerEAM_;
    return (eam.Data()[entry / 4] >> (2 * (entry % 4))) & 3;
}

bool TQORDatabaseFreeSpaceManager::IsPageUsed(std::int32_t pageNo) {
    BeginOperation();
    return UsedBit(pageNo);
}

bool TQORDatabaseFreeSpaceManager::UsedBit(std::int64_t pageNo) {
    const TQORPage& pfs = MapPage(PFSPageNo(pageNo / pagesPerPFS_), QOR_PAGE_PFS, 30430);
    const std::int64_t bit = pageNo % pagesPerPFS_;
    return (pfs.Data()[bit / 8] >> (bit % 8)) & 1;
}

std::int32_t TQORDatabaseFreeSpaceManager::SearchEAMPage(std::int64_t eamIndex,
                                                         const std::function<void(std::int32_t)>& chosen) {
    const std::uint8_t* data = MapPage(EAMPageNo(eamIndex), QOR_PAGE_EAM, 30423).Data();
    std::int64_t extent = -1;
    for (std::int64_t i = 0; i < pm_.DataSize() && extent < 0; ++i) {
        if (data[i] == 0xFF) continue;
        for (int j = 0; j < 4; ++j)
            if (!((data[i] >> (2 * j)) & kEntryFullFlag)) {
                extent = eamIndex * extentsPerEAM_ + i * 4 + j;
                break;
            }
    }
    if (extent < 0) return -1;

    const std::int64_t firstPFS = extent * extentPages_ / pagesPerPFS_;
    const std::int64_t lastPFS =
        std::min(((extent + 1) * extentPages_ - 1) / pagesPerPFS_, (total_ - 1) / pagesPerPFS_);
    std::int64_t candidate = -1;
    for (std::int64_t k = firstPFS; k <= lastPFS; ++k) {
        const std::uint8_t* bits = MapPage(PFSPageNo(k), QOR_PAGE_PFS, 30423).Data();
        for (std::int64_t i = 0; i < pm_.DataSize(); ++i) {
            if (bits[i] == 0xFF) continue;
            int b = 0;
            while ((bits[i] >> b) & 1)
                ++b;
            candidate = k * pagesPerPFS_ + i * 8 + b;
            break;
        }
    }
    if (candidate < 0 || candidate >= total_) return -1;
    if (chosen) chosen(static_cast<std::int32_t>(candidate));
    SetPageUsed(candidate, true);
    return static_cast<std::int32_t>(candidate);
}

std::int32_t TQORDatabaseFreeSpaceManager::SearchFreePage(const std::function<void(std::int32_t)>& chosen) {
    if (lastUsed_ == -1) return -1;
    const std::int64_t lastEAM = (total_ - 1) / pagesPerEAM_;
    if (const std::int32_t found = SearchEAMPage(lastEAM, chosen); found >= 0) return found;
    for (std::int64_t k = 0; k < lastEAM; ++k)
        if (const std::int32_t found = SearchEAMPage(k, chosen); found >= 0) return found;
    return -1;
}

std::int32_t TQORDatabaseFreeSpaceManager::GrowFile(const std::function<void(std::int32_t)>& chosen) {
    const bool noPagesUsed = lastUsed_ == -1;
    const std::int64_t oldPFS = noPagesUsed ? -1 : (total_ - 1) / pagesPerPFS_;
    const std::int64_t oldEAM = noPagesUsed ? -1 : (total_ - 1) / pagesPerEAM_;

    // A process that died inside an allocation may have marked a page past the last used one
    // without storing the new last used page: that page is its own (its log names it), not free.
    std::int64_t candidate = lastUsed_ + 1;
    while (IsSystemPage(candidate) || (candidate < total_ && UsedBit(candidate)))
        ++candidate;
    const std::int64_t step = GrowthStep();
    std::int64_t added = candidate >= total_ + step ? candidate - total_ + 1 : step;
    while (IsSystemPage(total_ + added - 1))
        ++added;
    if (total_ + added > INT32_MAX)
        throw EQORException(30430, candidate, total_);
    if (chosen) chosen(static_cast<std::int32_t>(candidate));
    // A growth changes the file's size, its map pages and its totals together: all of them go to
    // disk at once, after what earlier allocations left waiting (the log naming candidate too).
    deferWrites_ = false;
    pm_.WriteDeferredMaps();

    const std::int64_t oldTotal = total_;
    total_ += added;
    pm_.SetFileSize(pm_.PageOffset(0) + total_ * pm_.PageSize());

    // The new map pages come first: clearing bits below recomputes extents, which reads their
    // EAM pages.
    const std::int64_t newPFS = (total_ - 1) / pagesPerPFS_;
    const std::int64_t newEAM = (total_ - 1) / pagesPerEAM_;
    for (std::int64_t k = oldPFS + 1; k <= newPFS; ++k)
        WriteNewMapPage(PFSPageNo(k), QOR_PAGE_PFS);
    for (std::int64_t k = oldEAM + 1; k <= newEAM; ++k)
        WriteNewMapPage(EAMPageNo(k), QOR_PAGE_EAM);
    // Normally every bit past the old end is clear already (a shrink clears what it cuts off).
    // A growth that a dead process left half done (maps written, header not) leaves bits set
    // there; the pages now added must start free, or they would stay used with nothing referring
    // to them.
    ClearBits(oldTotal, total_, oldPFS);
    for (std::int64_t k = oldEAM + 1; k <= newEAM; ++k)
        SetPageUsed(EAMPageNo(k), true);
    for (std::int64_t k = oldPFS + 1; k <= newPFS; ++k)
        RecomputeExtent(PFSPageNo(k) / extentPages_);

    lastUsed_ = candidate;
    SetPageUsed(candidate, true);
    return static_cast<std::int32_t>(candidate);
}

void TQORDatabaseFreeSpaceManager::ClearBits(std::int64_t first, std::int64_t end, std::int64_t lastPFS) {
    for (std::int64_t k = first / pagesPerPFS_; k <= lastPFS; ++k) {
        const std::int64_t from = std::max(first, k * pagesPerPFS_);
        const std::int64_t to = std::min(end, (k + 1) * pagesPerPFS_);
        if (from >= to) continue;
        TQORPage& pfs = MapPage(PFSPageNo(k), QOR_PAGE_PFS, 30424);
        bool changed = false;
        for (std::int64_t n = from; n < to; ++n) {
            const std::int64_t bit = n % pagesPerPFS_;
            std::uint8_t& byte = pfs.Data()[bit / 8];
            const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
            if (byte & mask) {
                byte &= static_cast<std::uint8_t>(~mask);
                changed = true;
            }
        }
        if (!changed) continue;
        WriteMapPage(pfs);
        // Extents whose EAM page lies beyond the end have no entry left to correct.
        for (std::int64_t e = from / extentPages_; e <= (to - 1) / extentPages_; ++e)
            if (EAMPageNo(e / extentsPerEAM_) < total_) RecomputeExtent(e);
    }
}

void TQORDatabaseFreeSpaceManager::RecomputeLastUsedPage() {
    for (std::int64_t k = (total_ - 1) / pagesPerPFS_; k >= 0; --k) {
        const std::uint8_t* bits = MapPage(PFSPageNo(k), QOR_PAGE_PFS, 30432).Data();
        for (std::int64_t i = pm_.DataSize() - 1; i >= 0; --i) {
            if (bits[i] == 0) continue;
            for (int b = 7; b >= 0; --b) {
                const std::int64_t pageNo = k * pagesPerPFS_ + i * 8 + b;
                if ((bits[i] >> b) & 1 && pageNo < total_ && !IsSystemPage(pageNo)) {
                    lastUsed_ = pageNo;
                    return;
                }
            }
        }
    }
    lastUsed_ = -1;
}

void TQORDatabaseFreeSpaceManager::Shrink() {
    const std::int64_t step = GrowthStep();
    const std::int64_t trailing = total_ - lastUsed_ - 1;
    if (trailing < step) return;
    const std::int64_t oldTotal = total_;
    total_ -= trailing / step * step;
    // The cut may take map pages with it (their bits are set, though they lie beyond the last
    // used page): the maps left must describe nothing beyond the end, so that a later growth
    // starts from free pages and writes those map pages anew.
    ClearBits(total_, oldTotal, (total_ - 1) / pagesPerPFS_);
    pm_.SetFileSize(pm_.PageOffset(0) + total_ * pm_.PageSize());
}

std::int32_t TQORDatabaseFreeSpaceManager::AllocatePageNo(const std::function<void(std::int32_t)>& chosen) {
    // The only writer's allocation changes nothing in the file unless it grows the file: only
    // then does it need the database lock (which readers beside it take to see a whole file).
    std::optional<TQORDatabaseLockGuard> lock;
    if (!pm_.SoleWriter()) lock.emplace(pm_, 20231);
    BeginOperation();
    pm_.RefreshHeader();
    total_ = pm_.Header().totalPageCount;
    lastUsed_ = pm_.Header().lastUsedPageNo;
    std::int32_t picked = -1;
    const auto pick = [&](std::int32_t pageNo) {
        picked = pageNo;
        if (chosen) chosen(pageNo);
    };
    // On a failure the page marked used goes back first (no caller will ever own it), then the
    // header is written: the file may have grown, and the header must still describe it.
    deferWrites_ = pm_.SoleWriter();
    const TQORUndoGuard endDeferring([&] { deferWrites_ = false; });
    const TQORUndoGuard storeTotals([&] {
        pm_.StoreTotals(static_cast<std::int32_t>(total_), static_cast<std::int32_t>(lastUsed_), deferWrites_);
    });
    const TQORUndoGuard giveBack([&] {
        if (picked >= 0 && picked < total_ && IsPageUsed(picked)) SetPageUsed(picked, false);
    });
    std::int32_t pageNo = SearchFreePage(pick);
    if (pageNo < 0) {
        if (!lock) lock.emplace(pm_, 20231);
        pageNo = GrowFile(pick);
    }
    lastUsed_ = std::max<std::int64_t>(lastUsed_, pageNo);
    pm_.StoreTotals(static_cast<std::int32_t>(total_), static_cast<std::int32_t>(lastUsed_), deferWrites_);
    deferWrites_ = false;
    return pageNo;
}

void TQORDatabaseFreeSpaceManager::FreePageNo(std::int32_t pageNo) {
    TQORDatabaseLockGuard lock(pm_, 20232);
    BeginOperation();
    pm_.WriteDeferredMaps();
    pm_.RefreshHeader();
    total_ = pm_.Header().totalPageCount;
    lastUsed_ = pm_.Header().lastUsedPageNo;
    SetPageUsed(pageNo, false);
    RecomputeLastUsedPage();
    Shrink();
    pm_.StoreTotals(static_cast<std::int32_t>(total_), static_cast<std::int32_t>(lastUsed_));
}
