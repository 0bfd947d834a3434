/*
 * Stores the fixed-size records of a memory table in one growable array of slots and answers
 * navigation and numbering from a free-slot bitmap. Each insert appends after the highest live
 * slot, so live records stay in slot order, bounded by minRecordNo_ and maxRecordNo_. A delete
 * only sets a bit and narrows those bounds. Record numbers equal slot + 1 until the first delete
 * after the table was created or emptied; after that they are counted byte by byte through the
 * bitmap.
 */
#include "engine/memory/QORMemoryRecordManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/QORBitsArray.h"
#include "engine/core/QORException.h"

TQORMemoryRecordManager::TQORMemoryRecordManager(std::int32_t recordSize, std::int32_t growthStep)
    : TQORBaseRecordManager(recordSize), recordSize_(recordSize),
      growthStep_(growthStep > 0 ? growthStep : 1) {
    if (recordSize <= 0) throw EQORException(10011, recordSize);
}

bool TQORMemoryRecordManager::IsLive(std::int64_t slot) const {
    // The bounds are tested first, so any slot outside the live span, including slots beyond the
    // bitmap, reads as not live.
    if (recordCount_ == 0 || slot < minRecordNo_ || slot > maxRecordNo_) return false;
    return ((deleted_[std::size_t(slot / 8)] >> (slot % 8)) & 1) == 0;
}

bool TQORMemoryRecordManager::Grow() {
    // Stops before the capacity would pass the int32 maximum.
    if (capacity_ > std::numeric_limits<std::int32_t>::max() - growthStep_) return false;
    const std::int32_t capacity = capacity_ + growthStep_;
    const std::size_t bytes = std::size_t(capacity) * std::size_t(recordSize_);
    // Reallocate may move the block, so the old pointer is released without being freed and the
    // returned block is taken over.
    auto* grown = static_cast<std::uint8_t*>(TQORMemoryManager::Instance().Reallocate(records_.get(), bytes));
    records_.release();
    records_.reset(grown);
    // Slots beyond the old capacity are free until used.
    deleted_.resize(std::size_t((capacity + 7) / 8), 0xFF);
    // resize fills only the new bytes with 0xFF. This loop sets the bits of the old last partial
    // byte above the old capacity; for example, going from 10 to 20 slots sets bits 10 to 15 in
    // byte 1.
    for (std::int32_t slot = capacity_; slot < capacity && slot % 8 != 0; ++slot)
        deleted_[std::size_t(slot / 8)] |= std::uint8_t(1u << (slot % 8));
    capacity_ = capacity;
    return true;
}

bool TQORMemoryRecordManager::InsertRecord(int, const std::uint8_t* buffer, TQORRecordID& recordID) {
    try {
        // Freed slots are never reused; an empty table starts again at slot 0.
        const std::int64_t slot = recordCount_ == 0 ? 0 : std::int64_t(maxRecordNo_) + 1;
        // The slot must fit into the int32 number of a record ID.
        if (slot > std::numeric_limits<std::int32_t>::max()) return false;
        if (slot >= capacity_ && !Grow()) return false;
        std::memcpy(RecordAt(slot), buffer, std::size_t(recordSize_));
        deleted_[std::size_t(slot / 8)] &= std::uint8_t(~(1u << (slot % 8)));
        // The lower bound is set only on the first insert into an empty table; later inserts only
        // raise the upper bound.
        if (recordCount_ == 0) minRecordNo_ = static_cast<std::int32_t>(slot);
        maxRecordNo_ = static_cast<std::int32_t>(slot);
        ++recordCount_;
        CountChange();
        recordID = {static_cast<std::int32_t>(slot), 0};
        return true;
    } catch (...) {
        return false;
    }
}

bool TQORMemoryRecordManager::UpdateRecord(int, const std::uint8_t* buffer, const TQORRecordID& recordID) {
    // A freed slot's ID fails here, because freed slots never become live again.
    if (!IsLive(recordID.Number)) return false;
    std::memcpy(RecordAt(recordID.Number), buffer, std::size_t(recordSize_));
    CountChange();
    return true;
}

bool TQORMemoryRecordManager::DeleteRecord(int, TQORRecordID& recordID) {
    const std::int64_t slot = recordID.Number;
    if (!IsLive(slot)) return false;
    deleted_[std::size_t(slot / 8)] |= std::uint8_t(1u << (slot % 8));
    --recordCount_;
    // Resetting both bounds to 0 makes the next insert start again at slot 0.
    if (recordCount_ == 0) {
        minRecordNo_ = maxRecordNo_ = 0;
    } else {
        auto live = [&](std::int64_t s) { return ((deleted_[std::size_t(s / 8)] >> (s % 8)) & 1) == 0; };
        // At least one live slot remains, so each scan stops. Example: with live slots 3, 5 and 9,
        // deleting 3 moves the lower bound to 5.
        if (slot == minRecordNo_)
            while (!live(minRecordNo_))
                ++minRecordNo_;
        if (slot == maxRecordNo_) {
            while (!live(maxRecordNo_))
                --maxRecordNo_;
            // When the highest record is deleted, the caller's ID is moved to the new highest live
            // slot.
            recordID = {maxRecordNo_, 0};
        }
    }
    // Any delete ends direct numbering until EmptyTable turns it back on.
    dense_ = false;
    CountChange();
    return true;
}

void TQORMemoryRecordManager::GetRecord(int, TQORRecordRequest& request) {
    // Copies the record only when the request has a buffer, then positions the request on the slot
    // and clears both end flags.
    auto deliver = [&](std::int64_t slot) {
        if (request.RecordBuffer) {
            try {
                std::memcpy(request.RecordBuffer, RecordAt(slot), std::size_t(recordSize_));
            } catch (...) {
                throw EQORException(10019);
            }
        }
        request.RecordID = {static_cast<std::int32_t>(slot), 0};
        request.BeforeFirst = request.AfterLast = false;
        request.Result = grrFound;
    };
    // On an empty table every mode ends at once, and grmPrior also reports grrEndReached.
    if (recordCount_ == 0) {
        request.Result = grrEndReached;
        return;
    }
    switch (request.Mode) {
    case grmCurrent:
        if (IsLive(request.RecordID.Number))
            deliver(request.RecordID.Number);
        else
            request.Result = grrRecordNotFound;
        return;
    case grmNext: {
        if (request.AfterLast) {
            request.Result = grrEndReached;
            return;
        }
        // Moves from the current slot, or from the lower bound when before the first record, and
        // skips freed slots.
        std::int64_t slot = request.BeforeFirst ? minRecordNo_ : std::int64_t(request.RecordID.Number) + 1;
        // Clamps an ID below the lower bound, such as one left by deleting the first record.
        if (slot < minRecordNo_) slot = minRecordNo_;
        for (; slot <= maxRecordNo_; ++slot)
            if (IsLive(slot)) return deliver(slot);
        request.AfterLast = true;
        request.BeforeFirst = false;
        request.Result = grrEndReached;
        return;
    }
    case grmPrior: {
        if (request.BeforeFirst) {
            request.Result = grrBeginningReached;
            return;
        }
        std::int64_t slot = request.AfterLast ? maxRecordNo_ : std::int64_t(request.RecordID.Number) - 1;
        // Clamps an ID above the upper bound, such as one left by deleting the last record.
        if (slot > maxRecordNo_) slot = maxRecordNo_;
        for (; slot >= minRecordNo_; --slot)
            if (IsLive(slot)) return deliver(slot);
        request.BeforeFirst = true;
        request.AfterLast = false;
        request.Result = grrBeginningReached;
        return;
    }
    }
}

int TQORMemoryRecordManager::CompareRecordIDs(const TQORRecordID& id1, const TQORRecordID& id2) const {
    // Slot order is insertion order, because inserts always take a higher slot.
    return id1.Number < id2.Number ? -1 : id1.Number > id2.Number ? 1 : 0;
}

std::int64_t TQORMemoryRecordManager::GetApproxRecordNo(int, const TQORRecordID& recordID) {
    const std::int64_t slot = recordID.Number;
    if (recordCount_ == 0 || slot < minRecordNo_ || slot > maxRecordNo_) return -1;
    // A single record would make the span zero; that record is number 1.
    if (recordCount_ == 1) return 1;
    // The slot's share of the occupied span, scaled to the record count: stays within 1..count
    // however sparse the slots are.
    const double span = double(maxRecordNo_) - double(minRecordNo_);
    // Example: bounds 0 and 100, 51 records, slot 50: 50 / 100 x 50 = 25, plus 1 gives 26.
    const std::int64_t n = std::llround((double(slot) - minRecordNo_) / span * double(recordCount_ - 1)) + 1;
    return std::clamp<std::int64_t>(n, 1, recordCount_);
}

std::int64_t TQORMemoryRecordManager::RecordNoToSlot(std::int64_t n) const {
    if (n < 0 || n >= recordCount_) return -1;
    // With no deletes, slots 0 to count - 1 are all live, so the slot equals n.
    if (dense_) return n;
    // Whole bytes first (live slots are the clear bits), then bit by bit inside the last byte.
    std::int64_t remaining = n;
    for (std::size_t i = 0; i < deleted_.size(); ++i) {
        // Example: n = 5, with 3 live slots in byte 0 and 4 in byte 1: 5 - 3 leaves 2, so the
        // result is the third clear bit of byte 1.
        const int live = 8 - TQORBitsArray::BitsInByte(deleted_[i]);
        if (remaining < live) {
            for (int bit = 0; bit < 8; ++bit)
                if (((deleted_[i] >> bit) & 1) == 0 && remaining-- == 0) return std::int64_t(i) * 8 + bit;
        }
        remaining -= live;
    }
    return -1;
}

std::int64_t TQORMemoryRecordManager::SlotToRecordNo(std::int64_t slot) const {
    if (!IsLive(slot)) return -1;
    // While dense, slots are numbered from 1 in order.
    if (dense_) return slot + 1;
    std::int64_t count = 0;
    const std::size_t whole = std::size_t(slot / 8);
    for (std::size_t i = 0; i < whole; ++i)
        count += 8 - TQORBitsArray::BitsInByte(deleted_[i]);
    // upTo masks bits 0 to slot % 8 of the slot's own byte; for slot 11 it is 0x0F. The live bits
    // under it are added to the count from byte 0, and the live slot itself makes the result
    // 1-based.
    const std::uint8_t upTo = static_cast<std::uint8_t>((1u << (slot % 8 + 1)) - 1);
    count += (slot % 8 + 1) - TQORBitsArray::BitsInByte(deleted_[whole] & upTo);
    return count;
}

void TQORMemoryRecordManager::EmptyTable(int) {
    // Capacity 0 makes the next insert grow from nothing, and direct numbering starts again.
    records_.reset();
    deleted_.clear();
    recordCount_ = 0;
    capacity_ = minRecordNo_ = maxRecordNo_ = 0;
    dense_ = true;
    CountChange();
}
