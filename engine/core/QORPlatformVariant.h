#pragma once
// The platform's variant as the component layer exchanges it with engine values: a variant type
// number (the platform's numbering) and the value. Currency and date values travel as doubles
// (a date as days since 1899-12-30 with the time as the fraction).
#include <cstdint>
#include <string>
#include <variant>

enum : std::uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varBoolean = 11,
    varByte = 17,
    varInt64 = 20,
    varString = 0x100
};

struct TQORPlatformVariant {
    using Value = std::variant<std::monostate, std::int16_t, std::int32_t, float, double, bool, std::uint8_t,
                               std::int64_t, std::string, std::u16string>;
    std::uint16_t VarType = varEmpty;
    Value Data;

    static TQORPlatformVariant Null() { return {varNull, std::monostate{}}; }
    bool IsEmptyOrNull() const { return VarType == varEmpty || VarType == varNull; }
};
