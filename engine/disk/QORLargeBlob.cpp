/*
 * Stores a BLOB's bytes across pages of the BLOB type and reads them back. Write puts the BLOB
 * header on the first page and starts the data at kFirstDataOffset, continuing at offset 0 of new
 * pages. It then appends a list of every data page's number, 4 bytes each, and writes into the
 * first page's descriptor where the list starts and how many pages it names. Inspect reads the
 * descriptor and the list back and rejects any layout Write would not produce. Its Pages result is
 * what ReadBytes and Remove work from.
 */
#include "engine/disk/QORLargeBlob.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORException.h"
#include "engine/core/QORPageManager.h"

namespace {

// Where the page list starts: on the last data page right after the data, or (offset -1) on a
// page of its own when the data fills the last data page exactly.
int ListOffsetOnLastDataPage(std::int64_t storedSize, std::int64_t dataPages, int dataSize) {
    // used is the number of bytes filled on the last data page. With two or more pages, the first
    // page takes dataSize - kFirstDataOffset bytes and each middle page takes dataSize. A one-page
    // BLOB whose data ends exactly at dataSize gives -1.
    const std::int64_t used = dataPages == 1 ? TQORLargeBlob::kFirstDataOffset + storedSize
                                             : storedSize - (dataSize - TQORLargeBlob::kFirstDataOffset) -
                                                   (dataPages - 2) * dataSize;
    return used == dataSize ? -1 : static_cast<int>(used);
}

} // namespace

TQORPinnedPage TQORLargeBlob::BlobPage(std::int32_t pageNo) {
    TQORPinnedPage page(pm_, pm_.GetPage(session_, pageNo, true, QOR_PAGE_TABLE_BLOB));
    // A page already cached skips the page manager's type check.
    if (page->PageType() != QOR_PAGE_TABLE_BLOB)
        throw EQORException(20153,
                            QOR_PAGE_TABLE_BLOB, page->PageType());
    return page;
}

// Always throws 20301, so the checks after a failed test are never reached.
void TQORLargeBlob::Damaged(std::int32_t pageNo) const {
    throw EQORException(20301, pageNo);
}

std::int64_t TQORLargeBlob::DataPagesFor(std::int64_t storedSize, int dataSize) {
    const std::int64_t onFirst = dataSize - kFirstDataOffset;
    if (storedSize <= onFirst) return 1;
    // Example: a stored size of onFirst + dataSize + 1 needs 1 + (dataSize + 1 + dataSize - 1) /
    // dataSize = 3 pages.
    return 1 + (storedSize - onFirst + dataSize - 1) / dataSize;
}

std::int32_t TQORLargeBlob::Write(const TQORBlobHeader& header, const std::uint8_t* bytes) {
    const int dataSize = pm_.DataSize();
    TQORPinnedPage first(pm_, pm_.AddPage(session_, QOR_PAGE_TABLE_BLOB));
    TQORBlobHeader stored = header;
    // The stored header marks the BLOB as large through its slot, whatever slot the caller's
    // header had.
    stored.slot = TQORBlobAddress::kLargeSlot;
    stored.Encode(first->Data());

    std::vector<std::int32_t> dataPages{first->PageNo()};
    TQORPinnedPage held; // the current page when it is not the first
    // current points at the page being filled. first stays held the whole time, because its
    // descriptor is written after the data.
    TQORPage* current = first.Get();
    int offset = kFirstDataOffset;
    for (std::int64_t done = 0; done < header.storedSize;) {
        // The check comes before copying, so a page is added only while data remains. Data that
        // fills its last page exactly leaves offset at dataSize.
        if (offset == dataSize) {
            held = TQORPinnedPage(pm_, pm_.AddPage(session_, QOR_PAGE_TABLE_BLOB));
            current = held.Get();
            dataPages.push_back(current->PageNo());
            offset = 0;
        }
        const int n = static_cast<int>(std::min<std::int64_t>(header.storedSize - done, dataSize - offset));
        std::memcpy(current->Data() + offset, bytes + done, static_cast<std::size_t>(n));
        done += n;
        offset += n;
    }

    // The page list follows the data, on a new page when the last data page is full.
    if (offset == dataSize) {
        held = TQORPinnedPage(pm_, pm_.AddPage(session_, QOR_PAGE_TABLE_BLOB));
        current = held.Get();
        offset = 0;
    }
    // The descriptor holds the list's start page (int32), the list's offset on that page (uint16)
    // and the count of data pages (int32).
    std::uint8_t* descriptor = first->Data() + kDescriptorOffset;
    QORWriteLE(descriptor, current->PageNo());
    QORWriteLE(descriptor + 4, static_cast<std::uint16_t>(offset));
    QORWriteLE(descriptor + 6, static_cast<std::int32_t>(dataPages.size()));
    for (const std::int32_t pageNo : dataPages) {
        // Entries are never split across pages. When fewer than 4 bytes are left, the rest of the
        // list goes on a new page linked from the current one through next-page.
        if (offset + 4 > dataSize) {
            TQORPinnedPage next(pm_, pm_.AddPage(session_, QOR_PAGE_TABLE_BLOB));
            current->SetNextPage(next->PageNo());
            held = std::move(next);
            current = held.Get();
            offset = 0;
        }
        QORWriteLE(current->Data() + offset, pageNo);
        offset += 4;
    }
    return first->PageNo();
}

TQORLargeBlob::Pages TQORLargeBlob::Inspect(std::int32_t firstPageNo) {
    const int dataSize = pm_.DataSize();
    const std::int64_t totalPages = pm_.GetTotalPageCount();
    Pages result;
    std::int32_t listStart = -1;
    int listOffset = 0;
    {
        TQORPinnedPage first = BlobPage(firstPageNo);
        result.header = TQORBlobHeader::Decode(first->Data());
        const std::uint8_t* descriptor = first->Data() + kDescriptorOffset;
        listStart = QORReadLE<std::int32_t>(descriptor);
        listOffset = QORReadLE<std::uint16_t>(descriptor + 4);
        const std::int32_t dataPages = QORReadLE<std::int32_t>(descriptor + 6);
        // The page count must fit the database and match what the stored size needs, so it can
        // safely bound the reserve and the walk below.
        if (!result.header.Plausible() || dataPages < 1 || dataPages > totalPages ||
            dataPages != DataPagesFor(result.header.storedSize, dataSize))
            Damaged(firstPageNo);
        result.data.reserve(static_cast<std::size_t>(dataPages));
        const int expectedOffset = ListOffsetOnLastDataPage(result.header.storedSize, dataPages, dataSize);
        // When the data fills its last page, the list starts at offset 0 on a page of its own,
        // which counts as a list page. Otherwise the list must start exactly where the data ends.
        if (listOffset != (expectedOffset == -1 ? 0 : expectedOffset)) Damaged(firstPageNo);
        if (expectedOffset == -1) result.listPages.push_back(listStart);
        // The list itself: whole entries on each page, continuing through next-page links.
        std::int64_t wanted = dataPages;
        std::int32_t pageNo = listStart;
        int offset = listOffset;
        while (wanted > 0) {
            // Each list page number is range-checked before that page is read.
            if (pageNo <= 0 || pageNo >= totalPages) Damaged(firstPageNo);
            TQORPinnedPage page = BlobPage(pageNo);
            // Entries are read only while a whole 4-byte entry remains on the page.
            for (; wanted > 0 && offset + 4 <= dataSize; offset += 4, --wanted)
                result.data.push_back(QORReadLE<std::int32_t>(page->Data() + offset));
            if (wanted == 0) break;
            pageNo = page->NextPage();
            offset = 0;
            // A list never needs more pages than its entries; a longer chain is a loop.
            if (static_cast<std::int64_t>(result.listPages.size()) > dataPages) Damaged(firstPageNo);
            result.listPages.push_back(pageNo);
        }
        // When the list shares the last data page, the page it starts on must be the last data
        // page that the list itself names.
        if (expectedOffset != -1 && listStart != result.data.back()) Damaged(firstPageNo);
    }
    // The list's first entry must be the page that the descriptor was read from.
    if (result.data.front() != firstPageNo) Damaged(firstPageNo);
    std::vector<std::int32_t> all = result.data;
    all.insert(all.end(), result.listPages.begin(), result.listPages.end());
    std::sort(all.begin(), all.end());
    // After sorting, the two ends show whether every page lies in 1 .. totalPages - 1. Equal
    // neighbours show a page used twice, whether by the data, the list or both.
    if (all.front() <= 0 || all.back() >= totalPages ||
        std::adjacent_find(all.begin(), all.end()) != all.end())
        Damaged(firstPageNo);
    // Every data page must be a BLOB page: a list entry that names any other page is damage.
    for (std::size_t i = 1; i < result.data.size(); ++i)
        BlobPage(result.data[i]);
    return result;
}

TQORBuffer TQORLargeBlob::ReadBytes(const Pages& pages) {
    const std::int64_t size = pages.header.storedSize;
    // An empty BLOB gives a null buffer instead of an allocation.
    if (size == 0) return nullptr;
    TQORBuffer bytes = QORAllocateBuffer(static_cast<std::size_t>(size));
    const int dataSize = pm_.DataSize();
    std::int64_t done = 0;
    // pages.data comes from Inspect, whose page count matches the stored size, so the loop copies
    // exactly size bytes.
    for (std::size_t i = 0; i < pages.data.size() && done < size; ++i) {
        TQORPinnedPage page = BlobPage(pages.data[i]);
        const int offset = i == 0 ? kFirstDataOffset : 0;
        const int n = static_cast<int>(std::min<std::int64_t>(size - done, dataSize - offset));
        std::memcpy(bytes.get() + done, page->Data() + offset, static_cast<std::size_t>(n));
        done += n;
    }
    return bytes;
}

void TQORLargeBlob::Remove(const Pages& pages) {
    // Data pages are freed first, then the list-only pages. A last data page that holds the list's
    // start appears only in data, since Inspect rejects a page named twice.
    for (const std::int32_t pageNo : pages.data)
        pm_.RemovePage(session_, pageNo);
    for (const std::int32_t pageNo : pages.listPages)
        pm_.RemovePage(session_, pageNo);
}

bool TQORLargeBlob::LooksLarge(std::int32_t firstPageNo) {
    // dataSize is widened to 64 bits so that the products below cannot overflow.
    const std::int64_t dataSize = pm_.DataSize();
    TQORPinnedPage first = BlobPage(firstPageNo);
    const TQORBlobHeader header = TQORBlobHeader::Decode(first->Data());
    const std::int64_t dataPages = QORReadLE<std::int32_t>(first->Data() + kDescriptorOffset + 6);
    // Checks only the descriptor's page count against the stored size, without walking the list.
    // For example, a count of 3 passes for stored sizes above dataSize and up to 3 * dataSize.
    return (dataPages - 2) * dataSize < header.storedSize && header.storedSize <= dataPages * dataSize;
}
