/*
 * Tests TQORVariant conversion between data types and the lower-level ConvertBuffer. A table
 * builds a variant per row, calls ConvertTo, and checks either the resulting type and text or the
 * EQORException code. Round-trip tests turn fixed and random numbers into text and back and
 * compare the raw bytes. Further tests pin cast messages, memo handling and UTF-8/UTF-16 strings.
 * The table runs under a global locale whose decimal point is a comma, so any conversion that
 * consulted the C++ locale would show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <random>
#include <string>

#include "engine/core/QORConvert.h"
#include "engine/core/QORException.h"
#include "engine/core/QORVariant.h"

namespace {

// Builds a variant holding narrow text; Wide holds UTF-16 text, which the table shows gets only
// the locale date parser, not the fixed formats.
TQORVariant Text(const char* s) {
    TQORVariant v;
    v.SetAsString(s);
    return v;
}
TQORVariant Wide(const char16_t* s) {
    TQORVariant v;
    v.SetAsWideString(s);
    return v;
}
// Calls any TQORVariant setter through a member pointer, so each table row builds its source in
// one expression.
template <typename Setter, typename T> TQORVariant Make(Setter setter, T value) {
    TQORVariant v;
    (v.*setter)(value);
    return v;
}

// With error 0 and expected null, a row demands a null result that still carries the target type;
// source is a factory so each row starts from a fresh variant.
struct Case {
    const char* what;
    std::function<TQORVariant()> source;
    TQORBaseDataType target;
    const char* expected; // the converted value read back as text; nullptr when null
    int error = 0;        // expected error code instead
};

// A global C++ locale that writes "," as the decimal separator, so that any conversion that
// consulted it would show.
struct CommaNumbers : std::numpunct<char> {
    // Only the decimal point is overridden; every other numeric facet stays classic.
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(QORConvertTest, ConversionTable) {
    // locale::global returns the locale it replaces, kept for restoring at the end; the new locale
    // owns and deletes the facet.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    // Rows that look alike differ on purpose: '2004-02-29' is a fixed format as narrow text but
    // goes to the locale parser as wide text, and 'yes' reads as False while 'true', 'TRUE' and
    // '1' read as True.
    const Case cases[] = {
        // Fixed date formats first, whatever the locale; then the fixed locale parsers.
        {"fixed date-time", [] { return Text("2004-02-29 13:05:00"); }, bdtDateTime, "2004-02-29 13:05:00"},
        {"fixed date-time with colons", [] { return Text("2004:02:29:13:05:07"); }, bdtDateTime,
         "2004-02-29 13:05:07"},
        {"fixed date", [] { return Text("2004-02-29"); }, bdtDate, "2004-02-29"},
        {"fixed date-time to DATE", [] { return Text("2004-02-29 23:59:59"); }, bdtDate, "2004-02-29"},
        {"one-digit month: locale parser", [] { return Text("2004-2-29"); }, bdtDate, "2004-02-29"},
        {"slashes: locale parser", [] { return Text("2004/02/29 08:00"); }, bdtDateTime,
         "2004-02-29 08:00:00"},
        {"no 30 February", [] { return Text("2004-02-30"); }, bdtDate, nullptr, 30051},
        {"fixed time", [] { return Text("13:05:00"); }, bdtTime, "13:05:00"},
        {"locale time with ms", [] { return Text("7:05:03.25"); }, bdtTime, "07:05:03.250"},
        {"hour 24", [] { return Text("24:00:00"); }, bdtTime, nullptr, 30051},
        {"wide: no fixed formats", [] { return Wide(u"2004:02:29"); }, bdtDate, nullptr, 30051},
        {"wide: locale parser", [] { return Wide(u"2004-02-29"); }, bdtDate, "2004-02-29"},
        // Numbers: "." whatever the locale.
        {"float", [] { return Text("1.5"); }, bdtFloat, "1.5"},
        {"float with exponent", [] { return Text(" -2.5e3 "); }, bdtFloat, "-2500"},
        {"comma is no separator", [] { return Text("1,5"); }, bdtFloat, nullptr, 30051},
        {"single", [] { return Text("0.1"); }, bdtSingle, "0.1"},
        {"extended", [] { return Text("1.25"); }, bdtExtended, "1.25"},
        {"currency", [] { return Text("12.34567"); }, bdtCurrency, "12.3457"},
        {"currency text", [] { return Make(&TQORVariant::SetAsCurrency, 2.5); }, bdtString, "2.5"},
        {"integer", [] { return Text("-42"); }, bdtInteger, "-42"},
        {"integer is 32-bit", [] { return Text("3000000000"); }, bdtInteger, nullptr, 30051},
        {"largeint reads 64 bits", [] { return Text("3000000000"); }, bdtLargeInt, "3000000000"},
        {"not a number", [] { return Text("12abc"); }, bdtInteger, nullptr, 30051},
        // Narrowing that would change the value fails instead of truncating the bit pattern.
        {"300 into SHORTINT", [] { return Make(&TQORVariant::SetAsInteger, 300); }, bdtShortInt, nullptr,
         30051},
        {"-1 into CARDINAL", [] { return Make(&TQORVariant::SetAsInteger, -1); }, bdtCardinal, nullptr,
         30051},
        {"127 into SHORTINT", [] { return Make(&TQORVariant::SetAsInteger, 127); }, bdtShortInt, "127"},
        {"text 300 into BYTE", [] { return Text("300"); }, bdtByte, nullptr, 30051},
        {"float 1e19 to LARGEINT", [] { return Make(&TQORVariant::SetAsFloat, 1e19); }, bdtLargeInt, nullptr,
         30051},
        {"NaN to INTEGER", [] { return Make(&TQORVariant::SetAsFloat, std::nan("")); }, bdtInteger, nullptr,
         30051},
        {"float truncates toward zero", [] { return Make(&TQORVariant::SetAsFloat, -2.9); }, bdtInteger,
         "-2"},
        {"1e300 to SINGLE", [] { return Make(&TQORVariant::SetAsFloat, 1e300); }, bdtSingle, nullptr, 30051},
        {"largeint to DATE", [] { return Make(&TQORVariant::SetAsLargeInt, int64_t{1} << 40); }, bdtDate,
         nullptr, 30051},
        // Floats: the shortest text that reads back exactly, laid out as the general format.
        {"float text is exact", [] { return Make(&TQORVariant::SetAsFloat, 0.1 + 0.2); }, bdtString,
         "0.30000000000000004"},
        {"large float text", [] { return Make(&TQORVariant::SetAsFloat, 1e20); }, bdtString, "1e+20"},
        {"whole float text", [] { return Make(&TQORVariant::SetAsFloat, 1234567.0); }, bdtString, "1234567"},
        {"small float text", [] { return Make(&TQORVariant::SetAsFloat, 0.0001); }, bdtString, "0.0001"},
        {"smallest denormal", [] { return Make(&TQORVariant::SetAsFloat, 4.9e-324); }, bdtString, "5e-324"},
        {"single text", [] { return Make(&TQORVariant::SetAsSingle, 0.1f); }, bdtString, "0.1"},
        {"single needing 8 digits", [] { return Make(&TQORVariant::SetAsSingle, 16777217.0f + 2); },
         bdtString, "16777218"},
        {"single exponent", [] { return Make(&TQORVariant::SetAsSingle, 1e10f); }, bdtString, "1e+10"},
        {"currency maximum", [] { return Text("922337203685477.5807"); }, bdtCurrency,
         "922337203685477.5807"},
        {"currency minimum", [] { return Text("-922337203685477.5808"); }, bdtCurrency,
         "-922337203685477.5808"},
        {"cardinal maximum", [] { return Text("4294967295"); }, bdtCardinal, "4294967295"},
        // Logical.
        {"true", [] { return Text("true"); }, bdtLogical, "True"},
        {"TRUE", [] { return Text("TRUE"); }, bdtLogical, "True"},
        {"1", [] { return Text("1"); }, bdtLogical, "True"},
        {"yes", [] { return Text("yes"); }, bdtLogical, "False"},
        {"0", [] { return Text("0"); }, bdtLogical, "False"},
        {"logical to integer", [] { return Make(&TQORVariant::SetAsBoolean, true); }, bdtInteger, "1"},
        {"logical to currency", [] { return Make(&TQORVariant::SetAsBoolean, true); }, bdtCurrency, nullptr,
         30052},
        // Dates and times, the empty-date marker.
        {"empty date to text is null", [] { return Make(&TQORVariant::SetAsDate, QOR_EMPTY_DATE); },
         bdtString, nullptr},
        {"empty date is false", [] { return Make(&TQORVariant::SetAsDate, QOR_EMPTY_DATE); }, bdtLogical,
         "False"},
        {"empty date counts 0 as float", [] { return Make(&TQORVariant::SetAsDate, QOR_EMPTY_DATE); },
         bdtFloat, "0"},
        {"date to integer", [] { return Make(&TQORVariant::SetAsDate, 693594); }, bdtInteger, "693594"},
        {"date text", [] { return Make(&TQORVariant::SetAsDate, 693594); }, bdtString, "1899-12-30"},
        {"midnight is a time", [] { return Make(&TQORVariant::SetAsTime, 0); }, bdtString, "00:00:00"},
        {"time to datetime", [] { return Make(&TQORVariant::SetAsTime, 1000); }, bdtDateTime, "00:00:01"},
        {"time to logical", [] { return Make(&TQORVariant::SetAsTime, 0); }, bdtLogical, "False"},
        {"datetime to float",
         [] {
             // 43200000 ms is half of the 86400000 ms in a day, so day 10 at that time gives 10.5.
             return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{10, 43200000});
         },
         bdtFloat, "10.5"},
        {"empty datetime to text",
         [] {
             // QOR_EMPTY_DATE as the day makes the whole stamp empty, so its text is null, as for
             // a bare empty date.
             return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{QOR_EMPTY_DATE, 0});
         },
         bdtString, nullptr},
        {"datetime to currency",
         [] {
             // INT32_MAX days with no time converts to currency as the day number itself,
             // 2147483647.
             return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{INT32_MAX, 0});
         },
         bdtCurrency, "2147483647"},
        {"float to datetime rounds to the ms",
         [] { return Make(&TQORVariant::SetAsFloat, 693594 + 1.0 / 3); }, bdtDateTime, "1899-12-30 08:00:00"},
        // Rules that do not exist.
        {"string to memo", [] { return Text("x"); }, bdtMemo, nullptr, 30052},
        {"integer to BLOB", [] { return Make(&TQORVariant::SetAsInteger, 1); }, bdtBlob, nullptr, 30052},
        {"date to BYTES", [] { return Make(&TQORVariant::SetAsDate, 1); }, bdtBytes, nullptr, 30052},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory runs per row, so no conversion sees another row's result.
        TQORVariant v = c.source();
        try {
            v.ConvertTo(c.target);
            // Reached only without a throw; a row expecting an error fails here and prints what
            // the value became.
            EXPECT_EQ(c.error, 0) << "converted to " << v.AsString();
            EXPECT_EQ(v.DataType(), c.target);
            if (c.expected)
                EXPECT_EQ(v.AsString(), c.expected);
            else
                EXPECT_TRUE(v.IsNull());
        } catch (const EQORException& e) {
            // A throw on a row that expected success fails here, since its error is 0.
            EXPECT_EQ(e.Code(), c.error) << e.what();
        }
    }
    // Only EXPECT checks run in the loop, so a failing row still reaches the restore; an exception
    // other than EQORException would skip it.
    std::locale::global(previous);
}

// The text of a value that converts back to its type gives the value itself, bit for bit.
void ExpectSameAfterText(const TQORVariant& value) {
    // Works on a copy made by Assign, leaving value untouched for the final byte compare.
    TQORVariant copy;
    copy.Assign(value, true);
    copy.ConvertTo(bdtString);
    const std::string text = copy.AsString();
    copy.ConvertTo(value.DataType());
    // Sizes must match before memcmp, so it never reads past the shorter buffer.
    ASSERT_EQ(copy.DataSize(), value.DataSize()) << text;
    // Bytes rather than values are compared, so -0 is told apart from 0.
    EXPECT_EQ(std::memcmp(copy.Data(), value.Data(), static_cast<std::size_t>(value.DataSize())), 0)
        << "through '" << text << "'";
}

TEST(QORConvertTest, NumbersSurviveTextAndBack) {
    using Limits = std::numeric_limits<double>;
    using SingleLimits = std::numeric_limits<float>;
    // Boundaries of each type: integer extremes, currency extremes and a single ten-thousandth,
    // and doubles at max, least normal, smallest denormal, largest denormal (min minus
    // denorm_min), negative zero, infinity and a value beyond 2^53, plus singles and extended.
    const std::function<TQORVariant()> values[] = {
        [] { return Make(&TQORVariant::SetAsShortInt, INT8_MIN); },
        [] { return Make(&TQORVariant::SetAsShortInt, INT8_MAX); },
        [] { return Make(&TQORVariant::SetAsSmallInt, INT16_MIN); },
        [] { return Make(&TQORVariant::SetAsSmallInt, INT16_MAX); },
        [] { return Make(&TQORVariant::SetAsInteger, INT32_MIN); },
        [] { return Make(&TQORVariant::SetAsInteger, INT32_MAX); },
        [] { return Make(&TQORVariant::SetAsLargeInt, INT64_MIN); },
        [] { return Make(&TQORVariant::SetAsLargeInt, INT64_MAX); },
        [] { return Make(&TQORVariant::SetAsByte, UINT8_MAX); },
        [] { return Make(&TQORVariant::SetAsWord, UINT16_MAX); },
        [] { return Make(&TQORVariant::SetAsCardinal, UINT32_MAX); },
        [] { return Make(&TQORVariant::SetAsCardinal, 0u); },
        [] { return Make(&TQORVariant::SetAsCurrency, 922337203685477.5807); },
        [] { return Make(&TQORVariant::SetAsCurrency, -922337203685477.5808); },
        [] { return Make(&TQORVariant::SetAsCurrency, 0.0001); },
        [] { return Make(&TQORVariant::SetAsCurrency, -12.3457); },
        [] { return Make(&TQORVariant::SetAsCurrency, 900719925474.0993); },
        [] { return Make(&TQORVariant::SetAsFloat, 0.1); },
        [] { return Make(&TQORVariant::SetAsFloat, 1.0 / 3); },
        [] { return Make(&TQORVariant::SetAsFloat, 1e308); },
        [] { return Make(&TQORVariant::SetAsFloat, Limits::max()); },
        [] { return Make(&TQORVariant::SetAsFloat, -Limits::min()); },
        [] { return Make(&TQORVariant::SetAsFloat, Limits::denorm_min()); },
        [] { return Make(&TQORVariant::SetAsFloat, Limits::min() - Limits::denorm_min()); },
        [] { return Make(&TQORVariant::SetAsFloat, -0.0); },
        [] { return Make(&TQORVariant::SetAsFloat, 123456789012345678.0); },
        [] { return Make(&TQORVariant::SetAsFloat, Limits::infinity()); },
        [] { return Make(&TQORVariant::SetAsSingle, 0.1f); },
        [] { return Make(&TQORVariant::SetAsSingle, SingleLimits::max()); },
        [] { return Make(&TQORVariant::SetAsSingle, SingleLimits::denorm_min()); },
        [] { return Make(&TQORVariant::SetAsSingle, -0.0f); },
        [] { return Make(&TQORVariant::SetAsExtended, 0.1); },
        [] { return Make(&TQORVariant::SetAsExtended, -Limits::max()); },
    };
    for (const auto& value : values)
        ExpectSameAfterText(value());
    const TQORVariant negativeZero = Make(&TQORVariant::SetAsFloat, -0.0);
    // Negative zero keeps its sign in text, "-0" rather than "0".
    EXPECT_EQ(negativeZero.AsString(), "-0");
}

// Random bit patterns of doubles and singles, and random counts of ten-thousandths as currency.
TEST(QORConvertTest, RandomNumbersSurviveTextAndBack) {
    // A fixed seed repeats the same 100000 values on every run.
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        double d;
        // One 64-bit draw serves as a double and its low 32 bits as a float, so both reach every
        // exponent, denormals and infinities; NaN patterns are skipped.
        std::memcpy(&d, &bits, sizeof d);
        float f;
        const auto low = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &low, sizeof f);
        if (!std::isnan(d)) ExpectSameAfterText(Make(&TQORVariant::SetAsFloat, d));
        if (!std::isnan(f)) ExpectSameAfterText(Make(&TQORVariant::SetAsSingle, f));
        // Counts of every size, from a few digits to the whole 64 bits, read from their text.
        const std::uint64_t count = bits >> (1 + i % 63);
        // The shift is 1 to 63 bits, so i=0 keeps 63 bits and i=62 keeps one. Adding 10000 and
        // dropping the first digit pads the fraction to four digits: a remainder of 7 gives
        // "10007", then "0007".
        const std::string fraction = std::to_string(count % 10000 + 10000).substr(1);
        TQORVariant currency(bdtCurrency);
        // Odd iterations are negative, so both signs are covered.
        currency.SetAsString((i % 2 ? "-" : "") + std::to_string(count / 10000) + "." + fraction);
        ExpectSameAfterText(currency);
        // Stops at the first failure instead of repeating it for 100000 values.
        if (HasFailure()) return;
    }
}

TEST(QORConvertTest, CastMessagesNameBothTypes) {
    std::int32_t size = 0;
    const char text[] = "abc";
    try {
        // sizeof text is 4, so the terminator is passed along with "abc"; the text cannot be read
        // as an integer.
        ConvertBuffer(text, sizeof text, bdtString, size, bdtInteger);
        // Reached only when no exception was thrown.
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30051);
        EXPECT_EQ(e.Text(), "Cannot cast from 'STRING' to 'INTEGER'");
    }
    const std::uint8_t blob[4] = {1, 2, 3, 0};
    try {
        // BLOB to STRING has no rule at all, so it gets the other code, 30052, but the same
        // message form.
        ConvertBuffer(blob, sizeof blob, bdtBlob, size, bdtString);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30052);
        EXPECT_EQ(e.Text(), "Cannot cast from 'BLOB' to 'STRING'");
    }
    // Day INT32_MAX with no milliseconds, the largest day an int32 stamp can hold.
    const std::int32_t stamp[2] = {INT32_MAX, 0};
    // Within int32 day numbers the currency range is never left; its check guards the sum only.
    EXPECT_NO_THROW(ConvertBuffer(stamp, sizeof stamp, bdtDateTime, size, bdtCurrency));
}

TEST(QORConvertTest, MemoRules) {
    const char memo[] = {'4', '2'}; // a memo carries no terminator
    std::int32_t size = 0;
    // size is written with the result's byte count: two digits plus the terminator that
    // ConvertBuffer adds.
    auto s = ConvertBuffer(memo, sizeof memo, bdtMemo, size, bdtString);
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(s.get()), "42");
    // Integers in a memo are read as 32-bit numbers, also for a LARGEINT.
    const char big[] = {'3', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
    // 3000000000 exceeds int32, so the memo read fails even for a LARGEINT target, whereas string
    // text reads 64 bits in the table.
    EXPECT_THROW(ConvertBuffer(big, sizeof big, bdtMemo, size, bdtLargeInt), EQORException);
    // No rule converts a memo to a wide memo.
    EXPECT_THROW(ConvertBuffer(memo, sizeof memo, bdtMemo, size, bdtWideMemo), EQORException);
    // Memos know only the locale date parser: the fixed "2004:02:29" form is refused.
    const char date[] = {'2', '0', '0', '4', ':', '0', '2', ':', '2', '9'};
    EXPECT_THROW(ConvertBuffer(date, sizeof date, bdtMemo, size, bdtDate), EQORException);

    TQORVariant v(bdtMemo);
    // The variant is given the raw memo bytes, so ConvertTo must add the terminator, giving the
    // same 3 bytes as ConvertBuffer.
    v.SetDataPointer(memo, sizeof memo, true, bdtMemo);
    v.ConvertTo(bdtString);
    EXPECT_EQ(v.DataSize(), 3);
    EXPECT_EQ(v.AsString(), "42");
}

TEST(QORConvertTest, StringsAreUtf8AndUtf16) {
    TQORVariant v;
    // In UTF-8, ü and ß take two bytes each and € three, so the 7 characters take 11 bytes.
    v.SetAsString("Grüße €");
    v.ConvertTo(bdtWideString);
    EXPECT_EQ(v.AsWideString(), u"Grüße €");
    // StringLength counts characters, not bytes: 7 here in UTF-16, where each of these characters
    // is one unit, and 7 again in UTF-8.
    EXPECT_EQ(v.StringLength(), 7);
    v.ConvertTo(bdtString);
    EXPECT_EQ(v.AsString(), "Grüße €");
    EXPECT_EQ(v.StringLength(), 7);
    EXPECT_EQ(v.DataSize(), 12); // 11 bytes of UTF-8 and the terminator
}
