/*
 * Checks the building blocks behind queries and definitions. It covers SQL parameter parsing and
 * value binding in TParams, name and field lookup in TFieldDefs and TIndexDefs, and conversions
 * between the kinds TVariant can hold. Every failure is expected as an EDatabaseError with an
 * exact message.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORFieldDefs.h"
#include "platform/dataset/QORIndexDefs.h"
#include "platform/dataset/QORParams.h"
#include "platform/dataset/QORVariant.h"

TEST(Params, SqlParametersAreCollectedOutsideLiteralsAndKeepTheirValues) {
    TParams params;
    // Parameter names are not collected inside single- or double-quoted literals, nor from a "::"
    // cast. THECAT repeats theCat without regard to case, so it adds no second parameter, which
    // leaves exactly two.
    params.ParseSQL("select * from details where Category=:theCat and Title <> ':notOne' and Note = \":\" "
                    "and Year > :year and x::text = 1 and Category <> :THECAT");
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0].Name(), "theCat");
    EXPECT_EQ(params[1].Name(), "year");
    // Setting a string through the repeated name reaches the first parameter, gives it type
    // ftString and marks it bound.
    params.ParamByName("THECAT").SetAsString("Drama");
    EXPECT_EQ(params[0].DataType(), ftString);
    EXPECT_TRUE(params[0].Bound());
    EXPECT_FALSE(params[1].Bound());
    try {
        params.ParamByName("missing");
        ADD_FAILURE() << "an unknown parameter was found";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'missing' not found");
    }

    TParams reparsed;
    reparsed.ParseSQL("select * from details where Category=:theCat and Marked=:marked");
    // Values are copied by name. theCat keeps "Drama", marked stays null, and year is not added
    // because the new text does not use it.
    reparsed.AssignValues(params);
    EXPECT_EQ(reparsed.ParamByName("theCat").AsString(), "Drama");
    EXPECT_TRUE(reparsed.ParamByName("marked").IsNull());
    EXPECT_EQ(reparsed.FindParam("year"), nullptr);

    TParam& untyped = reparsed.ParamByName("marked");
    untyped.SetValue(TVariant(true));
    EXPECT_EQ(untyped.DataType(), ftBoolean);
    // Clear unbinds the parameter but keeps the type it took from its last value.
    untyped.Clear();
    EXPECT_FALSE(untyped.Bound());
    EXPECT_EQ(untyped.DataType(), ftBoolean);
}

TEST(Definitions, FieldAndIndexDefinitionsAreFoundByNameAndFields) {
    TFieldDefs fields;
    fields.Add("Title", ftString, 50, true);
    fields.Add("Marked", ftBoolean);
    // IndexOf and Find ignore case. FieldNo counts from 1 in the order the definitions were added.
    EXPECT_EQ(fields.IndexOf("marked"), 1);
    EXPECT_EQ(fields.Find("TITLE").FieldNo(), 1);
    EXPECT_EQ(fields[1].FieldNo(), 2);
    // Adding definitions does not set Updated.
    EXPECT_FALSE(fields.Updated());
    EXPECT_THROW(fields.Find("Year"), EDatabaseError);

    TIndexDefs indexes;
    indexes.Add("idxPrimary", "Id", ixPrimary | ixUnique);
    indexes.Add("idxTitle", "Title; Category", ixCaseInsensitive).SetCaseInsFields("Title");
    // A lookup matches an index whose field list begins with the given fields. Category alone is
    // not matched, because it is only the second field of idxTitle.
    EXPECT_EQ(indexes.FindIndexForFields("title")->Name(), "idxTitle");
    EXPECT_EQ(indexes.FindIndexForFields("Title;Category")->Name(), "idxTitle");
    EXPECT_EQ(indexes.FindIndexForFields("Category"), nullptr);
    // With true as the second argument, idxPrimary is not returned for Id, since it was defined
    // without ixCaseInsensitive.
    EXPECT_EQ(indexes.FindIndexForFields("Id", true), nullptr);
    EXPECT_TRUE(indexes.Find("IDXPRIMARY").HasOption(ixUnique));
    EXPECT_EQ(indexes.IndexOf("none"), -1);
    // Names are trimmed and empty entries are dropped.
    EXPECT_EQ(QORSplitFieldNames(" A ;;B;"), (std::vector<std::string>{"A", "B"}));
}

TEST(Variant, ConversionsBetweenKinds) {
    // A fraction of one half rounds away from zero in both directions: 2.5 becomes 3 and -2.5
    // becomes -3.
    EXPECT_EQ(TVariant(2.5).AsInt64(), 3);
    EXPECT_EQ(TVariant(-2.5).AsInt64(), -3);
    EXPECT_THROW(TVariant(1e19).AsInt64(), EDatabaseError);
    // Currency counts ten-thousandths, so 25000 is 2.5 and rounds to 3, while 24999 rounds to 2.
    EXPECT_EQ(TVariant(TCurrency{25000}).AsInt64(), 3);
    EXPECT_EQ(TVariant(TCurrency{-25000}).AsInt64(), -3);
    EXPECT_EQ(TVariant(TCurrency{24999}).AsInt64(), 2);
    // 1 << 60 ten-thousandths is out of reach of the currency conversion.
    EXPECT_THROW(TVariant(std::int64_t{1} << 60).AsCurrency(), EDatabaseError);
    EXPECT_EQ(TVariant("12.34").AsCurrency(), TCurrency{123400});
    EXPECT_EQ(TVariant(TCurrency{123400}).AsString(), "12.34");
    EXPECT_TRUE(TVariant(" TRUE ").AsBoolean());
    EXPECT_EQ(TVariant(false).AsString(), "False");
    // A date-time counts days from 1899-12-30, with the time of day as the fraction. A whole day
    // such as 1 prints without a time.
    EXPECT_EQ(TVariant(TDateTime{0.5}).AsString(), "1899-12-30 12:00:00");
    EXPECT_EQ(TVariant(TDateTime{1}).AsString(), "1899-12-31");
    // 1900-01-01 is two days after 1899-12-30, and 06:00 adds a quarter day, which gives 2.25.
    EXPECT_EQ(TVariant("1900-01-01 06:00").AsDateTime().Value, 2.25);
    EXPECT_EQ(TVariant().AsString(), "");
    const std::vector<TVariant> keys{1, "a"};
    EXPECT_EQ(TVariant(keys).AsArray(), keys);
    // A single value read as an array becomes a one-element array.
    EXPECT_EQ(TVariant(7).AsArray(), std::vector<TVariant>{TVariant(7)});
    const std::vector<std::pair<std::function<void()>, std::string>> errors = {
        {[] { TVariant().AsInt64(); }, "Could not convert a value of type Null into type Integer"},
        {[] { TVariant("yes").AsBoolean(); }, "'yes' is not a valid boolean value"},
        {[] { TVariant("2024-13-01").AsDateTime(); }, "'2024-13-01' is not a valid date and time"},
        {[&] { TVariant(keys).AsString(); }, "Could not convert a value of type Array into type String"},
    };
    for (const auto& [action, message] : errors) {
        try {
            action();
            ADD_FAILURE() << "no error for " << message;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}
