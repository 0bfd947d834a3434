/*
 * Implements the field manager's auto-increment sequences and defaults over a record buffer.
 * TypeRange and ReadSlot bound and read a column's integer slot, and PutInt64/GetInt64 move 64-bit
 * values least significant byte first. lastValues_ holds one last value per field: LoadFromStream
 * and ResetAutoincState size and seed it, WriteAutoincState and ReadAutoincState carry it as a
 * 4-byte count followed by 8-byte values, and NextAutoincValue advances it within the column's
 * range. FillAutoincFields draws new values through NextAutoincValueForSession so the session also
 * learns them, while ApplyDefaults writes converted default values into slots.
 */
#include "engine/core/QORBaseFieldManager.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"

namespace {

struct Range {
    std::int64_t min, max;
};

// Only the six fixed-width integer types get a narrower range. Every other base type falls back to
// the full int64 range, so for those types only the field's own maximum and the addition overflow
// check bound a sequence.
Range TypeRange(TQORBaseDataType type) {
    switch (type) {
    case bdtShortInt:
        return {INT8_MIN, INT8_MAX};
    case bdtSmallInt:
        return {INT16_MIN, INT16_MAX};
    case bdtInteger:
        return {INT32_MIN, INT32_MAX};
    case bdtByte:
        return {0, UINT8_MAX};
    case bdtWord:
        return {0, UINT16_MAX};
    case bdtCardinal:
        return {0, UINT32_MAX};
    default:
        return {INT64_MIN, INT64_MAX};
    }
}

// The slot value widened to 64 bits: sign-extended for signed types, zero-extended otherwise,
// so that an explicit -1 stays -1 instead of becoming 4294967295.
std::int64_t ReadSlot(const std::uint8_t* slot, TQORBaseDataType type) {
    switch (type) {
    case bdtShortInt:
        return static_cast<std::int8_t>(slot[0]);
    case bdtByte:
        return slot[0];
    case bdtSmallInt: {
        std::int16_t v;
        std::memcpy(&v, slot, 2);
        return v;
    }
    case bdtWord: {
        std::uint16_t v;
        std::memcpy(&v, slot, 2);
        return v;
    }
    case bdtInteger: {
        std::int32_t v;
        std::memcpy(&v, slot, 4);
        return v;
    }
    case bdtCardinal: {
        std::uint32_t v;
        std::memcpy(&v, slot, 4);
        return v;
    }
    // Any other type is read as 8 bytes, so its slot must be at least 8 bytes wide.
    default: {
        std::int64_t v;
        std::memcpy(&v, slot, 8);
        return v;
    }
    }
}

// Writes the least significant byte first whatever the host order: 0x0102 becomes the bytes 02 01
// 00 00 00 00 00 00.
void PutInt64(std::uint8_t* p, std::int64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
}

// Inverse of PutInt64. It assembles the value in unsigned arithmetic so that shifting into the top
// bit is well defined, then reinterprets the result as signed.
std::int64_t GetInt64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return static_cast<std::int64_t>(v);
}

// Raised when fewer than count bytes remain after position in a buffer of size bytes.
[[noreturn]] void ShortBuffer(int code, std::int32_t position, std::int32_t size, std::int32_t count) {
    throw EQORException(code, QORErrorTexts::kCannotReadFromStreamPositionD,
        position, size, count, 0);
}

} // namespace

// Offsets must exist before any slot is addressed through MemoryOffset. The auto-increment state
// is reset so that lastValues_ has exactly one entry per newly loaded field, which CheckFieldNo
// and ReadAutoincState rely on.
void TQORBaseFieldManager::LoadFromStream(TQORStream& stream) {
    fieldDefs_.LoadFromStream(stream);
    fieldDefs_.CalcOffsets();
    ResetAutoincState();
}

void TQORBaseFieldManager::ResetAutoincState() {
    // assign resizes the vector to the field count and zeroes every entry; auto-increment fields
    // then take their initial value. With initial 0 and step 1, the first NextAutoincValue returns
    // 1.
    lastValues_.assign(static_cast<std::size_t>(fieldDefs_.Count()), 0);
    for (std::int32_t i = 0; i < fieldDefs_.Count(); ++i)
        if (QORIsAutoincFieldType(fieldDefs_.Field(i).FieldType))
            lastValues_[static_cast<std::size_t>(i)] = fieldDefs_.Field(i).AutoincInitialValue;
}

void TQORBaseFieldManager::WriteAutoincState(std::uint8_t* buffer, std::int32_t bufferSize,
                                             std::int32_t& position) const {
    if (!buffer) throw EQORException(30407);
    // Four bytes must remain at position for the count.
    if (position < 0 || position > bufferSize - 4) ShortBuffer(30408, position, bufferSize, 4);
    const auto count = static_cast<std::int32_t>(lastValues_.size());
    for (int i = 0; i < 4; ++i)
        buffer[position + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (8 * i));
    position += 4;
    // The product is formed in 64 bits so that a large count cannot overflow before the
    // comparison; three fields need 24 bytes after the count.
    if (static_cast<std::int64_t>(count) * 8 > bufferSize - position)
        ShortBuffer(30409, position, bufferSize, count * 8);
    for (const auto v : lastValues_) {
        PutInt64(buffer + position, v);
        position += 8;
    }
}

void TQORBaseFieldManager::ReadAutoincState(const std::uint8_t* buffer, std::int32_t bufferSize,
                                            std::int32_t& position) {
    if (!buffer) throw EQORException(30410);
    if (position < 0 || position > bufferSize - 4) ShortBuffer(30411, position, bufferSize, 4);
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= static_cast<std::uint32_t>(buffer[position + i]) << (8 * i);
    // The stored count is reinterpreted as signed, so a raw value above INT32_MAX becomes negative
    // and fails the count check below.
    const auto count = static_cast<std::int32_t>(raw);
    position += 4;
    // A state of a different shape than the fields cannot be matched to them.
    if (count != fieldDefs_.Count())
        throw EQORException(30412, count,
                            fieldDefs_.Count());
    if (static_cast<std::int64_t>(count) * 8 > bufferSize - position)
        ShortBuffer(30413, position, bufferSize, count * 8);
    // Fills lastValues_ in stored order, one 8-byte value per entry.
    for (auto& v : lastValues_) {
        v = GetInt64(buffer + position);
        position += 8;
    }
}

bool TQORBaseFieldManager::HasBlobFields() const {
    for (std::int32_t i = 0; i < fieldDefs_.Count(); ++i)
        if (QORIsBlobType(fieldDefs_.Field(i).BaseType)) return true;
    return false;
}

// The second check protects lastValues_ when it is shorter than the field list, which the mutable
// FieldDefs() accessor makes possible.
void TQORBaseFieldManager::CheckFieldNo(std::int32_t fieldNo) const {
    if (fieldNo < 0 || fieldNo >= fieldDefs_.Count())
        throw EQORException(30402, fieldNo);
    if (static_cast<std::size_t>(fieldNo) >= lastValues_.size())
        throw EQORException(30403, fieldNo);
}

// A zero increment counts as 1, and a nonzero AutoincMaxValue is capped at the type's maximum.
// Example: a bdtByte field with last 250 and step 10 gives 260, which exceeds 255. A non-cycling
// field then throws 20160 and a cycling one restarts at AutoincMinValue. last changes only after
// these checks, so a throw leaves it as it was.
std::int64_t TQORBaseFieldManager::NextAutoincValue(std::int32_t fieldNo) {
    CheckFieldNo(fieldNo);
    const auto& field = fieldDefs_.Field(fieldNo);
    auto& last = lastValues_[static_cast<std::size_t>(fieldNo)];
    const std::int64_t step = field.AutoincIncrement == 0 ? 1 : field.AutoincIncrement;
    const auto range = TypeRange(field.BaseType);
    const std::int64_t max =
        field.AutoincMaxValue != 0 ? std::min(field.AutoincMaxValue, range.max) : range.max;
    std::int64_t next = 0;
    // The compiler builtin catches int64 wraparound, which the range comparisons alone would miss
    // for full-width types.
    const bool overflow = __builtin_add_overflow(last, step, &next);
    if (overflow || next > max || next < range.min) {
        if (!field.AutoincCycled)
            throw EQORException(20160, field.Name);
        // On a cycle the value is AutoincMinValue itself, not AutoincMinValue plus step.
        next = field.AutoincMinValue;
    }
    last = next;
    return last;
}

// Advances the table value and also stores it in the session under the field's ObjectID, so
// LastAutoincValue for that session returns it. With a null session only the table value moves.
std::int64_t TQORBaseFieldManager::NextAutoincValueForSession(TQORSequenceSession* session,
                                                              std::int32_t fieldNo) {
    const auto value = NextAutoincValue(fieldNo);
    if (session) session->SetSequenceValue(fieldDefs_.Field(fieldNo).ObjectID, value);
    return value;
}

std::int64_t TQORBaseFieldManager::LastAutoincValue(const TQORSequenceSession* session,
                                                    std::int32_t fieldNo) const {
    CheckFieldNo(fieldNo);
    const auto& field = fieldDefs_.Field(fieldNo);
    // The session's own value wins. When the session has none and RequiresSequenceValue is true,
    // 30012 is raised instead of falling back to lastValues_.
    if (session) {
        if (const auto v = session->SequenceValue(field.ObjectID)) return *v;
        if (session->RequiresSequenceValue())
            throw EQORException(30012,
                                field.Name);
    }
    return lastValues_[static_cast<std::size_t>(fieldNo)];
}

// Example: with last 5 and step 1, a record that supplies 9 sets last to 9, and a later null slot
// receives 10. An explicit value of 3 leaves last at 5.
void TQORBaseFieldManager::FillAutoincFields(TQORSequenceSession* session, std::uint8_t* recordBuffer) {
    for (std::int32_t i = 0; i < fieldDefs_.Count(); ++i) {
        const auto& field = fieldDefs_.Field(i);
        if (!QORIsAutoincFieldType(field.FieldType)) continue;
        std::uint8_t* slot = recordBuffer + field.MemoryOffset;
        if (IsFieldNull(i, recordBuffer)) {
            // The value lies within the column's range, so its low bytes are the value itself.
            const auto value = NextAutoincValueForSession(session, i);
            std::uint8_t bytes[8];
            PutInt64(bytes, value);
            // Copying MemoryDataSize low bytes of the little-endian encoding fits the value to the
            // column width: 300 in a 2-byte slot is stored as 2C 01.
            std::memcpy(slot, bytes, static_cast<std::size_t>(field.MemoryDataSize));
            SetFieldNull(false, i, recordBuffer);
            continue;
        }
        // ReadSlot sign-extends, so an explicit -1 in a bdtInteger column compares as -1 and does
        // not raise last.
        const auto value = ReadSlot(slot, field.BaseType);
        auto& last = lastValues_[static_cast<std::size_t>(i)];
        if (value > last) {
            last = value;
            if (session) session->SetSequenceValue(field.ObjectID, value);
        }
    }
}

// The null test on DefaultValue decides whether a field has a default at all. When it has one, a
// DefaultExpression, if present, supplies the value instead of the constant. The slot is written
// whether or not the record already holds a value.
void TQORBaseFieldManager::ApplyDefaults(TQORSequenceSession* /*session*/, std::uint8_t* recordBuffer) {
    for (std::int32_t i = 0; i < fieldDefs_.Count(); ++i) {
        const auto& field = fieldDefs_.Field(i);
        // A BLOB slot holds a reference that only the BLOB manager can make: no defaults there.
        if (field.DefaultValue().IsNull() || QORIsBlobType(field.BaseType)) continue;
        TQORVariant value =
            field.DefaultExpression() ? field.DefaultExpression()->Evaluate() : field.DefaultValue();
        value.ConvertTo(field.BaseType);
        // A conversion that ends in null leaves both the slot and its null flag untouched.
        if (value.IsNull()) continue;
        QORStoreValueInSlot(field, value, recordBuffer);
        SetFieldNull(false, i, recordBuffer);
    }
}
