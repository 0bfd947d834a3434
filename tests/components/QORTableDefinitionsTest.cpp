// The component layer's field and index definitions, their conversions to and from the framework's
// and the engine's definitions, and the definitions work of creating a table.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/QORDataSet.h"
#include "components/QORDatabase.h"
#include "components/QORDefinitionConversions.h"
#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"
#include "components/QORTableDefinitions.h"
#include "engine/core/QORException.h"
#include "platform/dataset/QORDatabaseError.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"

namespace {

// Appends a component field and returns it, so callers can set Required, bounds or blob settings
// on the entry; size 0 is also what preparing leaves for types without a length.
TQORAdvFieldDef& AddField(TQORAdvFieldDefs& defs, const std::string& name, TQORFieldDataType type,
                          int size = 0) {
    TQORAdvFieldDef& def = defs.Add();
    def.Name = name;
    def.FieldType = type;
    def.Size = size;
    return def;
}

// sizes is the MaxIndexedSizes text, a list split at ';' or ',' with one entry per column of
// fields.
TQORAdvIndexDef& AddIndex(TQORAdvIndexDefs& defs, const std::string& name, const std::string& fields,
                          TIndexOptions options = 0, const std::string& sizes = {}) {
    TQORAdvIndexDef& def = defs.Add();
    def.Name = name;
    def.Fields = fields;
    def.Options = options;
    def.MaxIndexedSizes = sizes;
    return def;
}

// AddCreated gives the base item type, so it is cast to the engine index to set its columns.
// Columns are built here and below as {name, descending, case-insensitive, indexed size}, as the
// per-column tests bear out; each one here is ascending, case-sensitive and indexed up to 20.
TQORIndexDef& AddEngineIndex(TQORIndexDefs& defs, const std::string& name,
                             const std::vector<std::string>& columns, bool unique, bool primary) {
    auto& def = static_cast<TQORIndexDef&>(defs.AddCreated());
    def.Name = name;
    for (const std::string& column : columns)
        def.Columns.push_back({column, false, false, 20});
    def.Unique = unique;
    def.Primary = primary;
    return def;
}

// A variant holding text, for default values and bounds that preparing converts to the column
// type.
TQORVariant Text(const std::string& text) {
    TQORVariant value;
    value.SetAsString(text);
    return value;
}

// A variant holding an integer; on a string column preparing turns it into its text, as 5 becomes
// "5".
TQORVariant Integer(std::int32_t number) {
    TQORVariant value;
    value.SetAsInteger(number);
    return value;
}

// A string value that is present but holds no characters (the engine itself never makes one).
TQORVariant EmptyText() {
    TQORVariant value;
    value.SetDataPointer("", 1, true, bdtString);
    return value;
}

// The Name of each item in list order, for field, index and constraint lists alike through their
// common base.
std::vector<std::string> Names(const TQORMetaObjectDefs& defs) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < defs.Count(); ++i)
        names.push_back(defs.Items(i).Name);
    return names;
}

// "kind:target" of each constraint, in list order.
std::vector<std::string> Constraints(const TQORConstraintDefs& defs) {
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < defs.Count(); ++i) {
        const TQORConstraintDef& def = defs.Constraint(i);
        // The kind is printed as its number; in the expectations below 3 goes with a required
        // field, 4 with a value bound, 0 with a primary index and 2 with a unique one.
        items.push_back(std::to_string(def.ConstraintKind) + ":" + def.TargetName);
    }
    return items;
}

// The indexed size of each column, in column order.
std::vector<std::int32_t> IndexedSizes(const TQORIndexDef& index) {
    std::vector<std::int32_t> sizes;
    for (const TQORIndexColumn& column : index.Columns)
        sizes.push_back(column.MaxIndexedSize);
    return sizes;
}

// The text of the engine error that body raises.
std::string ErrorText(const std::function<void()>& body) {
    // Only EQORException is caught; any other exception leaves the helper, so tests that expect
    // another type catch it themselves. Code and text are folded into one string so that a case
    // can compare both at once.
    try {
        body();
    } catch (const EQORException& e) {
        return std::to_string(e.Code()) + " " + e.Text();
    }
    return "no error";
}

// ---------------------------------------------------------------- the lists

TEST(AdvFieldDefsTest, NewDefinitionsHaveTheDocumentedValuesAndCopiesOwnTheirValues) {
    TQORAdvFieldDefs defs;
    const TQORAdvFieldDef& fresh = defs.Add();
    EXPECT_EQ(fresh.ObjectID, -1);
    EXPECT_EQ(fresh.FieldType, fdtNone);
    EXPECT_FALSE(fresh.Required);
    EXPECT_TRUE(fresh.DefaultValue.IsNull() && fresh.MinValue.IsNull() && fresh.MaxValue.IsNull());
    EXPECT_EQ(fresh.AutoincIncrement, 1);
    EXPECT_EQ(fresh.AutoincMaxValue, INT64_MAX);
    EXPECT_EQ(fresh.BlobBlockSize, 102400);

    TQORAdvFieldDef& title = AddField(defs, "Title", fdtString, 40);
    title.DefaultValue = Text("none");
    title.MinValue = Text("A");
    TQORAdvFieldDefs copy;
    copy.Assign(defs);
    ASSERT_EQ(copy.Count(), 2);
    copy.Items(1).DefaultValue.SetAsString("changed");
    EXPECT_EQ(defs.Items(1).DefaultValue.AsString(), "none");
    EXPECT_EQ(copy.Items(1).MinValue.AsString(), "A");
    EXPECT_EQ(copy.Items(1).Size, 40);
    copy.Assign(copy);
    EXPECT_EQ(copy.Count(), 2);
}

// Find returns the first entry whose name matches ignoring case, so "YEAR" finds the integer
// "Year" before the small integer "year". Delete removes only that first match, and an unknown
// name raises 30349 and leaves the list alone.
TEST(AdvFieldDefsTest, FindAndDeleteMatchNamesWithoutRegardToCase) {
    TQORAdvFieldDefs defs;
    AddField(defs, "Title", fdtString, 40);
    AddField(defs, "Year", fdtInteger);
    AddField(defs, "year", fdtSmallInt);
    EXPECT_EQ(defs.Find("TITLE"), &defs.Items(0));
    EXPECT_EQ(defs.Find("YEAR"), &defs.Items(1));
    EXPECT_EQ(defs.Find("Rating"), nullptr);
    defs.Delete("YEAR");
    ASSERT_EQ(defs.Count(), 2);
    EXPECT_EQ(defs.Items(1).FieldType, fdtSmallInt);
    EXPECT_EQ(ErrorText([&] { defs.Delete("Rating"); }), "30349 Field 'Rating' not found");
    EXPECT_EQ(defs.Count(), 2);
}

// Assign with true drops the entries whose Temporary flag is set, whatever their name: "Sorted"
// goes, while "MyTemporaryIdx" and "temporary" stay with their options and sizes. Assigning a list
// to itself with the flag filters it in place.
TEST(AdvIndexDefsTest, SkippingTemporaryIndexesGoesByTheFlagNotByTheName) {
    TQORAdvIndexDefs source;
    AddIndex(source, "MyTemporaryIdx", "Title");
    AddIndex(source, "Sorted", "Title").Temporary = true;
    AddIndex(source, "temporary", "Year", ixUnique, "20");
    TQORAdvIndexDefs all, kept;
    all.Assign(source, false);
    kept.Assign(source, true);
    auto names = [](const TQORAdvIndexDefs& defs) {
        std::vector<std::string> result;
        for (int i = 0; i < defs.Count(); ++i)
            result.push_back(defs.Items(i).Name);
        return result;
    };
    EXPECT_EQ(names(all), (std::vector<std::string>{"MyTemporaryIdx", "Sorted", "temporary"}));
    EXPECT_EQ(names(kept), (std::vector<std::string>{"MyTemporaryIdx", "temporary"}));
    EXPECT_EQ(kept.Items(1).Options, ixUnique);
    EXPECT_EQ(kept.Items(1).MaxIndexedSizes, "20");
    all.Assign(all, true);
    EXPECT_EQ(names(all), names(kept));
}

// Items are trimmed of blanks. An empty item between two separators keeps its place, so "50;;30"
// gives three sizes, while an empty text gives no item at all.
TEST(AdvIndexDefsTest, ListsSplitAtSemicolonsAndCommasAndKeepEmptyItemsInPlace) {
    const struct {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"a;b", {"a", "b"}},
        {"a, b", {"a", "b"}},
        {" a ,b ; c", {"a", "b", "c"}},
        {"50;;30", {"50", "", "30"}},
        {"", {}},
        {"single", {"single"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QORSplitAdvIndexList(c.text), c.items) << c.text;
}

// ---------------------------------------------------------------- framework and component fields

TEST(DefinitionConversionsTest, FrameworkFieldsTakeTheFirstCatalogueTypeAndTheLowSixteenBitsOfTheSize) {
    TFieldDefs framework;
    framework.Add("Title", ftString, 70000, true);
    framework.Add("Small", ftSmallint);
    framework.Add("Count", ftWord);
    framework.Add("Ratio", ftBCD);
    framework.Add("Code", ftFixedChar, 8);
    TQORAdvFieldDefs adv;
    AddField(adv, "stale", fdtInteger);
    FieldDefsToAdv(framework, adv);
    ASSERT_EQ(adv.Count(), 5);
    EXPECT_EQ(adv.Items(0).Name, "Title");
    EXPECT_EQ(adv.Items(0).Size, 70000 & 0xFFFF);
    EXPECT_TRUE(adv.Items(0).Required);
    const TQORFieldDataType types[] = {fdtString, fdtSmallInt, fdtWord, fdtFloat, fdtChar};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(adv.Items(i).FieldType, types[i]) << i;
    // Converted entries are new ones, with no ObjectID.
    EXPECT_EQ(adv.Items(1).ObjectID, -1);

    // The engine list gets the same names, cut sizes and types from the framework list.
    TQORFieldDefs engine;
    FieldDefsToEngine(framework, engine);
    EXPECT_EQ(Names(engine), (std::vector<std::string>{"Title", "Small", "Count", "Ratio", "Code"}));
    EXPECT_EQ(engine.Field(0).Size, 70000 & 0xFFFF);
    EXPECT_EQ(engine.Field(3).FieldType, fdtFloat);

    framework.Add("Cursor", ftCursor);
    EXPECT_EQ(ErrorText([&] { FieldDefsToAdv(framework, adv); }), "30289 Unknown DataType: '22'");
    EXPECT_QOR_ERROR(30289, FieldDefsToEngine(framework, engine));
}

// AdvToFieldDefs replaces the framework list, so the stale entry goes, and passes size 7 through
// for every type. Required alternates between cases so that both values are checked. Types without
// a framework counterpart, fdtNone among them, become ftUnknown.
TEST(DefinitionConversionsTest, ComponentFieldsGiveTheFrameworkTypeOfTheirFieldType) {
    const struct {
        TQORFieldDataType type;
        TFieldType expected;
    } cases[] = {
        {fdtCardinal, ftLargeint}, {fdtGuid, ftUnknown},           {fdtTimestamp, ftUnknown},
        {fdtWideMemo, ftBlob},     {fdtAutoincInteger, ftAutoInc}, {fdtWideChar, ftWideString},
        {fdtNone, ftUnknown},
    };
    TQORAdvFieldDefs adv;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        AddField(adv, "F" + std::to_string(i), cases[i].type, 7).Required = i % 2 == 0;
    TFieldDefs framework;
    framework.Add("stale", ftString, 3);
    AdvToFieldDefs(adv, framework);
    ASSERT_EQ(framework.Count(), adv.Count());
    for (int i = 0; i < adv.Count(); ++i) {
        EXPECT_EQ(framework[i].DataType(), cases[i].expected) << i;
        EXPECT_EQ(framework[i].Size(), 7);
        EXPECT_EQ(framework[i].Required(), adv.Items(i).Required);
        EXPECT_EQ(framework[i].Name(), adv.Items(i).Name);
    }
}

// Names go to the engine cut to 255 bytes. The first is 254 'n' followed by a two-byte character,
// 256 bytes in all; a cut at 255 would keep half of that character, so the whole character is
// dropped and 254 bytes remain. The 300 'x' keep exactly 255.
TEST(DefinitionConversionsTest, EngineNamesAreCutTo255BytesWithoutSplittingACharacter) {
    TQORAdvFieldDefs adv;
    AddField(adv, std::string(254, 'n') + "\xC3\xA9", fdtInteger); // the two bytes of "é" straddle byte 255
    AddField(adv, std::string(300, 'x'), fdtInteger);
    TQORFieldDefs fields;
    TQORConstraintDefs constraints;
    AdvToEngine(adv, false, {}, fields, constraints);
    EXPECT_EQ(fields.Field(0).Name, std::string(254, 'n'));
    EXPECT_EQ(fields.Field(1).Name.size(), 255u);
}

// ---------------------------------------------------------------- index definitions

TEST(DefinitionConversionsTest, ComponentIndexesBecomeEngineIndexesColumnByColumn) {
    TFieldDefs framework;
    for (const char* name : {"Last", "First", "Year"})
        framework.Add(name, ftString, 30);
    const struct {
        const char* label;
        TQORAdvIndexDef def;
        std::vector<TQORIndexColumn> columns;
        bool unique, primary;
    } cases[] = {
        {"comma and blank",
         {"ByName", "last, First", "", "", 0, "", false},
         {{"last", false, false, 20}, {"First", false, false, 20}},
         false,
         false},
        {"per-column flags",
         {"ByName", "Last;First", "FIRST", "last", ixUnique, "40;;", false},
         {{"Last", false, true, 40}, {"First", true, false, 20}},
         true,
         false},
        {"options for all",
         {"ByYear", "Year;Last", "", "", ixPrimary | ixDescending | ixCaseInsensitive, "8", true},
         {{"Year", true, true, 8}, {"Last", true, true, 20}},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto index = AdvIndexToEngine(c.def, framework);
        EXPECT_EQ(index->Name, c.def.Name);
        EXPECT_EQ(index->Columns, c.columns);
        EXPECT_EQ(index->Unique, c.unique);
        EXPECT_EQ(index->Primary, c.primary);
        EXPECT_EQ(index->Temporary, c.def.Temporary);
        // The engine index keeps kind 0 for each entry converted here.
        EXPECT_EQ(index->IndexKind, 0);
    }
}

// An empty name gives 20048, an empty field list 20049, and a field missing from the framework
// list 20050 with its name. A trailing ';' leaves an empty last item, so it fails as a field named
// ''.
TEST(DefinitionConversionsTest, ComponentIndexesWithoutNameColumnsOrKnownFieldsAreRefused) {
    TFieldDefs framework;
    framework.Add("Title", ftString, 30);
    const struct {
        TQORAdvIndexDef def;
        const char* error;
    } cases[] = {
        {{"", "Title", "", "", 0, "", false}, "20048 Invalid index name ''"},
        {{"ByTitle", "", "", "", 0, "", false}, "20049 Cannot find index field ''"},
        {{"ByTitle", "Title;Year", "", "", 0, "", false}, "20050 Cannot find index field 'Year'"},
        {{"ByTitle", "Title;", "", "", 0, "", false}, "20050 Cannot find index field ''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText([&] { AdvIndexToEngine(c.def, framework); }), c.error) << c.def.Fields;
    // An indexed size that does not parse as an integer ('2O' holds a letter) raises
    // EDatabaseError with the conversion message, so it is caught here by that type.
    const TQORAdvIndexDef notANumber{"ByTitle", "Title", "", "", 0, "2O", false};
    try {
        AdvIndexToEngine(notANumber, framework);
        ADD_FAILURE() << "an indexed size that is no number was taken";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "'2O' is not a valid integer value");
    }
}

// EngineIndexToAdv writes one ';' list per column property: Fields in column order, DescFields and
// CaseInsFields with only the columns that have the flag, and MaxIndexedSizes with every size. The
// options set beforehand are overwritten and keep only ixUnique and ixPrimary, yet converting back
// gives the same columns.
TEST(DefinitionConversionsTest, EngineIndexesGivePerColumnListsAndOnlyUniqueAndPrimaryOptions) {
    TQORIndexDef index;
    index.Name = "ByName";
    index.Columns = {{"Last", true, false, 40}, {"First", false, true, 20}, {"Year", true, true, 4}};
    index.Unique = true;
    index.Primary = true;
    index.Temporary = true;
    TQORAdvIndexDef adv;
    adv.Options = ixDescending | ixCaseInsensitive;
    EngineIndexToAdv(index, adv);
    EXPECT_EQ(adv.Name, "ByName");
    EXPECT_EQ(adv.Fields, "Last;First;Year");
    EXPECT_EQ(adv.DescFields, "Last;Year");
    EXPECT_EQ(adv.CaseInsFields, "First;Year");
    EXPECT_EQ(adv.MaxIndexedSizes, "40;20;4");
    EXPECT_EQ(adv.Options, ixUnique | ixPrimary);
    EXPECT_TRUE(adv.Temporary);

    // And back: the same columns.
    TFieldDefs framework;
    for (const char* name : {"Last", "First", "Year"})
        framework.Add(name, ftString, 30);
    EXPECT_EQ(AdvIndexToEngine(adv, framework)->Columns, index.Columns);
}

// IndexDefsToAdv replaces the component list: the stale entry's sizes and Temporary flag do not
// survive, and a framework index brings no indexed sizes. AdvToIndexDefs replaces the framework
// list the same way, so names, field lists and options come back unchanged.
TEST(DefinitionConversionsTest, FrameworkAndComponentIndexesExchangeNamesFieldsAndOptions) {
    TIndexDefs framework;
    TIndexDef& byName = framework.Add("ByName", "Last;First", ixUnique | ixCaseInsensitive);
    byName.SetDescFields("First");
    byName.SetCaseInsFields("Last");
    TQORAdvIndexDefs adv;
    AddIndex(adv, "stale", "x", 0, "50").Temporary = true;
    IndexDefsToAdv(framework, adv);
    ASSERT_EQ(adv.Count(), 1);
    const TQORAdvIndexDef& entry = adv.Items(0);
    EXPECT_EQ(entry.Name, "ByName");
    EXPECT_EQ(entry.Fields, "Last;First");
    EXPECT_EQ(entry.DescFields, "First");
    EXPECT_EQ(entry.CaseInsFields, "Last");
    EXPECT_EQ(entry.Options, ixUnique | ixCaseInsensitive);
    EXPECT_EQ(entry.MaxIndexedSizes, "");
    EXPECT_FALSE(entry.Temporary);

    TIndexDefs back;
    back.Add("stale", "x");
    AdvToIndexDefs(adv, back);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0].Name(), "ByName");
    EXPECT_EQ(back[0].Fields(), "Last;First");
    EXPECT_EQ(back[0].DescFields(), "First");
    EXPECT_EQ(back[0].CaseInsFields(), "Last");
    EXPECT_EQ(back[0].Options(), ixUnique | ixCaseInsensitive);
}

// IndexConstraint adds a constraint only for a primary or unique index; for the plain one it
// returns null and adds nothing. The name is "C_PK" or "C_Unique" followed by '$' and each column
// name, the target is the index with its ObjectID, and the columns carry id 0. The wide index
// would give 9 + 200 + 1 + 200 = 410 characters, which are cut to 255.
TEST(DefinitionConversionsTest, PrimaryAndUniqueIndexesGiveNamedConstraintsOverTheirColumns) {
    TQORIndexDefs indexes;
    AddEngineIndex(indexes, "PK", {"id"}, true, true).ObjectID = 7;
    AddEngineIndex(indexes, "ByName", {"last", "first"}, true, false).ObjectID = 8;
    AddEngineIndex(indexes, "Plain", {"last"}, false, false);
    TQORConstraintDefs constraints;
    TQORConstraintDefUnique* primary = IndexConstraint(indexes.Index(0), constraints);
    TQORConstraintDefUnique* unique = IndexConstraint(indexes.Index(1), constraints);
    EXPECT_EQ(IndexConstraint(indexes.Index(2), constraints), nullptr);
    ASSERT_EQ(constraints.Count(), 2);
    ASSERT_EQ(primary, &constraints.Constraint(0));
    ASSERT_EQ(unique, &constraints.Constraint(1));
    EXPECT_EQ(primary->Name, "C_PK$id");
    EXPECT_EQ(primary->ConstraintKind, QOR_CONSTRAINT_PRIMARY);
    EXPECT_EQ(primary->TargetName, "PK");
    EXPECT_EQ(primary->TargetID, 7);
    EXPECT_EQ(unique->Name, "C_Unique$last$first");
    EXPECT_EQ(unique->ConstraintKind, QOR_CONSTRAINT_UNIQUE);
    EXPECT_EQ(unique->TargetID, 8);
    EXPECT_EQ(unique->Columns, (std::vector<TQORConstraintColumn>{{"last", 0}, {"first", 0}}));

    TQORIndexDefs wide;
    AddEngineIndex(wide, "Wide", {std::string(200, 'a'), std::string(200, 'b')}, true, false);
    EXPECT_EQ(IndexConstraint(wide.Index(0), constraints)->Name.size(), 255u);
}

// ---------------------------------------------------------------- engine fields and constraints

TEST(DefinitionConversionsTest, ComponentFieldsGiveEngineFieldsThenColumnThenIndexConstraints) {
    TQORAdvFieldDefs adv;
    TQORAdvFieldDef& id = AddField(adv, "id", fdtAutoinc);
    id.Required = true;
    id.AutoincIncrement = 5;
    id.AutoincInitialValue = 100;
    id.AutoincMinValue = 1;
    id.AutoincMaxValue = 1000;
    id.AutoincCycled = true;
    TQORAdvFieldDef& rating = AddField(adv, "rating", fdtInteger);
    rating.Required = true;
    rating.MinValue = Integer(1);
    TQORAdvFieldDef& first = AddField(adv, "first", fdtString, 20);
    first.MaxValue = Text("M");
    first.DefaultValue = Text("Ann");
    TQORAdvFieldDef& last = AddField(adv, "last", fdtString, 30);
    last.Required = true;
    TQORAdvFieldDef& notes = AddField(adv, "notes", fdtMemo);
    notes.BlobCompressionAlgorithm = 2;
    notes.BlobCompressionMode = 9;
    notes.BlobBlockSize = 0;
    TQORIndexDefs indexes;
    AddEngineIndex(indexes, "ByName", {"last", "first"}, true, false);
    AddEngineIndex(indexes, "PK", {"id"}, true, true);

    for (const bool temporary : {false, true}) {
        SCOPED_TRACE(temporary);
        TQORFieldDefs fields;
        fields.AddField("stale", fdtInteger);
        TQORConstraintDefs constraints;
        constraints.AddNotNull("stale", "stale", 1);
        AdvToEngine(adv, temporary, indexes, fields, constraints);
        EXPECT_EQ(Names(fields), (std::vector<std::string>{"id", "rating", "first", "last", "notes"}));
        const std::vector<std::string> indexConstraints{"2:ByName", "0:PK"};
        std::vector<std::string> expected{"3:id", "3:rating", "4:rating", "4:first", "3:last"};
        if (temporary) expected.clear();
        expected.insert(expected.end(), indexConstraints.begin(), indexConstraints.end());
        EXPECT_EQ(Constraints(constraints), expected);
        const TQORFieldDef& engineId = fields.Field(0);
        EXPECT_EQ(engineId.AutoincIncrement, 5);
        EXPECT_EQ(engineId.AutoincInitialValue, 100);
        EXPECT_EQ(engineId.AutoincMinValue, 1);
        EXPECT_EQ(engineId.AutoincMaxValue, 1000);
        EXPECT_TRUE(engineId.AutoincCycled);
        EXPECT_EQ(fields.Field(2).Size, 20);
        EXPECT_EQ(fields.Field(2).DefaultValue().AsString(), "Ann");
        EXPECT_EQ(fields.Field(4).BlobCompressionAlgorithm, 2);
        EXPECT_EQ(fields.Field(4).BlobCompressionMode, 9);
        // A blob block size of 0 becomes the engine default.
        EXPECT_EQ(fields.Field(4).BlobBlockSize, QOR_DEFAULT_BLOB_BLOCK_SIZE);
        if (!temporary) {
            // Constraint 2 is rating's CHECK: only its lower bound was set, so the upper one stays
            // null. Column constraints carry no name.
            const auto& check = static_cast<const TQORConstraintDefCheck&>(constraints.Constraint(2));
            EXPECT_EQ(check.MinValue.AsInteger(), 1);
            EXPECT_TRUE(check.MaxValue.IsNull());
            EXPECT_TRUE(constraints.Constraint(0).Name.empty());
        }
    }
}

// A table's engine fields with object IDs, as a table keeps them after it was created.
class EngineToAdvTest : public ::testing::Test {
protected:
    // Constraints refer to fields by ObjectID: the NOT NULL one to title through 12, the CHECK and
    // the primary key to id through 11.
    void SetUp() override {
        table_.AddField("id", fdtAutoinc).ObjectID = 11;
        TQORFieldDef& title = table_.AddField("title", fdtString, 40);
        title.ObjectID = 12;
        title.SetDefaultValue(Text("untitled"));
        table_.AddField("key", fdtGuid).ObjectID = 13;
        TQORFieldDef& clip = table_.AddField("clip", fdtBlob);
        clip.ObjectID = 14;
        clip.BlobCompressionAlgorithm = 7; // not an algorithm
        clip.BlobCompressionMode = 3;
        clip.BlobBlockSize = 4096;
        table_.CalcOffsets();
        constraints_.AddNotNull("nn", "title", 12);
        constraints_.AddCheck("chk", "id", 11, Integer(1), Integer(99));
        constraints_.AddPrimary("C_PK$id", "PK", 30, {{"id", 11}});
    }

    TQORFieldDefs table_;
    TQORConstraintDefs constraints_;
};

// EngineToAdv replaces the list. Required comes only from a NOT NULL constraint, so id is not
// required even though a primary key covers it, and the CHECK gives id its bounds 1 and 99. The
// compression algorithm 7 reads back as 0, while the level and block size pass through.
TEST_F(EngineToAdvTest, FieldsAndTheirNotNullAndCheckConstraintsBecomeComponentDefinitions) {
    TQORAdvFieldDefs adv;
    AddField(adv, "stale", fdtInteger);
    EngineToAdv(table_, table_, constraints_, adv);
    ASSERT_EQ(adv.Count(), 4);
    EXPECT_EQ(adv.Items(0).ObjectID, 11);
    EXPECT_EQ(adv.Items(0).FieldType, fdtAutoinc);
    EXPECT_FALSE(adv.Items(0).Required);
    EXPECT_EQ(adv.Items(0).MinValue.AsInteger(), 1);
    EXPECT_EQ(adv.Items(0).MaxValue.AsInteger(), 99);
    EXPECT_TRUE(adv.Items(1).Required);
    EXPECT_EQ(adv.Items(1).Size, 40);
    EXPECT_EQ(adv.Items(1).DefaultValue.AsString(), "untitled");
    EXPECT_TRUE(adv.Items(1).MinValue.IsNull());
    EXPECT_EQ(adv.Items(2).Size, 0); // a GUID column reads back without its fixed size
    EXPECT_EQ(adv.Items(3).BlobCompressionAlgorithm, 0);
    EXPECT_EQ(adv.Items(3).BlobCompressionMode, 3);
    EXPECT_EQ(adv.Items(3).BlobBlockSize, 4096);
}

// The projected field has a name of its own and points at table column 1 through TableFieldNo,
// with title's ObjectID 12. It takes title's NOT NULL but none of id's CHECK, and
// EngineToFieldDefs gives the framework list the same Required and size.
TEST_F(EngineToAdvTest, AProjectionPassesOverConstraintsOfFieldsItDoesNotShow) {
    TQORFieldDefs projected;
    TQORFieldDef& title = projected.AddField("Name", fdtString, 40);
    title.ObjectID = 12;
    title.TableFieldNo = 1;
    TQORAdvFieldDefs adv;
    EngineToAdv(projected, table_, constraints_, adv);
    ASSERT_EQ(adv.Count(), 1);
    EXPECT_EQ(adv.Items(0).Name, "Name");
    EXPECT_TRUE(adv.Items(0).Required);
    EXPECT_TRUE(adv.Items(0).MinValue.IsNull());

    TFieldDefs framework;
    EngineToFieldDefs(projected, table_, constraints_, framework);
    ASSERT_EQ(framework.Count(), 1);
    EXPECT_TRUE(framework[0].Required());
    EXPECT_EQ(framework[0].Size(), 40);
}

// A NOT NULL or CHECK constraint naming an ObjectID that no field has raises 30032 or 30031, and
// the kind 1 raises 30039. Each case rewrites the kind of a NOT NULL entry.
TEST_F(EngineToAdvTest, ConstraintsOfMissingFieldsOrUnknownKindsAreRefused) {
    TQORAdvFieldDefs adv;
    const struct {
        std::uint8_t kind;
        std::int32_t target;
        const char* error;
    } cases[] = {
        {QOR_CONSTRAINT_NOT_NULL, 99, "30032 Field #99 not found"},
        {QOR_CONSTRAINT_CHECK, 98, "30031 Field #98 not found"},
        {1, 12, "30039 Not implemented yet"},
    };
    for (const auto& c : cases) {
        TQORConstraintDefs constraints;
        constraints.AddNotNull("x", "title", c.target).ConstraintKind = c.kind;
        EXPECT_EQ(ErrorText([&] { EngineToAdv(table_, table_, constraints, adv); }), c.error);
    }
}

// ---------------------------------------------------------------- preparing a table

class PrepareTableTest : public ::testing::Test {
protected:
    // PrepareTableDefinitions takes the framework and component lists by reference and rewrites
    // them, so the tests inspect the fixture's lists after the call as well as the returned engine
    // definitions; "Films" appears in its error texts.
    TQORPreparedTable Prepare(bool temporary = false) {
        return PrepareTableDefinitions("Films", temporary, fieldDefs_, indexDefs_, advFields_, advIndexes_);
    }
    std::string PrepareError() {
        return ErrorText([&] { Prepare(); });
    }

    TFieldDefs fieldDefs_;
    TIndexDefs indexDefs_;
    TQORAdvFieldDefs advFields_;
    TQORAdvIndexDefs advIndexes_;
};

// Field numbers in the messages count from 0: Year is field 0, so the unnamed field is FieldNo=1.
// String, wide and byte types need a size above 0. A level outside 1..9 is refused only when an
// algorithm is set, so algorithm 0 with level 0 passes.
TEST_F(PrepareTableTest, ColumnsWithoutNameOrSizeOrWithABadCompressionLevelAreRefused) {
    const struct {
        const char* label;
        std::string name;
        TQORFieldDataType type;
        int size;
        std::uint8_t algorithm, level;
        const char* error;
    } cases[] = {
        {"no name", "", fdtInteger, 0, 0, 0, "30499 Missing field name. FieldNo=1, table 'Films'"},
        {"string without size", "Title", fdtString, 0, 0, 0,
         "30453 Cannot create table 'Films' with field: Title STRING(0)"},
        {"wide char", "Code", fdtWideChar, -3, 0, 0,
         "30453 Cannot create table 'Films' with field: Code WIDECHAR(-3)"},
        {"bytes", "Raw", fdtVarBytes, 0, 0, 0,
         "30453 Cannot create table 'Films' with field: Raw VARBYTES(0)"},
        {"level 0", "Clip", fdtBlob, 0, 1, 0,
         "20257 Invalid BlobCompressionMode (must be in 1..9 range) for blob field 'Clip'. Cannot create "
         "table "
         "'Films'"},
        {"level 10", "Notes", fdtMemo, 0, 2, 10,
         "20257 Invalid BlobCompressionMode (must be in 1..9 range) for blob field 'Notes'. Cannot create "
         "table "
         "'Films'"},
        {"level 9", "Notes", fdtMemo, 0, 1, 9, "no error"},
        {"not compressed", "Notes", fdtMemo, 0, 0, 0, "no error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared for each case, so only Year and the case's own field are prepared.
        advFields_.Clear();
        AddField(advFields_, "Year", fdtInteger);
        TQORAdvFieldDef& def = AddField(advFields_, c.name, c.type, c.size);
        def.BlobCompressionAlgorithm = c.algorithm;
        def.BlobCompressionMode = c.level;
        EXPECT_EQ(PrepareError(), c.error);
    }
}

TEST_F(PrepareTableTest, AStringWithoutSizeFromTheFrameworkIsRefusedAlike) {
    // A framework string of size 0 fails with the same 30453, after the empty component list was
    // filled from it.
    fieldDefs_.Add("Title", ftString, 0);
    EXPECT_EQ(PrepareError(), "30453 Cannot create table 'Films' with field: Title STRING(0)");
    // The component list was made from the framework's before the check refused it.
    ASSERT_EQ(advFields_.Count(), 1);
    EXPECT_EQ(advFields_.Items(0).FieldType, fdtString);
}

// Sizes are written back into all three lists: types without a length get 0 whatever was given, a
// GUID always gets 38, and strings and byte types keep theirs.
TEST_F(PrepareTableTest, SizesAreForcedToWhatTheTypeAllows) {
    const struct {
        TQORFieldDataType type;
        int given, expected;
    } cases[] = {
        {fdtInteger, 10, 0}, {fdtMemo, 5, 0},    {fdtGuid, 5, 38},      {fdtGuid, 0, 38},
        {fdtString, 12, 12}, {fdtBytes, 16, 16}, {fdtWideString, 8, 8},
    };
    for (const auto& c : cases)
        AddField(advFields_, "F" + std::to_string(advFields_.Count()), c.type, c.given);
    const TQORPreparedTable prepared = Prepare();
    for (int i = 0; i < advFields_.Count(); ++i) {
        EXPECT_EQ(advFields_.Items(i).Size, cases[i].expected) << i;
        EXPECT_EQ(prepared.FieldDefs.Field(i).Size, cases[i].expected) << i;
        EXPECT_EQ(fieldDefs_[i].Size(), cases[i].expected) << i;
    }
}

// Values are converted to the column type in place: "1999" becomes an integer, and 5 on a string
// column becomes "5". An empty text counts as no value, so Year loses its upper bound and Title
// its default. Defaults make no constraint, which leaves one CHECK per field.
TEST_F(PrepareTableTest, ValuesAreConvertedToTheColumnTypeAndEmptyTextsMeanNoValue) {
    TQORAdvFieldDef& year = AddField(advFields_, "Year", fdtInteger);
    year.DefaultValue = Text("1999");
    year.MinValue = Text("1900");
    year.MaxValue = EmptyText();
    TQORAdvFieldDef& title = AddField(advFields_, "Title", fdtString, 20);
    title.DefaultValue = EmptyText();
    title.MinValue = Integer(5);
    const TQORPreparedTable prepared = Prepare();
    EXPECT_EQ(year.DefaultValue.DataType(), bdtInteger);
    EXPECT_EQ(year.DefaultValue.AsInteger(), 1999);
    EXPECT_EQ(year.MinValue.DataType(), bdtInteger);
    EXPECT_TRUE(year.MaxValue.IsNull());
    EXPECT_TRUE(title.DefaultValue.IsNull());
    EXPECT_EQ(title.MinValue.DataType(), bdtString);
    EXPECT_EQ(title.MinValue.AsString(), "5");
    EXPECT_EQ(prepared.FieldDefs.Field(0).DefaultValue().AsInteger(), 1999);
    EXPECT_TRUE(prepared.FieldDefs.Field(1).DefaultValue().IsNull());
    // Only Year's lower bound and Title's bound make CHECK constraints.
    EXPECT_EQ(Constraints(prepared.ConstraintDefs), (std::vector<std::string>{"4:Year", "4:Title"}));

    // year refers into advFields_, so this changes the kept entry; a text that does not convert to
    // an integer makes the next preparation raise 30051.
    year.DefaultValue = Text("soon");
    EXPECT_QOR_ERROR(30051, Prepare());
}

// Only columns with a length keep their given indexed size. Id is an integer and Key a GUID, so
// both get 20 whatever was written, and Name's 0 in ByKey becomes 20 too. Entries whose sizes
// changed are rewritten from the engine index, so ByBoth's "Name, Id" becomes "Name;Id", its
// ixDescending turns into per-column DescFields, and its options keep only ixUnique.
TEST_F(PrepareTableTest, IndexedSizesOfColumnsWithoutALengthBecome20AndTheEntryIsRewritten) {
    AddField(advFields_, "Name", fdtString, 60);
    AddField(advFields_, "Id", fdtInteger);
    AddField(advFields_, "Key", fdtGuid);
    AddIndex(advIndexes_, "ByName", "Name", ixCaseInsensitive, "50");
    AddIndex(advIndexes_, "ByBoth", "Name, Id", ixUnique | ixDescending, "50;50");
    AddIndex(advIndexes_, "ByKey", "Key;Name", 0, "38;0");
    const TQORPreparedTable prepared = Prepare();
    ASSERT_EQ(prepared.IndexDefs.Count(), 3);
    EXPECT_EQ(IndexedSizes(prepared.IndexDefs.Index(0)), (std::vector<std::int32_t>{50}));
    EXPECT_EQ(IndexedSizes(prepared.IndexDefs.Index(1)), (std::vector<std::int32_t>{50, 20}));
    EXPECT_EQ(IndexedSizes(prepared.IndexDefs.Index(2)), (std::vector<std::int32_t>{20, 20}));
    // An entry that needed no change stays as it was written.
    EXPECT_EQ(advIndexes_.Items(0).MaxIndexedSizes, "50");
    EXPECT_EQ(advIndexes_.Items(0).Options, ixCaseInsensitive);
    // A rewritten entry reads as the engine index: per-column lists, unique and primary only.
    const TQORAdvIndexDef& both = advIndexes_.Items(1);
    EXPECT_EQ(both.Fields, "Name;Id");
    EXPECT_EQ(both.MaxIndexedSizes, "50;20");
    EXPECT_EQ(both.DescFields, "Name;Id");
    EXPECT_EQ(both.Options, ixUnique);
    EXPECT_EQ(advIndexes_.Items(2).MaxIndexedSizes, "20;20");
    // The descending option still reaches each column of the engine index.
    EXPECT_TRUE(prepared.IndexDefs.Index(1).Columns[1].Descending);
    // The framework's index list was made from the entries as they were given.
    ASSERT_EQ(indexDefs_.Count(), 3);
    EXPECT_EQ(indexDefs_[1].Fields(), "Name, Id");
}

// Column constraints come first and have no name, then the index constraints named from their
// columns. The temporary table gets only the index constraints, while the framework field list
// still marks id required.
TEST_F(PrepareTableTest, ATemporaryTableGetsItsIndexConstraintsButNoColumnConstraints) {
    AddField(advFields_, "id", fdtInteger).Required = true;
    AddField(advFields_, "last", fdtString, 20).MaxValue = Text("Z");
    AddField(advFields_, "first", fdtString, 20);
    AddIndex(advIndexes_, "PK", "id", ixPrimary | ixUnique);
    AddIndex(advIndexes_, "ByName", "last, first", ixUnique);
    const TQORPreparedTable table = Prepare(false);
    EXPECT_EQ(Constraints(table.ConstraintDefs),
              (std::vector<std::string>{"3:id", "4:last", "0:PK", "2:ByName"}));
    EXPECT_EQ(Names(table.ConstraintDefs),
              (std::vector<std::string>{"", "", "C_PK$id", "C_Unique$last$first"}));
    const TQORPreparedTable temporary = Prepare(true);
    EXPECT_EQ(Constraints(temporary.ConstraintDefs), (std::vector<std::string>{"0:PK", "2:ByName"}));
    EXPECT_TRUE(fieldDefs_[0].Required());
}

// With empty component lists, both are first made from the framework lists, so the
// case-insensitive field list becomes the column's flag and the size defaults to 20; Title's
// Required gives 3:Title.
TEST_F(PrepareTableTest, EmptyComponentListsAreMadeFromTheFrameworkLists) {
    fieldDefs_.Add("Title", ftString, 30, true);
    fieldDefs_.Add("Year", ftInteger);
    indexDefs_.Add("ByTitle", "Title", ixUnique).SetCaseInsFields("Title");
    const TQORPreparedTable prepared = Prepare();
    ASSERT_EQ(advFields_.Count(), 2);
    EXPECT_TRUE(advFields_.Items(0).Required);
    EXPECT_EQ(advFields_.Items(1).FieldType, fdtInteger);
    ASSERT_EQ(advIndexes_.Count(), 1);
    EXPECT_EQ(advIndexes_.Items(0).CaseInsFields, "Title");
    EXPECT_EQ(Names(prepared.FieldDefs), (std::vector<std::string>{"Title", "Year"}));
    EXPECT_EQ(prepared.IndexDefs.Index(0).Columns,
              (std::vector<TQORIndexColumn>{{"Title", false, true, 20}}));
    EXPECT_EQ(Constraints(prepared.ConstraintDefs), (std::vector<std::string>{"3:Title", "2:ByTitle"}));
}

// The fdtNone field makes preparation raise 30007, yet the steps before it have already taken
// effect. Id's size is forced to 0, the framework field list is rebuilt from the component list
// with Odd as ftUnknown, the framework index list holds only ById, and ById's indexed size 50 has
// become 20 because Id has no length.
TEST_F(PrepareTableTest, ListsKeepWhatEarlierStepsMadeWhenALaterStepFails) {
    fieldDefs_.Add("stale", ftString, 10);
    indexDefs_.Add("stale", "stale");
    AddField(advFields_, "Id", fdtInteger, 4);
    AddField(advFields_, "Odd", fdtNone, 3); // no base type: the engine field cannot be made
    AddIndex(advIndexes_, "ById", "Id", 0, "50");
    EXPECT_QOR_ERROR(30007, Prepare());
    EXPECT_EQ(advFields_.Items(0).Size, 0);
    ASSERT_EQ(fieldDefs_.Count(), 2);
    EXPECT_EQ(fieldDefs_[1].DataType(), ftUnknown);
    ASSERT_EQ(indexDefs_.Count(), 1);
    EXPECT_EQ(indexDefs_[0].Name(), "ById");
    EXPECT_EQ(advIndexes_.Items(0).MaxIndexedSizes, "20");
}

// ---------------------------------------------------------------- a real table

// A dataset on a table of the database "defs", with the readers of its definitions.
class TDefsDataSet : public TQORDataSet {
public:
    // Names itself Films and attaches to the database named defs, the name the round-trip fixture
    // sets on its session and on its database component.
    explicit TDefsDataSet(std::string tableName) : tableName_(std::move(tableName)) {
        SetName("Films");
        SetDatabaseName("defs");
    }
    ~TDefsDataSet() override { Close(); }
    using TQORDataSet::ReadFieldDefsFrom;
    using TQORDataSet::ReadIndexDefsFrom;

protected:
    // Gives the dataset a cursor on tableName_, opened through the handle of its database
    // component.
    std::unique_ptr<TQORLocalCursor> CreateCursor() override {
        auto cursor = std::make_unique<TQORLocalCursor>(*Database()->Handle(), tableName_);
        cursor->OpenTable(nullptr, nullptr, nullptr);
        return cursor;
    }

private:
    std::string tableName_;
};

// Compares a read-back entry with the written one. GUID sizes read back as 0, and defaults and
// bounds are compared by their text, so a bound written as text and stored as a number still
// matches. A stored field must have an ObjectID.
void ExpectSameField(const TQORAdvFieldDef& read, const TQORAdvFieldDef& written) {
    SCOPED_TRACE(written.Name);
    EXPECT_EQ(read.Name, written.Name);
    EXPECT_EQ(read.FieldType, written.FieldType);
    EXPECT_EQ(read.Size, written.FieldType == fdtGuid ? 0 : written.Size);
    EXPECT_EQ(read.Required, written.Required);
    for (const auto& [got, want] :
         {std::pair{&read.DefaultValue, &written.DefaultValue}, std::pair{&read.MinValue, &written.MinValue},
          std::pair{&read.MaxValue, &written.MaxValue}}) {
        EXPECT_EQ(got->IsNull(), want->IsNull());
        if (!want->IsNull()) {
            EXPECT_EQ(got->AsString(), want->AsString());
        }
    }
    EXPECT_EQ(read.AutoincIncrement, written.AutoincIncrement);
    EXPECT_EQ(read.AutoincInitialValue, written.AutoincInitialValue);
    EXPECT_EQ(read.BlobCompressionAlgorithm, written.BlobCompressionAlgorithm);
    EXPECT_EQ(read.BlobCompressionMode, written.BlobCompressionMode);
    EXPECT_EQ(read.BlobBlockSize, written.BlobBlockSize);
    EXPECT_NE(read.ObjectID, -1);
}

// Tables of a database file created from component lists, and read back.
class TableDefinitionsRoundTripTest : public ::testing::Test {
protected:
    // Creates the database file through the session, then points the database component at the
    // same file under the same name.
    TableDefinitionsRoundTripTest() {
        session_.DatabaseName = "defs";
        session_.DatabaseFileName = dir_.File("defs.QOR");
        session_.CreateDatabase();
        database_.SetDatabaseName("defs");
        database_.SetDatabaseFileName(dir_.File("defs.QOR"));
    }

    // Creates the table from the lists, as creating a table component does.
    void Create(const std::string& table) {
        TFieldDefs frameworkFields;
        TIndexDefs frameworkIndexes;
        // The framework lists are empty, so the component lists are the source, and they are
        // rewritten in place; later comparisons against fields_ and indexes_ therefore see the
        // prepared sizes and values.
        const TQORPreparedTable prepared =
            PrepareTableDefinitions(table, false, frameworkFields, frameworkIndexes, fields_, indexes_);
        TQORLocalCursor(session_, table)
            .CreateTable(prepared.FieldDefs, prepared.IndexDefs, prepared.ConstraintDefs);
    }

    TQORTempDir dir_;
    TQORLocalSession session_;
    TQORDatabase database_;
    TQORAdvFieldDefs fields_;
    TQORAdvIndexDefs indexes_;
};

// Year's bounds are given once as text and once as an integer, and both read back; ByTitle's 50
// for the small integer column reads back as 20.
TEST_F(TableDefinitionsRoundTripTest, AnOpenedDataSetReadsBackTheListsTheTableWasCreatedFrom) {
    TQORAdvFieldDef& id = AddField(fields_, "Id", fdtAutoinc);
    id.AutoincIncrement = 2;
    id.AutoincInitialValue = 10;
    TQORAdvFieldDef& title = AddField(fields_, "Title", fdtString, 40);
    title.Required = true;
    title.DefaultValue = Text("untitled");
    TQORAdvFieldDef& year = AddField(fields_, "Year", fdtSmallInt, 4);
    year.Required = true;
    year.MinValue = Text("1888");
    year.MaxValue = Integer(2100);
    TQORAdvFieldDef& notes = AddField(fields_, "Notes", fdtMemo);
    notes.BlobCompressionAlgorithm = 1;
    notes.BlobCompressionMode = 6;
    notes.BlobBlockSize = 8192;
    AddIndex(indexes_, "PK", "Id", ixPrimary | ixUnique);
    AddIndex(indexes_, "ByTitle", "Title, Year", ixCaseInsensitive, "30;50");
    AddIndex(indexes_, "ByYear", "Year", ixDescending);
    Create("RoundTrip");

    TDefsDataSet dataSet("RoundTrip");
    dataSet.Open();
    // Opening the dataset fills the component field list from the table.
    const TQORAdvFieldDefs& read = dataSet.AdvFieldDefs();
    ASSERT_EQ(read.Count(), fields_.Count());
    for (int i = 0; i < fields_.Count(); ++i)
        ExpectSameField(read.Items(i), fields_.Items(i));
    EXPECT_EQ(dataSet.EngineFieldDefs().Count(), fields_.Count());
    // The restructure list has the same entries and ObjectIDs as the list read back.
    ASSERT_EQ(dataSet.RestructureFieldDefs().Count(), fields_.Count());
    EXPECT_EQ(dataSet.RestructureFieldDefs().Items(2).MaxValue.AsInteger(), 2100);
    EXPECT_EQ(dataSet.RestructureFieldDefs().Items(3).ObjectID, read.Items(3).ObjectID);
    ASSERT_EQ(dataSet.FieldDefs().Count(), fields_.Count());
    EXPECT_TRUE(dataSet.FieldDefs()[1].Required());
    // Id was not marked Required, so the autoinc column stays optional in the framework list.
    EXPECT_FALSE(dataSet.FieldDefs()[0].Required());

    // Index definitions are read separately, from the dataset's own cursor.
    dataSet.ReadIndexDefsFrom(*dataSet.Cursor());
    const TQORAdvIndexDefs& readIndexes = dataSet.AdvIndexDefs();
    ASSERT_EQ(readIndexes.Count(), indexes_.Count());
    // ByTitle was rewritten during preparation because Year's size changed: its case-insensitive
    // option became a per-column list for both columns, and its options dropped to 0.
    const struct {
        const char *fields, *desc, *caseIns, *sizes;
        TIndexOptions options;
    } expected[] = {
        {"Id", "", "", "20", ixPrimary | ixUnique},
        {"Title;Year", "", "Title;Year", "30;20", 0},
        {"Year", "Year", "", "20", 0}, // ixDescending became the column's direction
    };
    for (int i = 0; i < readIndexes.Count(); ++i) {
        const TQORAdvIndexDef& index = readIndexes.Items(i);
        SCOPED_TRACE(index.Name);
        EXPECT_EQ(index.Name, indexes_.Items(i).Name);
        EXPECT_EQ(index.Fields, expected[i].fields);
        EXPECT_EQ(index.DescFields, expected[i].desc);
        EXPECT_EQ(index.CaseInsFields, expected[i].caseIns);
        EXPECT_EQ(index.MaxIndexedSizes, expected[i].sizes);
        EXPECT_EQ(index.Options, expected[i].options);
        EXPECT_FALSE(index.Temporary);
    }
    ASSERT_EQ(dataSet.IndexDefs().Count(), 3);
    // Reading the index definitions leaves the framework index list marked as updated.
    EXPECT_TRUE(dataSet.IndexDefs().Updated());
    EXPECT_EQ(dataSet.IndexDefs()[1].Fields(), "Title;Year");
    EXPECT_EQ(dataSet.RestructureIndexDefs().Count(), 3);
}

// Definitions are read through a separately opened cursor, without opening the dataset. The GUID
// given with size 12 was created with 38; the component list reads it back as 0, while the
// framework list still gets 38.
TEST_F(TableDefinitionsRoundTripTest, AClosedDataSetReadsTheListsThroughAPrivateCursor) {
    AddField(fields_, "Key", fdtGuid, 12);
    AddField(fields_, "Code", fdtString, 5).Required = true;
    AddIndex(indexes_, "ByCode", "Code", ixUnique, "5");
    Create("Keys");

    TDefsDataSet dataSet("Keys");
    TQORLocalCursor reader(session_, "Keys");
    reader.OpenTable(nullptr, nullptr, nullptr);
    dataSet.ReadFieldDefsFrom(reader);
    dataSet.ReadIndexDefsFrom(reader);
    const TQORAdvFieldDefs& read = dataSet.AdvFieldDefs();
    ASSERT_EQ(read.Count(), 2);
    // The GUID column was created with 38 characters and reads back without a size.
    EXPECT_EQ(fields_.Items(0).Size, 38);
    ExpectSameField(read.Items(0), fields_.Items(0));
    ExpectSameField(read.Items(1), fields_.Items(1));
    EXPECT_EQ(dataSet.FieldDefs()[0].Size(), 38);
    EXPECT_TRUE(dataSet.FieldDefs()[1].Required());
    ASSERT_EQ(dataSet.AdvIndexDefs().Count(), 1);
    // Code has length 5, so its indexed size 5 stays and the entry keeps its written options.
    EXPECT_EQ(dataSet.AdvIndexDefs().Items(0).MaxIndexedSizes, "5");
    EXPECT_EQ(dataSet.AdvIndexDefs().Items(0).Options, ixUnique);
    EXPECT_EQ(dataSet.RestructureFieldDefs().Items(1).Name, "Code");
}

} // namespace
