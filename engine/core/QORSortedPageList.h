#pragma once
// Pages found by their number, handed out in ascending page-number order where order matters (a
// commit writes in that order). The list owns its pages. Every insertion and every touch makes the
// page the most recently used; the use order is an intrusive list through the pages, so finding
// the least recently used page costs nothing.
//
// Pages are kept in a hash table: finding, adding and taking out a page cost the same at any
// size, so a transaction that dirties tens of thousands of pages pays nothing per page for the
// size of its list. The page-number order is made (a sort) only when asked for, once per commit.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/QORPage.h"

class TQORSortedPageList {
public:
    TQORSortedPageList() = default;
    TQORSortedPageList(const TQORSortedPageList&) = delete;
    TQORSortedPageList& operator=(const TQORSortedPageList&) = delete;

    std::size_t Count() const { return pages_.size(); }
    bool Empty() const { return pages_.empty(); }
    TQORPage* Find(std::int32_t pageNo) const;
    bool Holds(const TQORPage* page) const { return page->list_ == this; }
    // Adds a page whose number is not listed yet.
    TQORPage* Add(std::unique_ptr<TQORPage> page);
    // Takes a page out of the list (20165 when empty, 20166 when not listed).
    std::unique_ptr<TQORPage> Remove(std::int32_t pageNo);
    // Takes the pages of these numbers out and destroys them; numbers not listed are skipped.
    void Destroy(const std::vector<std::int32_t>& pageNos);
    // Makes a listed page the most recently used (20167 when not listed).
    void Touch(std::int32_t pageNo);
    void Touch(TQORPage* page);

    // Every page, in ascending page-number order.
    std::vector<TQORPage*> InPageOrder() const;
    // Takes every page out of the list, in ascending page-number order.
    std::vector<std::unique_ptr<TQORPage>> TakeAll();

    // The least recently used page, then ever more recent ones through NextByUse.
    TQORPage* LeastRecentlyUsed() const { return oldest_; }
    static TQORPage* NextByUse(const TQORPage* page) { return page->useNext_; }

private:
    void Unlink(TQORPage* page);
    void LinkNewest(TQORPage* page);

    std::unordered_map<std::int32_t, std::unique_ptr<TQORPage>> pages_;
    TQORPage* oldest_ = nullptr;
    TQORPage* newest_ = nullptr;
};
