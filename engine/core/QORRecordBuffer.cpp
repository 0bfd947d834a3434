/*
 * Reads and writes field values in a record buffer whose first bytes hold the null bitmap and
 * whose fields sit at each definition's MemoryOffset. GetFieldData and SetFieldData convert
 * between slot formats and the wider component-layer formats for SHORTINT, CARDINAL, SINGLE and
 * EXTENDED, and copy other types byte for byte. Text goes through StoreText, which cuts at a
 * character boundary. SetFieldData clears the null bit only after the slot is filled, so a failing
 * conversion leaves the field's null state as it was.
 */
#include "engine/core/QORRecordBuffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/core/QORException.h"
#include "engine/core/QORExtended.h"
#include "engine/core/QORTypeCatalogue.h"
#include "platform/os/QORTextEncoding.h"

namespace {

// Raises 30051 naming the value's base type and the field's type.
[[noreturn]] void DoesNotFit(TQORBaseDataType from, const TQORFieldDef& field) {
    throw EQORException(30051, TQORTypeCatalogue::BaseTypeName(from),
                        TQORTypeCatalogue::FieldTypeName(field.FieldType));
}

// Copies the bytes, so a slot at any offset can be read without depending on its alignment for T.
template <typename T> T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Writes text into a slot of slotBytes bytes: the longest prefix that fits with its terminator
// and ends on a character boundary, zero-filled behind.
void StoreText(std::uint8_t* slot, std::int32_t slotBytes, const void* text, std::size_t textBytes,
               bool wide) {
    // Zero-filling first leaves the terminator and the padding in place. A wide text gets
    // slotBytes / 2 - 1 units: a 10-byte slot takes at most 4 UTF-16 units and a 2-byte
    // terminator.
    std::memset(slot, 0, static_cast<std::size_t>(slotBytes));
    if (wide) {
        const std::u16string_view units(static_cast<const char16_t*>(text), textBytes / 2);
        const auto n = TQORTextEncoding::FittingPrefix(units, static_cast<std::size_t>(slotBytes / 2 - 1));
        std::memcpy(slot, units.data(), n * 2);
    } else {
        const std::string_view chars(static_cast<const char*>(text), textBytes);
        const auto n = TQORTextEncoding::FittingPrefix(chars, static_cast<std::size_t>(slotBytes - 1));
        std::memcpy(slot, chars.data(), n);
    }
}

// Byte length of a terminated text, capped at limit. Wide text is scanned in 2-byte steps up to a
// zero unit: with no terminator a limit of 8 gives 8 and a limit of 7 gives 6, so an odd trailing
// byte is never counted.
std::size_t TextBytes(const void* p, std::int32_t limit, bool wide) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (!wide) return strnlen(static_cast<const char*>(p), static_cast<std::size_t>(limit));
    std::int32_t i = 0;
    while (i + 1 < limit && (b[i] | b[i + 1]) != 0)
        i += 2;
    return static_cast<std::size_t>(i);
}

} // namespace

bool IsFieldNull(std::int32_t fieldNo, const std::uint8_t* recordBuffer) {
    // Field 10 is bit 2 of byte 1.
    return (recordBuffer[fieldNo / 8] >> (fieldNo % 8)) & 1;
}

void SetFieldNull(bool isNull, std::int32_t fieldNo, std::uint8_t* recordBuffer) {
    const auto bit = static_cast<std::uint8_t>(1u << (fieldNo % 8));
    if (isNull)
        recordBuffer[fieldNo / 8] |= bit;
    else
        recordBuffer[fieldNo / 8] &= static_cast<std::uint8_t>(~bit);
}

bool GetFieldData(std::int32_t fieldNo, const TQORFieldDefs& fieldDefs, void* destination,
                  const std::uint8_t* recordBuffer) {
    if (fieldNo < 0 || fieldNo >= fieldDefs.Count())
        throw EQORException(10000, fieldNo,
                            fieldDefs.Count());
    if (!recordBuffer) throw EQORException(10001);
    // The null test comes before the destination test, so a null field returns false even when
    // destination is null.
    if (IsFieldNull(fieldNo, recordBuffer)) return false;
    const auto& field = fieldDefs.Field(fieldNo);
    // BLOB data is not copied from the slot here; only its non-null state is reported.
    if (!destination || QORIsBlobFieldType(field.FieldType)) return true;
    const std::uint8_t* slot = recordBuffer + field.MemoryOffset;
    switch (field.FieldType) {
    case fdtShortInt: {
        // SHORTINT is stored as one signed byte and handed out as a 16-bit integer.
        const auto v = static_cast<std::int16_t>(Load<std::int8_t>(slot));
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    // CARDINAL is widened to signed 64 bits, so values above INT32_MAX stay positive.
    case fdtCardinal: {
        const auto v = static_cast<std::int64_t>(Load<std::uint32_t>(slot));
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    case fdtSingle: {
        const auto v = static_cast<double>(Load<float>(slot));
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    case fdtExtended: {
        const double v = QORDecodeExtended(slot);
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    default:
        // All other types copy MemoryDataSize bytes, so destination must hold at least that many.
        std::memcpy(destination, slot, static_cast<std::size_t>(field.MemoryDataSize));
    }
    return true;
}

void SetFieldData(std::int32_t fieldNo, const TQORFieldDefs& fieldDefs, const void* source,
                  std::uint8_t* recordBuffer) {
    if (fieldNo < 0 || fieldNo >= fieldDefs.Count())
        throw EQORException(10004, fieldNo,
                            fieldDefs.Count());
    if (!recordBuffer) throw EQORException(10003);
    const auto& field = fieldDefs.Field(fieldNo);
    const bool ansi = QORIsAnsiStringFieldType(field.FieldType),
               wide = QORIsWideStringFieldType(field.FieldType);
    // Only the first character or unit is read to detect an empty string.
    if (!source || (ansi && *static_cast<const char*>(source) == 0) ||
        (wide && Load<char16_t>(source) == 0)) { // the engine stores no empty strings
        SetFieldNull(true, fieldNo, recordBuffer);
        return;
    }
    std::uint8_t* slot = recordBuffer + field.MemoryOffset;
    switch (field.FieldType) {
    case fdtShortInt: {
        const auto v = Load<std::int16_t>(source);
        // For example, 200 fails with 30051, while -128 to 127 are stored.
        if (v < INT8_MIN || v > INT8_MAX) DoesNotFit(bdtSmallInt, field);
        *reinterpret_cast<std::int8_t*>(slot) = static_cast<std::int8_t>(v);
        break;
    }
    case fdtCardinal: {
        const auto v = Load<std::int64_t>(source);
        if (v < 0 || v > UINT32_MAX) DoesNotFit(bdtLargeInt, field);
        const auto c = static_cast<std::uint32_t>(v);
        std::memcpy(slot, &c, sizeof c);
        break;
    }
    case fdtSingle: {
        const auto v = Load<double>(source);
        // Only finite values beyond the float range fail (1e39 fails). Infinities and NaN go
        // through the cast.
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) DoesNotFit(bdtFloat, field);
        const auto f = static_cast<float>(v);
        std::memcpy(slot, &f, sizeof f);
        break;
    }
    case fdtExtended:
        QOREncodeExtended(Load<double>(source), slot);
        break;
    default:
        // The text is measured up to the slot size; StoreText then shortens it further to leave
        // room for the terminator.
        if (ansi || wide)
            StoreText(slot, field.MemoryDataSize, source, TextBytes(source, field.MemoryDataSize, wide),
                      wide);
        else
            std::memcpy(slot, source, static_cast<std::size_t>(field.MemoryDataSize));
    }
    SetFieldNull(false, fieldNo, recordBuffer);
}

bool RecordsEqual(const std::uint8_t* buffer1, const std::uint8_t* buffer2, std::int32_t size) {
    if (!buffer1) throw EQORException(10122);
    if (!buffer2) throw EQORException(10123);
    // Compares size bytes including the null bitmap. StoreText zero-fills behind each text, so
    // equal texts compare equal.
    return std::memcmp(buffer1, buffer2, static_cast<std::size_t>(size)) == 0;
}

// Does no null, range or field-number handling. BaseType decides between a cut text copy and an
// exact-size copy, and a size mismatch fails with 30051.
void QORStoreValueInSlot(const TQORFieldDef& field, const TQORVariant& value, std::uint8_t* recordBuffer) {
    std::uint8_t* slot = recordBuffer + field.MemoryOffset;
    if (QORIsStringType(field.BaseType)) {
        const bool wide = QORIsWideType(field.BaseType);
        StoreText(slot, field.MemoryDataSize, value.Data(), TextBytes(value.Data(), value.DataSize(), wide),
                  wide);
    } else {
        if (value.DataSize() != field.MemoryDataSize) DoesNotFit(value.DataType(), field);
        std::memcpy(slot, value.Data(), static_cast<std::size_t>(field.MemoryDataSize));
    }
}
