#pragma once
// The engine's value: a base data type, a byte buffer in exactly the layout of a record slot of
// that type, and a null flag. The buffer comes from the engine memory manager and is owned, or
// borrowed from a record buffer or another value (then it is never freed here and must outlive
// the value's use of it). A value is null when its null flag is set or it has no buffer; the engine
// stores no empty strings, so setting one leaves the value null.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/QORBinaryStream.h"
#include "engine/core/QORDataTypes.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPlatformVariant.h"

struct TQORDateTimeStamp {
    std::int32_t Date = 0; // day number
    std::int32_t Time = 0; // milliseconds since midnight
    bool operator==(const TQORDateTimeStamp&) const = default;
};

class TQORVariant {
public:
    explicit TQORVariant(TQORBaseDataType type = bdtNone) : dataType_(type) {}
    // Copies own their data, also when the source borrows its buffer.
    TQORVariant(const TQORVariant& other);
    TQORVariant& operator=(const TQORVariant& other);
    TQORVariant(TQORVariant&& other) noexcept;
    TQORVariant& operator=(TQORVariant&& other) noexcept;
    ~TQORVariant() { Release(); }

    // Frees an owned buffer and leaves a null value of the given type.
    void Clear(TQORBaseDataType type);
    void Clear() { Clear(dataType_); }
    // Sets the null flag only; the buffer stays.
    void SetNull() { isNullFlag_ = kNullFlag; }

    bool IsNull() const { return isNullFlag_ != 0 || data_ == nullptr; }
    TQORBaseDataType DataType() const { return dataType_; }
    std::int32_t DataSize() const { return dataSize_; }
    const std::uint8_t* Data() const { return data_; }
    bool Borrowed() const { return borrowed_; }
    bool IsStringType() const { return QORIsStringType(dataType_); }
    bool IsWide() const { return QORIsWideType(dataType_); }
    bool IsNumeric() const { return QORIsNumericType(dataType_); }
    bool IsDateTime() const { return QORIsDateTimeType(dataType_); }
    bool IsBLOB() const { return QORIsBlobType(dataType_); }

    // Takes type, size and null flag of source; copies its buffer or borrows it.
    void Assign(const TQORVariant& source, bool copyData);
    // Sets type and size, not null; copies into an owned buffer (reusing an owned one of the same
    // size) or borrows the pointer.
    void SetDataPointer(const void* pointer, std::int32_t size, bool copyData, TQORBaseDataType type);
    // Sets size bytes of data of the given type. An untyped value takes the type; a typed value
    // keeps its own and receives the data converted. An empty string leaves the value null.
    void SetData(const void* pointer, std::int32_t size, TQORBaseDataType type);
    // The value as a new buffer of the given type, its byte size in size. A null value gives the
    // empty string for a string type and fails with 30016 "Value is Null" otherwise.
    TQORBuffer GetData(TQORBaseDataType type, std::int32_t& size) const;

    // Typed accessors over SetData and GetData.
    std::int8_t AsShortInt() const { return Get<std::int8_t>(bdtShortInt); }
    std::int16_t AsSmallInt() const { return Get<std::int16_t>(bdtSmallInt); }
    std::int32_t AsInteger() const { return Get<std::int32_t>(bdtInteger); }
    std::int64_t AsLargeInt() const { return Get<std::int64_t>(bdtLargeInt); }
    std::uint8_t AsByte() const { return Get<std::uint8_t>(bdtByte); }
    std::uint16_t AsWord() const { return Get<std::uint16_t>(bdtWord); }
    std::uint32_t AsCardinal() const { return Get<std::uint32_t>(bdtCardinal); }
    float AsSingle() const { return Get<float>(bdtSingle); }
    double AsFloat() const { return Get<double>(bdtFloat); }
    double AsExtended() const;
    std::int32_t AsDate() const { return Get<std::int32_t>(bdtDate); }
    std::int32_t AsTime() const { return Get<std::int32_t>(bdtTime); }
    TQORDateTimeStamp AsDateTimeStamp() const { return Get<TQORDateTimeStamp>(bdtDateTime); }
    bool AsBoolean() const { return Get<std::int16_t>(bdtLogical) != 0; }
    double AsCurrency() const { return Get<double>(bdtCurrency); }
    std::string AsString() const;
    std::u16string AsWideString() const;
    // Platform date values: days since 1899-12-30, the time of day as the fraction.
    double AsDateValue() const;
    double AsTimeValue() const;
    double AsDateTime() const;

    void SetAsShortInt(std::int8_t v) { SetData(&v, sizeof v, bdtShortInt); }
    void SetAsSmallInt(std::int16_t v) { SetData(&v, sizeof v, bdtSmallInt); }
    void SetAsInteger(std::int32_t v) { SetData(&v, sizeof v, bdtInteger); }
    void SetAsLargeInt(std::int64_t v) { SetData(&v, sizeof v, bdtLargeInt); }
    void SetAsByte(std::uint8_t v) { SetData(&v, sizeof v, bdtByte); }
    void SetAsWord(std::uint16_t v) { SetData(&v, sizeof v, bdtWord); }
    void SetAsCardinal(std::uint32_t v) { SetData(&v, sizeof v, bdtCardinal); }
    void SetAsSingle(float v) { SetData(&v, sizeof v, bdtSingle); }
    void SetAsFloat(double v) { SetData(&v, sizeof v, bdtFloat); }
    void SetAsExtended(double v);
    void SetAsDate(std::int32_t day) { SetData(&day, sizeof day, bdtDate); }
    void SetAsTime(std::int32_t ms) { SetData(&ms, sizeof ms, bdtTime); }
    void SetAsDateTimeStamp(TQORDateTimeStamp v) { SetData(&v, sizeof v, bdtDateTime); }
    void SetAsBoolean(bool v) {
        const std::int16_t word = v ? -1 : 0;
        SetData(&word, sizeof word, bdtLogical);
    }
    void SetAsCurrency(double v) { SetData(&v, sizeof v, bdtCurrency); }
    void SetAsString(std::string_view v);
    void SetAsWideString(std::u16string_view v);
    void SetAsDateValue(double v);
    void SetAsTimeValue(double v);
    void SetAsDateTime(double v);

    // False when null or an empty string; 20056 "Buffer size exceeded" when maximum is not -1 and
    // smaller than DataSize; otherwise copies DataSize bytes.
    bool CopyToBuffer(void* buffer, std::int32_t maximum) const;
    // Characters without the terminator; -1 for a null or non-string value.
    std::int32_t StringLength() const;

    // Converts the buffer to the type (a null value only takes the type). ChangeType leaves a null
    // value of the new type where ConvertTo would raise.
    void ConvertTo(TQORBaseDataType type);
    void ChangeType(TQORBaseDataType type);

    // Result code of CompareBuffers (QORCompareBuffers.h); unless rawResult, 3 -> 1, 4 -> 2, 5 -> 0.
    // usePartialLength compares only as many characters as other has.
    int Compare(const TQORVariant& other, bool rawResult, bool usePartialLength, bool caseInsensitive) const;

    // In place on this value with other as the operand; see QORVariantArithmetic.cpp.
    void Add(const TQORVariant& other);
    void Multiply(const TQORVariant& other);
    void Divide(const TQORVariant& other);
    void Negate();

    // Type (1 byte), null flag (1 byte, 0xFF null), and when present DataSize (int32) and the bytes.
    void SaveToStream(TQORStream& stream) const;
    void LoadFromStream(TQORStream& stream);

    TQORPlatformVariant ToPlatformVariant() const;
    void FromPlatformVariant(const TQORPlatformVariant& value);

private:
    static constexpr std::uint8_t kNullFlag = 0xFF;

    template <typename T> T Get(TQORBaseDataType type) const {
        std::int32_t size = 0;
        const auto buffer = GetData(type, size);
        static_assert(std::is_trivially_copyable_v<T>);
        if (size < static_cast<std::int32_t>(sizeof(T))) ThrowBadSize(type);
        T v;
        std::memcpy(&v, buffer.get(), sizeof v);
        return v;
    }
    [[noreturn]] void ThrowBadSize(TQORBaseDataType type) const;
    void Release();
    void Adopt(TQORBuffer buffer, std::int32_t size, TQORBaseDataType type);
    enum class Operator : char { Add = '+', Multiply = '*', Divide = '/' };
    void Arithmetic(const TQORVariant& other, Operator op);

    TQORBaseDataType dataType_ = bdtNone;
    std::int32_t dataSize_ = 0;
    std::uint8_t* data_ = nullptr;
    bool borrowed_ = false;
    std::uint8_t isNullFlag_ = kNullFlag;
};
