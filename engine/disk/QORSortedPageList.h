#pragma once
// Pages kept in ascending page-number order and found by binary search. The list owns its pages.
// Every insertion and every touch makes the page the most recently used; the use order is an
// intrusive list through the pages, so finding the least recently used page costs nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/disk/QORPage.h"

class TQORSortedPageList {
public:
    TQORSortedPageList() = default;
    TQORSortedPageList(const TQORSortedPageList&) = delete;
    TQORSortedPageList& operator=(const TQORSortedPageList&) = delete;

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    TQORPage* Find(std::int32_t pageNo) const;
    bool Holds(const TQORPage* page) const { return page->list_ == this; }
    // Adds a page whose number is not listed yet.
    TQORPage* Add(std::unique_ptr<TQORPage> page);
    // Takes a page out of the list (20165 when empty, 20166 when not listed).
    std::unique_ptr<TQORPage> Remove(std::int32_t pageNo);
    // Takes the pages of these numbers out and destroys them, in one pass over the list whatever
    // their count; numbers not listed are skipped.
    void Destroy(std::vector<std::int32_t> pageNos);
    // Makes a listed page the most recently used (20167 when not listed).
    void Touch(std::int32_t pageNo);
    void Touch(TQORPage* page);

    // The i-th page in page-number order.
    TQORPage* At(std::size_t i) const { return entries_[i].page.get(); }
    // The least recently used page, then ever more recent ones through NextByUse.
    TQORPage* LeastRecentlyUsed() const { return oldest_; }
    static TQORPage* NextByUse(const TQORPage* page) { return page->useNext_; }

private:
    struct Entry {
        std::int32_t pageNo;
        std::unique_ptr<TQORPage> page;
    };

    std::vector<Entry>::const_iterator LowerBound(std::int32_t pageNo) const;
    void Unlink(TQORPage* page);
    void LinkNewest(TQORPage* page);

    std::vector<Entry> entries_;
    TQORPage* oldest_ = nullptr;
    TQORPage* newest_ = nullptr;
};
