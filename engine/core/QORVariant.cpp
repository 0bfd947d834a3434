/*
 * Implements the value's ownership, conversion, date and stream behaviour around two core paths.
 * SetData stores incoming bytes in the value's own type, and GetData hands out a fresh copy in any
 * requested type; every typed accessor passes through one of them. Buffers change hands only
 * through Release, Adopt and SetDataPointer, and each of these sets type, size, borrowed_ and the
 * null flag consistently. Type changes go through ConvertBuffer, and string results with no text
 * turn into null values.
 */
#include "engine/core/QORVariant.h"

#include <cmath>
#include <utility>

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORConvert.h"
#include "engine/core/QORException.h"
#include "engine/core/QORExtended.h"
#include "engine/core/QORTypeCatalogue.h"
#include "platform/os/QORTextEncoding.h"

namespace {

// Every buffer a value allocates; a failing allocation is reported as the value's own error.
TQORBuffer AllocateValueBuffer(std::int32_t size, bool zeroFill = false) {
    // A size of zero or less still allocates one byte, so a value built from a zero-length source
    // keeps a non-null buffer.
    try {
        return QORAllocateBuffer(static_cast<std::size_t>(size > 0 ? size : 1), zeroFill);
    } catch (const EQORException&) {
        throw EQORException(30054);
    }
}

// The byte size of a string's text up to its terminator, never past size.
std::int32_t TextBytes(const void* p, std::int32_t size, bool wide) {
    // Narrow text is measured with strnlen bounded by size. Wide text is scanned in two-byte units
    // until both bytes are zero, so the result is always even. Example: a size of 5 with no zero
    // pair gives 4, leaving out the odd trailing byte.
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    if (!wide)
        return static_cast<std::int32_t>(
            strnlen(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)));
    std::int32_t i = 0;
    while (i + 1 < size && (bytes[i] | bytes[i + 1]) != 0)
        i += 2;
    return i;
}

} // namespace

TQORVariant::TQORVariant(const TQORVariant& other) {
    Assign(other, true);
}

TQORVariant& TQORVariant::operator=(const TQORVariant& other) {
    if (this != &other) Assign(other, true);
    return *this;
}

// The moved-from value keeps its type but loses its buffer and null flag, so it is null and frees
// nothing when destroyed.
TQORVariant::TQORVariant(TQORVariant&& other) noexcept
    : dataType_(other.dataType_), dataSize_(other.dataSize_), data_(std::exchange(other.data_, nullptr)),
      borrowed_(std::exchange(other.borrowed_, false)),
      isNullFlag_(std::exchange(other.isNullFlag_, kNullFlag)) {
    other.dataSize_ = 0;
}

TQORVariant& TQORVariant::operator=(TQORVariant&& other) noexcept {
    if (this != &other) {
        // Frees this value's own buffer before taking over other's; other is left null and
        // non-borrowing, as after a move construction.
        Release();
        dataType_ = other.dataType_;
        dataSize_ = std::exchange(other.dataSize_, 0);
        data_ = std::exchange(other.data_, nullptr);
        borrowed_ = std::exchange(other.borrowed_, false);
        isNullFlag_ = std::exchange(other.isNullFlag_, kNullFlag);
    }
    return *this;
}

void TQORVariant::Release() {
    // Only an owned buffer is freed; a borrowed one belongs elsewhere. Type and null flag are left
    // to the caller.
    if (data_ && !borrowed_) TQORMemoryManager::Instance().Free(data_);
    data_ = nullptr;
    borrowed_ = false;
    dataSize_ = 0;
}

void TQORVariant::Clear(TQORBaseDataType type) {
    Release();
    dataType_ = type;
    isNullFlag_ = kNullFlag;
}

void TQORVariant::Adopt(TQORBuffer buffer, std::int32_t size, TQORBaseDataType type) {
    Release();
    data_ = buffer.release();
    dataSize_ = size;
    dataType_ = type;
    isNullFlag_ = 0;
}

// SetDataPointer clears the null flag, so the source's flag is restored afterwards. A source that
// was SetNull while keeping its buffer therefore yields a null value that still carries a copy of
// that buffer.
void TQORVariant::Assign(const TQORVariant& source, bool copyData) {
    if (&source == this) return;
    if (source.data_ == nullptr) {
        Clear(source.dataType_);
        isNullFlag_ = source.isNullFlag_ ? kNullFlag : 0;
        return;
    }
    SetDataPointer(source.data_, source.dataSize_, copyData, source.dataType_);
    isNullFlag_ = source.isNullFlag_ ? kNullFlag : 0;
}

void TQORVariant::SetDataPointer(const void* pointer, std::int32_t size, bool copyData,
                                 TQORBaseDataType type) {
    if (!copyData) {
        Release();
        data_ = static_cast<std::uint8_t*>(const_cast<void*>(pointer));
        borrowed_ = true;
    } else if (data_ && !borrowed_ && dataSize_ == size && size > 0) {
        std::memmove(data_, pointer, static_cast<std::size_t>(size));
    } else {
        // The new buffer is filled before Release, because pointer may point into the old buffer.
        auto buffer = AllocateValueBuffer(size);
        if (size > 0) std::memcpy(buffer.get(), pointer, static_cast<std::size_t>(size));
        Release();
        data_ = buffer.release();
    }
    dataType_ = type;
    dataSize_ = size;
    isNullFlag_ = 0;
}

void TQORVariant::SetData(const void* pointer, std::int32_t size, TQORBaseDataType type) {
    if (dataType_ == bdtNone) dataType_ = type;
    // A typed value keeps its own type: when a string arrives empty, the value is cleared to its
    // existing type rather than to the incoming one.
    if (QORIsStringType(type) && (pointer == nullptr || TextBytes(pointer, size, QORIsWideType(type)) == 0)) {
        Clear(dataType_); // the engine stores no empty strings
        return;
    }
    if (type != dataType_) {
        std::int32_t resultSize = 0;
        // ConvertBuffer works before any member changes, so a failed conversion leaves the value
        // as it was.
        auto converted = ConvertBuffer(pointer, size, type, resultSize, dataType_);
        if (QORIsStringType(dataType_) && TextBytes(converted.get(), resultSize, IsWide()) == 0)
            Clear(dataType_);
        else
            Adopt(std::move(converted), resultSize, dataType_);
        return;
    }
    if (QORIsStringType(type)) {
        // Only the text and one terminator are kept, whatever the size of the source buffer.
        const bool wide = QORIsWideType(type);
        const std::int32_t text = TextBytes(pointer, size, wide);
        auto buffer = AllocateValueBuffer(text + (wide ? 2 : 1));
        std::memcpy(buffer.get(), pointer, static_cast<std::size_t>(text));
        buffer[text] = 0;
        if (wide) buffer[text + 1] = 0;
        Adopt(std::move(buffer), text + (wide ? 2 : 1), type);
        return;
    }
    // A size that does not equal the type's fixed size raises 30054, the same code as a failed
    // allocation. Types without a fixed size take any size.
    const auto fixed = QORFixedTypeSize(type);
    if (fixed > 0 && size != fixed) throw EQORException(30054);
    SetDataPointer(pointer, size, true, type);
}

TQORBuffer TQORVariant::GetData(TQORBaseDataType type, std::int32_t& size) const {
    if (IsNull()) {
        if (!QORIsStringType(type)) throw EQORException(30016);
        // A null value read as a string yields a zero-filled terminator buffer of 1 byte (narrow)
        // or 2 bytes (wide).
        size = QORIsWideType(type) ? 2 : 1;
        return AllocateValueBuffer(size, true);
    }
    if (type == dataType_) {
        if (QORIsStringType(type)) {
            const bool wide = QORIsWideType(type);
            // Any bytes stored after the terminator are not copied. Example: a narrow buffer
            // "ab\0x" gives size 3, "ab" plus a zero byte.
            const std::int32_t text = TextBytes(data_, dataSize_, wide);
            size = text + (wide ? 2 : 1);
            auto buffer = AllocateValueBuffer(size);
            std::memcpy(buffer.get(), data_, static_cast<std::size_t>(text));
            std::memset(buffer.get() + text, 0, static_cast<std::size_t>(size - text));
            return buffer;
        }
        // A BLOB value made from text carries a terminator that is not part of its bytes.
        size = type == bdtBlob && dataSize_ > 0 ? dataSize_ - 1 : dataSize_;
        return QORCopyBuffer(data_, size);
    }
    return ConvertBuffer(data_, dataSize_, dataType_, size, type);
}

void TQORVariant::ThrowBadSize(TQORBaseDataType type) const {
    throw EQORException(30051, TQORTypeCatalogue::BaseTypeName(dataType_),
                        TQORTypeCatalogue::BaseTypeName(type));
}

double TQORVariant::AsExtended() const {
    std::int32_t size = 0;
    const auto buffer = GetData(bdtExtended, size);
    // Checks the size before decoding, so a conversion that yields fewer bytes raises 30051
    // instead of reading past the buffer.
    if (size < QOR_EXTENDED_SIZE) ThrowBadSize(bdtExtended);
    return QORDecodeExtended(buffer.get());
}

void TQORVariant::SetAsExtended(double v) {
    std::uint8_t bytes[QOR_EXTENDED_SIZE];
    QOREncodeExtended(v, bytes);
    SetData(bytes, sizeof bytes, bdtExtended);
}

std::string TQORVariant::AsString() const {
    std::int32_t size = 0;
    // The length comes from TextBytes, so the string stops at the first zero byte.
    const auto buffer = GetData(bdtString, size);
    return std::string(reinterpret_cast<const char*>(buffer.get()),
                       static_cast<std::size_t>(TextBytes(buffer.get(), size, false)));
}

std::u16string TQORVariant::AsWideString() const {
    std::int32_t size = 0;
    const auto buffer = GetData(bdtWideString, size);
    // The unit count is half the wide text bytes; a missing terminator drops a trailing odd byte.
    std::u16string text(static_cast<std::size_t>(TextBytes(buffer.get(), size, true) / 2), u'\0');
    std::memcpy(text.data(), buffer.get(), text.size() * 2);
    return text;
}

void TQORVariant::SetAsString(std::string_view v) {
    const std::string text(v); // c_str() gives the terminator
    // The size counts the terminator. An empty view therefore has no text bytes, and SetData
    // leaves the value null; an embedded zero cuts the text there.
    SetData(text.c_str(), static_cast<std::int32_t>(text.size() + 1), bdtString);
}

void TQORVariant::SetAsWideString(std::u16string_view v) {
    const std::u16string text(v);
    SetData(text.c_str(), static_cast<std::int32_t>((text.size() + 1) * 2), bdtWideString);
}

namespace {

// A platform date value: whole days since 1899-12-30, the time of day as the fraction; before
// that day the whole part is negative and the fraction still counts forward from midnight.
TQORDateTimeStamp FromPlatformDate(double value) {
    // Values that are not finite or exceed 1e7 in magnitude raise 30051 before any cast could
    // overflow.
    if (!std::isfinite(value) || std::fabs(value) > 1e7)
        throw EQORException(30051, "FLOAT", "DATETIME");
    // trunc rounds toward zero, and the fraction's magnitude becomes milliseconds. Example: -1.25
    // gives whole part -1 and a quarter day of milliseconds, with the day taken as one before the
    // epoch day.
    const double whole = std::trunc(value);
    auto day = static_cast<std::int64_t>(whole) + QOR_DATE_DELTA;
    auto ms = std::llround(std::fabs(value - whole) * QOR_MS_PER_DAY);
    // A fraction that rounds to a whole day carries one day away from zero. Example: 2.9999999999
    // becomes day 3 at time 0.
    if (ms >= QOR_MS_PER_DAY) {
        ms -= QOR_MS_PER_DAY;
        day += value < 0 ? -1 : 1;
    }
    return {static_cast<std::int32_t>(day), static_cast<std::int32_t>(ms)};
}

double ToPlatformDate(TQORDateTimeStamp stamp) {
    const double day = static_cast<double>(stamp.Date) - QOR_DATE_DELTA;
    const double time = static_cast<double>(stamp.Time) / QOR_MS_PER_DAY;
    // Mirrors FromPlatformDate: for days before the epoch the time is subtracted, so day -1 at a
    // quarter day gives -1.25 back.
    return day < 0 ? day - time : day + time;
}

} // namespace

double TQORVariant::AsDateValue() const {
    // The stored day is converted with time 0, so the result has no fraction.
    return ToPlatformDate({AsDate(), 0});
}
double TQORVariant::AsTimeValue() const {
    return static_cast<double>(AsTime()) / QOR_MS_PER_DAY;
}
double TQORVariant::AsDateTime() const {
    return ToPlatformDate(AsDateTimeStamp());
}
void TQORVariant::SetAsDateValue(double v) {
    // Only the day is kept, but the rounding carry still applies, so 0.9999999999 stores the
    // following day.
    SetAsDate(FromPlatformDate(v).Date);
}
void TQORVariant::SetAsTimeValue(double v) {
    // The whole part is checked for range and then ignored; only the time of day is stored.
    SetAsTime(FromPlatformDate(v).Time);
}
void TQORVariant::SetAsDateTime(double v) {
    SetAsDateTimeStamp(FromPlatformDate(v));
}

bool TQORVariant::CopyToBuffer(void* buffer, std::int32_t maximum) const {
    if (IsNull()) return false;
    // A maximum of -1 means no limit. The full DataSize is copied, including a string's
    // terminator.
    if (maximum != -1 && maximum < dataSize_) throw EQORException(20056);
    // A narrow string of one byte holds only its terminator, so nothing is copied.
    if (IsStringType() && dataSize_ <= 1) return false;
    std::memcpy(buffer, data_, static_cast<std::size_t>(dataSize_));
    return true;
}

std::int32_t TQORVariant::StringLength() const {
    if (IsNull() || !IsStringType()) return -1;
    const auto bytes = TextBytes(data_, dataSize_, IsWide());
    // Counts characters as TQORTextEncoding::CharCount does, which need not equal the byte count.
    if (!IsWide())
        return static_cast<std::int32_t>(TQORTextEncoding::CharCount(
            std::string_view(reinterpret_cast<const char*>(data_), static_cast<std::size_t>(bytes))));
    std::u16string text(static_cast<std::size_t>(bytes / 2), u'\0');
    std::memcpy(text.data(), data_, text.size() * 2);
    return static_cast<std::int32_t>(TQORTextEncoding::CharCount(text));
}

void TQORVariant::ConvertTo(TQORBaseDataType type) {
    if (type == dataType_) return;
    if (IsNull()) {
        Clear(type);
        return;
    }
    std::int32_t size = 0;
    // ConvertBuffer runs before any change, so an exception from it leaves the value unchanged;
    // ChangeType depends on this.
    auto converted = ConvertBuffer(data_, dataSize_, dataType_, size, type);
    if (QORIsStringType(type) && TextBytes(converted.get(), size, QORIsWideType(type)) == 0)
        Clear(type);
    else
        Adopt(std::move(converted), size, type);
}

void TQORVariant::ChangeType(TQORBaseDataType type) {
    try {
        ConvertTo(type);
    } catch (const EQORException&) {
        // Only EQORException is caught; any other exception propagates and leaves the value
        // unchanged.
        Clear(type);
    }
}

int TQORVariant::Compare(const TQORVariant& other, bool rawResult, bool usePartialLength,
                         bool caseInsensitive) const {
    // StringLength gives -1 when other is null or not a string, so only a non-null string operand
    // limits the comparison.
    const int length = usePartialLength ? other.StringLength() : -1;
    const int code = CompareBuffers(data_, dataSize_, dataType_, other.data_, other.dataSize_,
                                    other.dataType_, caseInsensitive, length, IsNull(), other.IsNull());
    if (rawResult) return code;
    // After this mapping a null sorts before any non-null value, and two nulls compare equal.
    return code == QOR_CMP_LEFT_NULL    ? QOR_CMP_LESS
           : code == QOR_CMP_RIGHT_NULL ? QOR_CMP_GREATER
           : code == QOR_CMP_BOTH_NULL  ? QOR_CMP_EQUAL
                                        : code;
}

void TQORVariant::SaveToStream(TQORStream& stream) const {
    QORWriteInt<std::uint8_t>(stream, dataType_, 10179);
    // A null value writes only its type and flag; a buffer kept by SetNull is not saved.
    QORWriteInt<std::uint8_t>(stream, IsNull() ? kNullFlag : 0, 10180);
    if (IsNull()) return;
    QORWriteInt<std::int32_t>(stream, dataSize_, 10181);
    QORWriteExact(stream, data_, dataSize_, 10182);
}

void TQORVariant::LoadFromStream(TQORStream& stream) {
    const auto type = QORReadInt<std::uint8_t>(stream, 10183);
    const bool isNull = QORReadInt<std::uint8_t>(stream, 10184) != 0;
    // The type is checked only after both header bytes are read, so a bad type still consumes the
    // null byte.
    if (type > bdtLast) throw EQORException(10183, type);
    if (isNull) {
        Clear(type);
        return;
    }
    const auto size = QORReadInt<std::int32_t>(stream, 10185);
    // The size must fit the stream and the type, so that no later read of the value runs past it.
    const auto fixed = QORFixedTypeSize(type);
    const bool wide = QORIsWideType(type);
    // Examples of rejected sizes: a wide string of 3 bytes (odd), a narrow string of 0 bytes (no
    // terminator), and a size larger than the stream's remaining bytes. The last check also stops
    // a corrupt size from causing a huge allocation.
    if (size < 0 || size > stream.Remaining() || (fixed > 0 && size != fixed) ||
        (QORIsStringType(type) && (size < (wide ? 2 : 1) || (wide && size % 2 != 0))))
        throw EQORException(10185, size,
                            TQORTypeCatalogue::BaseTypeName(type));
    auto buffer = AllocateValueBuffer(size);
    QORReadExact(stream, buffer.get(), size, 10186);
    // A zero size is accepted only for types with no fixed size and no string type, and it loads
    // as a null value of that type.
    if (size == 0)
        Clear(type);
    else
        Adopt(std::move(buffer), size, type);
}
