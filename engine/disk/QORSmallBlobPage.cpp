/*
 * Reads and edits the entries packed after the count of a small-BLOB page. Walk is the one pass
 * every query uses: it checks the count and each entry's header and size against the data area
 * before stepping on, so UsedBytes (walk to the end) and FindEntry (stop at a matching slot) never
 * read beyond the page. Append and Remove use those two to find the end and the entry, then
 * rewrite the bytes and the count and mark the page dirty.
 */
#include "engine/disk/QORSmallBlobPage.h"

#include <cstring>

#include "engine/core/QORException.h"

void TQORSmallBlobPage::Damaged(int offset) const {
    throw EQORException(20300, page_->PageNo(), offset);
}

int TQORSmallBlobPage::EntryCount() const {
    return QORReadLE<std::uint16_t>(page_->Data());
}

template <typename F> int TQORSmallBlobPage::Walk(F f) const {
    const int dataSize = page_->DataSize();
    const int count = EntryCount();
    // Even with no stored bytes, count headers must fit after the count field; a damaged count
    // fails here before any entry is read.
    if (static_cast<std::int64_t>(count) * TQORBlobHeader::kSize > dataSize - kEntriesOffset) Damaged(0);
    int offset = kEntriesOffset;
    for (int i = 0; i < count; ++i) {
        if (offset + TQORBlobHeader::kSize > dataSize) Damaged(offset);
        const TQORBlobHeader header = EntryHeader(offset);
        if (!header.Plausible() || header.storedSize > dataSize - offset - TQORBlobHeader::kSize)
            Damaged(offset);
        // A stop returns the matching entry's offset; otherwise the offset past the last entry,
        // which is the used byte count because entries start at kEntriesOffset without gaps.
        if (f(offset, header)) return offset;
        offset += TQORBlobHeader::kSize + static_cast<int>(header.storedSize);
    }
    return offset;
}

TQORBlobHeader TQORSmallBlobPage::EntryHeader(int offset) const {
    return TQORBlobHeader::Decode(page_->Data() + offset);
}

int TQORSmallBlobPage::UsedBytes() const {
    return Walk([](int, const TQORBlobHeader&) { return false; });
}

int TQORSmallBlobPage::FindEntry(std::int16_t slot) const {
    bool found = false;
    // found holds the test of the last entry visited, so it is true only when the walk stopped at
    // a match; otherwise Walk returns the end offset, which is not an entry.
    const int offset = Walk([&](int, const TQORBlobHeader& header) { return found = header.slot == slot; });
    return found ? offset : -1;
}

std::int16_t TQORSmallBlobPage::Append(const TQORBlobHeader& header, const std::uint8_t* bytes,
                                       int indexedSize) {
    const int count = EntryCount();
    const int end = UsedBytes();
    const std::int64_t length = TQORBlobHeader::kSize + header.storedSize;
    // Computed in 64 bits so a large stored size cannot wrap; the failure reports the page index's
    // belief beside the real usage.
    if (end + length > page_->DataSize())
        throw EQORException(20290,
                            count, end, length, page_->DataSize(), indexedSize);
    // The first identifier from the entry count up that no entry uses; -1 is the large-BLOB mark.
    std::int16_t slot = static_cast<std::int16_t>(count);
    for (;;) {
        if (slot == TQORBlobAddress::kLargeSlot) throw EQORException(20172);
        if (FindEntry(slot) == -1) break;
        // Past 32767 the identifier wraps to the negative values and steps from -2 straight to 0,
        // so -1 is never handed out.
        slot = slot == -2 ? 0 : static_cast<std::int16_t>(slot + 1);
    }
    TQORBlobHeader stored = header;
    stored.slot = slot;
    stored.Encode(page_->Data() + end);
    std::memcpy(page_->Data() + end + TQORBlobHeader::kSize, bytes,
                static_cast<std::size_t>(header.storedSize));
    // The count grows only after header and bytes are in place at the old end, keeping the entries
    // contiguous.
    QORWriteLE(page_->Data(), static_cast<std::uint16_t>(count + 1));
    page_->SetDirty(true);
    return slot;
}

int TQORSmallBlobPage::Remove(std::int16_t slot) {
    const int offset = FindEntry(slot);
    if (offset == -1) throw EQORException(20171);
    const int length = TQORBlobHeader::kSize + static_cast<int>(EntryHeader(offset).storedSize);
    const int end = UsedBytes();
    std::uint8_t* data = page_->Data();
    // Later entries move down over the removed one. Example: entries at 2 (length 30) and 32
    // (length 50), end 82: removing the first moves 50 bytes to offset 2.
    std::memmove(data + offset, data + offset + length, static_cast<std::size_t>(end - offset - length));
    // The freed tail is zeroed (bytes 52 to 81 in that example), so nothing past the used area
    // keeps old data.
    std::memset(data + end - length, 0, static_cast<std::size_t>(length));
    QORWriteLE(data, static_cast<std::uint16_t>(EntryCount() - 1));
    page_->SetDirty(true);
    return length;
}
