#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <locale>
#include <string>

#include "engine/core/QORConvert.h"
#include "engine/core/QORException.h"
#include "engine/core/QORVariant.h"

namespace {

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
template <typename Setter, typename T> TQORVariant Make(Setter setter, T value) {
    TQORVariant v;
    (v.*setter)(value);
    return v;
}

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
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(QORConvertTest, ConversionTable) {
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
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
        {"float text", [] { return Make(&TQORVariant::SetAsFloat, 0.1 + 0.2); }, bdtString, "0.3"},
        {"large float text", [] { return Make(&TQORVariant::SetAsFloat, 1e20); }, bdtString, "1e+20"},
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
             return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{10, 43200000});
         },
         bdtFloat, "10.5"},
        {"empty datetime to text",
         [] {
             return Make(&TQORVariant::SetAsDateTimeStamp, TQORDateTimeStamp{QOR_EMPTY_DATE, 0});
         },
         bdtString, nullptr},
        {"datetime to currency",
         [] {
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
        TQORVariant v = c.source();
        try {
            v.ConvertTo(c.target);
            EXPECT_EQ(c.error, 0) << "converted to " << v.AsString();
            EXPECT_EQ(v.DataType(), c.target);
            if (c.expected)
                EXPECT_EQ(v.AsString(), c.expected);
            else
                EXPECT_TRUE(v.IsNull());
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), c.error) << e.what();
        }
    }
    std::locale::global(previous);
}

TEST(QORConvertTest, CastMessagesNameBothTypes) {
    std::int32_t size = 0;
    const char text[] = "abc";
    try {
        ConvertBuffer(text, sizeof text, bdtString, size, bdtInteger);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30051);
        EXPECT_EQ(e.Text(), "Cannot cast from 'STRING' to 'INTEGER'");
    }
    const std::uint8_t blob[4] = {1, 2, 3, 0};
    try {
        ConvertBuffer(blob, sizeof blob, bdtBlob, size, bdtString);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30052);
        EXPECT_EQ(e.Text(), "Cannot cast from 'BLOB' to 'STRING'");
    }
    const std::int32_t stamp[2] = {INT32_MAX, 0};
    // Within int32 day numbers the currency range is never left; its check guards the sum only.
    EXPECT_NO_THROW(ConvertBuffer(stamp, sizeof stamp, bdtDateTime, size, bdtCurrency));
}

TEST(QORConvertTest, MemoRules) {
    const char memo[] = {'4', '2'}; // a memo carries no terminator
    std::int32_t size = 0;
    auto s = ConvertBuffer(memo, sizeof memo, bdtMemo, size, bdtString);
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(s.get()), "42");
    // Integers in a memo are read as 32-bit numbers, also for a LARGEINT.
    const char big[] = {'3', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
    EXPECT_THROW(ConvertBuffer(big, sizeof big, bdtMemo, size, bdtLargeInt), EQORException);
    EXPECT_THROW(ConvertBuffer(memo, sizeof memo, bdtMemo, size, bdtWideMemo), EQORException);
    // Memos know only the locale date parser: the fixed "2004:02:29" form is refused.
    const char date[] = {'2', '0', '0', '4', ':', '0', '2', ':', '2', '9'};
    EXPECT_THROW(ConvertBuffer(date, sizeof date, bdtMemo, size, bdtDate), EQORException);

    TQORVariant v(bdtMemo);
    v.SetDataPointer(memo, sizeof memo, true, bdtMemo);
    v.ConvertTo(bdtString);
    EXPECT_EQ(v.DataSize(), 3);
    EXPECT_EQ(v.AsString(), "42");
}

TEST(QORConvertTest, StringsAreUtf8AndUtf16) {
    TQORVariant v;
    v.SetAsString("Grüße €");
    v.ConvertTo(bdtWideString);
    EXPECT_EQ(v.AsWideString(), u"Grüße €");
    EXPECT_EQ(v.StringLength(), 7);
    v.ConvertTo(bdtString);
    EXPECT_EQ(v.AsString(), "Grüße €");
    EXPECT_EQ(v.StringLength(), 7);
    EXPECT_EQ(v.DataSize(), 12); // 11 bytes of UTF-8 and the terminator
}
