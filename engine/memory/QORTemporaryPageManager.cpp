/*
 * Hands out index pages for a temporary table, keeping each page either in a memory buffer or at
 * pageNo x 4096 in a spill file opened on first need. Allocation chooses the home, and reads and
 * writes follow it. Counts for all, memory and file pages change in step with each allocation and
 * release.
 */
#include "engine/memory/QORTemporaryPageManager.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORException.h"

// The limit is a tenth of available memory in pages, capped at INT32_MAX; with 400 MiB available
// that is 41943040 / 4096 = 10240 pages.
TQORTemporaryPageManager::TQORTemporaryPageManager(bool inMemory)
    : TQORPageManager(kPageSize, 0), inMemory_(inMemory),
      memoryPageLimit_(static_cast<std::int32_t>(std::min<std::uint64_t>(
          TQORMemoryManager::Instance().AvailableMemory() / 10 / kPageSize, INT32_MAX))) {}

TQORTemporaryPageManager::~TQORTemporaryPageManager() {
    ReleaseAllPages(true);
}

void TQORTemporaryPageManager::AllocatePage(TQORPage& page) {
    std::int32_t pageNo;
    // A freed number is reused first, and its home is chosen afresh, so a former file page may
    // come back as a memory page or the reverse.
    if (!freeNumbers_.empty()) {
        pageNo = freeNumbers_.back();
        freeNumbers_.pop_back();
    } else {
        pageNo = static_cast<std::int32_t>(homes_.size());
        homes_.push_back(THome::Free);
        buffers_.emplace_back();
    }
    const auto n = std::size_t(pageNo);
    if (inMemory_ || memoryPageCount_ < memoryPageLimit_) {
        buffers_[n] = QORAllocateBuffer(kPageSize, true);
        homes_[n] = THome::Memory;
        ++memoryPageCount_;
    } else {
        // On failure the number goes back to the free list so it is not lost, and its home stays
        // Free.
        if (!spill_.IsOpen() && spill_.CreateTemporary("QOR", false) != 0) {
            freeNumbers_.push_back(pageNo);
            throw EQORException(30482);
        }
        // The file grows in steps of half its size so that pages are not added one at a time.
        const std::int64_t needed = (std::int64_t(pageNo) + 1) * kPageSize;
        if (spillSize_ < needed) {
            // Example: page 9 needs 10 x 4096 = 40960 bytes, so the file is sized to 61440, room
            // for pages up to 14 before it grows again.
            const std::int64_t size = needed + needed / 2;
            if (const int error = spill_.SetSize(size)) {
                freeNumbers_.push_back(pageNo);
                throw EQORException(10399, pageNo,
                                    TQOROSFile::ErrorText(error));
            }
            spillSize_ = size;
        }
        homes_[n] = THome::File;
        ++filePageCount_;
    }
    ++allocatedCount_;
    page.SetPageNo(pageNo);
}

void TQORTemporaryPageManager::DeallocatePage(std::int32_t pageNo) {
    const THome home = HomeOf(pageNo);
    // Releasing a number that is already free changes nothing, so counts cannot go below their
    // true values.
    if (home == THome::Free) return;
    const auto n = std::size_t(pageNo);
    if (home == THome::Memory) {
        buffers_[n].reset();
        --memoryPageCount_;
    } else {
        --filePageCount_;
    }
    homes_[n] = THome::Free;
    freeNumbers_.push_back(pageNo);
    --allocatedCount_;
}

bool TQORTemporaryPageManager::ReadPage(TQORPage& page) {
    const THome home = HomeOf(page.PageNo());
    if (home == THome::Free) throw EQORException(10396);
    if (home == THome::Memory) {
        std::memcpy(page.Buffer(), buffers_[std::size_t(page.PageNo())].get(), kPageSize);
        return true;
    }
    if (!spill_.IsOpen()) throw EQORException(30482);
    if (const int error = spill_.Read(page.Buffer(), std::int64_t(page.PageNo()) * kPageSize, kPageSize))
        throw EQORException(10398, page.PageNo(),
                            TQOROSFile::ErrorText(error));
    return true;
}

void TQORTemporaryPageManager::WritePage(TQORPage& page) {
    const THome home = HomeOf(page.PageNo());
    if (home == THome::Free) throw EQORException(10397);
    // A clean page is not copied, so the stored copy keeps its last written contents.
    if (!page.Dirty()) return;
    if (home == THome::Memory) {
        std::memcpy(buffers_[std::size_t(page.PageNo())].get(), page.Buffer(), kPageSize);
        return;
    }
    if (!spill_.IsOpen()) throw EQORException(30482);
    if (const int error = spill_.Write(page.Buffer(), std::int64_t(page.PageNo()) * kPageSize, kPageSize))
        throw EQORException(10399, page.PageNo(),
                            TQOROSFile::ErrorText(error));
}
