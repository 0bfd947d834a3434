#include "engine/core/QORConvert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/QORException.h"
#include "engine/core/QORExtended.h"
#include "engine/core/QORTypeCatalogue.h"
#include "platform/os/QORCalendar.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORLocaleFormat.h"
#include "platform/os/QORTextEncoding.h"

namespace {

// The currency range: ±922 337 203 685 477.5807 (64-bit count of ten-thousandths). As a double
// the limit is 922 337 203 685 477.625, the double nearest to either end of the count.
constexpr double kCurrencyLimit = 922337203685477.5807;
// Counts below this are exact as doubles.
constexpr std::int64_t kExactCount = std::int64_t(1) << 53;

// A count of ten-thousandths as a currency value, rounded once to the nearest double. A count
// too large to be exact as a double is split into whole units (exact) and ten-thousandths; the
// sum then still rounds correctly, because the whole units are at least 2^39 and no multiple of
// 1/10000 lies close enough to a rounding boundary of such a sum for the error of the small part
// to matter.
double CurrencyValue(std::int64_t count) {
    if (count > -kExactCount && count < kExactCount) return static_cast<double>(count) / 10000.0;
    return static_cast<double>(count / 10000) + static_cast<double>(count % 10000) / 10000.0;
}

// A currency value as a count of ten-thousandths, rounded to the nearest; nothing outside the
// range. Whole units and fraction are scaled apart so that the count is exact however large the
// value (a product in doubles would lose its last digits). The doubles nearest to the ends of the
// range lie just beyond them and give the ends themselves, which CurrencyValue turns back into
// those doubles.
std::optional<std::int64_t> CurrencyCount(double v) {
    if (!(std::fabs(v) <= kCurrencyLimit)) return std::nullopt;
    const double whole = std::trunc(v);
    const __int128 count =
        static_cast<__int128>(static_cast<std::int64_t>(whole)) * 10000 + std::llround((v - whole) * 10000.0);
    return static_cast<std::int64_t>(std::clamp<__int128>(count, std::numeric_limits<std::int64_t>::min(),
                                                          std::numeric_limits<std::int64_t>::max()));
}

struct Result {
    TQORBuffer data;
    std::int32_t size = 0;
};

class Converter {
public:
    Converter(const void* source, std::int32_t sourceSize, TQORBaseDataType from, TQORBaseDataType to)
        : src_(static_cast<const std::uint8_t*>(source)), size_(sourceSize), from_(from), to_(to) {}

    Result Run();

private:
    [[noreturn]] void NoRule() const {
        throw EQORException(30052, TQORTypeCatalogue::BaseTypeName(from_),
                            TQORTypeCatalogue::BaseTypeName(to_));
    }
    [[noreturn]] void Failed() const {
        throw EQORException(30051, TQORTypeCatalogue::BaseTypeName(from_),
                            TQORTypeCatalogue::BaseTypeName(to_));
    }
    template <typename T> T Read() const {
        if (size_ < static_cast<std::int32_t>(sizeof(T))) Failed();
        T v;
        std::memcpy(&v, src_, sizeof v);
        return v;
    }
    std::int64_t ReadInteger() const;
    double ReadFloat() const;

    static Result Bytes(const void* p, std::size_t n) {
        return Result{QORCopyBuffer(p, static_cast<std::int32_t>(n)), static_cast<std::int32_t>(n)};
    }
    template <typename T> static Result Scalar(T v) { return Bytes(&v, sizeof v); }
    static Result Narrow(std::string_view text);
    static Result Wide(std::u16string_view text);

    Result FromText(std::string_view text, bool fixedFormats, bool parseLargeInt);
    Result FromWideText(std::u16string_view text, bool fixedFormats, bool parseLargeInt);
    Result Integer(std::int64_t v) const;
    Result Float(double v) const;
    Result Date(std::int32_t day) const;
    Result Time(std::int32_t ms) const;
    Result DateTime(std::int32_t day, std::int32_t ms) const;
    Result Logical(bool v) const { return Scalar<std::int16_t>(v ? -1 : 0); }
    Result Text(const std::string& text) const;

    Result FromIntegerType();
    Result FromFloatType();
    Result FromDate();
    Result FromTime();
    Result FromDateTime();
    Result FromLogical();
    Result FromCurrency();

    const std::uint8_t* src_;
    std::int32_t size_;
    TQORBaseDataType from_, to_;
};

std::string_view NarrowText(const std::uint8_t* p, std::int32_t size) {
    const auto* c = reinterpret_cast<const char*>(p);
    return std::string_view(c, strnlen(c, static_cast<std::size_t>(size < 0 ? 0 : size)));
}

std::u16string WideText(const std::uint8_t* p, std::int32_t size) {
    std::u16string text;
    const std::int32_t units = size < 0 ? 0 : size / 2;
    text.reserve(static_cast<std::size_t>(units));
    for (std::int32_t i = 0; i < units; ++i) {
        char16_t c;
        std::memcpy(&c, p + 2 * i, 2);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

template <typename T> std::optional<T> ParseInt(std::string_view text) {
    text = QORTrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T v{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// The fixed formats: groups of exactly the given widths (4 digits for a year, 2 for the others),
// each ended by a blank, "-", ":" or the end of the text, and nothing after the last group.
template <std::size_t N>
std::optional<std::array<int, N>> FixedGroups(std::string_view text,
                                              const std::array<std::size_t, N>& widths) {
    std::array<int, N> groups{};
    std::size_t pos = 0;
    for (std::size_t g = 0; g < N; ++g) {
        int v = 0;
        for (std::size_t i = 0; i < widths[g]; ++i, ++pos) {
            if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
            v = v * 10 + (text[pos] - '0');
        }
        groups[g] = v;
        if (pos == text.size()) {
            if (g + 1 != N) return std::nullopt;
            break;
        }
        if (text[pos] != ' ' && text[pos] != '-' && text[pos] != ':') return std::nullopt;
        if (++pos != text.size() && g + 1 == N) return std::nullopt;
    }
    return groups;
}

bool ValidTime(int h, int n, int s) {
    return h < 24 && n < 60 && s < 60;
}
std::int32_t TimeMs(int h, int n, int s) {
    return ((h * 60 + n) * 60 + s) * 1000;
}

std::optional<TQORDayTime> FixedDateTime(std::string_view text) {
    const auto g = FixedGroups<6>(text, {4, 2, 2, 2, 2, 2});
    if (!g || !ValidTime((*g)[3], (*g)[4], (*g)[5])) return std::nullopt;
    const auto day = TQORCalendar::Encode((*g)[0], (*g)[1], (*g)[2]);
    if (!day) return std::nullopt;
    return TQORDayTime{*day, TimeMs((*g)[3], (*g)[4], (*g)[5])};
}

std::optional<std::int32_t> FixedDate(std::string_view text) {
    const auto g = FixedGroups<3>(text, {4, 2, 2});
    if (!g) return std::nullopt;
    return TQORCalendar::Encode((*g)[0], (*g)[1], (*g)[2]);
}

std::optional<std::int32_t> FixedTime(std::string_view text) {
    const auto g = FixedGroups<3>(text, {2, 2, 2});
    if (!g || !ValidTime((*g)[0], (*g)[1], (*g)[2])) return std::nullopt;
    return TimeMs((*g)[0], (*g)[1], (*g)[2]);
}

bool IsTrueText(std::string_view text) {
    const auto upper = TQORCaseMapping::Upper(text);
    return upper == "1" || upper == "TRUE";
}

// Truncation toward zero, or nothing when the value has no 64-bit integer (NaN, infinite, too big).
std::optional<std::int64_t> Truncate(double v) {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::int64_t Converter::ReadInteger() const {
    switch (from_) {
    case bdtShortInt:
        return Read<std::int8_t>();
    case bdtSmallInt:
        return Read<std::int16_t>();
    case bdtInteger:
        return Read<std::int32_t>();
    case bdtLargeInt:
        return Read<std::int64_t>();
    case bdtByte:
        return Read<std::uint8_t>();
    case bdtWord:
        return Read<std::uint16_t>();
    default:
        return Read<std::uint32_t>();
    }
}

double Converter::ReadFloat() const {
    switch (from_) {
    case bdtSingle:
        return Read<float>();
    case bdtExtended:
        if (size_ < QOR_EXTENDED_SIZE) Failed();
        return QORDecodeExtended(src_);
    default:
        return Read<double>();
    }
}

Result Converter::Narrow(std::string_view text) {
    Result r{QORAllocateBuffer(text.size() + 1), static_cast<std::int32_t>(text.size() + 1)};
    std::memcpy(r.data.get(), text.data(), text.size());
    r.data[text.size()] = 0;
    return r;
}

Result Converter::Wide(std::u16string_view text) {
    const std::size_t bytes = (text.size() + 1) * 2;
    Result r{QORAllocateBuffer(bytes), static_cast<std::int32_t>(bytes)};
    std::memcpy(r.data.get(), text.data(), text.size() * 2);
    r.data[bytes - 2] = r.data[bytes - 1] = 0;
    return r;
}

Result Converter::Text(const std::string& text) const {
    if (QORIsWideType(to_)) return Wide(TQORTextEncoding::ToUtf16(text));
    return Narrow(text);
}

Result Converter::Integer(std::int64_t v) const {
    if (!QORFitsInteger(v, to_)) Failed();
    switch (to_) {
    case bdtShortInt:
        return Scalar(static_cast<std::int8_t>(v));
    case bdtSmallInt:
        return Scalar(static_cast<std::int16_t>(v));
    case bdtInteger:
        return Scalar(static_cast<std::int32_t>(v));
    case bdtLargeInt:
        return Scalar(v);
    case bdtByte:
        return Scalar(static_cast<std::uint8_t>(v));
    case bdtWord:
        return Scalar(static_cast<std::uint16_t>(v));
    default:
        return Scalar(static_cast<std::uint32_t>(v));
    }
}

Result Converter::Float(double v) const {
    switch (to_) {
    case bdtSingle: {
        // A finite double that would round to an infinite single has no single value. Just above
        // the largest single there are doubles that round down to it: the text of that single
        // reads as one of them.
        constexpr double kSingleOverflow = 0x1p128 - 0x1p103; // half a unit above the largest single
        if (std::isfinite(v) && std::fabs(v) >= kSingleOverflow) Failed();
        return Scalar(static_cast<float>(v));
    }
    case bdtExtended: {
        std::uint8_t bytes[QOR_EXTENDED_SIZE];
        QOREncodeExtended(v, bytes);
        return Bytes(bytes, sizeof bytes);
    }
    default:
        return Scalar(v); // FLOAT and CURRENCY
    }
}

Result Converter::Date(std::int32_t day) const {
    return Scalar(day);
}
Result Converter::Time(std::int32_t ms) const {
    return Scalar(ms);
}
Result Converter::DateTime(std::int32_t day, std::int32_t ms) const {
    const std::int32_t parts[2] = {day, ms};
    return Bytes(parts, sizeof parts);
}

Result Converter::FromText(std::string_view text, bool fixedFormats, bool parseLargeInt) {
    switch (to_) {
    case bdtChar:
    case bdtString:
    case bdtBlob:
        return Narrow(text);
    case bdtWideChar:
    case bdtWideString:
        return Wide(TQORTextEncoding::ToUtf16(text));
    case bdtSingle:
    case bdtFloat:
    case bdtExtended:
        if (const auto v = TQORLocaleFormat::ParseFloat(text)) return Float(*v);
        Failed();
    case bdtCurrency:
        if (const auto v = TQORLocaleFormat::ParseCurrency(text)) return Float(CurrencyValue(*v));
        Failed();
    case bdtDate: {
        if (fixedFormats) {
            if (const auto dt = FixedDateTime(text)) return Date(dt->Day);
            if (const auto d = FixedDate(text)) return Date(*d);
        }
        if (const auto d = TQORLocaleFormat::ParseDate(text)) return Date(*d);
        Failed();
    }
    case bdtTime: {
        if (fixedFormats)
            if (const auto t = FixedTime(text)) return Time(*t);
        if (const auto t = TQORLocaleFormat::ParseTime(text)) return Time(*t);
        Failed();
    }
    case bdtDateTime: {
        if (fixedFormats) {
            if (const auto dt = FixedDateTime(text)) return DateTime(dt->Day, dt->Ms);
            if (const auto d = FixedDate(text)) return DateTime(*d, 0);
        }
        if (const auto dt = TQORLocaleFormat::ParseDateTime(text)) return DateTime(dt->Day, dt->Ms);
        Failed();
    }
    case bdtLogical:
        return Logical(IsTrueText(text));
    default:
        if (QORIsIntegerType(to_)) {
            // Integers are read as 32-bit numbers, except that a LARGEINT target reads 64 bits,
            // and so does a CARDINAL, whose upper half lies beyond the signed 32-bit range.
            if (parseLargeInt && (to_ == bdtLargeInt || to_ == bdtCardinal)) {
                if (const auto v = ParseInt<std::int64_t>(text)) return Integer(*v);
            } else if (const auto v = ParseInt<std::int32_t>(text)) {
                return Integer(*v);
            }
            Failed();
        }
        NoRule();
    }
}

Result Converter::FromWideText(std::u16string_view text, bool fixedFormats, bool parseLargeInt) {
    if (to_ == bdtWideChar || to_ == bdtWideString || to_ == bdtBlob) return Wide(text);
    return FromText(TQORTextEncoding::ToUtf8(text), fixedFormats, parseLargeInt);
}

Result Converter::FromIntegerType() {
    const std::int64_t v = ReadInteger();
    if (QORIsStringType(to_)) return Text(std::to_string(v));
    if (QORIsIntegerType(to_)) return Integer(v);
    switch (to_) {
    case bdtSingle:
    case bdtFloat:
    case bdtExtended:
    case bdtCurrency:
        return Float(static_cast<double>(v));
    case bdtDate:
    case bdtTime:
        if (!QORFitsInteger(v, bdtInteger)) Failed();
        return Scalar(static_cast<std::int32_t>(v));
    case bdtDateTime:
        if (!QORFitsInteger(v, bdtInteger)) Failed();
        return DateTime(static_cast<std::int32_t>(v), 0);
    case bdtLogical:
        return Logical(v != 0);
    default:
        NoRule();
    }
}

Result Converter::FromFloatType() {
    const double v = ReadFloat();
    if (QORIsStringType(to_))
        return Text(from_ == bdtSingle ? TQORLocaleFormat::SingleText(static_cast<float>(v))
                                       : TQORLocaleFormat::FloatText(v));
    if (QORIsFloatType(to_) || to_ == bdtCurrency) return Float(v);
    if (to_ == bdtLogical) return Logical(v != 0);
    const auto whole = Truncate(v);
    if (!whole) Failed();
    if (QORIsIntegerType(to_)) return Integer(*whole);
    switch (to_) {
    case bdtDate:
        if (!QORFitsInteger(*whole, bdtInteger)) Failed();
        return Date(static_cast<std::int32_t>(*whole));
    case bdtTime:
        return Time(static_cast<std::int32_t>(*whole % QOR_MS_PER_DAY));
    case bdtDateTime: {
        if (!QORFitsInteger(*whole, bdtInteger)) Failed();
        // The fraction of a day to the nearest millisecond: truncating would lose one whenever the
        // fraction came from a millisecond count divided by a day and fell just short of it.
        auto ms = static_cast<std::int64_t>(std::llround((v - static_cast<double>(*whole)) * QOR_MS_PER_DAY));
        auto day = *whole;
        if (ms >= QOR_MS_PER_DAY || ms <= -QOR_MS_PER_DAY) {
            day += ms / QOR_MS_PER_DAY;
            ms %= QOR_MS_PER_DAY;
        }
        if (!QORFitsInteger(day, bdtInteger)) Failed();
        return DateTime(static_cast<std::int32_t>(day), static_cast<std::int32_t>(ms));
    }
    default:
        NoRule();
    }
}

Result Converter::FromDate() {
    const auto day = Read<std::int32_t>();
    if (QORIsStringType(to_)) {
        if (day == QOR_EMPTY_DATE) return Text("");
        const auto text = TQORLocaleFormat::DateText(day);
        if (!text) Failed();
        return Text(*text);
    }
    if (QORIsIntegerType(to_)) return Integer(day);
    if (QORIsFloatType(to_)) return Float(day == QOR_EMPTY_DATE ? 0.0 : day); // an empty date counts 0
    switch (to_) {
    case bdtCurrency:
        return Float(day);
    case bdtTime:
        return Time(day % QOR_MS_PER_DAY);
    case bdtDateTime:
        return DateTime(day, 0);
    case bdtLogical:
        return Logical(day != QOR_EMPTY_DATE);
    default:
        NoRule();
    }
}

Result Converter::FromTime() {
    const auto ms = Read<std::int32_t>();
    if (QORIsStringType(to_)) {
        // Midnight is a time like any other: it gives "00:00:00", not the empty string (which
        // would make a stored midnight read back as NULL).
        const auto text = TQORLocaleFormat::TimeText(ms);
        if (!text) Failed();
        return Text(*text);
    }
    if (QORIsIntegerType(to_)) return Integer(ms);
    if (QORIsFloatType(to_) || to_ == bdtCurrency) return Float(ms);
    switch (to_) {
    case bdtDate:
        return Date(ms);
    case bdtDateTime:
        return DateTime(QOR_EMPTY_DATE, ms);
    case bdtLogical:
        return Logical(ms != 0);
    default:
        NoRule();
    }
}

Result Converter::FromDateTime() {
    if (size_ < 8) Failed();
    std::int32_t parts[2];
    std::memcpy(parts, src_, sizeof parts);
    const auto [day, ms] = parts;
    if (QORIsStringType(to_)) {
        if (day == QOR_EMPTY_DATE) {
            if (ms == 0) return Text("");
            const auto time = TQORLocaleFormat::TimeText(ms); // an empty date with a time: the time alone
            if (!time) Failed();
            return Text(*time);
        }
        const auto text = TQORLocaleFormat::DateTimeText(day, ms);
        if (!text) Failed();
        return Text(*text);
    }
    if (QORIsIntegerType(to_)) return Integer(day);
    const double value = (day == QOR_EMPTY_DATE ? 0.0 : day) + static_cast<double>(ms) / QOR_MS_PER_DAY;
    if (QORIsFloatType(to_)) return Float(value);
    switch (to_) {
    case bdtCurrency:
        if (std::fabs(value) > kCurrencyLimit)
            throw EQORException(10439,
                                TQORLocaleFormat::FloatText(value));
        return Float(value);
    case bdtDate:
        return Date(day);
    case bdtTime:
        return Time(ms);
    case bdtLogical:
        return Logical(day != QOR_EMPTY_DATE || ms != 0);
    default:
        NoRule();
    }
}

Result Converter::FromLogical() {
    const bool v = Read<std::int16_t>() != 0;
    if (QORIsStringType(to_)) return Text(v ? "True" : "False");
    if (QORIsIntegerType(to_)) return Integer(v ? 1 : 0);
    if (QORIsFloatType(to_)) return Float(v ? 1.0 : 0.0);
    NoRule();
}

Result Converter::FromCurrency() {
    const double v = Read<double>();
    if (QORIsStringType(to_)) {
        const auto count = CurrencyCount(v);
        if (!count) Failed();
        return Text(TQORLocaleFormat::CurrencyText(*count));
    }
    if (QORIsFloatType(to_) || to_ == bdtCurrency) return Float(v);
    if (to_ == bdtLogical) return Logical(v != 0);
    if (QORIsIntegerType(to_)) {
        const auto whole = Truncate(v);
        if (!whole) Failed();
        return Integer(*whole);
    }
    NoRule();
}

Result Converter::Run() {
    if (from_ == to_ && from_ != bdtNone && from_ <= bdtLast) {
        if (size_ < 0) Failed();
        return Bytes(src_, static_cast<std::size_t>(size_));
    }
    switch (from_) {
    case bdtChar:
    case bdtString:
        return FromText(NarrowText(src_, size_), true, true);
    case bdtWideChar:
    case bdtWideString:
        return FromWideText(WideText(src_, size_), false, true);
    case bdtMemo:
    case bdtWideMemo: {
        if (to_ == bdtMemo || to_ == bdtWideMemo) NoRule();
        // A memo's text is its bytes (or UTF-16 units) up to the first zero; integers are read as
        // 32-bit numbers even for a LARGEINT target, and only the locale date parsers apply.
        if (from_ == bdtWideMemo && to_ != bdtBlob) return FromWideText(WideText(src_, size_), false, false);
        if (from_ == bdtWideMemo) return Narrow(TQORTextEncoding::ToUtf8(WideText(src_, size_)));
        return FromText(NarrowText(src_, size_), false, false);
    }
    case bdtSingle:
    case bdtFloat:
    case bdtExtended:
        return FromFloatType();
    case bdtDate:
        return FromDate();
    case bdtTime:
        return FromTime();
    case bdtDateTime:
        return FromDateTime();
    case bdtLogical:
        return FromLogical();
    case bdtCurrency:
        return FromCurrency();
    default:
        if (QORIsIntegerType(from_)) return FromIntegerType();
        NoRule(); // BLOB, BYTES, VARBYTES and unknown codes
    }
}

} // namespace

TQORBuffer ConvertBuffer(const void* source, std::int32_t sourceSize, TQORBaseDataType sourceType,
                         std::int32_t& resultSize, TQORBaseDataType targetType) {
    auto result = Converter(source, sourceSize, sourceType, targetType).Run();
    resultSize = result.size;
    return std::move(result.data);
}

TQORBuffer QORCopyBuffer(const void* source, std::int32_t size) {
    // An empty copy still gets a block: the memory manager refuses 0 bytes.
    auto buffer = QORAllocateBuffer(size > 0 ? static_cast<std::size_t>(size) : 1);
    if (size > 0) std::memcpy(buffer.get(), source, static_cast<std::size_t>(size));
    return buffer;
}
