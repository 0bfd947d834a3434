#pragma once
// Pages of a temporary table's indexes: 4096-byte pages without page headers that stay in engine
// memory up to MemoryPageLimit pages (a tenth of the available memory), after which new pages
// live in a temporary spill file at page number x 4096. A manager made InMemory never spills.
//
// Page numbers come from one space whatever a page's home: freed numbers are reused first, and
// each number is free, a memory page or a file page.
#include <cstdint>
#include <vector>

#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPageManager.h"
#include "platform/os/QOROSFile.h"

class TQORTemporaryPageManager : public TQORPageManager {
public:
    static constexpr int kPageSize = 4096;

    explicit TQORTemporaryPageManager(bool inMemory);
    ~TQORTemporaryPageManager() override;

    std::int32_t GetTotalPageCount() override { return allocatedCount_; }
    void AllocatePage(TQORPage& page) override;
    void DeallocatePage(std::int32_t pageNo) override;
    // 10396 / 10397 for a page that is not allocated; 30482 for a file page without a file.
    bool ReadPage(TQORPage& page) override;
    void WritePage(TQORPage& page) override;

    std::int32_t MemoryPageLimit() const { return memoryPageLimit_; }
    std::int32_t FilePageCount() const { return filePageCount_; }
    bool Spilled() const { return spill_.IsOpen(); }

private:
    enum class THome : std::uint8_t { Free, Memory, File };
    THome HomeOf(std::int32_t pageNo) const {
        return pageNo >= 0 && std::size_t(pageNo) < homes_.size() ? homes_[std::size_t(pageNo)] : THome::Free;
    }

    bool inMemory_;
    std::int32_t memoryPageLimit_;
    std::vector<THome> homes_;
    std::vector<TQORBuffer> buffers_; // the memory pages' contents, by page number
    std::vector<std::int32_t> freeNumbers_;
    std::int32_t allocatedCount_ = 0;
    std::int32_t memoryPageCount_ = 0;
    std::int32_t filePageCount_ = 0;
    TQOROSFile spill_;
    std::int64_t spillSize_ = 0;
};
