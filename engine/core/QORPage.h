#pragma once
// One page in memory: its number, its buffer (header and data area), pins, dirty flag and the
// list it lives in. A page lives in exactly one list at a time, the shared cache of clean pages
// or one session's dirty list; the list owns it, and the intrusive links below order it by use.
#include <cstdint>
#include <vector>

#include "engine/core/QORAssert.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPageTypes.h"

class TQORPageManager;
class TQORSortedPageList;

class TQORPage {
public:
    // What a new page's buffer starts as: zeros with an initialised header, or nothing in
    // particular because a read overwrites the whole buffer next (every ReadPage fills it, or
    // clears it when the read fails); a page read from a file is not worth zeroing first.
    enum TContent { Initialised, ReadFollows };

    // A page of pageSize bytes whose first headerSize bytes are the page header (0 for page
    // managers that keep no headers).
    TQORPage(TQORPageManager* manager, std::int32_t pageNo, int pageSize, int headerSize,
             TContent content = Initialised);
    TQORPage(const TQORPage&) = delete;
    TQORPage& operator=(const TQORPage&) = delete;

    TQORPageManager* Manager() const { return manager_; }
    std::int32_t PageNo() const { return pageNo_; }
    void SetPageNo(std::int32_t pageNo) { pageNo_ = pageNo; }

    std::uint8_t* Buffer() { return buffer_.get(); }
    const std::uint8_t* Buffer() const { return buffer_.get(); }
    int PageSize() const { return pageSize_; }
    // The data area: the bytes after the page header.
    std::uint8_t* Data() { return buffer_.get() + headerSize_; }
    const std::uint8_t* Data() const { return buffer_.get() + headerSize_; }
    int DataSize() const { return pageSize_ - headerSize_; }
    bool HasHeader() const { return headerSize_ > 0; }
    // Grows the buffer (never below the page size: 20039), keeping its content.
    void Resize(int newSize);

    // Header fields (meaningful only when HasHeader()).
    std::int32_t Stamp() const { return QORReadLE<std::int32_t>(buffer_.get() + QORPageHeader::kStamp); }
    void SetStamp(std::int32_t stamp) { QORWriteLE(buffer_.get() + QORPageHeader::kStamp, stamp); }
    // Adds one to the stamp, wrapping past the largest written stamp to 0.
    void AdvanceStamp();
    std::uint16_t PageType() const { return QORReadLE<std::uint16_t>(buffer_.get() + QORPageHeader::kType); }
    void SetPageType(std::uint16_t type) { QORWriteLE(buffer_.get() + QORPageHeader::kType, type); }
    std::int32_t NextPage() const {
        return QORReadLE<std::int32_t>(buffer_.get() + QORPageHeader::kNextPage);
    }
    void SetNextPage(std::int32_t pageNo) { QORWriteLE(buffer_.get() + QORPageHeader::kNextPage, pageNo); }
    std::int32_t Owner() const { return QORReadLE<std::int32_t>(buffer_.get() + QORPageHeader::kOwner); }
    void SetOwner(std::int32_t objectNo) { QORWriteLE(buffer_.get() + QORPageHeader::kOwner, objectNo); }
    // Restores the header of a freshly made page buffer.
    void InitHeader();

    bool Dirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }
    int PinCount() const { return pinCount_; }
    void Pin() { ++pinCount_; }
    void Unpin() {
        QOR_ASSERT(pinCount_ > 0);
        --pinCount_;
    }
    int Session() const { return session_; }
    void SetSession(int session) { session_ = session; }
    bool JustRead() const { return justRead_; }
    void SetJustRead(bool justRead) { justRead_ = justRead; }
    // Pages of direct internal files are never enciphered.
    bool Encipherable() const { return encipherable_; }
    void SetEncipherable(bool encipherable) { encipherable_ = encipherable; }
    // Set when another session of this process committed a newer copy while this one was pinned:
    // the page leaves the cache when its last pin is released.
    bool Stale() const { return stale_; }
    // Allocated in its session's current transaction: nothing committed refers to it yet.
    bool New() const { return new_; }
    void SetNew(bool isNew) { new_ = isNew; }
    void SetStale(bool stale) { stale_ = stale; }

    // Multi-user validation: the table version a session saw this page at.
    bool SessionVersion(int session, std::int32_t& version) const;
    void SetSessionVersion(int session, std::int32_t version);

private:
    friend class TQORSortedPageList;

    struct SessionVersionEntry {
        std::int32_t version = 0;
        bool valid = false;
    };

    TQORPageManager* manager_;
    std::int32_t pageNo_;
    int pageSize_;
    int headerSize_;
    TQORBuffer buffer_;
    bool dirty_ = false;
    int pinCount_ = 0;
    int session_ = -1;
    bool justRead_ = false;
    bool encipherable_ = true;
    bool stale_ = false;
    bool new_ = false;
    std::vector<SessionVersionEntry> sessionVersions_; // indexed by session number + 2

    TQORSortedPageList* list_ = nullptr;
    TQORPage* usePrev_ = nullptr; // towards the least recently used
    TQORPage* useNext_ = nullptr; // towards the most recently used
};

// A thin view over one page; typed page views (B-tree pages, record pages) derive from it.
class TQORPageController {
public:
    explicit TQORPageController(TQORPage* page = nullptr) : page_(page) {}
    TQORPage* Page() const { return page_; }
    void SetPage(TQORPage* page) { page_ = page; }

protected:
    TQORPage* page_;
};
