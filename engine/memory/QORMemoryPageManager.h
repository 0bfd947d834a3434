#pragma once
// Pages kept in engine memory (index pages of memory tables): 4096-byte pages without page
// headers, one buffer per page number, an allocation bitmap, and a capacity that grows by 50
// page slots at a time. Nothing is ever written to a file.
#include <cstdint>
#include <vector>

#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPageManager.h"

class TQORMemoryPageManager : public TQORPageManager {
public:
    static constexpr int kPageSize = 4096;
    static constexpr std::int32_t kGrowthStep = 50;

    TQORMemoryPageManager();
    ~TQORMemoryPageManager() override;

    std::int32_t GetTotalPageCount() override { return allocatedCount_; }
    // 20037 when the chosen number is already allocated.
    void AllocatePage(TQORPage& page) override;
    void DeallocatePage(std::int32_t pageNo) override;
    // 10392 / 10393 for a page that is not allocated.
    bool ReadPage(TQORPage& page) override;
    void WritePage(TQORPage& page) override;

    bool IsAllocated(std::int32_t pageNo) const {
        return pageNo >= 0 && pageNo < capacity_ && allocated_[std::size_t(pageNo)];
    }

private:
    std::vector<TQORBuffer> pages_;
    std::vector<bool> allocated_;
    std::int32_t allocatedCount_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t highestPageNo_ = -1;
};
