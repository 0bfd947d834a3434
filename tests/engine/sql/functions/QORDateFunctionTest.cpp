/*
 * Checks the date node in its TO_STRING, TO_DATE, EXTRACT and current-clock forms. The TO_STRING
 * tests run one fixed timestamp through every format element. They then check the reported size,
 * which is the widest text the format can give, and inputs outside the calendar, which turn NULL.
 * The TO_DATE rows parse text against a format and check both the text and the base type the
 * parser chose. That type follows what the input filled in, not the node's declared type. The
 * clock checks allow for a day boundary falling between evaluations.
 */
#include <gtest/gtest.h>

#include "tests/QORExpectError.h"
#include "tests/engine/sql/functions/QORFunctionTestNodes.h"

using namespace qortest;

namespace {

// The result's text in the engine's fixed date and time forms, "NULL" for NULL.
std::string Text(TQORExprNode& node) {
    const auto& v = node.GetValue();
    return v.IsNull() ? "NULL" : v.AsString();
}

// Builds a DATE value straight from a day number, so the tests can reach days at and beyond the
// calendar's edges.
TQORVariant DayNumber(std::int32_t day) {
    TQORVariant v;
    v.SetAsDate(day);
    return v;
}

} // namespace

// Monday 5 March 2007, 14:07:09, the 64th day of its year, through every element.
TEST(QORDateFunctionTest, FormatElements) {
    const auto when = Stamp(2007, 3, 5, 14, 7, 9);
    // In the day row, DDD and DAY are the short and full names, DY is the day of the year, DW is
    // the weekday with Monday as 1, and D is the day of the month.
    const struct {
        const char* format;
        const char* expected;
    } rows[] = {
        {"YYYY|YEAR|YY|Q", "2007|2007|07|1"},
        {"MONTH|MON|MM|M|RM", "March|Mar|03|3|III"},
        {"DDD|DD|DAY|DY|DW|D", "Mon|05|Monday|64|1|5"},
        {"HH12|HH|HH24|H12|H|H24", "02|02|14|2|2|14"},
        {"NN|N|SS|S|AMPM", "07|7|09|9|PM"},
        {"DD.MM.YYYY", "05.03.2007"},
        {"yyyy-mm-dd hh24:nn", "2007-03-05 14:07"}, // case-insensitive
        {"MONTHS", "March9"},                       // the longest element, then S
        {"DDDD", "Mon5"},
        {"'Day' D, \"at\" HH24", "Day 5, at 14"}, // quoted runs are literal
        {"'unterminated D", "unterminated D"},
        {"x#:", "x#:"},
    };
    // Streaming the format into the message labels which row failed.
    for (const auto& row : rows)
        EXPECT_EQ(Text(*ToString(when, row.format)), row.expected) << row.format;

    // Half past midnight shows as 12 AM on the twelve-hour clock. The last day of a non-leap year
    // is day 365, and a leap year's is 366.
    EXPECT_EQ(Text(*ToString(Stamp(2007, 12, 31, 0, 30), "HH12 AMPM DY DW")), "12 AM 365 1");
    EXPECT_EQ(Text(*ToString(Stamp(2008, 12, 31, 12, 0), "HH12 AMPM DY")), "12 PM 366");
    EXPECT_EQ(Text(*ToString(Stamp(2007, 8, 1), "RM")), "VIII");
}

TEST(QORDateFunctionTest, ToStringSizesTypesAndRange) {
    // Here the text and the size are both ten characters.
    EXPECT_EQ(ToString(Stamp(2007, 3, 5), "DD.MM.YYYY")->GetDataSize(), 10);
    // The size counts each element's widest output, so MONTH DAY reserves 9 + 1 + 12 even though
    // this day's names are shorter.
    EXPECT_EQ(ToString(Stamp(2007, 3, 5), "MONTH DAY")->GetDataSize(), 9 + 1 + 12);
    // Quoted text counts its characters without the quotes, RM takes four for the widest Roman
    // month, and Q takes one.
    EXPECT_EQ(ToString(Stamp(2007, 3, 5), "Q RM MON DDD 'abc' HH24 AMPM")->GetDataSize(),
              1 + 1 + 4 + 1 + 3 + 1 + 3 + 1 + 3 + 1 + 2 + 1 + 2);
    EXPECT_EQ(ToString(Stamp(2007, 3, 5), "DY")->GetDataSize(), 3); // day 366 has three digits
    auto node = ToString(Stamp(2007, 3, 5), "RM");
    EXPECT_EQ(node->GetDataType(), fdtString);
    EXPECT_EQ(node->GetValue().DataType(), bdtString);

    TQORVariant time;
    // Milliseconds since midnight: 14 × 60 + 7 minutes, times 60000.
    time.SetAsTime(((14 * 60) + 7) * 60000);
    EXPECT_EQ(Text(*ToString(time, "YYYY-MM-DD HH24:NN")), "1899-12-30 14:07"); // the zero date
    // A value with only a date formats its hours as 00.
    EXPECT_EQ(Text(*ToString(DayNumber(TQORCalendar::Encode(2007, 3, 5).value()), "DD/MM/YYYY HH24")),
              "05/03/2007 00");
    // A string argument is parsed as a timestamp before it is formatted.
    EXPECT_EQ(Text(*ToString(Str("2007-03-05 14:07:09"), "DD.MM.YY")), "05.03.07");
    EXPECT_EQ(Text(*ToString(Null(bdtDate), "YYYY")), "NULL");
    // Days outside the calendar give NULL, not an error.
    EXPECT_EQ(Text(*ToString(DayNumber(0), "YYYY")), "NULL");       // before the calendar
    EXPECT_EQ(Text(*ToString(DayNumber(4000000), "YYYY")), "NULL"); // after it
    EXPECT_EQ(Text(*ToString(DayNumber(-5), "HH24")), "NULL");
}

TEST(QORDateFunctionTest, ParseFormats) {
    const struct {
        const char* text;
        const char* format;
        TQORBaseDataType type; // of the value
        const char* expected;
    } rows[] = {
        {"2007-03-05", "YYYY-MM-DD", bdtDate, "2007-03-05"},
        {"14:30", "HH24:NN", bdtTime, "14:30:00"},
        {"05.03.07", "DD.MM.YY", bdtDate, "2007-03-05"},
        {"05.03.35", "DD.MM.YY", bdtDate, "1935-03-05"},
        {"05.03.29", "dd.mm.yy", bdtDate, "2029-03-05"},
        {"2007-03-05 14:30:15", "YEAR-MM-DD HH24:NN:SS", bdtDateTime, "2007-03-05 14:30:15"},
        {"5/3/2007", "D/M/YYYY", bdtDate, "2007-03-05"},
        {"15/12/2007", "D/M/YYYY", bdtDate, "2007-12-15"},
        {"2:5:7", "H24:N:S", bdtTime, "02:05:07"},
        {"2:05 pm", "HH:NN AMPM", bdtTime, "14:05:00"},
        {"12:05 AM", "HH12:NN AMPM", bdtTime, "00:05:00"},
        {"12:05 PM", "HH12:NN AMPM", bdtTime, "12:05:00"},
        // Names, Roman months, day numbers and H12/H are skipped by the element's length.
        {"Mon, 05 March (03) 2007", "DDD, DD MONTH (MM) YYYY", bdtDate, "2007-03-05"},
        {"05 March 2007", "DD MONTH YYYY", bdtTime, "00:00:00"}, // a name sets no month
        {"Mar Wed 64 1 III Q1 x 05.03.2007", "MON DAY DY DW RM 'Q'Q H DD.MM.YYYY", bdtDate, "2007-03-05"},
        // A missing or zero year, month or day leaves only the time; a zero time a DATE.
        {"0000-00-00 10:00", "YYYY-MM-DD HH24:NN", bdtTime, "10:00:00"},
        {"03-05 10:00", "MM-DD HH24:NN", bdtTime, "10:00:00"},
        {"2007-03-05 00:00", "YYYY-MM-DD HH24:NN", bdtDate, "2007-03-05"},
        // Input the format does not fit, and dates and times outside the calendar.
        {"2007-13-05", "YYYY-MM-DD", bdtDate, "NULL"},
        {"2007-02-29", "YYYY-MM-DD", bdtDate, "NULL"},
        {"24:00", "HH24:NN", bdtTime, "NULL"},
        {"10:60", "HH24:NN", bdtTime, "NULL"},
        {"abcd-03-05", "YYYY-MM-DD", bdtDate, "NULL"},
        {"2007-3", "YYYY-MM", bdtDate, "NULL"},
        {"", "YYYY", bdtDate, "NULL"},
    };
    // Two-digit years in these rows fall in the 2000s for 07 and 29 and in the 1900s for 35.
    // One-letter elements take one or two digits. HH and HH12 read a twelve-hour clock, so 12 AM
    // is hour 0 and 2 pm is hour 14.
    for (const auto& row : rows) {
        auto node = ToDate(row.text, row.format);
        EXPECT_EQ(Text(*node), row.expected) << row.text << " as " << row.format;
        // The value's base type can differ from GetDataType: input that sets a month only by name
        // still yields a TIME.
        EXPECT_EQ(node->Value().DataType(), row.type) << row.text << " as " << row.format;
    }
    // GetDataType comes from the format's elements alone, so even unparseable input has a type.
    // Date elements give DATE, time elements give TIME, and both together give DATETIME.
    EXPECT_EQ(ToDate("x", "YYYY-MM-DD")->GetDataType(), fdtDate);
    EXPECT_EQ(ToDate("x", "HH12:NN AMPM")->GetDataType(), fdtTime);
    EXPECT_EQ(ToDate("x", "YYYY HH")->GetDataType(), fdtDateTime);
    EXPECT_TRUE(std::make_unique<TQORExprNodeDateFunction>(ekToDate, C(Null(bdtString)), "YYYY")
                    ->GetValue()
                    .IsNull());

    // A wrong or missing AM/PM word throws instead of giving NULL.
    EXPECT_QOR_ERROR(30129, ToDate("2:05 xm", "HH:NN AMPM")->GetValue());
    EXPECT_QOR_ERROR(30129, ToDate("2:05", "HH:NN AMPM")->GetValue());
    try {
        ToDate("2:05 noon", "HH:NN AMPM")->GetValue();
        FAIL() << "expected 30129";
    } catch (const EQORException& e) {
        // The message quotes the first two characters found where the word should be.
        EXPECT_NE(std::string(e.what()).find("AM/PM word expected, but 'no' found"), std::string::npos)
            << e.what();
    }
}

TEST(QORDateFunctionTest, ExtractAndCurrent) {
    const TQORDatePart parts[] = {TQORDatePart::Year, TQORDatePart::Month,  TQORDatePart::Day,
                                  TQORDatePart::Hour, TQORDatePart::Minute, TQORDatePart::Second};
    const int expected[] = {2007, 3, 5, 14, 7, 9};
    for (int i = 0; i < 6; ++i) {
        // EXTRACT yields a WORD value for every part.
        TQORExprNodeDateFunction extract(parts[i], C(Stamp(2007, 3, 5, 14, 7, 9)));
        EXPECT_EQ(extract.GetValue().DataType(), bdtWord);
        EXPECT_EQ(extract.GetValue().AsInteger(), expected[i]) << i;
        EXPECT_EQ(extract.GetDataType(), fdtWord);
    }
    EXPECT_EQ(TQORExprNodeDateFunction(TQORDatePart::Year, C(Str("1999-12-31"))).GetValue().AsInteger(),
              1999);
    EXPECT_TRUE(TQORExprNodeDateFunction(TQORDatePart::Day, C(Null(bdtDate))).GetValue().IsNull());
    // A day number outside the calendar gives NULL.
    EXPECT_TRUE(TQORExprNodeDateFunction(TQORDatePart::Day, C(DayNumber(-1))).GetValue().IsNull());

    TQORExprNodeDateFunction now(ekCurrentTimestamp), today(ekCurrentDate), time(ekCurrentTime);
    EXPECT_EQ(now.GetValue().DataType(), bdtDateTime);
    EXPECT_EQ(today.GetValue().DataType(), bdtDate);
    EXPECT_EQ(time.GetValue().DataType(), bdtTime);
    const auto stamp = now.Value().AsDateTimeStamp();
    EXPECT_LE(stamp.Date, today.Value().AsDate()); // unless midnight passed in between
    EXPECT_GE(stamp.Date, today.Value().AsDate() - 1);
    // Rejects a clock value far in the past, such as day zero.
    EXPECT_GT(stamp.Date, TQORCalendar::Encode(2020, 1, 1).value());
    // The time of day lies in milliseconds, from zero up to but not including one full day.
    EXPECT_TRUE(time.Value().AsTime() >= 0 && time.Value().AsTime() < QOR_MS_PER_DAY);
    EXPECT_EQ(now.GetDataType(), fdtDateTime);
    // A kind that is not a date function, and TO_DATE without its argument, both throw on
    // evaluation.
    EXPECT_QOR_ERROR(30130, TQORExprNodeDateFunction(ekUpper).GetValue());
    EXPECT_QOR_ERROR(30130, TQORExprNodeDateFunction(ekToDate).GetValue());
}
