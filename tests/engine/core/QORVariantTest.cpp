/*
 * Exercises TQORVariant, a nullable typed value: how string and typed setters fill its data and
 * null state, borrowed versus owned buffers, comparison result codes, arithmetic with type
 * promotion and reported faults, negation, the stream form, and conversion to and from platform
 * dates and variants. Small helpers build variants through a member-function pointer, so case
 * tables hold lambdas that make a fresh value on each run. Errors are checked either through
 * QORErrorCode, which runs a lambda and yields the code it threw, or by catching EQORException to
 * check the text as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"
#include "engine/core/QORVariant.h"
#include "tests/QORExpectError.h"
#include "tests/engine/core/QORTestByteStream.h"

namespace {

// On an untyped variant SetAsString makes it STRING.
TQORVariant Str(const char* s) {
    TQORVariant v;
    v.SetAsString(s);
    return v;
}
// Calls any one-argument setter through a pointer to member: Make(&TQORVariant::SetAsInteger, 1)
// gives an INTEGER variant holding 1.
template <typename Setter, typename T> TQORVariant Make(Setter setter, T value) {
    TQORVariant v;
    (v.*setter)(value);
    return v;
}
// A variant constructed with only a type is null but keeps that type.
TQORVariant Null(TQORBaseDataType type) {
    return TQORVariant(type);
}

} // namespace

TEST(QORVariantTest, EmptyStringsAreNullAndNullReadsAsEmpty) {
    TQORVariant v = Str("abc");
    EXPECT_FALSE(v.IsNull());
    // The size counts the terminator: three characters plus one gives 4.
    EXPECT_EQ(v.DataSize(), 4);
    v.SetAsString("");
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.DataType(), bdtString);
    EXPECT_EQ(v.AsString(), "");
    EXPECT_EQ(v.AsWideString(), u"");
    // Only the text readers treat null as empty; reading a null as an integer throws 30016.
    EXPECT_EQ(QORErrorCode([&] { (void)v.AsInteger(); }), 30016);
    // A null string reports length -1, which tells it apart from a string of length 0.
    EXPECT_EQ(v.StringLength(), -1);

    // A typed value keeps its type and receives converted data.
    TQORVariant i(bdtInteger);
    // On a variant already typed INTEGER the text is parsed into that type rather than turning it
    // into a string.
    i.SetAsString("42");
    EXPECT_EQ(i.DataType(), bdtInteger);
    EXPECT_EQ(i.AsInteger(), 42);
    i.SetAsString(""); // an empty string leaves even a typed value null
    EXPECT_TRUE(i.IsNull());
    // Text that does not parse as an integer throws 30051 on an INTEGER variant.
    EXPECT_EQ(QORErrorCode([&] { i.SetAsString("x"); }), 30051);
}

// Passing false to SetDataPointer leaves the variant pointing at slot. Add writes its result to a
// buffer of the variant's own, so the value reads 8 while slot still holds 7.
TEST(QORVariantTest, BorrowedBuffersAreNeverFreedOrWritten) {
    std::int32_t slot = 7;
    TQORVariant v(bdtInteger);
    v.SetDataPointer(&slot, sizeof slot, false, bdtInteger);
    EXPECT_TRUE(v.Borrowed());
    EXPECT_EQ(v.AsInteger(), 7);
    v.Add(Make(&TQORVariant::SetAsInteger, 1));
    EXPECT_EQ(v.AsInteger(), 8);
    EXPECT_FALSE(v.Borrowed());
    EXPECT_EQ(slot, 7);

    TQORVariant copy;
    // Assign with false shares the pointer, so both variants report the same Data address.
    copy.Assign(v, false);
    EXPECT_TRUE(copy.Borrowed());
    EXPECT_EQ(copy.Data(), v.Data());
    TQORVariant owned(copy); // copies own their data
    EXPECT_FALSE(owned.Borrowed());
    EXPECT_EQ(owned.AsInteger(), 8);
}

// A null value reports false even with size -1. Copying "abc" needs four bytes with its
// terminator; "abcd" needs five, so a buffer of 4 throws 20056.
TEST(QORVariantTest, CopyToBuffer) {
    char buffer[8] = {};
    EXPECT_FALSE(Null(bdtString).CopyToBuffer(buffer, -1));
    EXPECT_TRUE(Str("abc").CopyToBuffer(buffer, 4));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(QORErrorCode([&] { Str("abcd").CopyToBuffer(buffer, 4); }), 20056);
}

// Raw codes as traced from the cases: 0 equal, 1 left lower, 2 left higher, 3 left null, 4 right
// null, 5 both null. Case-sensitive text orders lowercase below uppercase ("abc" below "ABC"), so
// it is not byte order. Mixed integer kinds compare by value (-1 below 4294967295). A string
// meeting a date is read as a date, but meeting an integer both compare as text, so "10" ranks
// below 9.
TEST(QORVariantTest, CompareResultCodes) {
    struct Case {
        const char* what;
        std::function<TQORVariant()> left, right;
        int raw;
        bool caseInsensitive = false;
        bool partial = false;
    };
    const Case cases[] = {
        {"null left", [] { return Null(bdtInteger); }, [] { return Make(&TQORVariant::SetAsInteger, 1); }, 3},
        {"null right", [] { return Str("a"); }, [] { return Null(bdtString); }, 4},
        {"both null", [] { return Null(bdtInteger); }, [] { return Null(bdtString); }, 5},
        {"strings", [] { return Str("apple"); }, [] { return Str("banana"); }, 1},
        {"case", [] { return Str("abc"); }, [] { return Str("ABC"); }, 1},
        {"no case", [] { return Str("abc"); }, [] { return Str("ABC"); }, 0, true},
        {"partial", [] { return Str("Godfather"); }, [] { return Str("god"); }, 0, true, true},
        {"partial, case", [] { return Str("Godfather"); }, [] { return Str("god"); }, 2, false, true},
        {"signed ints", [] { return Make(&TQORVariant::SetAsShortInt, -1); },
         [] { return Make(&TQORVariant::SetAsShortInt, 1); }, 1},
        {"unsigned ints", [] { return Make(&TQORVariant::SetAsCardinal, 0xFFFFFFFFu); },
         [] { return Make(&TQORVariant::SetAsCardinal, 1u); }, 2},
        {"int with cardinal", [] { return Make(&TQORVariant::SetAsInteger, -1); },
         [] { return Make(&TQORVariant::SetAsCardinal, 0xFFFFFFFFu); }, 1},
        {"float with currency", [] { return Make(&TQORVariant::SetAsFloat, 2.5); },
         [] { return Make(&TQORVariant::SetAsCurrency, 2.5); }, 0},
        {"extended", [] { return Make(&TQORVariant::SetAsExtended, 1e300); },
         [] { return Make(&TQORVariant::SetAsExtended, -1e300); }, 2},
        {"datetime by ms",
         [] {
             return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{5, 100});
         },
         [] {
             return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{5, 200});
         },
         1},
        {"string as date", [] { return Str("2004-02-29"); },
         [] { return Make(&TQORVariant::SetAsDate, 731640); }, 0},
        {"logical", [] { return Make(&TQORVariant::SetAsBoolean, false); },
         [] { return Make(&TQORVariant::SetAsBoolean, true); }, 1},
        {"numbers as text", [] { return Str("10"); }, [] { return Make(&TQORVariant::SetAsInteger, 9); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto left = c.left(), right = c.right();
        EXPECT_EQ(left.Compare(right, true, c.partial, c.caseInsensitive), c.raw);
        // With the second argument false the null codes fold into the plain three: left null
        // counts as lower (3 to 1), right null as higher (4 to 2), and both null as equal (5 to
        // 0).
        const int mapped = c.raw == 3 ? 1 : c.raw == 4 ? 2 : c.raw == 5 ? 0 : c.raw;
        EXPECT_EQ(left.Compare(right, false, c.partial, c.caseInsensitive), mapped);
    }
    // QORThreeWay maps the null codes to -1, 1 and 0 in the same way.
    EXPECT_EQ(QORThreeWay(QOR_CMP_LEFT_NULL), -1);
    EXPECT_EQ(QORThreeWay(QOR_CMP_RIGHT_NULL), 1);
    EXPECT_EQ(QORThreeWay(QOR_CMP_BOTH_NULL), 0);
}

// BLOB and VARBYTES cannot be compared even with themselves (30047). A string against a BLOB
// throws 30044, and the text names both type names.
TEST(QORVariantTest, CompareErrors) {
    TQORVariant blob(bdtBlob), bytes(bdtVarBytes);
    const char data[] = "xy";
    blob.SetDataPointer(data, 3, true, bdtBlob);
    bytes.SetDataPointer(data, 3, true, bdtVarBytes);
    EXPECT_EQ(QORErrorCode([&] { blob.Compare(blob, true, false, false); }), 30047);
    EXPECT_EQ(QORErrorCode([&] { bytes.Compare(bytes, true, false, false); }), 30047);
    try {
        Str("x").Compare(blob, true, false, false);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30044);
        EXPECT_EQ(e.Text(), "Cannot compare Incompatible DataTypes: 'STRING' and 'BLOB'");
    }
    // An empty date does not become a text to compare with.
    const auto emptyDate = Make(&TQORVariant::SetAsDate, QOR_EMPTY_DATE);
    // The empty date fails conversion with 30051 instead of being compared as text.
    EXPECT_EQ(QORErrorCode(
                  [&] { emptyDate.Compare(Make(&TQORVariant::SetAsWideString, u"x"), true, false, false); }),
              30051);
}

// Each result takes the type CommonType picks: -1 plus CARDINAL 4000000000 gives LARGEINT
// 3999999999, and SHORTINT 100 plus BYTE 200 gives SMALLINT 300. Integer division truncates (7/2
// is 3), and '*' on logicals acts as OR. Range overflow reports 30125. Division by zero, and MIN
// divided by -1, report 30128. Strings accept only '+'.
TEST(QORVariantTest, Arithmetic) {
    struct Case {
        const char* what;
        std::function<TQORVariant()> left, right;
        char op;
        TQORBaseDataType type; // type of the result
        const char* expected;  // result as text, nullptr for null
        int error = 0;
    };
    const auto i32 = [](std::int32_t v) { return [v] { return Make(&TQORVariant::SetAsInteger, v); }; };
    const auto i8 = [](std::int8_t v) { return [v] { return Make(&TQORVariant::SetAsShortInt, v); }; };
    const auto u8 = [](std::uint8_t v) { return [v] { return Make(&TQORVariant::SetAsByte, v); }; };
    const auto i64 = [](std::int64_t v) { return [v] { return Make(&TQORVariant::SetAsLargeInt, v); }; };
    const auto f64 = [](double v) { return [v] { return Make(&TQORVariant::SetAsFloat, v); }; };
    const auto cur = [](double v) { return [v] { return Make(&TQORVariant::SetAsCurrency, v); }; };
    // Builds a DATETIME from a day number and milliseconds within the day.
    const auto dt = [](std::int32_t d, std::int32_t ms) {
        return [d, ms] { return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{d, ms}); };
    };
    const auto str = [](const char* s) { return [s] { return Str(s); }; };
    const Case cases[] = {
        {"INTEGER + CARDINAL", i32(-1), [] { return Make(&TQORVariant::SetAsCardinal, 4000000000u); }, '+',
         bdtLargeInt, "3999999999"},
        {"SHORTINT + BYTE", i8(100), u8(200), '+', bdtSmallInt, "300"},
        {"CURRENCY * FLOAT", cur(2), f64(1.5), '*', bdtFloat, "3"},
        {"FLOAT * CURRENCY", f64(1.5), cur(2), '*', bdtCurrency, "3"},
        {"integer division", i32(7), i32(2), '/', bdtInteger, "3"},
        {"float division", f64(7), f64(2), '/', bdtFloat, "3.5"},
        {"concatenation", str("ab"), str("cd"), '+', bdtString, "abcd"},
        {"text + number", str("n"), i32(5), '+', bdtString, "n5"},
        {"logical or", [] { return Make(&TQORVariant::SetAsBoolean, false); },
         [] { return Make(&TQORVariant::SetAsBoolean, true); }, '*', bdtLogical, "True"},
        {"DATETIME carry", dt(10, 86399000), dt(0, 2000), '+', bdtDateTime, nullptr},
        {"DATE + days", [] { return Make(&TQORVariant::SetAsDate, 731640); }, i32(1), '+', bdtDate,
         "2004-03-01"},
        {"empty date counts 0", dt(731640, 0), [] { return Make(&TQORVariant::SetAsTime, 3600000); }, '+',
         bdtDateTime, "2004-02-29 01:00:00"},
        {"TIME + TIME", [] { return Make(&TQORVariant::SetAsTime, 1000); },
         [] { return Make(&TQORVariant::SetAsTime, 2000); }, '+', bdtTime, "00:00:03"},
        // Nulls.
        {"null right makes null", i32(1), [] { return Null(bdtInteger); }, '+', bdtInteger, nullptr},
        {"null right keeps a string", str("a"), [] { return Null(bdtString); }, '+', bdtString, "a"},
        {"null left string takes the right", [] { return Null(bdtString); }, i32(5), '+', bdtInteger, "5"},
        {"null left stays null", [] { return Null(bdtInteger); }, i32(5), '*', bdtInteger, nullptr},
        // Faults reported instead of wrapping or undefined behaviour.
        {"INTEGER overflow", i32(INT32_MAX), i32(1), '+', bdtInteger, nullptr, 30125},
        {"SHORTINT overflow", i8(100), i8(100), '*', bdtShortInt, nullptr, 30125},
        {"BYTE overflow", u8(200), u8(100), '+', bdtByte, nullptr, 30125},
        {"LARGEINT overflow", i64(INT64_MAX), i64(2), '*', bdtLargeInt, nullptr, 30125},
        {"division by zero", i32(1), i32(0), '/', bdtInteger, nullptr, 30128},
        {"float division by zero", f64(1), f64(0), '/', bdtFloat, nullptr, 30128},
        {"MIN / -1", i32(INT32_MIN), i32(-1), '/', bdtInteger, nullptr, 30128},
        {"LARGEINT MIN / -1", i64(INT64_MIN), i64(-1), '/', bdtLargeInt, nullptr, 30128},
        {"strings do not multiply", str("a"), str("b"), '*', bdtString, nullptr, 30126},
        {"strings do not divide", str("a"), str("b"), '/', bdtString, nullptr, 30127},
        {"BLOB does not add", [] { return Null(bdtBlob); }, i32(1), '+', bdtBlob, nullptr},
    };
    // Each case runs on a fresh left operand, so a case that throws leaves nothing behind for the
    // next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto left = c.left();
        const auto right = c.right();
        try {
            if (c.op == '+')
                left.Add(right);
            else if (c.op == '*')
                left.Multiply(right);
            else
                left.Divide(right);
            // Reaching this line means nothing was thrown, so the case must expect no error; a
            // case expecting an error that returns normally fails here.
            EXPECT_EQ(c.error, 0);
            EXPECT_EQ(left.DataType(), c.type);
            if (c.expected) {
                EXPECT_EQ(left.AsString(), c.expected);
            } else if (std::string(c.what) != "DATETIME carry") {
                EXPECT_TRUE(left.IsNull());
            }
        } catch (const EQORException& e) {
            // A thrown error must match the case's code; a case expecting 0 that throws fails here
            // with the message.
            EXPECT_EQ(e.Code(), c.error) << e.what();
        }
    }
    // 86399000 ms plus 2000 ms passes a full day of 86400000 ms, so the day becomes 11 and 1000 ms
    // remain.
    auto carry = dt(10, 86399000)();
    carry.Add(dt(0, 2000)());
    EXPECT_EQ(carry.AsDateTimeStamp(), (TQORDateTimeStamp{11, 1000}));

    // A null BLOB plus 1 stays null without error (the last case above), but a BLOB holding data
    // throws 30124.
    TQORVariant blob(bdtBlob);
    const char bytes[] = "x";
    blob.SetDataPointer(bytes, 2, true, bdtBlob);
    try {
        blob.Add(i32(1)());
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30124);
        EXPECT_EQ(e.Text(), "Not numeric argument in numeric operator '+'");
    }
}

// Unsigned types wrap within their width: BYTE 200 gives 56 (256 - 200), WORD 1 gives 65535, and
// CARDINAL 1 gives 4294967295. Negating signed minimum values reports 30125. TIME and STRING
// cannot be negated (30123).
TEST(QORVariantTest, Negate) {
    struct Case {
        std::function<TQORVariant()> value;
        const char* expected;
        int error = 0;
    };
    const Case cases[] = {
        {[] { return Make(&TQORVariant::SetAsByte, 200); }, "56"},
        {[] { return Make(&TQORVariant::SetAsWord, 1); }, "65535"},
        {[] { return Make(&TQORVariant::SetAsCardinal, 1u); }, "4294967295"},
        {[] { return Make(&TQORVariant::SetAsInteger, 5); }, "-5"},
        {[] { return Make(&TQORVariant::SetAsExtended, 2.5); }, "-2.5"},
        {[] { return Make(&TQORVariant::SetAsBoolean, true); }, "False"},
        {[] { return Make(&TQORVariant::SetAsDate, 693594); }, nullptr}, // day -693594: no calendar date
        {[] { return Make(&TQORVariant::SetAsShortInt, -128); }, nullptr, 30125},
        {[] { return Make(&TQORVariant::SetAsLargeInt, INT64_MIN); }, nullptr, 30125},
        {[] { return Make(&TQORVariant::SetAsTime, 5); }, nullptr, 30123},
        {[] { return Str("a"); }, nullptr, 30123},
    };
    for (const auto& c : cases) {
        auto v = c.value();
        const auto type = v.DataType();
        try {
            v.Negate();
            EXPECT_EQ(c.error, 0);
            // Negation never changes the type, even where unsigned values wrap.
            EXPECT_EQ(v.DataType(), type);
            if (c.expected) {
                EXPECT_EQ(v.AsString(), c.expected);
            }
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), c.error) << e.what();
        }
    }
    // The negated date -693594 has no text form, so it is checked through AsDate instead.
    auto date = Make(&TQORVariant::SetAsDate, 693594);
    date.Negate();
    EXPECT_EQ(date.AsDate(), -693594);
    // Negating a null leaves it null rather than throwing.
    TQORVariant null(bdtInteger);
    null.Negate();
    EXPECT_TRUE(null.IsNull());
}

// Each value is written as a type byte, a null byte, then a four-byte little-endian size and the
// data; a null value stops after its two bytes. The string's size 4 counts its terminator, and -2
// appears as FE FF FF FF.
TEST(QORVariantTest, StreamForm) {
    TQORTestByteStream stream;
    Str("abc").SaveToStream(stream);
    Null(bdtDate).SaveToStream(stream);
    Make(&TQORVariant::SetAsInteger, -2).SaveToStream(stream);
    const std::vector<std::uint8_t> expected = {3,  0,    4, 0, 0, 0, 'a',  'b',  'c',  0, // STRING "abc"
                                                15, 0xFF,                                  // null DATE
                                                7,  0,    4, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(stream.Bytes(), expected);
    stream.Rewind();
    // b is typed INTEGER before loading, to show that loading replaces the type.
    TQORVariant a, b(bdtInteger), c;
    a.LoadFromStream(stream);
    b.LoadFromStream(stream);
    c.LoadFromStream(stream);
    EXPECT_EQ(a.AsString(), "abc");
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(b.DataType(), bdtDate); // the loaded form carries its own type
    EXPECT_EQ(c.AsInteger(), -2);

    // Any non-zero null byte means null.
    TQORTestByteStream nullFlag({7, 1});
    TQORVariant n;
    n.LoadFromStream(nullFlag);
    EXPECT_TRUE(n.IsNull());
}

// Each damaged stream fails at the field it lacks: no type byte and an unknown type both give
// 10183, no null byte gives 10184, and every bad size gives 10185. Bad sizes include one past the
// stream's end, a negative one, a size that does not fit the type's width, and an odd byte count
// for a wide string.
TEST(QORVariantTest, DamagedStreamsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int error;
    };
    const Case cases[] = {
        {"empty", {}, 10183},
        {"no null flag", {7}, 10184},
        {"no size", {7, 0, 4, 0}, 10185},
        {"size beyond the stream", {3, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 10185},
        {"negative size", {3, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 10185},
        {"INTEGER of 3 bytes", {7, 0, 3, 0, 0, 0, 1, 2, 3}, 10185},
        {"odd wide string", {4, 0, 3, 0, 0, 0, 'a', 0, 0}, 10185},
        {"unknown type", {99, 0, 1, 0, 0, 0, 0}, 10183},
    };
    for (const auto& c : cases) {
        TQORTestByteStream stream(c.bytes);
        TQORVariant v = Str("kept");
        EXPECT_EQ(QORErrorCode([&] { v.LoadFromStream(stream); }), c.error) << c.what;
    }
    TQORTestByteStream full;
    // A capacity of 3 bytes cannot take the ten-byte form of "abc", so saving throws 10181.
    full.SetCapacity(3);
    EXPECT_EQ(QORErrorCode([&] { Str("abc").SaveToStream(full); }), 10181);
}

TEST(QORVariantTest, PlatformDateValuesAndVariants) {
    TQORVariant v;
    // The platform value counts days and a fraction of a day: 38046.5 is day 731640 and half of
    // 86400000 ms, so 43200000 ms.
    v.SetAsDateTime(38046.5); // 2004-02-29 12:00
    EXPECT_EQ(v.DataType(), bdtDateTime);
    EXPECT_EQ(v.AsDateTimeStamp(), (TQORDateTimeStamp{731640, 43200000}));
    EXPECT_DOUBLE_EQ(v.AsDateTime(), 38046.5);
    // The whole part -1 sets the day, and the fraction 0.25 adds 21600000 ms, which is six hours
    // after midnight.
    v.SetAsDateTime(-1.25); // 1899-12-29 06:00: the fraction counts forward from midnight
    EXPECT_EQ(v.AsString(), "1899-12-29 06:00:00");
    EXPECT_DOUBLE_EQ(v.AsDateTime(), -1.25);

    TQORVariant fromInt;
    // An untyped variant takes the platform type, so SMALLINT here.
    fromInt.FromPlatformVariant({varSmallint, std::int16_t{5}});
    EXPECT_EQ(fromInt.DataType(), bdtSmallInt);
    TQORVariant typed(bdtString);
    // A variant already typed STRING converts the boolean to the text "True". A 64-bit platform
    // value cannot go into it and throws 30113.
    typed.FromPlatformVariant({varBoolean, true});
    EXPECT_EQ(typed.AsString(), "True");
    EXPECT_EQ(QORErrorCode([&] { typed.FromPlatformVariant({varInt64, std::int64_t{1}}); }), 30113);
    // Day 693595 is platform value 1.0, so platform value 0 is day 693594.
    EXPECT_EQ(Make(&TQORVariant::SetAsDate, 693595).ToPlatformVariant().Data,
              TQORPlatformVariant::Value(1.0));
    // A BYTE goes out as a platform integer and a null as varNull; LARGEINT has no platform form
    // and throws 30114.
    EXPECT_EQ(Make(&TQORVariant::SetAsByte, 7).ToPlatformVariant().VarType, varInteger);
    EXPECT_EQ(Null(bdtInteger).ToPlatformVariant().VarType, varNull);
    try {
        Make(&TQORVariant::SetAsLargeInt, 1).ToPlatformVariant();
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30114);
        EXPECT_EQ(e.Text(), "Unsupported Variant Type LARGEINT");
    }
}
