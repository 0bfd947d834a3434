// Arithmetic of TQORVariant. The left value is converted to the common type of both operands
// and the operation is done in that type, on the operands' width. Integer overflow, division by
// zero and MIN / -1 are reported as engine errors, never wrapped or left undefined:
//   30125 "Arithmetic overflow in numeric operator '%s'" for + * and negation,
//   30128 "Division error: %s" for /.
// An empty date (the marker day number) counts as day 0 next to a real date; two empty dates
// give an empty date again when no whole day results.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/QORCommonType.h"
#include "engine/core/QORException.h"
#include "engine/core/QORExtended.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/core/QORVariant.h"

namespace {

enum class Op : char { Add = '+', Multiply = '*', Divide = '/' };

// Picks the not-numeric error code by operator: 30124 for +, 30126 for * and 30127 for / or any
// other value.
int NotNumericCode(Op op) {
    return op == Op::Add ? 30124 : op == Op::Multiply ? 30126 : 30127;
}

// A '/' result that cannot be held shares code 30128 with division by zero; any other symbol
// becomes the text of 30125.
[[noreturn]] void Overflow(char op) {
    if (op == '/') throw EQORException(30128, "Integer overflow");
    throw EQORException(30125, std::string(1, op));
}

[[noreturn]] void DivisionByZero() {
    throw EQORException(30128, "Division by zero");
}

template <typename T> T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Widens a stored integer to 64 bits with the sign rule of its type; any unlisted type, Cardinal
// among them, is read as unsigned 32 bits.
std::int64_t LoadInteger(const std::uint8_t* p, TQORBaseDataType type) {
    switch (type) {
    case bdtShortInt:
        return Load<std::int8_t>(p);
    case bdtSmallInt:
        return Load<std::int16_t>(p);
    case bdtInteger:
        return Load<std::int32_t>(p);
    case bdtLargeInt:
        return Load<std::int64_t>(p);
    case bdtByte:
        return Load<std::uint8_t>(p);
    case bdtWord:
        return Load<std::uint16_t>(p);
    default:
        return Load<std::uint32_t>(p);
    }
}

// Keeps only the low bytes of the type's width (300 stored as BYTE becomes 44); Date and Time use
// the 32-bit signed form, and any unlisted type gets all 8 bytes.
void StoreInteger(std::uint8_t* p, std::int64_t v, TQORBaseDataType type) {
    switch (type) {
    case bdtShortInt:
        *reinterpret_cast<std::int8_t*>(p) = static_cast<std::int8_t>(v);
        break;
    case bdtByte:
        *p = static_cast<std::uint8_t>(v);
        break;
    case bdtSmallInt: {
        const auto w = static_cast<std::int16_t>(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case bdtWord: {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case bdtInteger:
    case bdtDate:
    case bdtTime: {
        const auto w = static_cast<std::int32_t>(v);
        std::memcpy(p, &w, 4);
        break;
    }
    case bdtCardinal: {
        const auto w = static_cast<std::uint32_t>(v);
        std::memcpy(p, &w, 4);
        break;
    }
    default:
        std::memcpy(p, &v, 8);
    }
}

// a op b in 64 bits; the caller checks the result against its width.
std::int64_t Apply(std::int64_t a, std::int64_t b, Op op) {
    // Sums and products use the compiler's overflow-checking builtins, so a 64-bit overflow raises
    // instead of wrapping.
    std::int64_t r = 0;
    switch (op) {
    case Op::Add:
        if (__builtin_add_overflow(a, b, &r)) Overflow('+');
        return r;
    case Op::Multiply:
        if (__builtin_mul_overflow(a, b, &r)) Overflow('*');
        return r;
    case Op::Divide:
        // A zero divisor raises before any division; MIN / -1 is the one quotient that does not
        // fit 64 bits.
        if (b == 0) DivisionByZero();
        if (a == INT64_MIN && b == -1) Overflow('/');
        return a / b;
    }
    return r;
}

// The 64-bit result must also fit the target type: SMALLINT 30000 + 30000 gives 60000, which fits
// 64 bits but not SMALLINT, so 30125 is raised.
std::int64_t ApplyInWidth(std::int64_t a, std::int64_t b, Op op, TQORBaseDataType type) {
    const auto r = Apply(a, b, op);
    if (!QORFitsInteger(r, type)) Overflow(static_cast<char>(op));
    return r;
}

// Only division by zero raises here; sums and products may give infinities or NaN without an
// error.
double ApplyFloat(double a, double b, Op op) {
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Multiply:
        return a * b;
    case Op::Divide:
        if (b == 0) DivisionByZero();
        return a / b;
    }
    return 0;
}

std::int64_t DayOrZero(std::int32_t day) {
    return day == QOR_EMPTY_DATE ? 0 : day;
}

} // namespace

void TQORVariant::Arithmetic(const TQORVariant& other, Operator oper) {
    const auto op = static_cast<Op>(oper);
    // A null right operand makes the result null of this type, except that string + null leaves
    // the string as it is.
    if (other.IsNull()) {
        if (!(op == Op::Add && IsStringType())) Clear(dataType_);
        return;
    }
    // A null left operand stays null, except in string + value, where it takes the right value.
    if (IsNull()) {
        if (op == Op::Add && IsStringType()) Assign(other, true);
        return;
    }
    const char symbol[2] = {static_cast<char>(op), 0};
    const auto common = CommonType(dataType_, other.dataType_, false);
    // Blobs, byte strings and pairs with no common type are never accepted; strings are accepted
    // only for +, as concatenation.
    const bool supported = common != bdtNone && !QORIsBlobType(common) && common != bdtBytes &&
                           common != bdtVarBytes && (op == Op::Add || !QORIsStringType(common));
    if (!supported)
        throw EQORException(NotNumericCode(op), QORErrorTexts::kNotNumericArgumentInNumericOperator, symbol);

    // The left value is converted in place, so from here on its data has the common type's layout.
    ConvertTo(common);
    if (IsNull()) return; // the conversion gave an empty string
    // Concatenation uses the wide form when the converted left value is wide, and reads the right
    // value in the same form.
    if (QORIsStringType(common)) {
        if (IsWide())
            SetAsWideString(AsWideString() + other.AsWideString());
        else
            SetAsString(AsString() + other.AsString());
        return;
    }
    std::int32_t rightSize = 0;
    // The right operand's bytes come converted to the common type, so both sides below are read
    // with one layout.
    const auto right = other.GetData(common, rightSize);
    if (borrowed_) SetDataPointer(data_, dataSize_, true, dataType_); // never write into borrowed memory
    std::uint8_t* left = data_;

    // An integer result is width-checked before it is written back: BYTE 200 + 100 gives 300, so
    // 30125 is raised and the stored bytes are not overwritten.
    if (QORIsIntegerType(common)) {
        StoreInteger(left,
                     ApplyInWidth(LoadInteger(left, common), LoadInteger(right.get(), common), op, common),
                     common);
        return;
    }
    switch (common) {
    case bdtSingle: {
        const double r = ApplyFloat(Load<float>(left), Load<float>(right.get()), op);
        // The work is done in double. A finite result beyond the float range raises, for example
        // 3e38 + 3e38. Infinite or NaN results are stored as they come.
        if (std::isfinite(r) && std::fabs(r) > std::numeric_limits<float>::max()) Overflow(symbol[0]);
        const auto f = static_cast<float>(r);
        std::memcpy(left, &f, 4);
        return;
    }
    case bdtFloat:
    case bdtCurrency: {
        const double r = ApplyFloat(Load<double>(left), Load<double>(right.get()), op);
        std::memcpy(left, &r, 8);
        return;
    }
    case bdtExtended:
        QOREncodeExtended(ApplyFloat(QORDecodeExtended(left), QORDecodeExtended(right.get()), op), left);
        return;
    // Each of the three operators acts as OR on logical values, with -1 as true and 0 as false, so
    // FALSE * TRUE gives TRUE.
    case bdtLogical: {
        const std::int16_t r =
            (Load<std::int16_t>(left) != 0 || Load<std::int16_t>(right.get()) != 0) ? -1 : 0;
        std::memcpy(left, &r, 2);
        return;
    }
    case bdtTime:
        StoreInteger(left,
                     ApplyInWidth(Load<std::int32_t>(left), Load<std::int32_t>(right.get()), op, bdtTime),
                     bdtTime);
        return;
    case bdtDate: {
        const auto a = Load<std::int32_t>(left), b = Load<std::int32_t>(right.get());
        // An empty date counts as day 0, so empty + 45000 gives 45000. Two empty dates under /
        // raise division by zero.
        const auto r = ApplyInWidth(DayOrZero(a), DayOrZero(b), op, bdtDate);
        StoreInteger(left, a == QOR_EMPTY_DATE && b == QOR_EMPTY_DATE && r == 0 ? QOR_EMPTY_DATE : r,
                     bdtDate);
        return;
    }
    case bdtDateTime: {
        // A DateTime is two 32-bit integers: the day number at offset 0 and the milliseconds at
        // offset 4.
        const auto d1 = Load<std::int32_t>(left), m1 = Load<std::int32_t>(left + 4);
        const auto d2 = Load<std::int32_t>(right.get()), m2 = Load<std::int32_t>(right.get() + 4);
        // The day and millisecond parts are combined separately in 64 bits. The day is
        // range-checked only after the carry is added.
        std::int64_t day = Apply(DayOrZero(d1), DayOrZero(d2), op);
        std::int64_t ms = Apply(m1, m2, op);
        // Whole days of the milliseconds move into the day number; the rest stays in 0..86 399 999.
        std::int64_t carry = ms / QOR_MS_PER_DAY;
        ms %= QOR_MS_PER_DAY;
        // In C++ the remainder keeps the dividend's sign, so a negative remainder borrows one day:
        // -1000 ms gives carry -1 and 86 399 000 ms.
        if (ms < 0) {
            ms += QOR_MS_PER_DAY;
            --carry;
        }
        day = Apply(day, carry, Op::Add);
        if (d1 == QOR_EMPTY_DATE && d2 == QOR_EMPTY_DATE && day == 0) day = QOR_EMPTY_DATE;
        // Only the day needs a check, since the milliseconds now lie within one day.
        if (!QORFitsInteger(day, bdtInteger)) Overflow(symbol[0]);
        StoreInteger(left, day, bdtInteger);
        StoreInteger(left + 4, ms, bdtInteger);
        return;
    }
    default:
        throw EQORException(NotNumericCode(op), QORErrorTexts::kNotNumericArgumentInNumericOperator, symbol);
    }
}

void TQORVariant::Add(const TQORVariant& other) {
    Arithmetic(other, Operator::Add);
}
void TQORVariant::Multiply(const TQORVariant& other) {
    Arithmetic(other, Operator::Multiply);
}
void TQORVariant::Divide(const TQORVariant& other) {
    Arithmetic(other, Operator::Divide);
}

void TQORVariant::Negate() {
    if (IsNull()) return;
    const auto type = dataType_;
    // Only numeric, date and logical values can be negated; any other type raises 30123 with the
    // type's name.
    const bool supported = QORIsNumericType(type) || type == bdtDate || type == bdtLogical;
    if (!supported)
        throw EQORException(30123,
                            TQORTypeCatalogue::BaseTypeName(type));
    if (borrowed_) SetDataPointer(data_, dataSize_, true, dataType_);
    std::uint8_t* p = data_;
    switch (type) {
    case bdtByte:
    case bdtWord:
    case bdtCardinal: {
        // Unsigned types keep their type: the two's complement in their width (BYTE 200 -> 56).
        const auto v = static_cast<std::uint64_t>(LoadInteger(p, type));
        const std::uint64_t mask = type == bdtByte ? 0xFF : type == bdtWord ? 0xFFFF : 0xFFFFFFFF;
        // 0 - v wraps in unsigned 64-bit arithmetic and the mask keeps the type's width, so WORD 1
        // becomes 65535.
        StoreInteger(p, static_cast<std::int64_t>((0 - v) & mask), type);
        return;
    }
    case bdtSingle: {
        const float f = -Load<float>(p);
        std::memcpy(p, &f, 4);
        return;
    }
    case bdtFloat:
    case bdtCurrency: {
        const double d = -Load<double>(p);
        std::memcpy(p, &d, 8);
        return;
    }
    case bdtExtended:
        QOREncodeExtended(-QORDecodeExtended(p), p);
        return;
    case bdtLogical: {
        // Negating a logical inverts it: any nonzero value becomes 0, and 0 becomes -1.
        const std::int16_t r = Load<std::int16_t>(p) != 0 ? 0 : -1;
        std::memcpy(p, &r, 2);
        return;
    }
    case bdtDate:
        if (Load<std::int32_t>(p) == QOR_EMPTY_DATE) return; // an empty date stays empty
        [[fallthrough]];
    default: { // signed integers; the smallest value has no negation in its width
        const auto v = type == bdtDate ? Load<std::int32_t>(p) : LoadInteger(p, type);
        // INT64_MIN is tested first because -INT64_MIN cannot be formed. SHORTINT -128 gives 128,
        // which does not fit, so 30125 is raised.
        if (v == INT64_MIN || !QORFitsInteger(-v, type)) Overflow('-');
        StoreInteger(p, -v, type);
    }
    }
}
