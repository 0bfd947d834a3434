/*
 * Maps byte positions of a fixed-size internal file onto its page chain, and reads, writes and
 * locks them straight through the disk page manager. CreateFile or OpenFile fills the cached first
 * page, stored size, usable size and page list. Every other call requires them (RequireOpen) and
 * turns a content position into a page and an offset within it with FileByteOf. Regions that cross
 * page ends are split by EachPagePart into one piece per page.
 */
#include "engine/disk/QORInternalDBDirectAccessFile.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORInternalFileLayout.h"

using QORInternalFileLayout::kHeaderSize;
using QORInternalFileLayout::PagesFor;
using QORInternalFileLayout::PlaceOf;

TQORInternalDBDirectAccessFile::TQORInternalDBDirectAccessFile(TQORDiskPageManager& pageManager, int pageType)
    : pm_(pageManager), pageType_(pageType) {}

void TQORInternalDBDirectAccessFile::RequireOpen(const char* operation) const {
    if (firstPageNo_ == -1)
        throw EQORException(20156, operation);
}

void TQORInternalDBDirectAccessFile::CreateFile(std::int32_t size) {
    // An object that already has a file raises 20157 with that file's first page, and the file is
    // left as it was.
    if (firstPageNo_ != -1)
        throw EQORException(20157,
                            firstPageNo_);
    if (size < 0)
        throw EQORException(20158, size,
                            0, 0);
    const int dataSize = pm_.DataSize();
    const std::int64_t count = PagesFor(size, dataSize);
    std::vector<std::int32_t> pages;
    TQORPinnedPage previous;
    for (std::int64_t i = 0; i < count; ++i) {
        // The previous page is kept in previous so that the page made next can be linked from it.
        TQORPinnedPage page(pm_, pm_.AddPage(QOR_SYSTEM_SESSION, pageType_));
        page->SetEncipherable(false);
        // Only the first page carries the header, written with original size and algorithm 0.
        if (i == 0) TQORInternalFileHeader{size, 0, 0}.Encode(page->Data());
        if (previous.Get()) previous->SetNextPage(page->PageNo());
        pages.push_back(page->PageNo());
        previous = std::move(page);
    }
    firstPageNo_ = pages.front();
    storedSize_ = size;
    // With a data size of 4000, size 100 needs (100 + 10 + 3999) / 4000 = 1 page and leaves 3990
    // usable bytes. Size 5000 needs (5000 + 10 + 3999) / 4000 = 2 pages and leaves exactly 5000
    // usable bytes.
    usableSize_ = count == 1 ? dataSize - kHeaderSize : size;
    pages_ = std::move(pages);
}

std::int32_t TQORInternalDBDirectAccessFile::ReadStoredSize(std::int32_t firstPageNo) {
    std::uint8_t header[kHeaderSize];
    // Reads the 10 header bytes at the start of the data area, past the page header, straight
    // through the page manager. So the value is the one stored now, not the cached storedSize_.
    pm_.ReadPageBytes(firstPageNo, pm_.HeaderSize(), kHeaderSize, header);
    return TQORInternalFileHeader::Decode(header).storedSize;
}

std::vector<std::int32_t> TQORInternalDBDirectAccessFile::WalkChain(std::int32_t firstPageNo,
                                                                    std::int64_t pages) {
    std::vector<std::int32_t> chain;
    std::int32_t pageNo = firstPageNo;
    while (pageNo != -1 && static_cast<std::int64_t>(chain.size()) < pages) {
        // From the second byte on: another process may hold a lock on the first.
        std::uint8_t header[QORPageHeader::kSize - 1];
        pm_.ReadPageBytes(pageNo, 1, sizeof header, header);
        // Field offsets are shifted down by 1 because the buffer starts at page byte 1. A page of
        // another type raises 20155.
        const auto type = QORReadLE<std::uint16_t>(header + QORPageHeader::kType - 1);
        if (type != pageType_)
            throw EQORException(20155, type, pageType_);
        chain.push_back(pageNo);
        pageNo = QORReadLE<std::int32_t>(header + QORPageHeader::kNextPage - 1);
    }
    return chain;
}

void TQORInternalDBDirectAccessFile::OpenFile(std::int32_t firstPageNo) {
    const std::int32_t size = ReadStoredSize(firstPageNo);
    const int dataSize = pm_.DataSize();
    // A size the chain cannot hold is found out by the walk, which stops at the chain's end or
    // at the file's page total, whichever comes first (so a chain that loops ends too).
    const std::int64_t wanted = size < 0 ? 1 : std::min<std::int64_t>(PagesFor(size, dataSize),
                                                                       pm_.GetTotalPageCount());
    std::vector<std::int32_t> chain = WalkChain(firstPageNo, wanted);
    // A negative stored size walks only one page and then raises 20159, as a chain too short for
    // its size does. The first value reported is what the found chain could hold, chain pages
    // times data size minus the header.
    if (size < 0 || static_cast<std::int64_t>(chain.size()) < PagesFor(size, dataSize))
        throw EQORException(20159,
                            static_cast<std::int64_t>(chain.size()) * dataSize - kHeaderSize, size);
    std::uint8_t nextBytes[4];
    // The first page's next-page field settles the usable size the same way CreateFile did. No
    // next page means a one-page file, and its whole data area is usable.
    pm_.ReadPageBytes(firstPageNo, QORPageHeader::kNextPage, sizeof nextBytes, nextBytes);
    firstPageNo_ = firstPageNo;
    storedSize_ = size;
    usableSize_ = QORReadLE<std::int32_t>(nextBytes) == -1 ? dataSize - kHeaderSize : size;
    pages_ = std::move(chain);
}

void TQORInternalDBDirectAccessFile::CloseFile() {
    firstPageNo_ = -1;
    storedSize_ = usableSize_ = 0;
    pages_.clear();
}

void TQORInternalDBDirectAccessFile::DeleteFile(std::int32_t firstPageNo) {
    // -1 picks the open file, so a closed object called with -1 does nothing.
    const std::int32_t first = firstPageNo == -1 ? firstPageNo_ : firstPageNo;
    if (first == -1) return;
    // The size bounds the walk, so a damaged chain that loops cannot make it endless.
    const std::int32_t size = ReadStoredSize(first);
    const std::int64_t pages = size < 0 ? 1 : PagesFor(size, pm_.DataSize());
    for (const std::int32_t pageNo : WalkChain(first, pages))
        pm_.RemovePage(QOR_SYSTEM_SESSION, pageNo);
    // Deleting the open file's chain also closes this object. Deleting another chain leaves it
    // open.
    if (first == firstPageNo_) CloseFile();
}

std::int32_t TQORInternalDBDirectAccessFile::GetSize() {
    RequireOpen("GetSize");
    return ReadStoredSize(firstPageNo_);
}

void TQORInternalDBDirectAccessFile::CheckPosition(std::int32_t position, std::int32_t highest) const {
    // highest is inclusive. Reads and writes may start at usableSize_ and move 0 bytes there.
    // Single bytes must lie below it, and a region of length L must start at or below usableSize_
    // - L.
    if (position < 0 || position > highest)
        throw EQORException(20159,
                            usableSize_, position);
}

std::pair<std::int32_t, int> TQORInternalDBDirectAccessFile::FileByteOf(std::int32_t position) const {
    const auto place = PlaceOf(position, pm_.DataSize());
    // With a data size of 4000, position 3989 gives chain index 0 and data offset 3999, and
    // position 3990 gives chain index 1 and data offset 0. The page header size is then added to
    // get the byte's offset within the page.
    return {pages_[static_cast<std::size_t>(place.chainIndex)], pm_.HeaderSize() + place.dataOffset};
}

std::int32_t TQORInternalDBDirectAccessFile::DirectReadBuffer(void* buffer, std::int32_t count,
                                                              std::int32_t position) {
    RequireOpen("DirectReadBuffer");
    CheckPosition(position, usableSize_);
    // count is clamped between 0 and the bytes up to the usable end, so the result can be less
    // than asked.
    const std::int32_t total = std::clamp(count, 0, usableSize_ - position);
    auto* target = static_cast<std::uint8_t*>(buffer);
    for (std::int32_t done = 0; done < total;) {
        const auto [pageNo, offset] = FileByteOf(position + done);
        // Each step stops at the page's end, with PageSize - offset bytes left on it. The next
        // step then starts on the following chain page at data offset 0.
        const int n = std::min(total - done, pm_.PageSize() - offset);
        pm_.ReadPageBytes(pageNo, offset, n, target + done);
        done += n;
    }
    return total;
}

std::int32_t TQORInternalDBDirectAccessFile::DirectWriteBuffer(const void* buffer, std::int32_t count,
                                                               std::int32_t position) {
    RequireOpen("DirectWriteBuffer");
    CheckPosition(position, usableSize_);
    // The end is computed in 64 bits, so position + count cannot overflow. Writes are bounded by
    // the stored size, not the usable size, so on a one-page file the bytes past the size can be
    // read and locked but not written.
    if (count < 0 || static_cast<std::int64_t>(position) + count > storedSize_)
        throw EQORException(20158,
                            storedSize_, position, count);
    const auto* source = static_cast<const std::uint8_t*>(buffer);
    for (std::int32_t done = 0; done < count;) {
        const auto [pageNo, offset] = FileByteOf(position + done);
        const int n = std::min(count - done, pm_.PageSize() - offset);
        pm_.WritePageBytes(pageNo, offset, n, source + done);
        done += n;
    }
    return count;
}

bool TQORInternalDBDirectAccessFile::LockFile() {
    RequireOpen("LockFile");
    // Byte 0 of the first page lies in the page header, not in the content, and WalkChain never
    // reads it. So the chain can still be walked while this lock is held.
    return pm_.LockPageByte(firstPageNo_, 0);
}

bool TQORInternalDBDirectAccessFile::UnlockFile() {
    RequireOpen("UnlockFile");
    return pm_.UnlockPageByte(firstPageNo_, 0);
}

bool TQORInternalDBDirectAccessFile::LockByte(std::int32_t position) {
    RequireOpen("LockByte");
    // A single byte must lie inside the usable content, at most usableSize_ - 1.
    CheckPosition(position, usableSize_ - 1);
    const auto [pageNo, offset] = FileByteOf(position);
    return pm_.LockPageByte(pageNo, offset);
}

bool TQORInternalDBDirectAccessFile::UnlockByte(std::int32_t position) {
    RequireOpen("UnlockByte");
    CheckPosition(position, usableSize_ - 1);
    const auto [pageNo, offset] = FileByteOf(position);
    return pm_.UnlockPageByte(pageNo, offset);
}

template <typename Part>
bool TQORInternalDBDirectAccessFile::EachPagePart(std::int32_t position, std::int32_t length, Part part) {
    // done counts the region bytes already visited, so position + done starts the next piece and
    // part learns how much of the region lies before its piece.
    for (std::int32_t done = 0; done < length;) {
        const auto [pageNo, offset] = FileByteOf(position + done);
        const int n = std::min(length - done, pm_.PageSize() - offset);
        if (!part(pageNo, offset, n, done)) return false;
        done += n;
    }
    return true;
}

bool TQORInternalDBDirectAccessFile::LockRegion(std::int32_t position, std::int32_t length) {
    RequireOpen("LockRegion");
    if (length <= 0) return false;
    CheckPosition(position, usableSize_ - length);
    // One lock per page the region touches; a part that cannot be had gives back the parts before.
    return EachPagePart(position, length, [&](std::int32_t pageNo, int offset, int n, std::int32_t done) {
        if (pm_.LockPageRegion(pageNo, offset, n)) return true;
        // Unlocking the first done bytes gives back exactly the pieces locked so far. For a region
        // over three pages whose third piece fails, done covers the first two pieces.
        if (done > 0) UnlockRegion(position, done);
        return false;
    });
}

bool TQORInternalDBDirectAccessFile::UnlockRegion(std::int32_t position, std::int32_t length) {
    RequireOpen("UnlockRegion");
    if (length <= 0) return false;
    CheckPosition(position, usableSize_ - length);
    bool unlocked = true;
    EachPagePart(position, length, [&](std::int32_t pageNo, int offset, int n, std::int32_t) {
        // The unlock is called before the &&, so every piece is unlocked even after an earlier one
        // failed. The result is false when any piece failed.
        unlocked = pm_.UnlockPageRegion(pageNo, offset, n) && unlocked;
        return true;
    });
    return unlocked;
}

bool TQORInternalDBDirectAccessFile::IsByteLocked(std::int32_t position) {
    RequireOpen("IsByteLocked");
    CheckPosition(position, usableSize_ - 1);
    const auto [pageNo, offset] = FileByteOf(position);
    return pm_.IsPageByteLocked(pageNo, offset);
}

bool TQORInternalDBDirectAccessFile::IsRegionLocked(std::int32_t position, std::int32_t length) {
    RequireOpen("IsRegionLocked");
    if (length <= 0) return false;
    CheckPosition(position, usableSize_ - length);
    // A piece found locked ends the walk early.
    return !EachPagePart(position, length, [&](std::int32_t pageNo, int offset, int n, std::int32_t) {
        // The part answers false on a locked piece, and that stops the walk. EachPagePart then
        // returns false, and the negation turns it into true.
        return !pm_.IsPageRegionLocked(pageNo, offset, n);
    });
}
