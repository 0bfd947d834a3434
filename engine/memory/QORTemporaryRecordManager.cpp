/*
 * Stores a temporary table's records in insertion order, with the record number as the record ID.
 * Numbers below the memory limit (or all, when in memory) are copied into a growing array; later
 * ones collect in a write buffer that Flush appends to a spill file. Reads flush first, so a
 * buffered record is always found in the file. GetRecord steps through numbers using the request's
 * BeforeFirst and AfterLast flags.
 */
#include "engine/memory/QORTemporaryRecordManager.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORException.h"

TQORTemporaryRecordManager::TQORTemporaryRecordManager(std::int32_t recordSize, std::int32_t growthStep,
                                                       std::int32_t writeBufferRecords, bool inMemory)
    : TQORBaseRecordManager(recordSize), recordSize_(recordSize), growthStep_(std::max(1, growthStep)),
      inMemory_(inMemory), writeCapacity_(std::max(1, writeBufferRecords)) {
    if (recordSize <= 0) throw EQORException(10124, recordSize);
    // Example: with 1 GiB available and 100-byte records the limit is 107374182 / 100 = 1073741
    // records.
    memoryRecordLimit_ = static_cast<std::int64_t>(TQORMemoryManager::Instance().AvailableMemory() / 10 /
                                                   std::uint64_t(recordSize));
    writeBuffer_ = QORAllocateBuffer(std::size_t(writeCapacity_) * std::size_t(recordSize_));
}

void TQORTemporaryRecordManager::EmptyTable(int) {
    // The memory limit is kept, so the next records fill the array again from number 0.
    records_.reset();
    capacity_ = 0;
    buffered_ = 0;
    spill_.Close();
    recordCount_ = 0;
    CountChange();
}

bool TQORTemporaryRecordManager::InsertRecord(int, const std::uint8_t* buffer, TQORRecordID& recordID) {
    const std::int64_t n = recordCount_;
    if (InArray(n)) {
        if (n >= capacity_) {
            std::int64_t capacity = capacity_ + growthStep_;
            // The array never grows past the memory limit unless the table is in memory, since
            // later numbers go to the file.
            if (!inMemory_) capacity = std::min(capacity, memoryRecordLimit_);
            void* grown = TQORMemoryManager::Instance().Reallocate(
                records_.get(), std::size_t(capacity) * std::size_t(recordSize_));
            // Reallocate already owns the old block, so the buffer gives it up before taking the
            // grown one.
            records_.release();
            records_.reset(static_cast<std::uint8_t*>(grown));
            capacity_ = capacity;
        }
        std::memcpy(records_.get() + n * recordSize_, buffer, std::size_t(recordSize_));
    } else {
        // The buffer is written out only when full, so a spill write covers writeCapacity_ records
        // at once.
        if (buffered_ == writeCapacity_) Flush();
        std::memcpy(writeBuffer_.get() + std::int64_t(buffered_) * recordSize_, buffer,
                    std::size_t(recordSize_));
        ++buffered_;
    }
    recordID = TQORRecordID::From48(std::uint64_t(n));
    ++recordCount_;
    CountChange();
    return true;
}

void TQORTemporaryRecordManager::Flush() {
    if (buffered_ == 0) return;
    if (buffered_ > writeCapacity_)
        throw EQORException(10126, buffered_, writeCapacity_);
    if (!spill_.IsOpen() && spill_.CreateTemporary("QOR", false) != 0)
        throw EQORException(10125);
    // Buffered records are the last ones inserted; with limit 100, 105 records and 5 buffered,
    // they start at file record 0.
    const std::int64_t offset = (recordCount_ - memoryRecordLimit_ - buffered_) * recordSize_;
    if (spill_.Write(writeBuffer_.get(), offset, std::int64_t(buffered_) * recordSize_) != 0)
        throw EQORException(10125);
    buffered_ = 0;
}

void TQORTemporaryRecordManager::ReadRecord(std::int64_t n, std::uint8_t* buffer) {
    if (InArray(n)) {
        std::memcpy(buffer, records_.get() + n * recordSize_, std::size_t(recordSize_));
        return;
    }
    // Flushing first puts every buffered record on file, so the offset below can be read whatever
    // n is.
    Flush();
    if (spill_.Read(buffer, (n - memoryRecordLimit_) * recordSize_, recordSize_) != 0)
        throw EQORException(10127);
}

void TQORTemporaryRecordManager::GetRecord(int, TQORRecordRequest& request) {
    if (recordCount_ == 0) {
        request.Result = grrEndReached;
        return;
    }
    const std::int64_t current = static_cast<std::int64_t>(request.RecordID.As48());
    std::int64_t n;
    switch (request.Mode) {
    case grmCurrent:
        if (current >= recordCount_) {
            request.Result = grrRecordNotFound;
            return;
        }
        n = current;
        break;
    case grmNext:
        // From BeforeFirst the next record is 0; past the last record the request ends up
        // AfterLast.
        if (request.AfterLast || (!request.BeforeFirst && current + 1 >= recordCount_)) {
            request.AfterLast = true;
            request.BeforeFirst = false;
            request.Result = grrEndReached;
            return;
        }
        n = request.BeforeFirst ? 0 : current + 1;
        break;
    default:
        if (request.BeforeFirst || (!request.AfterLast && current == 0)) {
            request.BeforeFirst = true;
            request.AfterLast = false;
            request.Result = grrBeginningReached;
            return;
        }
        // Any other mode steps back; a current number beyond the end is clamped, so with 3 records
        // and current 5 it returns record 2.
        n = request.AfterLast ? recordCount_ - 1 : std::min(current, recordCount_) - 1;
    }
    if (request.RecordBuffer) ReadRecord(n, request.RecordBuffer);
    request.RecordID = TQORRecordID::From48(std::uint64_t(n));
    request.BeforeFirst = request.AfterLast = false;
    request.Result = grrFound;
}

int TQORTemporaryRecordManager::CompareRecordIDs(const TQORRecordID& id1, const TQORRecordID& id2) const {
    const std::uint64_t a = id1.As48(), b = id2.As48();
    return a < b ? -1 : a > b ? 1 : 0;
}

std::int64_t TQORTemporaryRecordManager::GetApproxRecordNo(int, const TQORRecordID& recordID) {
    const auto n = static_cast<std::int64_t>(recordID.As48());
    // Record numbers are 1-based: ID 0 gives 1, and an ID at or past the count gives -1.
    return n < recordCount_ ? n + 1 : -1;
}
