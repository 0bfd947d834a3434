// Exchange of TQORVariant with the platform's variant. Incoming values go through the typed
// setters, so an untyped value takes the type of the variant and a typed value keeps its own.
#include <string>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/core/QORVariant.h"

void TQORVariant::FromPlatformVariant(const TQORPlatformVariant& value) {
    const auto& v = value.Data;
    switch (value.VarType) {
    // Empty and null both clear the value but keep its current type.
    case varEmpty:
    case varNull:
        Clear(dataType_);
        return;
    case varSmallint:
        SetAsSmallInt(std::get<std::int16_t>(v));
        return;
    case varInteger:
        SetAsInteger(std::get<std::int32_t>(v));
        return;
    case varSingle:
        SetAsSingle(std::get<float>(v));
        return;
    case varDouble:
        SetAsFloat(std::get<double>(v));
        return;
    case varCurrency:
        SetAsCurrency(std::get<double>(v));
        return;
    case varDate:
        // The platform's date arrives as a double and is passed to the DateTime setter.
        SetAsDateTime(std::get<double>(v));
        return;
    case varOleStr:
        SetAsWideString(std::get<std::u16string>(v));
        return;
    case varBoolean:
        SetAsBoolean(std::get<bool>(v));
        return;
    case varByte:
        SetAsByte(std::get<std::uint8_t>(v));
        return;
    case varString:
        SetAsString(std::get<std::string>(v));
        return;
    // Any other platform type raises 30113, with its numeric type code as the text.
    default:
        throw EQORException(30113, std::to_string(value.VarType));
    }
}

TQORPlatformVariant TQORVariant::ToPlatformVariant() const {
    // A null value of any type goes out as the platform's null.
    if (IsNull()) return TQORPlatformVariant::Null();
    switch (dataType_) {
    case bdtChar:
    case bdtString:
        return {varString, AsString()};
    // Blob bytes go out unchanged as a narrow string of exactly the fetched size, so zero bytes
    // inside it survive.
    case bdtBlob: {
        std::int32_t size = 0;
        const auto bytes = GetData(bdtBlob, size);
        return {varString,
                std::string(reinterpret_cast<const char*>(bytes.get()), static_cast<std::size_t>(size))};
    }
    case bdtWideChar:
    case bdtWideString:
        return {varOleStr, AsWideString()};
    case bdtShortInt:
    case bdtSmallInt:
    case bdtInteger:
    case bdtByte:
    case bdtWord:
        // Signed integers up to 32 bits and the unsigned Byte and Word all fit the platform
        // integer.
        return {varInteger, AsInteger()};
    case bdtCardinal:
        // A CARDINAL above the 32-bit signed range has no platform integer: it travels as a double.
        if (AsCardinal() > INT32_MAX) return {varDouble, static_cast<double>(AsCardinal())};
        return {varInteger, AsInteger()};
    case bdtSingle:
    case bdtFloat:
    case bdtExtended:
    case bdtCurrency:
        // Every floating type, Currency included, goes out as a double.
        return {varDouble, AsFloat()};
    // Date, Time and DateTime all go out as the platform's date double, each through its own
    // getter.
    case bdtDate:
        return {varDate, AsDateValue()};
    case bdtTime:
        return {varDate, AsTimeValue()};
    case bdtDateTime:
        return {varDate, AsDateTime()};
    case bdtLogical:
        return {varBoolean, AsBoolean()};
    default:
        // Types with no platform form, such as LargeInt, raise 30114 with the type's name.
        throw EQORException(30114, TQORTypeCatalogue::BaseTypeName(dataType_));
    }
}
