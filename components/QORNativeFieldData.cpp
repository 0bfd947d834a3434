/*
 * Converts one field value at a time between a cursor's record buffer and the dataset framework's
 * native buffer forms. Both directions look up the field definition, find the field's slot at
 * MemoryOffset in the record, and keep NULL in the record's null flags. They convert the types
 * whose layouts differ and pass every other type to GetFieldData or SetFieldData. Values move
 * through the memcpy-based Load and Store, so neither the slot nor the caller's buffer has to be
 * aligned.
 */
#include "components/QORNativeFieldData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORRecordBuffer.h"

namespace {
// Reading through memcpy works at any address, where dereferencing a cast pointer would need
// alignment.
template <typename T> T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> void Store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
} // namespace

bool QORReadNativeField(const TQORFieldDefs& fields, std::int32_t fieldNo, const std::uint8_t* record,
                        void* destination) {
    const TQORFieldDef& field = fields.Field(fieldNo);
    if (IsFieldNull(fieldNo, record)) return false;
    const std::uint8_t* slot = record + field.MemoryOffset;
    // A date or datetime whose first 32 bits equal QOR_EMPTY_DATE reads like NULL, even though its
    // null flag is clear.
    if ((field.BaseType == bdtDate || field.BaseType == bdtDateTime) &&
        Load<std::int32_t>(slot) == QOR_EMPTY_DATE)
        return false;
    // With no destination the call only reports whether the field holds a value.
    if (!destination) return true;
    switch (field.FieldType) {
    case fdtByte:
        Store<std::uint16_t>(destination, slot[0]);
        return true;
    case fdtAutoincShortInt:
        // The signed byte is sign-extended, so a stored 0xFF reads as -1, while the unsigned
        // auto-increment byte below reads as 255.
        Store<std::int32_t>(destination, Load<std::int8_t>(slot));
        return true;
    case fdtAutoincByte:
        Store<std::int32_t>(destination, slot[0]);
        return true;
    case fdtAutoincSmallInt:
        Store<std::int32_t>(destination, Load<std::int16_t>(slot));
        return true;
    case fdtAutoincWord:
        Store<std::int32_t>(destination, Load<std::uint16_t>(slot));
        return true;
    case fdtDateTime:
    case fdtTimestamp: {
        // Day 2 with 500 ms becomes 2 * QOR_MS_PER_DAY + 500.
        const auto day = Load<std::int32_t>(slot), ms = Load<std::int32_t>(slot + 4);
        Store<double>(destination, static_cast<double>(day) * QOR_MS_PER_DAY + ms);
        return true;
    }
    case fdtBytes:
        std::memcpy(destination, slot, static_cast<std::size_t>(field.Size));
        return true;
    case fdtVarBytes: {
        // The record keeps no length: the whole slot is the value.
        Store<std::uint16_t>(destination, static_cast<std::uint16_t>(field.Size));
        // The destination needs room for 2 + Size bytes.
        std::memcpy(static_cast<std::uint8_t*>(destination) + 2, slot, static_cast<std::size_t>(field.Size));
        return true;
    }
    default:
        return GetFieldData(fieldNo, fields, destination, record);
    }
}

void QORWriteNativeField(const TQORFieldDefs& fields, std::int32_t fieldNo, std::uint8_t* record,
                         const void* source) {
    const TQORFieldDef& field = fields.Field(fieldNo);
    // Only the null flag is set, and the slot's bytes are left as they were.
    if (!source) {
        SetFieldNull(true, fieldNo, record);
        return;
    }
    std::uint8_t* slot = record + field.MemoryOffset;
    const auto stored = [&] { SetFieldNull(false, fieldNo, record); };
    switch (field.FieldType) {
    case fdtByte:
        // Only the low byte is kept, so 0x1234 stores 0x34.
        slot[0] = static_cast<std::uint8_t>(Load<std::uint16_t>(source));
        return stored();
    case fdtAutoincShortInt:
    case fdtAutoincByte:
        slot[0] = static_cast<std::uint8_t>(Load<std::int32_t>(source));
        return stored();
    case fdtAutoincSmallInt:
    case fdtAutoincWord:
        Store<std::uint16_t>(slot, static_cast<std::uint16_t>(Load<std::int32_t>(source)));
        return stored();
    case fdtDateTime:
    case fdtTimestamp: {
        const double value = Load<double>(source);
        // The cast truncates toward zero, so the correction below rounds the day down. For -1 ms
        // the day starts at 0, 0 > -1 lowers it to -1, and ms becomes QOR_MS_PER_DAY - 1, which
        // keeps ms within one day.
        auto day = static_cast<std::int64_t>(value / QOR_MS_PER_DAY);
        if (static_cast<double>(day) * QOR_MS_PER_DAY > value) --day;
        const auto ms = static_cast<std::int32_t>(value - static_cast<double>(day) * QOR_MS_PER_DAY);
        Store<std::int32_t>(slot, static_cast<std::int32_t>(day));
        Store<std::int32_t>(slot + 4, ms);
        return stored();
    }
    case fdtBytes:
        // Zeroing all of MemoryDataSize first leaves any bytes past Size as zero.
        std::memset(slot, 0, static_cast<std::size_t>(field.MemoryDataSize));
        std::memcpy(slot, source, static_cast<std::size_t>(field.Size));
        return stored();
    case fdtVarBytes: {
        // The length prefix is capped at Size, so a prefix of 300 with a Size of 200 copies 200
        // bytes and zeros the rest. A read then reports Size as the length.
        const auto length = std::min<std::int32_t>(Load<std::uint16_t>(source), field.Size);
        std::memset(slot, 0, static_cast<std::size_t>(field.MemoryDataSize));
        std::memcpy(slot, static_cast<const std::uint8_t*>(source) + 2, static_cast<std::size_t>(length));
        return stored();
    }
    default:
        SetFieldData(fieldNo, fields, source, record);
    }
}
