/*
 * Builds and orders record-index keys. The constructor lays out one part per column back to back,
 * BuildKey fills the parts from a record buffer, and CompareKeys orders two keys part by part.
 * When a prefix that may have been cut cannot decide, CompareKeys stops with a truncated tie, and
 * ResolveTruncatedTie reads the full records through the reader and orders them with
 * CompareRecords.
 */
#include "engine/btree/QORRecordKeyRef.h"

#include <cstring>
#include <utility>

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDef.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "platform/os/QORCollation.h"

namespace {
// ComputeKeySize and the constructor both go through here, so the key size and the part layout see
// the same field lookups and the same errors.
const TQORFieldDef& ColumnField(const TQORFieldDefs& fieldDefs, const TQORIndexColumn& column) {
    const auto* field = static_cast<const TQORFieldDef*>(fieldDefs.FindByName(column.FieldName));
    if (!field) throw EQORException(20043, column.FieldName);
    if (QORIsBlobType(field->BaseType))
        throw EQORException(20295,
                            column.FieldName);
    return *field;
}

// Example: a 100-byte string column with MaxIndexedSize 40 is truncated; MaxIndexedSize 0 or 100
// or more keeps the whole field.
bool IsTruncated(const TQORFieldDef& field, const TQORIndexColumn& column) {
    return QORIsStringType(field.BaseType) && column.MaxIndexedSize > 0 &&
           field.MemoryDataSize > column.MaxIndexedSize;
}

// Bytes of a string value before its terminator, at most limit.
int StringLength(const std::uint8_t* data, int limit, bool wide) {
    // A wide scan stops at the first zero 2-byte unit; n + 1 < limit keeps both bytes of a unit
    // inside the limit, so with limit 7 the scan stops at 6 at the latest.
    if (!wide) return static_cast<int>(strnlen(reinterpret_cast<const char*>(data), std::size_t(limit)));
    int n = 0;
    while (n + 1 < limit && (data[n] != 0 || data[n + 1] != 0))
        n += 2;
    return n;
}

// The UTF-16 text of a wide string's first `length` bytes, which lie unaligned in a key.
std::u16string WideText(const std::uint8_t* data, int length) {
    // An odd length drops its last byte, since only whole UTF-16 units are copied.
    std::u16string text(std::size_t(length / 2), u'\0');
    std::memcpy(text.data(), data, std::size_t(length / 2) * 2);
    return text;
}

// How many bytes of a string value a truncated part keeps: at most limit, never splitting a
// UTF-8 sequence, a UTF-16 unit or a surrogate pair.
int CutLength(const std::uint8_t* data, int length, int limit, bool wide) {
    // Values within the limit are kept whole and are never cut.
    if (length <= limit) return length;
    if (wide) {
        // Rounds the limit down to whole units; if the last kept unit is a high surrogate, it is
        // dropped too. Example: limit 41 gives 40, and a high surrogate in bytes 38 and 39 leaves
        // 38.
        int n = limit & ~1;
        if (n >= 2) {
            const unsigned unit = data[n - 2] | (unsigned(data[n - 1]) << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF) n -= 2; // a high surrogate whose partner is cut off
        }
        return n;
    }
    // Here length > limit, so data[limit] is in range. Example: limit 5 with a 3-byte sequence in
    // bytes 3 to 5: bytes 5 and 4 are continuation bytes, byte 3 is not, so 3 bytes are kept.
    int n = limit;
    while (n > 0 && (data[n] & 0xC0) == 0x80) // data[n] starts the part that is cut off
        --n;
    return n;
}
} // namespace

// Must total the same part sizes the constructor lays out. Example: a 4-byte integer and a
// 100-byte string limited to 40 give (1 + 4) + (1 + 40 + 2) = 48.
int TQORRecordKeyRef::ComputeKeySize(const TQORFieldDefs& fieldDefs, const TQORIndexDef& indexDef) {
    int size = 0;
    for (const TQORIndexColumn& column : indexDef.Columns) {
        const TQORFieldDef& field = ColumnField(fieldDefs, column);
        size += 1 + (IsTruncated(field, column) ? column.MaxIndexedSize + 2 : field.MemoryDataSize);
    }
    return size;
}

// The lambda holds the table by reference, so the table must outlive this key description.
TQORRecordKeyRef::TQORRecordKeyRef(const TQORFieldDefs& fieldDefs, const TQORIndexDef& indexDef,
                                   TQORTableData& table)
    : TQORRecordKeyRef(fieldDefs, indexDef,
                       [&table](int sessionID, const TQORRecordID& id, std::uint8_t* buffer) {
                           return table.ReadRecord(sessionID, id, buffer);
                       }) {}

TQORRecordKeyRef::TQORRecordKeyRef(const TQORFieldDefs& fieldDefs, const TQORIndexDef& indexDef,
                                   TQORRecordReader reader)
    : TQORBTreeKeyRef(ComputeKeySize(fieldDefs, indexDef), QOR_RECORD_ID_SIZE,
                      static_cast<int>(indexDef.Columns.size())),
      reader_(std::move(reader)), recordSize_(fieldDefs.MemoryRecordSize()) {
    // Offsets accumulate PartSize, so the parts lie back to back in column order and end at the
    // size passed to the base class.
    int offset = 0;
    for (const TQORIndexColumn& column : indexDef.Columns) {
        const TQORFieldDef& field = ColumnField(fieldDefs, column);
        TQORRecordKeyPart part;
        part.KeyOffset = offset;
        part.FieldOffset = field.MemoryOffset;
        part.FieldNo = fieldDefs.IndexOfName(field.Name);
        part.FullDataSize = field.MemoryDataSize;
        part.Truncated = IsTruncated(field, column);
        part.DataType = field.BaseType;
        part.Descending = column.Descending;
        part.CaseInsensitive = column.CaseInsensitive;
        if (part.Truncated) {
            const bool wide = QORIsWideType(field.BaseType);
            // Example: a narrow limit of 40 keeps 40 bytes with TieLength 37; a wide limit of 41
            // keeps 40 with TieLength 38; the max keeps TieLength at least one unit for tiny
            // limits.
            part.StoredLimit = wide ? column.MaxIndexedSize & ~1 : column.MaxIndexedSize;
            // A cut drops at most one character: 3 bytes of a UTF-8 sequence, or a surrogate pair.
            part.TieLength = std::max(wide ? 2 : 1, part.StoredLimit - (wide ? 2 : 3));
            // The part reserves MaxIndexedSize bytes even when StoredLimit is rounded down, and
            // the 2 trailing bytes stay zero from BuildKey's memset, giving the terminator.
            part.PartSize = 1 + column.MaxIndexedSize + 2;
        } else {
            part.PartSize = 1 + field.MemoryDataSize;
        }
        offset += part.PartSize;
        parts_.push_back(part);
    }
}

void TQORRecordKeyRef::BuildKey(const std::uint8_t* recordBuffer, std::uint8_t* key) const {
    // Zeroing first leaves a null part's data and every byte after a cut prefix at zero, so equal
    // values build identical keys.
    std::memset(key, 0, std::size_t(KeySize()));
    for (const TQORRecordKeyPart& part : parts_) {
        std::uint8_t* out = key + part.KeyOffset;
        // A null part is only its flag byte set to 1; its data bytes stay zero.
        if (IsFieldNull(part.FieldNo, recordBuffer)) {
            out[0] = 1;
            continue;
        }
        const std::uint8_t* data = recordBuffer + part.FieldOffset;
        if (part.Truncated) {
            const bool wide = QORIsWideType(part.DataType);
            // The length is measured within the whole field, then cut to at most StoredLimit
            // bytes.
            const int length = StringLength(data, part.FullDataSize, wide);
            std::memcpy(out + 1, data, std::size_t(CutLength(data, length, part.StoredLimit, wide)));
        } else {
            std::memcpy(out + 1, data, std::size_t(part.FullDataSize));
        }
    }
}

// Compares raw bytes, which is stricter than collation equality: case-insensitively equal values
// with different bytes count as changed. A null field's data bytes are ignored.
bool TQORRecordKeyRef::SameKeyColumns(const std::uint8_t* record1, const std::uint8_t* record2) const {
    for (const TQORRecordKeyPart& part : parts_) {
        const bool null = IsFieldNull(part.FieldNo, record1);
        if (null != IsFieldNull(part.FieldNo, record2)) return false;
        if (!null && std::memcmp(record1 + part.FieldOffset, record2 + part.FieldOffset,
                                 std::size_t(part.FullDataSize)) != 0)
            return false;
    }
    return true;
}

bool TQORRecordKeyRef::PrefixMayBeCut(const TQORRecordKeyPart& part, const std::uint8_t* data) const {
    // A cut keeps at least StoredLimit minus one character's bytes, so a shorter prefix is the
    // whole value. Example: StoredLimit 40, TieLength 37: a 20-byte prefix is whole, a 38-byte one
    // may be cut.
    return StringLength(data, part.StoredLimit, QORIsWideType(part.DataType)) >= part.TieLength;
}

int TQORRecordKeyRef::ComparePrefixes(const TQORRecordKeyPart& part, const std::uint8_t* data1, bool cut1,
                                      const std::uint8_t* data2, bool cut2) const {
    const bool wide = QORIsWideType(part.DataType);
    const int length1 = StringLength(data1, part.StoredLimit, wide);
    const int length2 = StringLength(data2, part.StoredLimit, wide);
    // Byte-identical prefixes give 0 without consulting the collation; in CompareKeys that becomes
    // a truncated tie.
    if (length1 == length2 && std::memcmp(data1, data2, std::size_t(length1)) == 0) return 0;
    int c;
    if (wide) {
        c = TQORCollation::ComparePrefixes(WideText(data1, length1), cut1, WideText(data2, length2), cut2);
    } else {
        c = TQORCollation::ComparePrefixes(
            std::string_view(reinterpret_cast<const char*>(data1), std::size_t(length1)), cut1,
            std::string_view(reinterpret_cast<const char*>(data2), std::size_t(length2)), cut2);
    }
    // The collation result is for ascending order; a descending part flips it here, as
    // CompareWhole does.
    return part.Descending ? -c : c;
}

int TQORRecordKeyRef::CompareWhole(const TQORRecordKeyPart& part, const std::uint8_t* data1,
                                   const std::uint8_t* data2) const {
    // For a part that was not cut, the whole stored data region is compared: the full field, or a
    // truncated part's prefix with its zero tail.
    const int dataSize = part.PartSize - 1;
    const int c = QORThreeWay(CompareBuffers(data1, dataSize, part.DataType, data2, dataSize, part.DataType,
                                             part.CaseInsensitive, part.CompareLength, false, false));
    return part.Descending ? -c : c;
}

int TQORRecordKeyRef::CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2, int parts,
                                  bool& truncatedTie) const {
    truncatedTie = false;
    // Parts beyond the column count are ignored; zero or fewer parts compare nothing and give 0.
    const int count = std::min(parts, static_cast<int>(parts_.size()));
    for (int i = 0; i < count; ++i) {
        const TQORRecordKeyPart& part = parts_[std::size_t(i)];
        const std::uint8_t* p1 = key1 + part.KeyOffset;
        const std::uint8_t* p2 = key2 + part.KeyOffset;
        if (p1[0] != 0 || p2[0] != 0) {
            // A null sorts before every value (after them in a descending column); nulls are equal.
            if (p1[0] != 0 && p2[0] != 0) continue;
            // Example: key1 null and key2 a value give -1 in an ascending part, +1 in a descending
            // one.
            const int c = p1[0] != 0 ? -1 : 1;
            return part.Descending ? -c : c;
        }
        // A truncated part counts as cut only when its stored prefix reaches TieLength.
        const bool cut1 = part.Truncated && PrefixMayBeCut(part, p1 + 1);
        const bool cut2 = part.Truncated && PrefixMayBeCut(part, p2 + 1);
        if (!cut1 && !cut2) {
            // Whole values, compared as they always were: stored files rely on this order.
            if (const int c = CompareWhole(part, p1 + 1, p2 + 1); c != 0) return c;
            continue;
        }
        // A prefix that may have been cut orders as its whole value does, or not at all: it
        // decides only what every continuation would decide too. Whatever it leaves open (equal
        // prefixes, or accent, case or a character at the cut that what follows could outweigh)
        // is a tie that only the full values can break, before any later part.
        if (const int c = ComparePrefixes(part, p1 + 1, cut1, p2 + 1, cut2); c != 0) return c;
        truncatedTie = true;
        return 0;
    }
    // Every compared part was equal and none was cut, so the keys are equal without a tie.
    return 0;
}

int TQORRecordKeyRef::CompareRecords(const std::uint8_t* record1, const std::uint8_t* record2,
                                     int parts) const {
    // Reads each column's full field from the record buffers and hands the null flags to
    // CompareBuffers, so the order of nulls comes from there.
    const int count = std::min(parts, static_cast<int>(parts_.size()));
    for (int i = 0; i < count; ++i) {
        const TQORRecordKeyPart& part = parts_[std::size_t(i)];
        int c = QORThreeWay(CompareBuffers(
            record1 + part.FieldOffset, part.FullDataSize, part.DataType, record2 + part.FieldOffset,
            part.FullDataSize, part.DataType, part.CaseInsensitive, part.CompareLength,
            IsFieldNull(part.FieldNo, record1), IsFieldNull(part.FieldNo, record2)));
        if (part.Descending) c = -c;
        if (c != 0) return c;
    }
    return 0;
}

void TQORRecordKeyRef::ReadRecord(int sessionID, const std::uint8_t* recordID, std::uint8_t* buffer) const {
    // A reader that reports no record fails with 20170 rather than comparing an unfilled buffer.
    if (!reader_(sessionID, TQORRecordID::Read(recordID), buffer))
        throw EQORException(20170);
}

int TQORRecordKeyRef::ResolveTruncatedTie(const TQORBTreeSearchKey& search, const std::uint8_t*,
                                          const std::uint8_t* entryRecordID) const {
    // Without a context the session is -2 and there is no search record buffer.
    const auto* context = static_cast<const TQORRecordKeyContext*>(search.context);
    const int sessionID = context ? context->sessionID : -2;
    TQORBuffer searchRecord;
    const std::uint8_t* searchBuffer = context ? context->recordBuffer : nullptr;
    // With neither a record buffer nor a record ID the tie stays 0, and the entry counts as equal
    // to the search key.
    if (!searchBuffer) {
        if (!search.recordID) return 0;
        searchRecord = QORAllocateBuffer(std::size_t(recordSize_), true);
        ReadRecord(sessionID, search.recordID, searchRecord.get());
        searchBuffer = searchRecord.get();
    }
    // Both records are compared over search.parts columns, so the earlier parts that tied on their
    // keys are also ordered on full values; a negative result puts the search before the entry.
    const TQORBuffer entryRecord = QORAllocateBuffer(std::size_t(recordSize_), true);
    ReadRecord(sessionID, entryRecordID, entryRecord.get());
    return CompareRecords(searchBuffer, entryRecord.get(), search.parts);
}
