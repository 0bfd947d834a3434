#pragma once
// The page manager shared by disk, memory and temporary storage. It hands out pinned pages: a
// cache of clean pages shared by every session of the process, and one private list of dirty
// pages per session. Nothing a session changes reaches the store before ApplyChanges; a
// rollback (CancelChanges) throws the session's pages away and gives its new pages back.
//
// Invariants: a page object lives in exactly one list (the shared cache or one session's dirty
// list); every GetPage/AddPage is matched by one PutPage; a pinned page is never evicted or
// dropped; the shared cache holds at most CacheCapacity() unpinned pages after a PutPage.
//
// A large transaction need not keep all its pages in memory: in stores that allow it, once a
// session's dirty list grows past SpillLimit() its least recently used pages leave memory. New
// pages (allocated in the current transaction) are written to the store early: nothing committed
// refers to them before the commit, so an early write is invisible to other sessions and harmless
// after a crash or a rollback. Changed pages that existed before the transaction must not reach
// the store before the commit; they are parked in the session's scratch file (a temporary file,
// gone with the session's transaction) and written to the store from there by the commit. Either
// kind is read back into the session's own dirty list when the session asks for it again.
//
// Threads. The manager's mutex (CriticalSection(), re-entrant) guards the shared cache, every
// session's page lists, spill files and counters, and each page's pin count, dirty flag and list
// membership: every public operation takes it. A page's contents are guarded by its pin and the
// database's critical section, not by this mutex: a caller changes a page only while it holds a
// pin on it inside a database operation. The mutex comes after the database's critical section
// in the lock order (see TQORDatabaseData) and before a table lock manager's mutex; the disk
// store's byte-range locks on the file (database and table-list locks) are taken while it is held.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/QORPage.h"
#include "engine/core/QORPageSet.h"
#include "engine/core/QORSortedPageList.h"
#include "engine/core/QORTemporaryStream.h"

constexpr int QOR_SYSTEM_SESSION = -2;
constexpr int QOR_INVALID_SESSION = -1;

class TQORPageManager {
public:
    // headerSize is 40 for stores whose pages carry the page header, 0 for those that do not.
    TQORPageManager(int pageSize, int headerSize);
    virtual ~TQORPageManager();
    TQORPageManager(const TQORPageManager&) = delete;
    TQORPageManager& operator=(const TQORPageManager&) = delete;

    // Slots 0-2, 5-11 of the storage interface.
    virtual std::int32_t GetTotalPageCount() = 0;
    virtual bool IsCachedPageValid(int session, TQORPage& page);
    virtual void MarkCachedPageValid(int session, TQORPage& page);
    virtual void AllocatePage(TQORPage& page) = 0;
    virtual void DeallocatePage(std::int32_t pageNo) = 0;
    // False when the page could not be read; the page then carries the freed stamp.
    virtual bool ReadPage(TQORPage& page) = 0;
    virtual void WritePage(TQORPage& page) = 0;
    virtual void RemovePage(int session, std::int32_t pageNo);
    virtual TQORPage* GetPage(int session, std::int32_t pageNo, bool validate, int pageType);
    virtual void ApplyChanges(int session);

    // A new pinned, dirty page of the given type, allocated for the session.
    TQORPage* AddPage(int session, int pageType);
    // Releases one pin of a page got from GetPage or AddPage.
    void PutPage(TQORPage* page);
    // Rolls the session back.
    void CancelChanges(int session);
    // Rolls every session back (closing a database loses what nobody committed).
    void CancelAllChanges();
    // The pages a session holds in memory to write at its commit.
    std::size_t DirtyPageCount(int session) const;
    // True when the session has pages to write, to free or allocated since its last commit.
    bool HasChanges(int session) const;

    int PageSize() const { return pageSize_; }
    int HeaderSize() const { return headerSize_; }
    int DataSize() const { return pageSize_ - headerSize_; }
    std::size_t CacheCapacity() const { return cacheCapacity_; }
    // The number of dirty pages a session may hold before its new pages are written early.
    std::size_t SpillLimit() const { return 2 * std::max<std::size_t>(cacheCapacity_, 16); }
    std::size_t CachedPageCount() const { return sharedCache_.Count(); }
    bool MultiUser() const { return multiUser_; }
    void SetMultiUser(bool multiUser) { multiUser_ = multiUser; }
    // Serialises the sessions of this process; re-entrant.
    std::recursive_mutex& CriticalSection() { return mutex_; }

protected:
    // What a session's commit would write, free and had allocated, each in page-number order.
    struct PendingPages {
        std::vector<std::int32_t> dirty;
        std::vector<std::int32_t> freed;
        std::vector<std::int32_t> allocated;
    };
    PendingPages Pending(int session) const;
    // Drops every unpinned clean page from the shared cache, after the store changed underneath.
    void DropCleanCache();
    // The part of a commit common to every store, in two steps. WriteSessionPages frees what the
    // session removed and writes its dirty pages in page-number order; SettleSessionPages then
    // hands the written pages to the shared cache and forgets the session's lists. A store whose
    // commit has more to do after the writes (a header, a journal to empty) settles only when all
    // of it succeeded, so that a commit that fails anywhere can be undone on the store and the
    // session can still retry or roll back. CommitSessionPages does both.
    void WriteSessionPages(int session);
    void SettleSessionPages(int session);
    void CommitSessionPages(int session);
    // The session's transaction is ending: its commit has written everything, or its rollback is
    // about to give its new pages back.
    virtual void TransactionEnded(int session) {}
    // Whether a large transaction may move pages out of memory: new pages to the store before the
    // commit (true for stores whose writes are only seen through the pages that refer to them),
    // changed old pages to the session's scratch file.
    virtual bool CanSpillPages() const { return false; }
    // The session's new pages are about to be written early.
    virtual void BeforeEarlyWrites(int session) {}
    // Called for a cached clean page that IsCachedPageValid did not vouch for; stores shared
    // between processes compare it with the stored copy.
    virtual void RevalidateCachedPage(TQORPage& page) {}
    // Drops every page the manager holds. Fails with 20097 when a session still has dirty pages,
    // unless they are to be discarded (destructors discard: they cannot report).
    void ReleaseAllPages(bool discardUncommitted = false);
    void SetPageSize(int pageSize, int headerSize);

private:
    struct SessionPages {
        TQORSortedPageList dirty;
        std::vector<std::int32_t> allocated;
        std::vector<std::int32_t> freeAtCommit;
        // New pages written early and no longer in memory.
        TQORPageSet spilled;
        // Changed old pages parked in the scratch file and no longer in memory; a page keeps its
        // slot in the file for the whole transaction once it has one.
        TQORPageSet parked;
        std::unordered_map<std::int32_t, std::int64_t> slots;
        std::unique_ptr<TQORTemporaryStream> scratch;
        // The dirty-list size at which pages are next moved out of memory. It doubles after each
        // try (pinned pages stay, so a try may not shrink the list much), so that the tries cost in
        // total what the changes cost, not their square.
        std::size_t nextSpillAt = 0;
    };

    static std::vector<std::int32_t> FreedAtCommit(const SessionPages& pages);
    SessionPages& Session(int session);
    SessionPages* FindSession(int session);
    const SessionPages* FindSession(int session) const;
    void EvictUnpinned();
    // Moves the least recently used unpinned pages of the session out of memory until its dirty
    // list is down to half the spill limit.
    void SpillPages(SessionPages& pages);
    TQORPage* ReadBackSpilledPage(SessionPages& pages, std::int32_t pageNo);
    // Writes a changed old page to its slot in the session's scratch file (10400 on failure).
    void ParkPage(SessionPages& pages, const TQORPage& page);
    // A parked page, read from the scratch file (10401 on failure); not listed anywhere.
    std::unique_ptr<TQORPage> LoadParkedPage(SessionPages& pages, std::int32_t pageNo);
    // Puts a committed page into the shared cache, or drops it when the cache is full.
    void KeepCommittedPage(std::unique_ptr<TQORPage> page);

    std::recursive_mutex mutex_;
    int pageSize_;
    int headerSize_;
    std::size_t cacheCapacity_;
    bool multiUser_ = false;
    TQORSortedPageList sharedCache_;
    std::map<int, SessionPages> sessions_;
};

// A pinned page, released when the holder goes out of scope.
class TQORPinnedPage {
public:
    TQORPinnedPage() = default;
    TQORPinnedPage(TQORPageManager& manager, TQORPage* page) : manager_(&manager), page_(page) {}
    TQORPinnedPage(TQORPinnedPage&& other) noexcept : manager_(other.manager_), page_(other.page_) {
        other.page_ = nullptr;
    }
    TQORPinnedPage& operator=(TQORPinnedPage&& other) noexcept {
        if (this != &other) {
            Release();
            manager_ = other.manager_;
            page_ = other.page_;
            other.page_ = nullptr;
        }
        return *this;
    }
    ~TQORPinnedPage() { Release(); }
    TQORPage* operator->() const { return page_; }
    TQORPage& operator*() const { return *page_; }
    TQORPage* Get() const { return page_; }
    void Release() {
        if (page_) manager_->PutPage(page_);
        page_ = nullptr;
    }

private:
    TQORPageManager* manager_ = nullptr;
    TQORPage* page_ = nullptr;
};
