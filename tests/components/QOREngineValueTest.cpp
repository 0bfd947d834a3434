// Parameters of the dataset framework as the SQL engine gets them.
#include <gtest/gtest.h>

#include "components/QOREngineValue.h"
#include "platform/os/QORCalendar.h"

namespace {

// Each parameter goes through QORParamEngineValue. An ftUnknown parameter takes its engine type
// from the setter that filled it, while a declared type is kept even when no value was set or the
// value is of another kind.
TEST(EngineValue, ParametersGiveTheirDeclaredTypeOrTheTypeOfTheirValue) {
    const std::int32_t day = *TQORCalendar::Encode(2024, 3, 5);
    const TDateTime moment = TDateTime::FromDayTime(day, 49449000);
    TParams params;
    params.CreateParam(ftUnknown, "untyped");
    params.CreateParam(ftInteger, "declared");
    params.CreateParam(ftUnknown, "date").SetAsDate(moment);
    params.CreateParam(ftUnknown, "time").SetAsTime(moment);
    params.CreateParam(ftUnknown, "stamp").SetAsDateTime(moment);
    params.CreateParam(ftUnknown, "blob").SetAsBlob(TBytes{0, 1, 0xFF});
    params.CreateParam(ftUnknown, "text").SetAsString("abc");
    params.CreateParam(ftFloat, "widened").SetValue(TVariant(3));

    // A parameter with neither a type nor a value becomes a null of type bdtNone, but one declared
    // ftInteger and never set stays null with type bdtInteger.
    const TQORVariant untyped = QORParamEngineValue(params[0]);
    EXPECT_TRUE(untyped.IsNull());
    EXPECT_EQ(untyped.DataType(), bdtNone);
    const TQORVariant declared = QORParamEngineValue(params[1]);
    EXPECT_TRUE(declared.IsNull());
    EXPECT_EQ(declared.DataType(), bdtInteger);

    // The date, time and timestamp setters all get the same moment. Only the day number survives
    // as the date, only the time part as the time, and the timestamp keeps both.
    const TQORVariant date = QORParamEngineValue(params[2]);
    EXPECT_EQ(date.DataType(), bdtDate);
    EXPECT_EQ(date.AsDate(), day);
    const TQORVariant time = QORParamEngineValue(params[3]);
    EXPECT_EQ(time.DataType(), bdtTime);
    EXPECT_EQ(time.AsTime(), 49449000);
    const TQORVariant stamp = QORParamEngineValue(params[4]);
    EXPECT_EQ(stamp.DataType(), bdtDateTime);
    EXPECT_EQ(stamp.AsDateTimeStamp(), (TQORDateTimeStamp{day, 49449000}));
    const TQORVariant blob = QORParamEngineValue(params[5]);
    EXPECT_EQ(blob.DataType(), bdtBlob);
    ASSERT_EQ(blob.DataSize(), 3);
    EXPECT_EQ(blob.Data()[2], 0xFF);
    EXPECT_EQ(QORParamEngineValue(params[6]).AsString(), "abc");
    // The integer 3 given to an ftFloat parameter comes out as bdtFloat 3.0, so the declared type
    // wins over the value's own type.
    const TQORVariant widened = QORParamEngineValue(params[7]);
    EXPECT_EQ(widened.DataType(), bdtFloat);
    EXPECT_EQ(widened.AsFloat(), 3.0);
}

} // namespace
