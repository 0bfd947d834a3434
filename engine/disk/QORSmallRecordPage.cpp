/*
 * Manages fixed-size records on a record page through its occupancy bitmap. RecordsPerPage sizes
 * the layout and the constructor checks it. Every read of the bitmap goes through IsOccupied or
 * BitmapByte, which ignore bits of slots at or past N, so stray bits in the last bitmap byte never
 * count as records. Adding, updating and deleting change slot bytes and bits in place and mark the
 * page dirty; navigation and counting scan the bitmap a byte at a time with bit operations.
 */
#include "engine/disk/QORSmallRecordPage.h"

#include <bit>
#include <cstring>

#include "engine/core/QORException.h"

int TQORSmallRecordPage::RecordsPerPage(int dataSize, int recordSize) {
    // A data area of one byte or less leaves nothing beside the byte that is kept.
    if (recordSize <= 0 || dataSize <= 1) return 0;
    // One bitmap bit per record: each record costs R + 1/8 bytes, one byte of the area is kept.
    int n = static_cast<int>((dataSize - 1) / (recordSize + 0.125));
    // Floating point rounding must never let the slots and bitmap exceed D - 1.
    while (n > 0 && static_cast<std::int64_t>(n) * recordSize + (n + 7) / 8 > dataSize - 1)
        --n;
    // Example: D = 4096, R = 100 gives 4095 / 100.125 = 40, and 40 * 100 + 5 = 4005 fits in 4095.
    return n;
}

TQORSmallRecordPage::TQORSmallRecordPage(TQORPage* page, int recordSize, int recordsPerPage)
    : TQORPageController(page), recordSize_(recordSize), slots_(recordsPerPage),
      bitmapSize_((recordsPerPage + 7) / 8) {
    // The check is against the whole data area, so any layout from RecordsPerPage passes; the
    // 64-bit product keeps a huge count from overflowing.
    if (recordSize <= 0 || recordsPerPage <= 0 ||
        static_cast<std::int64_t>(recordsPerPage) * recordSize + bitmapSize_ > page->DataSize())
        throw EQORException(20140);
}

unsigned TQORSmallRecordPage::BitmapByte(int byteIndex) const {
    unsigned bits = Bitmap()[byteIndex];
    const int firstSlot = byteIndex * 8;
    // Example: N = 20, byte 2 covers slots 16 to 23, of which only 4 exist, so the mask is 0x0F.
    if (slots_ - firstSlot < 8) bits &= (1u << (slots_ - firstSlot)) - 1;
    return bits;
}

bool TQORSmallRecordPage::IsOccupied(int slot) const {
    return slot >= 0 && slot < slots_ && (Bitmap()[slot / 8] & (1u << (slot % 8))) != 0;
}

const std::uint8_t* TQORSmallRecordPage::SlotData(int slot) const {
    return page_->Data() + bitmapSize_ + slot * recordSize_;
}

int TQORSmallRecordPage::AddRecord(const std::uint8_t* record) {
    for (int byte = 0; byte < bitmapSize_; ++byte) {
        // The complement is cut to 8 bits; bits of slots beyond N look free, which the check below
        // catches.
        const unsigned freeBits = ~BitmapByte(byte) & 0xFFu;
        if (!freeBits) continue;
        const int slot = byte * 8 + std::countr_zero(freeBits);
        // A free bit past the last slot means every real slot is occupied, so the page is full.
        if (slot >= slots_) break;
        Bitmap()[byte] |= static_cast<std::uint8_t>(1u << (slot % 8));
        std::memcpy(Slot(slot), record, static_cast<std::size_t>(recordSize_));
        page_->SetDirty(true);
        return slot;
    }
    throw EQORException(20141);
}

bool TQORSmallRecordPage::UpdateRecord(int slot, const std::uint8_t* record) {
    if (!IsOccupied(slot)) return false;
    std::memcpy(Slot(slot), record, static_cast<std::size_t>(recordSize_));
    page_->SetDirty(true);
    return true;
}

bool TQORSmallRecordPage::DeleteRecord(int slot) {
    if (!IsOccupied(slot)) return false;
    Bitmap()[slot / 8] &= static_cast<std::uint8_t>(~(1u << (slot % 8)));
    page_->SetDirty(true);
    return true;
}

bool TQORSmallRecordPage::ReadRecord(int slot, std::uint8_t* record) const {
    if (!IsOccupied(slot)) return false;
    std::memcpy(record, SlotData(slot), static_cast<std::size_t>(recordSize_));
    return true;
}

int TQORSmallRecordPage::NextAfter(int slot) const {
    int from = slot < 0 ? 0 : slot + 1;
    if (from >= slots_) return -1;
    for (int byte = from / 8; byte < bitmapSize_; ++byte) {
        unsigned bits = BitmapByte(byte);
        // Only in the first byte are bits below from cleared. Example: slot 10 gives from 11, byte
        // 1, and slots 8 to 10 are masked off.
        if (byte == from / 8) bits &= ~((1u << (from % 8)) - 1);
        if (bits) return byte * 8 + std::countr_zero(bits);
    }
    return -1;
}

int TQORSmallRecordPage::PriorBefore(int slot) const {
    // A slot past N starts the search at the last slot, which is how Last works. Example: slot 14
    // gives from 13; the mask (2 << 5) - 1 = 0x3F keeps slots 8 to 13.
    int from = slot > slots_ ? slots_ - 1 : slot - 1;
    if (from < 0) return -1;
    for (int byte = from / 8; byte >= 0; --byte) {
        unsigned bits = BitmapByte(byte);
        if (byte == from / 8) bits &= (2u << (from % 8)) - 1;
        // 31 minus the leading zeros gives the index of the highest set bit.
        if (bits) return byte * 8 + 31 - std::countl_zero(bits);
    }
    return -1;
}

int TQORSmallRecordPage::First() const {
    return NextAfter(-1);
}

int TQORSmallRecordPage::Last() const {
    return PriorBefore(slots_);
}

int TQORSmallRecordPage::SlotOfRecord(int k) const {
    if (k < 0) return -1;
    for (int byte = 0; byte < bitmapSize_; ++byte) {
        unsigned bits = BitmapByte(byte);
        const int here = std::popcount(bits);
        // A byte holding no more than k records is skipped and its count taken off k.
        if (k >= here) {
            k -= here;
            continue;
        }
        for (; k > 0; --k)
            bits &= bits - 1; // drop the lowest set bit
        return byte * 8 + std::countr_zero(bits);
    }
    return -1;
}

int TQORSmallRecordPage::RecordsBefore(int slot) const {
    if (slot <= 0) return 0;
    if (slot > slots_) slot = slots_;
    int count = 0;
    for (int byte = 0; byte < slot / 8; ++byte)
        count += std::popcount(BitmapByte(byte));
    // Only the bits below slot in its own byte count. Example: slot 10 counts byte 0 whole and
    // bits 0 and 1 of byte 1.
    if (slot % 8) count += std::popcount(BitmapByte(slot / 8) & ((1u << (slot % 8)) - 1));
    return count;
}

int TQORSmallRecordPage::RecordCount() const {
    return RecordsBefore(slots_);
}
