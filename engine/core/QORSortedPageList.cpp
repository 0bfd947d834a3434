/*
 * Keeps owned pages in a hash map keyed by page number and threads them on a doubly linked use
 * list through each page's usePrev_ and useNext_, with oldest_ at the head and newest_ at the
 * tail. Add, Remove, Destroy and TakeAll each update the map, the links and the page's list_ back
 * pointer together, which is what Holds relies on. Page-number order is made on demand by sorting.
 */
#include "engine/core/QORSortedPageList.h"

#include <algorithm>

#include "engine/core/QORException.h"

TQORPage* TQORSortedPageList::Find(std::int32_t pageNo) const {
    const auto it = pages_.find(pageNo);
    return it == pages_.end() ? nullptr : it->second.get();
}

void TQORSortedPageList::Unlink(TQORPage* page) {
    (page->usePrev_ ? page->usePrev_->useNext_ : oldest_) = page->useNext_;
    (page->useNext_ ? page->useNext_->usePrev_ : newest_) = page->usePrev_;
    page->usePrev_ = page->useNext_ = nullptr;
}

// Appends the page at the tail, making it the most recently used.
void TQORSortedPageList::LinkNewest(TQORPage* page) {
    page->usePrev_ = newest_;
    page->useNext_ = nullptr;
    (newest_ ? newest_->useNext_ : oldest_) = page;
    newest_ = page;
}

TQORPage* TQORSortedPageList::Add(std::unique_ptr<TQORPage> page) {
    TQORPage* raw = page.get();
    // A page lives in exactly one list, and a list holds one page per number.
    QOR_ASSERT(raw->list_ == nullptr);
    QOR_ASSERT(!pages_.contains(raw->PageNo()));
    pages_.emplace(raw->PageNo(), std::move(page));
    // Setting list_ lets Holds recognise the page as a member of this list.
    raw->list_ = this;
    LinkNewest(raw);
    return raw;
}

std::unique_ptr<TQORPage> TQORSortedPageList::Remove(std::int32_t pageNo) {
    if (pages_.empty()) throw EQORException(20165);
    const auto found = pages_.find(pageNo);
    if (found == pages_.end())
        throw EQORException(20166,
                            pageNo, pages_.size());
    std::unique_ptr<TQORPage> page = std::move(found->second);
    pages_.erase(found);
    // The page is unlinked and its back pointer cleared before ownership goes to the caller.
    Unlink(page.get());
    page->list_ = nullptr;
    return page;
}

void TQORSortedPageList::Destroy(const std::vector<std::int32_t>& pageNos) {
    for (const std::int32_t pageNo : pageNos) {
        const auto found = pages_.find(pageNo);
        if (found == pages_.end()) continue;
        // Unlinking must precede the erase, because the erase destroys the page whose links Unlink
        // reads.
        Unlink(found->second.get());
        found->second->list_ = nullptr;
        pages_.erase(found);
    }
}

void TQORSortedPageList::Touch(std::int32_t pageNo) {
    TQORPage* page = Find(pageNo);
    if (!page) throw EQORException(20167);
    Touch(page);
}

void TQORSortedPageList::Touch(TQORPage* page) {
    // Holds checks the page's back pointer, so a page of another list fails with 20167 instead of
    // relinking this list.
    if (!Holds(page)) throw EQORException(20167);
    if (page == newest_) return;
    Unlink(page);
    LinkNewest(page);
}

std::vector<TQORPage*> TQORSortedPageList::InPageOrder() const {
    std::vector<TQORPage*> ordered;
    ordered.reserve(pages_.size());
    for (const auto& [pageNo, page] : pages_)
        ordered.push_back(page.get());
    // The hash map has no order, so the pages are sorted by number here on every call.
    std::sort(ordered.begin(), ordered.end(),
              [](const TQORPage* a, const TQORPage* b) { return a->PageNo() < b->PageNo(); });
    return ordered;
}

std::vector<std::unique_ptr<TQORPage>> TQORSortedPageList::TakeAll() {
    std::vector<std::unique_ptr<TQORPage>> taken;
    taken.reserve(pages_.size());
    for (auto& [pageNo, page] : pages_) {
        // Links are cleared so the handed-out pages point to nothing left in the list.
        page->list_ = nullptr;
        page->usePrev_ = page->useNext_ = nullptr;
        taken.push_back(std::move(page));
    }
    pages_.clear();
    oldest_ = newest_ = nullptr;
    std::sort(taken.begin(), taken.end(),
              [](const auto& a, const auto& b) { return a->PageNo() < b->PageNo(); });
    return taken;
}
