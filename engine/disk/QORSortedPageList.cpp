/*
 * Keeps pages in two orders at once: a vector sorted by page number that owns them and answers
 * lookups by binary search, and a doubly linked use order from oldest_ to newest_ threaded through
 * each page's usePrev_ and useNext_. Add links a page as newest and sets its list_ back-reference;
 * Touch moves a page to the newest end. Remove and Destroy unlink a page and clear list_ before it
 * leaves the vector; Remove hands ownership back to the caller, Destroy drops the pages.
 */
#include "engine/disk/QORSortedPageList.h"

#include <algorithm>

#include "engine/core/QORException.h"

std::vector<TQORSortedPageList::Entry>::const_iterator
TQORSortedPageList::LowerBound(std::int32_t pageNo) const {
    return std::lower_bound(entries_.begin(), entries_.end(), pageNo,
                            [](const Entry& e, std::int32_t n) { return e.pageNo < n; });
}

TQORPage* TQORSortedPageList::Find(std::int32_t pageNo) const {
    const auto it = LowerBound(pageNo);
    return it != entries_.end() && it->pageNo == pageNo ? it->page.get() : nullptr;
}

// A null neighbour marks an end of the chain, so oldest_ or newest_ takes the other neighbour
// instead; the page must be in this chain.
void TQORSortedPageList::Unlink(TQORPage* page) {
    (page->usePrev_ ? page->usePrev_->useNext_ : oldest_) = page->useNext_;
    (page->useNext_ ? page->useNext_->usePrev_ : newest_) = page->usePrev_;
    page->usePrev_ = page->useNext_ = nullptr;
}

void TQORSortedPageList::LinkNewest(TQORPage* page) {
    page->usePrev_ = newest_;
    page->useNext_ = nullptr;
    (newest_ ? newest_->useNext_ : oldest_) = page;
    newest_ = page;
}

TQORPage* TQORSortedPageList::Add(std::unique_ptr<TQORPage> page) {
    TQORPage* raw = page.get();
    // The const iterator is turned into a mutable one by its offset; inserting at the lower bound
    // keeps the order, and an equal page number goes in before the existing entry.
    const auto at = entries_.begin() + (LowerBound(raw->PageNo()) - entries_.cbegin());
    entries_.insert(at, Entry{raw->PageNo(), std::move(page)});
    raw->list_ = this;
    LinkNewest(raw);
    return raw;
}

std::unique_ptr<TQORPage> TQORSortedPageList::Remove(std::int32_t pageNo) {
    if (entries_.empty()) throw EQORException(20165, "TSortedPageList.Delete - no elements in array!");
    const auto found = LowerBound(pageNo);
    if (found == entries_.end() || found->pageNo != pageNo)
        throw EQORException(20166, "TSortedPageList.Delete - element not found, key = %d, itemCount = %d",
                            pageNo, entries_.size());
    const auto at = entries_.begin() + (found - entries_.cbegin());
    // The page is moved out before erase, which would otherwise destroy it with the entry.
    std::unique_ptr<TQORPage> page = std::move(at->page);
    entries_.erase(at);
    Unlink(page.get());
    page->list_ = nullptr;
    return page;
}

// The numbers are taken by value, so sorting leaves the caller's vector alone; numbers not in the
// list are skipped.
void TQORSortedPageList::Destroy(std::vector<std::int32_t> pageNos) {
    std::sort(pageNos.begin(), pageNos.end());
    auto next = pageNos.cbegin();
    // Entries and numbers both ascend, so one merge-like pass finds every victim.
    std::erase_if(entries_, [&](const Entry& entry) {
        while (next != pageNos.cend() && *next < entry.pageNo)
            ++next;
        if (next == pageNos.cend() || *next != entry.pageNo) return false;
        // Unlinked while the page still exists; erasing the entry then destroys it.
        Unlink(entry.page.get());
        entry.page->list_ = nullptr;
        return true;
    });
}

void TQORSortedPageList::Touch(std::int32_t pageNo) {
    TQORPage* page = Find(pageNo);
    if (!page) throw EQORException(20167, "Page not found");
    Touch(page);
}

void TQORSortedPageList::Touch(TQORPage* page) {
    if (!Holds(page)) throw EQORException(20167, "Page not found");
    // The newest page is already in place.
    if (page == newest_) return;
    Unlink(page);
    LinkNewest(page);
}
