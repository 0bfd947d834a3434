/*
 * Serves page reads and writes from per-page buffers kept in memory. AllocatePage takes the lowest
 * free number up to the highest one used, or else the next number, and grows the slot arrays by 50
 * when needed. DeallocatePage releases a page's buffer, and ReadPage and WritePage copy whole
 * 4096-byte pages.
 */
#include "engine/memory/QORMemoryPageManager.h"

#include <cstring>

#include "engine/core/QORException.h"

TQORMemoryPageManager::TQORMemoryPageManager() : TQORPageManager(kPageSize, 0) {}

TQORMemoryPageManager::~TQORMemoryPageManager() {
    ReleaseAllPages(true);
}

void TQORMemoryPageManager::AllocatePage(TQORPage& page) {
    std::int32_t pageNo = -1;
    // Example: with pages 0 to 4 in use and page 2 freed, the next page is 2; with none freed it
    // is 5.
    for (std::int32_t n = 0; n <= highestPageNo_ && pageNo == -1; ++n)
        if (!allocated_[std::size_t(n)]) pageNo = n;
    if (pageNo == -1) pageNo = highestPageNo_ + 1;
    // A new number is at most one past the highest, so a single step of 50 always covers it.
    if (pageNo >= capacity_) {
        capacity_ += kGrowthStep;
        pages_.resize(std::size_t(capacity_));
        allocated_.resize(std::size_t(capacity_), false);
    }
    if (allocated_[std::size_t(pageNo)]) throw EQORException(20037);
    // A freed slot's buffer was released, so it is allocated again here; the memset also clears a
    // buffer that is reused.
    if (!pages_[std::size_t(pageNo)]) pages_[std::size_t(pageNo)] = QORAllocateBuffer(kPageSize, true);
    std::memset(pages_[std::size_t(pageNo)].get(), 0, kPageSize);
    allocated_[std::size_t(pageNo)] = true;
    ++allocatedCount_;
    if (pageNo > highestPageNo_) highestPageNo_ = pageNo;
    page.SetPageNo(pageNo);
}

void TQORMemoryPageManager::DeallocatePage(std::int32_t pageNo) {
    if (!IsAllocated(pageNo)) return;
    allocated_[std::size_t(pageNo)] = false;
    pages_[std::size_t(pageNo)].reset();
    --allocatedCount_;
}

bool TQORMemoryPageManager::ReadPage(TQORPage& page) {
    if (!IsAllocated(page.PageNo())) throw EQORException(10392);
    std::memcpy(page.Buffer(), pages_[std::size_t(page.PageNo())].get(), kPageSize);
    return true;
}

void TQORMemoryPageManager::WritePage(TQORPage& page) {
    if (!IsAllocated(page.PageNo())) throw EQORException(10393);
    // A clean page is not copied back, since the stored copy already matches it.
    if (page.Dirty()) std::memcpy(pages_[std::size_t(page.PageNo())].get(), page.Buffer(), kPageSize);
}
