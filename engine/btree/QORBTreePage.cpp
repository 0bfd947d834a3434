/*
 * Writes and edits B-tree page headers and packed entry arrays directly in a page's data area.
 * Every edit of the entry array shifts whole entries with memmove and then rewrites the header's
 * entry count, and that rewrite marks the page dirty. Callers check the room first, since nothing
 * here checks it. Validate is the only check of a header that comes from disk.
 */
#include "engine/btree/QORBTreePage.h"

#include <cstring>

#include "engine/core/QORException.h"

// Zero-filling the header also sets EntryCount and ExtraHeaderSize to 0, so the page starts empty
// with its entries at offset 18. Both neighbour links start at -1.
void TQORBTreePage::Initialise(bool isRoot, bool isLeaf, int keySize) {
    std::uint8_t* d = Data();
    std::memset(d, 0, kHeaderSize);
    d[0] = isRoot ? 1 : 0;
    d[1] = isLeaf ? 1 : 0;
    QORWriteLE<std::int32_t>(d + 2, -1);
    QORWriteLE<std::int32_t>(d + 6, -1);
    d[10] = isRoot ? 1 : 0;
    QORWriteLE(d + 12, static_cast<std::uint16_t>(keySize));
    Changed();
}

void TQORBTreePage::Validate(int keySize) const {
    const std::uint8_t* d = Data();
    // The size test comes first, and && stops there, so ExtraHeaderSize and the other header
    // fields are only read once the data area holds the 18 fixed bytes.
    const bool headerFits = page_->DataSize() >= kHeaderSize && EntriesOffset() <= page_->DataSize();
    if (!headerFits || d[0] > 1 || d[1] > 1 || KeySize() != keySize || !HasRoomFor(EntryCount()))
        throw EQORException(20352, page_->PageNo());
}

void TQORBTreePage::SetIsLeaf(bool isLeaf) {
    Data()[1] = isLeaf ? 1 : 0;
    Changed();
}

void TQORBTreePage::SetPrevPage(std::int32_t pageNo) {
    QORWriteLE(Data() + 2, pageNo);
    Changed();
}

void TQORBTreePage::SetNextPage(std::int32_t pageNo) {
    QORWriteLE(Data() + 6, pageNo);
    Changed();
}

void TQORBTreePage::SetEntryCount(int count) {
    QORWriteLE(Data() + 14, static_cast<std::uint16_t>(count));
    Changed();
}

// Moves the count - i entries from entry i onward one slot to the right; when i equals count
// nothing moves and the entry is appended. Example: with 16-byte entries, no extra header, count 3
// and i 1, 32 bytes move from offset 34 to offset 50.
void TQORBTreePage::InsertEntry(int i, const std::uint8_t* key, const std::uint8_t* value) {
    const int size = EntrySize();
    const int count = EntryCount();
    std::uint8_t* at = MutableEntry(i);
    std::memmove(at + size, at, static_cast<std::size_t>((count - i) * size));
    std::memcpy(at, key, static_cast<std::size_t>(KeySize()));
    std::memcpy(at + KeySize(), value, static_cast<std::size_t>(size - KeySize()));
    SetEntryCount(count + 1);
}

// Entries after i move one slot left; removing the last entry moves 0 bytes.
void TQORBTreePage::RemoveEntry(int i) {
    const int size = EntrySize();
    const int count = EntryCount();
    std::uint8_t* at = MutableEntry(i);
    std::memmove(at, at + size, static_cast<std::size_t>((count - i - 1) * size));
    SetEntryCount(count - 1);
}

void TQORBTreePage::SetKey(int i, const std::uint8_t* key) {
    std::memcpy(MutableEntry(i), key, static_cast<std::size_t>(KeySize()));
    Changed();
}

void TQORBTreePage::ClearKey(int i) {
    std::memset(MutableEntry(i), 0, static_cast<std::size_t>(KeySize()));
    Changed();
}

void TQORBTreePage::SetValue(int i, const std::uint8_t* value) {
    std::memcpy(MutableEntry(i) + KeySize(), value, static_cast<std::size_t>(EntrySize() - KeySize()));
    Changed();
}

// ExtraHeaderSize is zeroed first, so MutableEntry(0) lands right after the fixed header. memmove
// keeps the copy correct even when entries points into this page's own entry area.
void TQORBTreePage::SetEntries(const std::uint8_t* entries, int count) {
    QORWriteLE(Data() + 16, static_cast<std::uint16_t>(0));
    std::memmove(MutableEntry(0), entries, static_cast<std::size_t>(count * EntrySize()));
    SetEntryCount(count);
}

void TQORBTreePage::AppendEntries(const std::uint8_t* entries, int count) {
    std::memcpy(MutableEntry(EntryCount()), entries, static_cast<std::size_t>(count * EntrySize()));
    SetEntryCount(EntryCount() + count);
}

// Existing entries move right by count slots before the new ones are copied into the gap at the
// front.
void TQORBTreePage::PrependEntries(const std::uint8_t* entries, int count) {
    const int size = EntrySize();
    std::uint8_t* first = MutableEntry(0);
    std::memmove(first + count * size, first, static_cast<std::size_t>(EntryCount() * size));
    std::memcpy(first, entries, static_cast<std::size_t>(count * size));
    SetEntryCount(EntryCount() + count);
}
