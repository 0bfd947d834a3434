/*
 * Converts integer, float and currency field values between variants and the native buffers. Each
 * subclass constructor gives TIntegerField its type and allowed range. TIntegerField checks that
 * range when setting and picks the buffer width from DataType. The float field moves a double
 * through ReadDouble and WriteDouble, and the currency field reuses these, converting to and from
 * the currency form on each side.
 */
#include "platform/dataset/QORNumericFields.h"

#include <cmath>
#include <limits>

TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

TIntegerField::TIntegerField(TComponent* owner, TFieldType type, std::int64_t min, std::int64_t max)
    : TField(owner, type, 0), min_(min), max_(max) {}

TSmallintField::TSmallintField(TComponent* owner)
    : TIntegerField(owner, ftSmallint, std::numeric_limits<std::int16_t>::min(),
                    std::numeric_limits<std::int16_t>::max()) {}

TWordField::TWordField(TComponent* owner)
    : TIntegerField(owner, ftWord, 0, std::numeric_limits<std::uint16_t>::max()) {}

// Auto-increment shares the 32-bit range and buffer of ftInteger; only the type differs.
TAutoIncField::TAutoIncField(TComponent* owner)
    : TIntegerField(owner, ftAutoInc, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

TLargeintField::TLargeintField(TComponent* owner)
    : TIntegerField(owner, ftLargeint, std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max()) {}

TVariant TIntegerField::GetAsVariant() const {
    switch (DataType()) {
    case ftSmallint: {
        std::int16_t value;
        // When GetData reports no data, the result is an empty variant instead of the
        // uninitialized local.
        return GetData(&value) ? TVariant(value) : TVariant();
    }
    case ftWord: {
        std::uint16_t value;
        return GetData(&value) ? TVariant(value) : TVariant();
    }
    case ftLargeint: {
        std::int64_t value;
        return GetData(&value) ? TVariant(value) : TVariant();
    }
    // Covers ftInteger and ftAutoInc, both 32 bits.
    default: {
        std::int32_t value;
        return GetData(&value) ? TVariant(value) : TVariant();
    }
    }
}

void TIntegerField::SetAsVariant(const TVariant& value) {
    const std::int64_t number = value.AsInt64();
    // The check runs on the 64-bit value before narrowing. So 70000 for a smallint reaches
    // RangeError with the bounds -32768 and 32767, rather than being compared after it wraps.
    if (number < min_ || number > max_)
        RangeError(std::to_string(number), std::to_string(min_), std::to_string(max_));
    switch (DataType()) {
    case ftSmallint: {
        const auto native = static_cast<std::int16_t>(number);
        SetData(&native);
        break;
    }
    case ftWord: {
        const auto native = static_cast<std::uint16_t>(number);
        SetData(&native);
        break;
    }
    case ftLargeint:
        // The 64-bit value goes into the buffer as it is, with no cast.
        SetData(&number);
        break;
    default: {
        const auto native = static_cast<std::int32_t>(number);
        SetData(&native);
        break;
    }
    }
}

TVariant TFloatField::GetAsVariant() const {
    double value;
    return ReadDouble(value) ? TVariant(value) : TVariant();
}

void TFloatField::SetAsVariant(const TVariant& value) {
    WriteDouble(value.AsFloat());
}

TVariant TCurrencyField::GetAsVariant() const {
    double value;
    if (!ReadDouble(value)) return {};
    // The buffer holds the plain amount. Converting through a variant gives the currency form the
    // caller expects.
    return TVariant(value).AsCurrency();
}

void TCurrencyField::SetAsVariant(const TVariant& value) {
    // Ten-thousandths back to the plain amount: 12345 becomes 1.2345 in the buffer.
    WriteDouble(static_cast<double>(value.AsCurrency().TenThousandths) / 10000.0);
}
