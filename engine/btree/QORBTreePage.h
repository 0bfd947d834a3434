#pragma once
// The view of one B-tree page (page type 12). Inside the page's data area, little-endian:
//
//   0  u8   IsRoot         1 on the root page
//   1  u8   IsLeaf         1 on a leaf
//   2  i32  PrevPage       previous page on the same level, -1 when none
//   6  i32  NextPage       next page on the same level, -1 when none
//   10 u8   1 on a page created as root, 0 otherwise
//   11 u8   0
//   12 u16  KeySize
//   14 u16  EntryCount
//   16 u16  ExtraHeaderSize (written as 0, honoured when read)
//   18 + ExtraHeaderSize: EntryCount entries in key order
//
// A leaf entry is a key and a value of the tree's value size; a node entry is a key and a child
// page number (i32). Entry 0 of a node has a zero-filled key and stands for everything below the
// key of entry 1; entry i >= 1 of a node carries the first key of child i's subtree.
// Every change marks the page dirty.
#include <cstdint>

#include "engine/core/QORPage.h"

class TQORBTreePage : public TQORPageController {
public:
    static constexpr int kHeaderSize = 18;

    // leafValueSize: the size of the value behind the key in a leaf entry.
    TQORBTreePage(TQORPage* page, int leafValueSize)
        : TQORPageController(page), leafValueSize_(leafValueSize) {}

    // Makes the page an empty page of the given kind.
    void Initialise(bool isRoot, bool isLeaf, int keySize);
    // Fails with 20352 unless the header holds the expected key size and the entries it counts
    // fit in the data area.
    void Validate(int keySize) const;

    bool IsRoot() const { return Data()[0] != 0; }
    bool IsLeaf() const { return Data()[1] != 0; }
    void SetIsLeaf(bool isLeaf);
    std::int32_t PrevPage() const { return QORReadLE<std::int32_t>(Data() + 2); }
    std::int32_t NextPage() const { return QORReadLE<std::int32_t>(Data() + 6); }
    void SetPrevPage(std::int32_t pageNo);
    void SetNextPage(std::int32_t pageNo);
    bool CreatedAsRoot() const { return Data()[10] != 0; }
    int KeySize() const { return QORReadLE<std::uint16_t>(Data() + 12); }
    int EntryCount() const { return QORReadLE<std::uint16_t>(Data() + 14); }
    int ExtraHeaderSize() const { return QORReadLE<std::uint16_t>(Data() + 16); }

    int EntrySize() const { return KeySize() + (IsLeaf() ? leafValueSize_ : 4); }
    int EntriesOffset() const { return kHeaderSize + ExtraHeaderSize(); }
    // True when count entries fit in the data area. Counted in 64 bits: a header read from a
    // damaged file may hold 65535 entries of 65535 bytes, whose size wraps around in 32 bits.
    bool HasRoomFor(int count) const {
        return EntriesOffset() + std::int64_t{count} * EntrySize() <= page_->DataSize();
    }
    // True when the entries fill less than half of the data area after the fixed header.
    bool LessThanHalfFull() const { return 2 * EntryCount() * EntrySize() < page_->DataSize() - kHeaderSize; }

    const std::uint8_t* Entry(int i) const { return Data() + EntriesOffset() + i * EntrySize(); }
    const std::uint8_t* Key(int i) const { return Entry(i); }
    // The leaf value behind the key.
    const std::uint8_t* Value(int i) const { return Entry(i) + KeySize(); }
    std::int32_t Child(int i) const { return QORReadLE<std::int32_t>(Entry(i) + KeySize()); }

    // Inserts an entry before entry i; the caller has checked HasRoomFor(EntryCount() + 1).
    // value is the leaf value, or the child page number as 4 little-endian bytes.
    void InsertEntry(int i, const std::uint8_t* key, const std::uint8_t* value);
    void RemoveEntry(int i);
    void SetKey(int i, const std::uint8_t* key);
    void ClearKey(int i);
    void SetValue(int i, const std::uint8_t* value);
    // Replaces all entries by count packed entries, dropping any extra header.
    void SetEntries(const std::uint8_t* entries, int count);
    // Appends or prepends count packed entries; the caller has checked the room.
    void AppendEntries(const std::uint8_t* entries, int count);
    void PrependEntries(const std::uint8_t* entries, int count);

private:
    std::uint8_t* Data() { return page_->Data(); }
    const std::uint8_t* Data() const { return page_->Data(); }
    std::uint8_t* MutableEntry(int i) { return Data() + EntriesOffset() + i * EntrySize(); }
    void SetEntryCount(int count);
    void Changed() { page_->SetDirty(true); }

    int leafValueSize_;
};
