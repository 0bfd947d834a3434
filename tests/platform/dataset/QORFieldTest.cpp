/*
 * Checks how dataset fields turn text, numbers and dates into their stored native forms and back,
 * using an in-memory dataset with one column of each field type. Each table-driven test writes
 * through a field, catches any EDatabaseError message with ErrorOf, and compares both the value
 * read back and the exact error text. Later tests cover nulls, text and validation events, memo
 * content passed through blob streams across Post and Cancel, and the default fields that are
 * built from the column definitions on open and dropped on close.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "QORDataSetTestSupport.h"
#include "platform/dataset/QORBlobFields.h"
#include "platform/dataset/QORBooleanField.h"
#include "platform/os/QORCalendar.h"

namespace {

// One column of every kind, opened with one new record being appended.
std::unique_ptr<TTestDataSet> MakeAllTypes() {
    // The size on S counts bytes, on W characters, and on BY and VB bytes. Every other column
    // takes its size from its type.
    auto dataSet = std::make_unique<TTestDataSet>(std::vector<TTestColumn>{{"S", ftString, 5},
                                                                           {"W", ftWideString, 3},
                                                                           {"SI", ftSmallint},
                                                                           {"I", ftInteger},
                                                                           {"WD", ftWord},
                                                                           {"L", ftLargeint},
                                                                           {"A", ftAutoInc},
                                                                           {"F", ftFloat},
                                                                           {"C", ftCurrency},
                                                                           {"B", ftBoolean},
                                                                           {"D", ftDate},
                                                                           {"T", ftTime},
                                                                           {"DT", ftDateTime},
                                                                           {"BY", ftBytes, 4},
                                                                           {"VB", ftVarBytes, 4},
                                                                           {"M", ftMemo}});
    dataSet->SetName("AllTypes");
    dataSet->Open();
    // Fields can only be written in edit or insert mode, as the memo test shows. Appending leaves
    // one new, all-null record ready for writing.
    dataSet->Append();
    return dataSet;
}

// Returns the message of an EDatabaseError thrown by action, or an empty string when none is
// thrown. Any other exception passes through to the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

// Two kinds of refusal appear here. Text that parses but falls outside the type's range gets a
// range message naming the field. Text that does not parse at all, including a Largeint beyond 64
// bits, gets a parse message.
TEST(Field, TextConversionsKeepEachTypesRangeAndForm) {
    auto dataSet = MakeAllTypes();
    struct TCase {
        const char* field;
        std::string text;
        std::string asString; // when error is empty
        std::string error;
    };
    // Rows worth tracing: " 42 " is trimmed to 42. 1.23456 as currency keeps four decimals and
    // rounds up to 1.2346. 2024-02-29 is accepted because 2024 is a leap year, while 2023-02-29 is
    // refused. "h\xC3\xA9llo" keeps five bytes, with the two-byte character counted as two. BY
    // cuts "abcdef" to its four bytes, while VB keeps the shorter "ab" unpadded.
    const std::vector<TCase> cases = {
        {"SI", "32767", "32767", ""},
        {"SI", "-32768", "-32768", ""},
        {"SI", "32768", "",
         "32768 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
        {"WD", "65535", "65535", ""},
        {"WD", "-1", "", "-1 is not a valid value for field 'WD'. The allowed range is 0 to 65535"},
        {"I", "-2147483648", "-2147483648", ""},
        {"I", "2147483648", "",
         "2147483648 is not a valid value for field 'I'. The allowed range is -2147483648 to 2147483647"},
        {"I", " 42 ", "42", ""},
        {"I", "abc", "", "'abc' is not a valid integer value"},
        {"I", "4.5", "", "'4.5' is not a valid integer value"},
        {"L", "-9223372036854775808", "-9223372036854775808", ""},
        {"L", "9223372036854775808", "", "'9223372036854775808' is not a valid integer value"},
        {"A", "7", "7", ""},
        {"F", "0.1", "0.1", ""},
        {"F", "1e20", "1e+20", ""},
        {"F", "x1", "", "'x1' is not a valid floating point value"},
        {"C", "12.5", "12.5", ""},
        {"C", "1.23456", "1.2346", ""},
        {"C", "12,5", "", "'12,5' is not a valid currency value"},
        {"B", "true", "True", ""},
        {"B", "FALSE", "False", ""},
        {"B", "maybe", "", "'maybe' is not a valid boolean value"},
        {"D", "2024-02-29", "2024-02-29", ""},
        {"D", "2023-02-29", "", "'2023-02-29' is not a valid date"},
        {"T", "13:45:30.25", "13:45:30.250", ""},
        {"T", "25:00", "", "'25:00' is not a valid time"},
        {"DT", "2024-02-29 13:45", "2024-02-29 13:45:00", ""},
        {"DT", "2024-02-29", "2024-02-29", ""},
        {"DT", "2024-02-29 xx", "", "'2024-02-29 xx' is not a valid date and time"},
        // A string is cut to its byte capacity without splitting a character.
        {"S", "h\xC3\xA9llo", "h\xC3\xA9ll", ""},
        {"W", "abcd", "abc", ""},
        {"VB", "ab", "ab", ""},
        {"BY", "abcdef", "abcd", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
        TField& field = dataSet->FieldByName(c.field);
        // Clearing first means a refused value can be checked by the field still being null.
        field.Clear();
        const std::string error = ErrorOf([&] { field.SetAsString(c.text); });
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(field.AsString(), c.asString);
            // With no OnGetText handler, the display text matches AsString for every accepted row.
            EXPECT_EQ(field.DisplayText(), c.asString);
        } else {
            EXPECT_TRUE(field.IsNull()) << "a refused value must leave the field as it was";
        }
    }
}

// Reads each field's raw record bytes back with GetData and checks the byte layout of each type.
// It then writes those bytes back with SetData to show that the native form round-trips.
TEST(Field, NativeFormsOfNumbersDatesAndTimes) {
    auto dataSet = MakeAllTypes();
    const auto day = [](int y, int m, int d) { return *TQORCalendar::Encode(y, m, d); };
    struct TCase {
        const char* field;
        std::string text;
        std::function<void(const std::uint8_t* native)> check;
    };
    // The layouts checked below are as follows. D is an int32 day number, with 0001-01-01 as 1 and
    // 1899-12-30 as 693594. T is an int32 count of milliseconds since midnight, so 00:00:01.5 is
    // 1500. DT is a double count of milliseconds on the same day numbering, so 0001-01-01
    // 00:00:00.001 is 1*86400000+1. True is the int16 -1. VB is a uint16 length followed by its
    // bytes.
    const std::vector<TCase> cases = {
        {"D", "0001-01-01",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(n), 1); }},
        {"D", "1899-12-30",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(n), 693594); }},
        {"T", "00:00:01.5",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(n), 1500); }},
        {"T", "23:59:59.999",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(n), 86399999); }},
        {"DT", "0001-01-01 00:00:00.001",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const double*>(n), 86400001.0); }},
        {"DT", "2024-02-29 12:00",
         [&](const std::uint8_t* n) {
             EXPECT_EQ(*reinterpret_cast<const double*>(n), day(2024, 2, 29) * 86400000.0 + 43200000.0);
         }},
        {"B", "True",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const std::int16_t*>(n), -1); }},
        {"C", "0.0001",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const double*>(n), 0.0001); }},
        {"WD", "65535",
         [](const std::uint8_t* n) { EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(n), 65535); }},
        {"VB", "xyz",
         [](const std::uint8_t* n) {
             EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(n), 3);
             EXPECT_EQ(std::memcmp(n + 2, "xyz", 3), 0);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
        TField& field = dataSet->FieldByName(c.field);
        field.SetAsString(c.text);
        // The buffer is sized by DataSize, so VB has room for its length prefix plus four bytes.
        std::vector<std::uint8_t> native(static_cast<std::size_t>(field.DataSize()));
        // GetData returns false for a null field, and every case here has just been given a value.
        ASSERT_TRUE(field.GetData(native.data()));
        c.check(native.data());
        // Writing the native form back reads as the same text.
        const std::string text = field.AsString();
        field.SetData(native.data());
        EXPECT_EQ(field.AsString(), text);
    }
    // The date-time value: days since 1899-12-30 with the time as the fraction.
    TField& date = dataSet->FieldByName("D");
    // A date field drops the time fraction: the 0.75 is lost, and AsDateTime returns whole days.
    // The day number minus 693594 gives the date-time value, which counts days from 1899-12-30.
    date.SetAsDateTime(TDateTime{day(2024, 2, 29) - 693594 + 0.75});
    EXPECT_EQ(date.AsString(), "2024-02-29");
    EXPECT_EQ(date.AsDateTime().Value, day(2024, 2, 29) - 693594.0);
    TField& time = dataSet->FieldByName("T");
    // A time field keeps only the fraction, so 45000.5 reads as noon. The milliseconds are shown
    // only when they are nonzero, as the 13:45:30.250 case above shows.
    time.SetAsDateTime(TDateTime{45000.5});
    EXPECT_EQ(time.AsString(), "12:00:00");
    // The day number is the value plus 693594, so -700000 becomes -6406. That lies below the
    // lowest allowed day of 1.
    EXPECT_EQ(ErrorOf([&] { date.SetAsDateTime(TDateTime{-700000}); }),
              "-6406 is not a valid value for field 'D'. The allowed range is 1 to 3652059");
}

// A null field of any type reads as an empty string, zero and false rather than throwing.
TEST(Field, NullReadsAsEmptyAndTypedAccessConverts) {
    auto dataSet = MakeAllTypes();
    for (TField* field : dataSet->Fields()) {
        SCOPED_TRACE(field->FieldName());
        EXPECT_TRUE(field->IsNull());
        EXPECT_TRUE(field->Value().IsNull());
        EXPECT_EQ(field->AsString(), "");
        EXPECT_EQ(field->AsLargeInt(), 0);
        EXPECT_FALSE(field->AsBoolean());
    }
    TField& integer = dataSet->FieldByName("I");
    integer.SetAsFloat(2.5);
    // Setting 2.5 on an integer field rounds it to 3 instead of truncating to 2.
    EXPECT_EQ(integer.AsInteger(), 3);
    // On a numeric field, empty text means null. On the string field further down, empty text is
    // stored as a value.
    integer.SetAsString("");
    EXPECT_TRUE(integer.IsNull());
    TField& large = dataSet->FieldByName("L");
    large.SetAsLargeInt(std::int64_t{1} << 40);
    // 1 << 40 is 1099511627776. That fits in L but is refused when read back as a 32-bit integer.
    EXPECT_EQ(
        ErrorOf([&] { large.AsInteger(); }),
        "1099511627776 is not a valid value for field 'L'. The allowed range is -2147483648 to 2147483647");
    TField& text = dataSet->FieldByName("S");
    text.SetAsInteger(12);
    EXPECT_EQ(text.AsInteger(), 12);
    // The comma operator first stores "ab" in the string field, then fails when the field is read
    // as a float.
    EXPECT_EQ(ErrorOf([&] { text.SetAsString("ab"), text.AsFloat(); }),
              "'ab' is not a valid floating point value");
    // An empty string is a value, not null.
    text.SetAsString("");
    EXPECT_FALSE(text.IsNull());
    TField& currency = dataSet->FieldByName("C");
    // A TCurrency holds ten-thousandths, so -15 reads as -0.0015.
    currency.SetAsCurrency(TCurrency{-15});
    EXPECT_EQ(currency.AsString(), "-0.0015");
    EXPECT_EQ(currency.AsCurrency(), TCurrency{-15});
}

TEST(Field, TextEventsAndBooleanDisplayValues) {
    auto dataSet = MakeAllTypes();
    auto& flag = static_cast<TBooleanField&>(dataSet->FieldByName("B"));
    // The text for true comes first and the text for false second. SetText matches either one
    // case-insensitively, and also still accepts True and False.
    flag.SetDisplayValues("Yes;No");
    flag.SetText("no");
    EXPECT_FALSE(flag.AsBoolean());
    EXPECT_EQ(flag.DisplayText(), "No");
    flag.SetText("True");
    EXPECT_EQ(flag.DisplayText(), "Yes");

    TField& name = dataSet->FieldByName("S");
    // The display flag is false for Text() and true for DisplayText(), so only the display form
    // gets the angle brackets.
    name.OnGetText = [](TField& f, std::string& text, bool display) {
        text = display ? "<" + f.AsString() + ">" : f.AsString();
    };
    // OnSetText replaces the default conversion. SetText("abc") therefore stores "abc!".
    name.OnSetText = [](TField& f, const std::string& text) { f.SetAsString(text + "!"); };
    name.SetText("abc");
    EXPECT_EQ(name.Text(), "abc!");
    EXPECT_EQ(name.DisplayText(), "<abc!>");

    std::vector<std::string> seen;
    TField& number = dataSet->FieldByName("I");
    // OnValidate sees the new value before it is kept. Throwing from it refuses the value, so
    // OnChange does not run and the field keeps 5, as the expected sequence shows.
    number.OnValidate = [&](TField& f) {
        seen.push_back("validate " + f.AsString());
        if (f.AsInteger() < 0) throw EDatabaseError("negative");
    };
    number.OnChange = [&](TField& f) { seen.push_back("change " + f.AsString()); };
    number.SetAsInteger(5);
    EXPECT_EQ(ErrorOf([&] { number.SetAsInteger(-1); }), "negative");
    EXPECT_EQ(number.AsInteger(), 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"validate 5", "change 5", "validate -1"}));
}

// Memo content stays with the record buffer until Post copies it into the stored record. That is
// why Cancel brings back the posted text.
TEST(Field, MemoTextPassesThroughStreamsAndCancelKeepsTheOldText) {
    auto people = MakePeople(2);
    auto& notes = static_cast<TBlobField&>(people->FieldByName("Notes"));
    EXPECT_TRUE(notes.IsNull());
    // A null memo displays as "(memo)" and a non-null one as "(Memo)".
    EXPECT_EQ(notes.DisplayText(), "(memo)");
    // A blob cannot be written while browsing, and the message starts with the dataset's name.
    EXPECT_EQ(ErrorOf([&] { notes.SetAsString("x"); }), "People: Dataset not in edit or insert mode");

    people->Edit();
    notes.SetAsString("first text");
    EXPECT_TRUE(notes.Modified());
    EXPECT_TRUE(people->Modified());
    people->Post();
    EXPECT_FALSE(notes.Modified());
    EXPECT_EQ(notes.AsString(), "first text");
    EXPECT_EQ(notes.DisplayText(), "(Memo)");
    EXPECT_EQ(notes.Value(), TVariant("first text"));
    // BlobSize counts the bytes of "first text", which is 10.
    EXPECT_EQ(notes.BlobSize(), 10);

    people->Edit();
    TMemoryStream replacement("second");
    notes.LoadFromStream(replacement);
    EXPECT_EQ(notes.AsString(), "second");
    people->Cancel();
    TMemoryStream saved;
    notes.SaveToStream(saved);
    EXPECT_EQ(saved.Bytes(), "first text");

    // Record 2 was created with a null memo, so moving to it shows a null field.
    people->Next();
    EXPECT_TRUE(notes.IsNull());
    people->Prior();
    EXPECT_EQ(notes.AsString(), "first text");
    people->Edit();
    notes.Clear();
    people->Post();
    EXPECT_TRUE(notes.IsNull());
}

// DefaultFields is true because open built one field per column when no fields existed beforehand.
TEST(Field, DefaultFieldsFollowTheDefinitionsAndBelongToTheDataSet) {
    auto dataSet = MakeAllTypes();
    ASSERT_TRUE(dataSet->DefaultFields());
    ASSERT_EQ(dataSet->Fields().size(), 16u);
    // FieldByName ignores case and returns the field under its defined name.
    EXPECT_EQ(dataSet->FieldByName("s").FieldName(), "S");
    EXPECT_EQ(dataSet->FieldByName("S").Size(), 5);
    // S holds five bytes of text, but its data area is one byte larger. W holds three characters
    // in eight bytes.
    EXPECT_EQ(dataSet->FieldByName("S").DataSize(), 6);
    EXPECT_EQ(dataSet->FieldByName("W").DataSize(), 8);
    EXPECT_EQ(dataSet->FieldByName("DT").DataType(), ftDateTime);
    EXPECT_EQ(dataSet->FieldByName("VB").FieldNo(), 15);
    // FieldNo counts columns from 1, while Index is the 0-based position in Fields().
    EXPECT_EQ(dataSet->FieldByName("VB").Index(), 14);
    EXPECT_TRUE(dataSet->FieldByName("M").IsBlob());
    // The dataset is still inserting the record appended by MakeAllTypes, so that record is
    // cancelled before closing.
    dataSet->Cancel();
    dataSet->Close();
    // Closing frees the default fields, and with them the components the dataset owned.
    EXPECT_TRUE(dataSet->Fields().empty());
    EXPECT_TRUE(dataSet->Components().empty());
}
