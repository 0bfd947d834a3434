#pragma once
// The view of one record page (type 10). Its data area of D bytes holds an occupancy bitmap of
// ceil(N / 8) bytes (bit i set: slot i holds a record) followed by N fixed slots of R bytes, the
// records in stored form. N is the largest count with N * R + ceil(N / 8) <= D - 1.
//
// Slot numbers come from record IDs and so from files: every operation accepts any number and
// treats one outside 0 .. N - 1 as an empty slot.
#include <cstdint>

#include "engine/core/QORPage.h"

class TQORSmallRecordPage : public TQORPageController {
public:
    // Records of recordSize bytes per page of dataSize data bytes; 0 when none fits.
    static int RecordsPerPage(int dataSize, int recordSize);

    // Fails with 20140 when N slots of R bytes and their bitmap do not fit the data area.
    TQORSmallRecordPage(TQORPage* page, int recordSize, int recordsPerPage);

    int RecordSize() const { return recordSize_; }
    int SlotCount() const { return slots_; }

    bool IsOccupied(int slot) const;
    // The slot's bytes (slot must be in range).
    const std::uint8_t* SlotData(int slot) const;

    // Stores the record in the lowest free slot and returns it; 20141 when the page is full.
    int AddRecord(const std::uint8_t* record);
    // Overwrites an occupied slot; false when the slot is empty.
    bool UpdateRecord(int slot, const std::uint8_t* record);
    // Frees the slot; false when it was empty.
    bool DeleteRecord(int slot);
    // Copies an occupied slot; false when the slot is empty.
    bool ReadRecord(int slot, std::uint8_t* record) const;

    // Occupied slots in slot order; -1 when there is none.
    int First() const;
    int Last() const;
    int NextAfter(int slot) const;
    int PriorBefore(int slot) const;
    // The slot of the k-th record (k from 0), -1 when the page holds k records or fewer.
    int SlotOfRecord(int k) const;
    // The number of records in slots below slot.
    int RecordsBefore(int slot) const;
    int RecordCount() const;

private:
    const std::uint8_t* Bitmap() const { return page_->Data(); }
    std::uint8_t* Bitmap() { return page_->Data(); }
    std::uint8_t* Slot(int slot) { return page_->Data() + bitmapSize_ + slot * recordSize_; }
    // The bitmap byte of the slot with the bits of slots outside the page cleared.
    unsigned BitmapByte(int byteIndex) const;

    int recordSize_;
    int slots_;
    int bitmapSize_;
};
