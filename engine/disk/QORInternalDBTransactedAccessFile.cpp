/*
 * Keeps an internal file's whole content in a chain of pages read and written through the
 * session's page manager. The first page holds the header, and SliceOf gives each chain page's
 * share of the content. WriteFile compresses on request, writes the new header, reuses the chain's
 * pages in order, adds pages when the content grew and frees the tail when it shrank. ReadContent
 * collects the stored bytes along the chain, up to the stored size that CheckedHeader has bounded,
 * and decompresses them.
 */
#include "engine/disk/QORInternalDBTransactedAccessFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/core/QORException.h"
#include "engine/compression/QORCompressionCodec.h"
#include "engine/disk/QORInternalFileLayout.h"
#include "engine/core/QORPageManager.h"

using QORInternalFileLayout::kHeaderSize;
using QORInternalFileLayout::PagesFor;

namespace {
// The content bytes that chain page i holds: [start, start + length).
struct Slice {
    std::int64_t start;
    std::int64_t length;
    int dataOffset;
};

Slice SliceOf(std::int64_t chainIndex, int dataSize) {
    // With a data size of 4000, page 0 holds content 0..3989 after the 10-byte header, page 1
    // holds 3990..7989 and page 2 holds 7990..11989.
    if (chainIndex == 0) return {0, dataSize - kHeaderSize, kHeaderSize};
    return {chainIndex * dataSize - kHeaderSize, dataSize, 0};
}

// Raised when the chain ends before the stored size was read. It reports the stored size, the
// bytes read so far and the count passed in, which the caller sets to the original size.
[[noreturn]] void RaiseUnreadable(std::int32_t stored, std::int64_t read, std::int32_t count) {
    throw EQORException(30388,
        stored, read, count);
}
} // namespace

TQORInternalDBTransactedAccessFile::TQORInternalDBTransactedAccessFile(TQORPageManager& pageManager,
                                                                       int pageType)
    : pm_(pageManager), pageType_(pageType) {}

void TQORInternalDBTransactedAccessFile::RequireOpen(const char* operation) const {
    if (firstPageNo_ == -1)
        throw EQORException(30389, operation);
}

void TQORInternalDBTransactedAccessFile::CreateFile(int session) {
    if (firstPageNo_ != -1)
        throw EQORException(30383,
                            firstPageNo_);
    TQORPinnedPage page(pm_, pm_.AddPage(session, pageType_));
    // The default header has stored size, original size and algorithm all 0, so a new file reads
    // back as empty content.
    TQORInternalFileHeader{}.Encode(page->Data());
    page->SetDirty(true);
    firstPageNo_ = page->PageNo();
}

void TQORInternalDBTransactedAccessFile::OpenFile(std::int32_t firstPageNo) {
    // Nothing is read here, so a damaged header shows up only on the first read.
    if (firstPageNo != -1) firstPageNo_ = firstPageNo;
}

void TQORInternalDBTransactedAccessFile::DeleteFile(int session, std::int32_t firstPageNo) {
    std::int32_t pageNo = firstPageNo == -1 ? firstPageNo_ : firstPageNo;
    std::unordered_set<std::int32_t> seen; // a damaged chain may loop
    // seen stops the walk at the first page met twice, so a chain that loops still ends.
    while (pageNo != -1 && seen.insert(pageNo).second) {
        std::int32_t next;
        {
            // The page is read only for its next-page link. Its TQORPinnedPage goes out of scope
            // at the end of this block, before RemovePage is called.
            TQORPinnedPage page(pm_, pm_.GetPage(session, pageNo, true, pageType_));
            next = page->NextPage();
        }
        pm_.RemovePage(session, pageNo);
        pageNo = next;
    }
    firstPageNo_ = -1;
}

TQORInternalFileHeader TQORInternalDBTransactedAccessFile::CheckedHeader(const TQORPage& page) {
    // The sizes drive allocations and the walk of the chain, so a header that the database cannot
    // hold is damage: the stored bytes must fit in the file's pages, and content stored as it is
    // is exactly as long as its stored bytes. (A compressed file's original size is checked by
    // decompressing, which grows its output only with what the stored bytes really restore.)
    const TQORInternalFileHeader header = TQORInternalFileHeader::Decode(page.Data());
    // Example with a data size of 4000 and a 50-page database: stored sizes pass the page test up
    // to 199990. PagesFor(199990) = 203999 / 4000 = 50, but PagesFor(199991) = 204000 / 4000 = 51.
    const bool fits = header.storedSize >= 0 && header.originalSize >= 0 &&
                      PagesFor(header.storedSize, pm_.DataSize()) <= pm_.GetTotalPageCount() &&
                      (header.algorithm != 0 || header.storedSize == header.originalSize);
    if (!fits) throw EQORException(20237);
    return header;
}

TQORInternalFileInfo TQORInternalDBTransactedAccessFile::GetFileInfo(int session, bool validate) {
    // Errors from here name the operation GetSize.
    RequireOpen("GetSize");
    TQORPinnedPage page(pm_, pm_.GetPage(session, firstPageNo_, validate, pageType_));
    const TQORInternalFileHeader header = CheckedHeader(*page);
    return {header.storedSize, header.originalSize, header.algorithm, page->JustRead()};
}

std::int32_t TQORInternalDBTransactedAccessFile::GetSize(int session) {
    // Always validates the first page, whatever the caller passes to a later read.
    return GetFileInfo(session, true).originalSize;
}

TQORCodecBuffer TQORInternalDBTransactedAccessFile::ReadContent(int session, bool validate) {
    RequireOpen("ReadFile");
    const int dataSize = pm_.DataSize();
    TQORPinnedPage page(pm_, pm_.GetPage(session, firstPageNo_, validate, pageType_));
    const TQORInternalFileHeader header = CheckedHeader(*page);
    const std::int64_t stored = header.storedSize;
    // At least one byte is allocated, so an empty file still gets a buffer. Its size is set below
    // to the bytes actually read.
    TQORCodecBuffer collected(static_cast<std::size_t>(std::max<std::int64_t>(stored, 1)));
    // The checked size bounds the walk: a chain that comes round again is read to that size only.
    std::int64_t done = 0;
    // Page 0 is already pinned. Each later step follows the previous page's next-page link, and a
    // link of -1 before the stored size is reached raises 30388.
    for (std::int64_t i = 0; done < stored; ++i) {
        if (i > 0) {
            const std::int32_t next = page->NextPage();
            if (next == -1) RaiseUnreadable(header.storedSize, done, header.originalSize);
            page = TQORPinnedPage(pm_, pm_.GetPage(session, next, validate, pageType_));
        }
        const Slice slice = SliceOf(i, dataSize);
        const std::int64_t n = std::min(slice.length, stored - done);
        std::memcpy(collected.Data() + done, page->Data() + slice.dataOffset, static_cast<std::size_t>(n));
        done += n;
    }
    // The last chain page is let go before decompressing, so no page stays held while that runs.
    page.Release();
    collected.SetSize(static_cast<std::size_t>(done));
    if (header.algorithm == 0) return collected;

    // The size hint is capped at 1 MiB (1 << 20), while the full original size is passed as the
    // other bound.
    constexpr std::size_t kHintLimit = 1 << 20;
    auto restored =
        QORDecompressBuffer(header.algorithm, collected.Data(), collected.Size(),
                            std::min<std::size_t>(header.originalSize, kHintLimit),
                            static_cast<std::size_t>(header.originalSize));
    // A failed decompression raises 20189, and so does an output of any length other than the
    // header's original size.
    if (!restored || restored->Size() != static_cast<std::size_t>(header.originalSize))
        throw EQORException(20189);
    return std::move(*restored);
}

void TQORInternalDBTransactedAccessFile::ReadFile(int session, void* buffer, bool validate,
                                                  std::int32_t count) {
    const std::int32_t size = GetSize(session);
    // Negative counts and counts above the original size raise 30387 before the chain is read.
    if (count < 0 || size < count)
        throw EQORException(30387, size, count);
    const TQORCodecBuffer content = ReadContent(session, validate);
    // The content comes from a second, separate read of the chain, so its length is checked again
    // before copying.
    if (content.Size() < static_cast<std::size_t>(count))
        throw EQORException(30387, static_cast<std::int32_t>(content.Size()), count);
    if (count > 0) std::memcpy(buffer, content.Data(), static_cast<std::size_t>(count));
}

void TQORInternalDBTransactedAccessFile::WriteFile(int session, const void* buffer, int level, int algorithm,
                                                   std::int32_t count) {
    RequireOpen("WriteFile");
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::int64_t size = count;
    std::optional<TQORCodecBuffer> packed;
    // Empty content and algorithm 0 are stored as they are. algorithm is reset to 0 here, so the
    // header of an empty file never records compression.
    if (algorithm != 0 && count > 0) {
        packed = QORCompressBuffer(algorithm, level, bytes, static_cast<std::size_t>(count));
        // Compression failure, or output too long for the header's int32 stored size, raises 20187
        // before any page is touched.
        if (!packed || packed->Size() > INT32_MAX) throw EQORException(20187);
        bytes = packed->Data();
        size = static_cast<std::int64_t>(packed->Size());
    } else {
        algorithm = 0;
    }

    const int dataSize = pm_.DataSize();
    TQORPinnedPage page(pm_, pm_.GetPage(session, firstPageNo_, true, pageType_));
    const TQORInternalFileHeader old = TQORInternalFileHeader::Decode(page->Data());
    // A negative old stored size counts as the new size, so no surplus pages are freed. Example
    // with a data size of 4000: an old stored size of 9000 spans (9000 + 4009) / 4000 = 3 pages,
    // and a new size of 100 spans 1, so the loop at the end frees 2 pages.
    const std::int64_t oldPages = PagesFor(old.storedSize < 0 ? size : old.storedSize, dataSize);
    const std::int64_t newPages = PagesFor(size, dataSize);
    TQORInternalFileHeader{static_cast<std::int32_t>(size), count, static_cast<std::uint8_t>(algorithm)}
        .Encode(page->Data());

    std::int64_t done = 0;
    for (std::int64_t i = 0; i < newPages; ++i) {
        if (i > 0) {
            const std::int32_t next = page->NextPage();
            if (next == -1) {
                // When the chain runs out, a new page is added and linked from the current page
                // before it becomes the current one.
                TQORPinnedPage added(pm_, pm_.AddPage(session, pageType_));
                page->SetNextPage(added->PageNo());
                page = std::move(added);
            } else {
                page = TQORPinnedPage(pm_, pm_.GetPage(session, next, true, pageType_));
            }
        }
        const Slice slice = SliceOf(i, dataSize);
        // n is 0 only when the content is empty. The first page is still marked dirty then, since
        // its header changed.
        const std::int64_t n = std::min(slice.length, size - done);
        if (n > 0) std::memcpy(page->Data() + slice.dataOffset, bytes + done, static_cast<std::size_t>(n));
        done += n;
        page->SetDirty(true);
    }

    // Pages the smaller content no longer needs leave the chain and are freed at commit.
    std::int32_t surplus = page->NextPage();
    // The chain is cut after the last page used before that page is released, so the surplus pages
    // are no longer reachable from the file.
    page->SetNextPage(-1);
    page.Release();
    // The old page count bounds the loop, so a damaged tail that loops ends after at most oldPages
    // - newPages pages.
    for (std::int64_t left = oldPages - newPages; surplus != -1 && left > 0; --left) {
        std::int32_t next;
        {
            TQORPinnedPage gone(pm_, pm_.GetPage(session, surplus, true, pageType_));
            next = gone->NextPage();
        }
        pm_.RemovePage(session, surplus);
        surplus = next;
    }
}
