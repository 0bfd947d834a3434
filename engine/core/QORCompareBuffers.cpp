/*
 * Compares two typed value buffers and returns one of the QOR_CMP codes. Null flags are settled
 * first. Equal non-memo types are compared directly in CompareSameType. Otherwise both sides are
 * converted to the type CommonType chooses with the date/time preference on, and then compared in
 * that type. Strings go through TQORCollation, with case and length limits applied. Numbers, dates
 * and logicals are loaded with memcpy and ordered by value, so buffers need no alignment.
 */
#include "engine/core/QORCompareBuffers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/QORCommonType.h"
#include "engine/core/QORConvert.h"
#include "engine/core/QORException.h"
#include "engine/core/QORExtended.h"
#include "engine/core/QORTypeCatalogue.h"
#include "platform/os/QORCollation.h"

namespace {

template <typename T> int Order(T a, T b) {
    return a < b ? QOR_CMP_LESS : b < a ? QOR_CMP_GREATER : QOR_CMP_EQUAL;
}

template <typename T> T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Stops at the first NUL within size, and a negative size reads nothing, so an unterminated buffer
// is never read past size bytes.
std::string_view Narrow(const void* p, std::int32_t size) {
    const auto* c = static_cast<const char*>(p);
    return std::string_view(c, strnlen(c, static_cast<std::size_t>(std::max(size, 0))));
}

std::u16string Wide(const void* p, std::int32_t size) {
    std::u16string text;
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    // Reads 2-byte units until a zero unit or the end of size. An odd trailing byte is ignored.
    for (std::int32_t i = 0; i + 1 < size; i += 2) {
        const auto c = Load<char16_t>(bytes + i);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

// Collation and memcmp may return any negative or positive number; this maps them to the three
// comparison codes.
int FromCollation(int order) {
    return order < 0 ? QOR_CMP_LESS : order > 0 ? QOR_CMP_GREATER : QOR_CMP_EQUAL;
}

// Currency and Float both fall to the default branch and load 8 bytes as a double.
double LoadFloat(const void* p, TQORBaseDataType type) {
    switch (type) {
    case bdtSingle:
        return Load<float>(p);
    case bdtExtended:
        return QORDecodeExtended(p);
    default:
        return Load<double>(p);
    }
}

int CompareSameType(const void* a, std::int32_t sizeA, const void* b, std::int32_t sizeB,
                    TQORBaseDataType type, bool caseInsensitive, int length) {
    // Fixed-size types must supply at least their full width in both buffers, or the comparison
    // raises 30047 with the type's name.
    const std::int32_t fixed = QORFixedTypeSize(type);
    if (fixed > 0 && (sizeA < fixed || sizeB < fixed))
        throw EQORException(30047, TQORTypeCatalogue::BaseTypeName(type));
    switch (type) {
    case bdtChar:
    case bdtString: {
        const auto r = TQORCollation::Compare(Narrow(a, sizeA), Narrow(b, sizeB), caseInsensitive, length);
        // An empty optional from the collation raises 30045 for narrow text and 30046 for wide
        // text.
        if (!r) throw EQORException(30045, -1);
        return FromCollation(*r);
    }
    case bdtWideChar:
    case bdtWideString: {
        const auto r = TQORCollation::Compare(Wide(a, sizeA), Wide(b, sizeB), caseInsensitive, length);
        if (!r)
            throw EQORException(30046);
        return FromCollation(*r);
    }
    case bdtBytes: {
        auto n1 = static_cast<std::size_t>(std::max(sizeA, 0)),
             n2 = static_cast<std::size_t>(std::max(sizeB, 0));
        // A non-negative length caps both byte counts before comparing; a negative length compares
        // the full sizes.
        if (length >= 0) {
            n1 = std::min(n1, static_cast<std::size_t>(length));
            n2 = std::min(n2, static_cast<std::size_t>(length));
        }
        const int c = std::memcmp(a, b, std::min(n1, n2));
        // Equal prefixes are ordered by length. "AB" against "ABC" compares 2 bytes equal, and
        // then 2 < 3 gives less.
        return c != 0 ? FromCollation(c) : Order(n1, n2);
    }
    case bdtShortInt:
        return Order(Load<std::int8_t>(a), Load<std::int8_t>(b));
    case bdtSmallInt:
        return Order(Load<std::int16_t>(a), Load<std::int16_t>(b));
    case bdtInteger:
    case bdtDate:
    case bdtTime:
        return Order(Load<std::int32_t>(a), Load<std::int32_t>(b));
    case bdtLargeInt:
        return Order(Load<std::int64_t>(a), Load<std::int64_t>(b));
    case bdtByte:
        return Order(Load<std::uint8_t>(a), Load<std::uint8_t>(b));
    case bdtWord:
        return Order(Load<std::uint16_t>(a), Load<std::uint16_t>(b));
    case bdtCardinal:
        return Order(Load<std::uint32_t>(a), Load<std::uint32_t>(b));
    case bdtSingle:
    case bdtFloat:
    case bdtExtended:
    case bdtCurrency:
        return Order(LoadFloat(a, type), LoadFloat(b, type));
    case bdtDateTime: {
        // The first 4-byte half decides, and the half at offset 4 breaks ties.
        const int byDay = Order(Load<std::int32_t>(a), Load<std::int32_t>(b));
        if (byDay != QOR_CMP_EQUAL) return byDay;
        return Order(Load<std::int32_t>(static_cast<const std::uint8_t*>(a) + 4),
                     Load<std::int32_t>(static_cast<const std::uint8_t*>(b) + 4));
    }
    case bdtLogical:
        // Only zero versus nonzero counts, so any two nonzero values are equal and false sorts
        // before true.
        return Order(Load<std::int16_t>(a) != 0, Load<std::int16_t>(b) != 0);
    default:
        throw EQORException(30047, TQORTypeCatalogue::BaseTypeName(type));
    }
}

bool IsEmptyResult(std::int32_t size, TQORBaseDataType type) {
    // A string result holding no more than its terminator (1 byte narrow, 2 bytes wide) counts as
    // empty, as does a non-string size of 0 or less.
    if (!QORIsStringType(type)) return size <= 0;
    return size <= (QORIsWideType(type) ? 2 : 1);
}

} // namespace

int CompareBuffers(const void* buffer1, std::int32_t size1, TQORBaseDataType type1, const void* buffer2,
                   std::int32_t size2, TQORBaseDataType type2, bool caseInsensitive, int length, bool isNull1,
                   bool isNull2) {
    // Null ordering is decided here before any buffer is read, so null buffers never reach the
    // loaders.
    if (isNull1 || isNull2)
        return isNull1 && isNull2 ? QOR_CMP_BOTH_NULL : isNull1 ? QOR_CMP_LEFT_NULL : QOR_CMP_RIGHT_NULL;
    // Memo types always take the conversion path, even when both sides are memos.
    if (type1 == type2 && type1 != bdtMemo && type1 != bdtWideMemo)
        return CompareSameType(buffer1, size1, buffer2, size2, type1, caseInsensitive, length);
    const auto common = CommonType(type1, type2, true);
    if (common == bdtNone)
        throw EQORException(30044,
                            TQORTypeCatalogue::BaseTypeName(type1), TQORTypeCatalogue::BaseTypeName(type2));
    // The converted buffers live until the function returns, so the raw pointers swapped into
    // buffer1 and buffer2 stay valid for the final comparison.
    TQORBuffer converted1, converted2;
    if (type1 != common) {
        converted1 = ConvertBuffer(buffer1, size1, type1, size1, common);
        // An empty conversion result raises 30140 rather than being compared.
        if (IsEmptyResult(size1, common)) throw EQORException(30140);
        buffer1 = converted1.get();
    }
    if (type2 != common) {
        converted2 = ConvertBuffer(buffer2, size2, type2, size2, common);
        if (IsEmptyResult(size2, common)) throw EQORException(30140);
        buffer2 = converted2.get();
    }
    // Both sides now hold the common type and go through the same per-type rules as the direct
    // case.
    return CompareSameType(buffer1, size1, buffer2, size2, common, caseInsensitive, length);
}
