#pragma once
// A large BLOB: a run of BLOB pages (type 11) of its own. The first page's data area holds the
// BLOB header at 0, a 10-byte page-list descriptor at 22 {int32 page of the list's start, uint16
// data offset of the start, int32 number of data pages} and stored bytes from 32; further data
// pages hold stored bytes from offset 0. The pages are not linked; the list of all data pages
// (int32 each, the first page included) follows the last stored byte, on a new page when the
// last data page is exactly full, and continues on pages linked through the header's next-page
// field, as many whole entries as fit on each.
//
// Everything read back is checked against the layout that the stored size implies, so a damaged
// BLOB fails with 20301 and deletion never frees a page that the BLOB does not own.
#include <cstdint>
#include <vector>

#include "engine/core/QORMemoryManager.h"
#include "engine/disk/QORBlobHeader.h"
#include "engine/core/QORPageManager.h"

class TQORLargeBlob {
public:
    static constexpr int kDescriptorOffset = TQORBlobHeader::kSize;
    static constexpr int kDescriptorSize = 10;
    static constexpr int kFirstDataOffset = kDescriptorOffset + kDescriptorSize;

    // The pages of one large BLOB, as read and checked.
    struct Pages {
        TQORBlobHeader header;
        std::vector<std::int32_t> data;      // data pages in order, the first page first
        std::vector<std::int32_t> listPages; // pages holding the list that are not data pages
    };

    TQORLargeBlob(TQORPageManager& pageManager, int session) : pm_(pageManager), session_(session) {}

    // Writes the stored bytes as a large BLOB and returns its first page.
    std::int32_t Write(const TQORBlobHeader& header, const std::uint8_t* bytes);
    // Reads and checks the BLOB's pages; 20301 when they do not form one large BLOB.
    Pages Inspect(std::int32_t firstPageNo);
    // The stored bytes of an inspected BLOB (one engine buffer of the stored size, or none).
    TQORBuffer ReadBytes(const Pages& pages);
    // Frees every page of an inspected BLOB at the session's commit.
    void Remove(const Pages& pages);

    // Whether the first page's header and descriptor look like a large BLOB's:
    // (data pages - 2) * D < stored size <= data pages * D.
    bool LooksLarge(std::int32_t firstPageNo);

    // Data pages needed for a stored size.
    static std::int64_t DataPagesFor(std::int64_t storedSize, int dataSize);

private:
    // The page, which must be a BLOB page (20153).
    TQORPinnedPage BlobPage(std::int32_t pageNo);
    [[noreturn]] void Damaged(std::int32_t pageNo) const;

    TQORPageManager& pm_;
    int session_;
};
