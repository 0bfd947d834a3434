/*
 * Implements a page cache for a storage back end. The back end supplies AllocatePage,
 * DeallocatePage, ReadPage and WritePage; the manager decides when these run. GetPage and AddPage
 * hand out pinned pages, and PutPage releases the pins. Pages come from a session's dirty list,
 * from its spilled or parked sets, from the shared clean cache, or from the store. A released
 * dirty page moves into its session's dirty list, which may spill to the store or to a scratch
 * file once it grows. ApplyChanges writes and settles the session's pages; CancelChanges discards
 * them.
 */
#include "engine/core/QORPageManager.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORRandom.h"

namespace {
// The shared cache gets one page per 64 KiB of available memory, at most 1000 pages.
std::size_t CapacityFromMemory() {
    // Example: 32 MiB available gives 512 pages; 1 GiB gives 16384, which is cut to 1000.
    const std::uint64_t pages = TQORMemoryManager::Instance().AvailableMemory() / 65536;
    return static_cast<std::size_t>(std::min<std::uint64_t>(pages, 1000));
}
} // namespace

TQORPageManager::TQORPageManager(int pageSize, int headerSize)
    : pageSize_(pageSize), headerSize_(headerSize), cacheCapacity_(CapacityFromMemory()) {}

TQORPageManager::~TQORPageManager() = default;

void TQORPageManager::SetPageSize(int pageSize, int headerSize) {
    // Pages already held keep the size they were built with; only pages constructed later by
    // AddPage, GetPage or the read-back paths use the new values.
    pageSize_ = pageSize;
    headerSize_ = headerSize;
}

void TQORPageManager::ReleaseAllPages(bool discardUncommitted) {
    std::lock_guard lock(mutex_);
    // Every session is checked before anything is dropped, so a throw leaves all lists as they
    // were.
    for (const auto& [number, pages] : sessions_)
        if (!pages.dirty.Empty() && !discardUncommitted)
            throw EQORException(20097);
    sessions_.clear();
    sharedCache_.TakeAll();
}

TQORPageManager::SessionPages& TQORPageManager::Session(int session) {
    // Unlike FindSession, this creates an empty entry for an unknown session; read-only queries
    // use FindSession so they never add sessions.
    return sessions_[session];
}

TQORPageManager::SessionPages* TQORPageManager::FindSession(int session) {
    const auto it = sessions_.find(session);
    return it == sessions_.end() ? nullptr : &it->second;
}

const TQORPageManager::SessionPages* TQORPageManager::FindSession(int session) const {
    const auto it = sessions_.find(session);
    return it == sessions_.end() ? nullptr : &it->second;
}

// The base manager vouches for no cached page, so GetPage with validate set always reaches
// RevalidateCachedPage.
bool TQORPageManager::IsCachedPageValid(int, TQORPage&) {
    return false;
}

void TQORPageManager::MarkCachedPageValid(int, TQORPage&) {}

std::size_t TQORPageManager::DirtyPageCount(int session) const {
    const SessionPages* pages = FindSession(session);
    return pages ? pages->dirty.Count() : 0;
}

bool TQORPageManager::HasChanges(int session) const {
    const SessionPages* pages = FindSession(session);
    // Spilled pages need no check of their own: their numbers come from AddPage and so are already
    // listed in allocated.
    return pages && (!pages->dirty.Empty() || !pages->parked.Empty() || !pages->allocated.empty() ||
                     !pages->freeAtCommit.empty());
}

TQORPage* TQORPageManager::AddPage(int session, int pageType) {
    std::lock_guard lock(mutex_);
    if (session == QOR_INVALID_SESSION) throw EQORException(20186);
    SessionPages& pages = Session(session);
    auto page = std::make_unique<TQORPage>(this, -1, pageSize_, headerSize_);
    page->SetSession(session);
    AllocatePage(*page);
    // AllocatePage leaves the number at -1 when it could not hand one out.
    if (page->PageNo() == -1) throw EQORException(20064);
    const std::int32_t pageNo = page->PageNo();
    TQORUndoGuard giveBack([&] { DeallocatePage(pageNo); });
    page->Pin();
    page->SetDirty(true);
    if (page->HasHeader()) {
        page->SetPageType(static_cast<std::uint16_t>(pageType));
        // The stamp starts at a random value no greater than kMaxInitialStamp.
        page->SetStamp(static_cast<std::int32_t>(QORRandom(QORPageHeader::kMaxInitialStamp + 1u)));
    }
    page->SetSession(session);
    page->SetNew(true);
    // A stale clean copy of a number that was freed and handed out again must not be served.
    if (TQORPage* old = sharedCache_.Find(pageNo)) {
        if (old->PinCount() > 0) throw EQORException(20090);
        sharedCache_.Remove(pageNo);
    }
    pages.allocated.push_back(pageNo);
    return pages.dirty.Add(std::move(page));
}

// The lookup order matters: the session's own copies are tried first (dirty list, then spilled to
// the store, then parked in the scratch file), so a session always sees its uncommitted changes.
// Only after that come the shared clean cache and finally a read from the store.
TQORPage* TQORPageManager::GetPage(int session, std::int32_t pageNo, bool validate, int pageType) {
    std::lock_guard lock(mutex_);
    if (session == QOR_INVALID_SESSION) throw EQORException(20186);
    TQORPage* page = nullptr;
    SessionPages* pages = FindSession(session);
    if (pages) {
        page = pages->dirty.Find(pageNo);
        if (page)
            pages->dirty.Touch(page);
        else if (pages->spilled.Erase(pageNo))
            page = ReadBackSpilledPage(*pages, pageNo);
        else if (pages->parked.Contains(pageNo)) {
            // The parked copy goes back into the dirty list, and its bit is cleared only after Add
            // has succeeded, so a failed load leaves the page still parked.
            std::unique_ptr<TQORPage> parked = LoadParkedPage(*pages, pageNo);
            parked->SetDirty(true);
            parked->SetSession(session);
            page = pages->dirty.Add(std::move(parked));
            pages->parked.Erase(pageNo);
        }
    }
    if (!page) {
        page = sharedCache_.Find(pageNo);
        if (!page) {
            auto fresh = std::make_unique<TQORPage>(this, pageNo, pageSize_, headerSize_, TQORPage::ReadFollows);
            ReadPage(*fresh);
            // The type check runs only for stores with a header and a specific requested type; on
            // a mismatch the fresh page is destroyed with its unique_ptr before it reaches the
            // cache.
            if (pageType != QOR_PAGE_ANY && headerSize_ > 0 && fresh->PageType() != pageType)
                throw EQORException(20153,
                    pageType, fresh->PageType());
            page = sharedCache_.Add(std::move(fresh));
            MarkCachedPageValid(session, *page);
        } else {
            // A clean cached page pinned by another session cannot be shared, since the page
            // records a single owning session.
            if (page->PinCount() > 0 && page->Session() != session)
                throw EQORException(20090);
            if (validate && !IsCachedPageValid(session, *page)) {
                RevalidateCachedPage(*page);
                MarkCachedPageValid(session, *page);
            }
        }
    }
    // The session is recorded on the shared page so that a later PutPage knows which session's
    // dirty list to move it into if it was changed.
    page->SetSession(session);
    page->Pin();
    return page;
}

TQORPage* TQORPageManager::ReadBackSpilledPage(SessionPages& pages, std::int32_t pageNo) {
    auto page = std::make_unique<TQORPage>(this, pageNo, pageSize_, headerSize_, TQORPage::ReadFollows);
    ReadPage(*page);
    // It is still the session's new page: dirty again, it is written again at the commit.
    page->SetNew(true);
    page->SetDirty(true);
    return pages.dirty.Add(std::move(page));
}

void TQORPageManager::SpillPages(SessionPages& pages) {
    // Example: with a cache capacity of 1000, SpillLimit is 2000, so spilling stops once 1000
    // dirty pages remain.
    const std::size_t target = SpillLimit() / 2;
    // A transaction changing many records walks its B-trees from the root for every change, and
    // mostly meets each record or BLOB page once: the least recently used pages of other types
    // leave first, B-tree pages only when that is not enough.
    auto isIndexPage = [](const TQORPage* page) {
        return page->HasHeader() && page->PageType() == QOR_PAGE_TABLE_INDEX;
    };
    std::vector<TQORPage*> victims;
    // The first pass takes only non-index pages and the second only index pages, so no page is
    // picked twice; the pass stops as soon as enough victims are collected.
    for (const bool indexPages : {false, true})
        for (TQORPage* page = pages.dirty.LeastRecentlyUsed();
             page && pages.dirty.Count() - victims.size() > target;
             page = TQORSortedPageList::NextByUse(page))
            if (page->PinCount() == 0 && isIndexPage(page) == indexPages) victims.push_back(page);
    // Sorting by page number makes the early writes go to the store in ascending order.
    std::sort(victims.begin(), victims.end(), [](auto* a, auto* b) { return a->PageNo() < b->PageNo(); });
    try {
        // BeforeEarlyWrites runs once, and only when at least one victim is a new page.
        for (TQORPage* page : victims)
            if (page->New()) {
                BeforeEarlyWrites(page->Session());
                break;
            }
        for (TQORPage* page : victims) {
            const std::int32_t pageNo = page->PageNo();
            if (page->New()) {
                WritePage(*page);
                pages.spilled.Insert(pageNo);
            } else {
                ParkPage(pages, *page);
                pages.parked.Insert(pageNo);
            }
            // A page is removed from the dirty list only after it has been written or parked.
            // After a failure, the failed page and the victims after it stay in memory, while the
            // earlier ones have already left.
            pages.dirty.Remove(pageNo);
        }
    } catch (const EQORException&) {
        // Spilling only saves memory, and it runs where a pin is released, which must not fail:
        // the pages that could not leave memory stay in the dirty list, and a store that cannot be
        // written fails the commit instead.
    }
}

void TQORPageManager::ParkPage(SessionPages& pages, const TQORPage& page) {
    if (!pages.scratch) pages.scratch = std::make_unique<TQORTemporaryStream>(false);
    // A page that already has a slot is overwritten in place. A page without one gets a new slot
    // at the current end of the file.
    const auto [slot, added] = pages.slots.try_emplace(page.PageNo(), pages.scratch->Size());
    pages.scratch->Seek(slot->second, TQORSeekOrigin::Beginning);
    if (pages.scratch->Write(page.Buffer(), pageSize_) != pageSize_) {
        // A slot created just now is dropped again, so a short write never leaves an offset
        // pointing at incomplete data.
        if (added) pages.slots.erase(slot);
        throw EQORException(10400, page.PageNo());
    }
}

std::unique_ptr<TQORPage> TQORPageManager::LoadParkedPage(SessionPages& pages, std::int32_t pageNo) {
    auto page = std::make_unique<TQORPage>(this, pageNo, pageSize_, headerSize_, TQORPage::ReadFollows);
    const auto slot = pages.slots.find(pageNo);
    // Seek returns the position it reached, so a position other than the slot's offset counts as a
    // failure.
    if (!pages.scratch || slot == pages.slots.end() ||
        pages.scratch->Seek(slot->second, TQORSeekOrigin::Beginning) != slot->second ||
        pages.scratch->Read(page->Buffer(), pageSize_) != pageSize_)
        throw EQORException(10401, pageNo);
    return page;
}

void TQORPageManager::PutPage(TQORPage* page) {
    std::lock_guard lock(mutex_);
    page->Unpin();
    // The pin is released first; a page held in the shared cache is then handled according to its
    // remaining pins, its dirty flag and its stale flag.
    if (sharedCache_.Holds(page)) {
        if (page->PinCount() > 0) return;
        if (!page->Dirty()) {
            // A clean page marked stale by a commit or by DropCleanCache leaves the cache at its
            // last release instead of being served again.
            if (page->Stale()) {
                sharedCache_.Remove(page->PageNo());
                return;
            }
            sharedCache_.Touch(page);
            if (sharedCache_.Count() > cacheCapacity_) EvictUnpinned();
            return;
        }
        // A clean page the session changed becomes one of its dirty pages.
        Session(page->Session()).dirty.Add(sharedCache_.Remove(page->PageNo()));
    }
    if (page->PinCount() == 0 && page->Dirty() && CanSpillPages()) {
        SessionPages& pages = Session(page->Session());
        // Example: with SpillLimit 2000, the first spill happens at 2001 dirty pages. If pinned
        // pages leave 1500 after the spill, nextSpillAt becomes 3000.
        if (pages.dirty.Count() > std::max(SpillLimit(), pages.nextSpillAt)) {
            SpillPages(pages);
            pages.nextSpillAt = 2 * pages.dirty.Count();
        }
    }
}

void TQORPageManager::EvictUnpinned() {
    // An eighth of the cache goes at once: taking pages out costs a pass over the list, which a
    // scan reading a new page every few records would otherwise pay for every page.
    const std::size_t target = cacheCapacity_ - cacheCapacity_ / 8;
    std::vector<std::int32_t> victims;
    for (TQORPage* page = sharedCache_.LeastRecentlyUsed();
         page && sharedCache_.Count() - victims.size() > target; page = TQORSortedPageList::NextByUse(page))
        if (page->PinCount() == 0) victims.push_back(page->PageNo());
    sharedCache_.Destroy(victims);
}

void TQORPageManager::RemovePage(int session, std::int32_t pageNo) {
    std::lock_guard lock(mutex_);
    if (session == QOR_INVALID_SESSION) throw EQORException(20186);
    // The page is only recorded here; it is given back at commit. Duplicate entries are removed by
    // FreedAtCommit.
    Session(session).freeAtCommit.push_back(pageNo);
}

void TQORPageManager::ApplyChanges(int session) {
    std::lock_guard lock(mutex_);
    CommitSessionPages(session);
}

void TQORPageManager::KeepCommittedPage(std::unique_ptr<TQORPage> page) {
    if (TQORPage* old = sharedCache_.Find(page->PageNo())) {
        // Another session of this process holds an older copy. An unpinned copy is replaced; a
        // pinned one stays with its holder and leaves the cache at its last PutPage.
        if (old->PinCount() > 0) {
            old->SetStale(true);
            return;
        }
        sharedCache_.Remove(page->PageNo());
    }
    // When the cache is full, the committed page is destroyed with its unique_ptr; the store
    // already holds its contents.
    if (sharedCache_.Count() < cacheCapacity_) sharedCache_.Add(std::move(page));
}

TQORPageManager::PendingPages TQORPageManager::Pending(int session) const {
    PendingPages pending;
    const SessionPages* pages = FindSession(session);
    if (!pages) return pending;
    for (const TQORPage* page : pages->dirty.InPageOrder())
        pending.dirty.push_back(page->PageNo());
    // Spilled pages are already on the store and are not listed among the pages to write.
    const std::vector<std::int32_t> parked = pages->parked.InOrder();
    pending.dirty.insert(pending.dirty.end(), parked.begin(), parked.end());
    std::sort(pending.dirty.begin(), pending.dirty.end());
    pending.freed = pages->freeAtCommit;
    pending.allocated = pages->allocated;
    std::sort(pending.freed.begin(), pending.freed.end());
    std::sort(pending.allocated.begin(), pending.allocated.end());
    return pending;
}

void TQORPageManager::DropCleanCache() {
    std::vector<std::int32_t> unpinned;
    for (TQORPage* page = sharedCache_.LeastRecentlyUsed(); page;
         page = TQORSortedPageList::NextByUse(page)) {
        if (page->PinCount() == 0)
            unpinned.push_back(page->PageNo());
        else
            page->SetStale(true);
    }
    sharedCache_.Destroy(unpinned);
}

void TQORPageManager::CommitSessionPages(int session) {
    WriteSessionPages(session);
    SettleSessionPages(session);
}

std::vector<std::int32_t> TQORPageManager::FreedAtCommit(const SessionPages& pages) {
    std::vector<std::int32_t> freed = pages.freeAtCommit;
    std::sort(freed.begin(), freed.end());
    freed.erase(std::unique(freed.begin(), freed.end()), freed.end());
    return freed;
}

void TQORPageManager::WriteSessionPages(int session) {
    SessionPages* pages = FindSession(session);
    if (!pages) return;
    // Every check runs before the first deallocation or write, so a refused commit leaves the
    // store untouched.
    for (const TQORPage* page = sharedCache_.LeastRecentlyUsed(); page;
         page = TQORSortedPageList::NextByUse(page))
        if (page->Session() == session && page->PinCount() > 0)
            throw EQORException(20152);
    const std::vector<TQORPage*> dirty = pages->dirty.InPageOrder();
    for (const TQORPage* page : dirty) {
        if (!page->Dirty()) throw EQORException(20085);
        if (page->PinCount() > 0) throw EQORException(20086);
    }
    const std::vector<std::int32_t> freed = FreedAtCommit(*pages);
    auto isFreed = [&](std::int32_t pageNo) {
        return std::binary_search(freed.begin(), freed.end(), pageNo);
    };

    for (const std::int32_t pageNo : freed)
        DeallocatePage(pageNo);
    // The pages in memory and those parked in the scratch file go out together in page order.
    const std::vector<std::int32_t> parked = pages->parked.InOrder();
    auto nextParked = parked.cbegin();
    // This merges the two sorted sources. Example: dirty pages 3 and 9 with parked pages 5 and 12
    // are written in the order 3, 5, 9, 12, and any freed number is skipped.
    auto writeParkedBefore = [&](std::int32_t limit) {
        for (; nextParked != parked.cend() && *nextParked < limit; ++nextParked)
            if (!isFreed(*nextParked)) WritePage(*LoadParkedPage(*pages, *nextParked));
    };
    for (TQORPage* page : dirty) {
        writeParkedBefore(page->PageNo());
        if (!isFreed(page->PageNo())) WritePage(*page);
    }
    // INT32_MAX flushes whatever parked pages come after the last dirty page.
    writeParkedBefore(INT32_MAX);
}

void TQORPageManager::SettleSessionPages(int session) {
    SessionPages* pages = FindSession(session);
    if (!pages) return;
    // Everything is on the store: now the lists change.
    for (const std::int32_t pageNo : FreedAtCommit(*pages)) {
        // A freed page is dropped so that it is not handed to the shared cache as a committed
        // page.
        if (pages->dirty.Find(pageNo)) pages->dirty.Remove(pageNo);
        if (TQORPage* cached = sharedCache_.Find(pageNo)) {
            if (cached->PinCount() == 0)
                sharedCache_.Remove(pageNo);
            else
                cached->SetStale(true);
        }
    }
    for (std::unique_ptr<TQORPage>& page : pages->dirty.TakeAll()) {
        page->SetDirty(false);
        page->SetNew(false);
        KeepCommittedPage(std::move(page));
    }
    // Erasing the entry also destroys the spilled and parked sets and the scratch stream.
    sessions_.erase(session);
}

void TQORPageManager::CancelAllChanges() {
    std::lock_guard lock(mutex_);
    std::vector<int> sessions;
    // The numbers are copied first because CancelChanges erases entries from sessions_; the
    // recursive mutex allows that nested lock.
    for (const auto& [session, pages] : sessions_)
        sessions.push_back(session);
    for (const int session : sessions)
        CancelChanges(session);
}

void TQORPageManager::CancelChanges(int session) {
    std::lock_guard lock(mutex_);
    SessionPages* pages = FindSession(session);
    if (!pages) return;
    for (const TQORPage* page = pages->dirty.LeastRecentlyUsed(); page;
         page = TQORSortedPageList::NextByUse(page)) {
        // All pages are checked before anything is dropped, so a refused rollback keeps the
        // session intact.
        if (!page->Dirty()) throw EQORException(20087);
        if (page->PinCount() > 0) throw EQORException(20088);
    }
    // The list is moved out before erase destroys the SessionPages; its numbers are then given
    // back in reverse allocation order after TransactionEnded.
    const std::vector<std::int32_t> allocated = std::move(pages->allocated);
    sessions_.erase(session);
    TransactionEnded(session);
    for (auto it = allocated.rbegin(); it != allocated.rend(); ++it)
        DeallocatePage(*it);
}
