/*
 * Tests the engine's field, index and constraint definitions. It checks the record layout that
 * CalcOffsets computes (null bitmap first, then fields, with memory and stored sizes that can
 * differ), byte-exact saving and loading of each definitions list, and refusal of truncated or
 * damaged streams with engine error codes. It also covers index lookup by columns, directions,
 * case and session, clashes of constraint names on copy, and moving values in and out of a record
 * buffer. DetailsDefs builds the catalogue layout and Saved captures what a list writes, so later
 * checks compare raw bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORException.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"
#include "engine/core/QORRecordBuffer.h"
#include "tests/QORExpectError.h"
#include "tests/engine/core/QORTestByteStream.h"
#include "tests/support/QORCatalogueTestSchema.h"

namespace {

// The catalogue's Details table: 32 columns, object IDs from 100.
TQORFieldDefs DetailsDefs() {
    // Object IDs are reassigned so that Title, the first field, carries 100, which the round-trip
    // test expects to find in the saved header.
    TQORFieldDefs defs = CatalogueFields();
    for (std::int32_t i = 0; i < defs.Count(); ++i)
        defs.Field(i).ObjectID = 100 + i;
    // Offsets are computed only once every field and ID is set; the layout test reads them
    // afterwards.
    defs.CalcOffsets();
    return defs;
}

// Works for any definitions list, so field, index and constraint tests all compare their saved
// output the same way.
std::vector<std::uint8_t> Saved(const TQORMetaObjectDefs& defs) {
    TQORTestByteStream stream;
    defs.SaveToStream(stream);
    return stream.Bytes();
}

} // namespace

TEST(QORDefinitionsTest, DetailsRecordLayout) {
    const auto defs = DetailsDefs();
    ASSERT_EQ(defs.Count(), 32);
    // 32 fields at one bit each need 32 / 8 = 4 bitmap bytes, which is why Title starts at memory
    // offset 4.
    EXPECT_EQ(defs.NullBitmapSize(), 4);
    EXPECT_EQ(defs.MemoryRecordSize(), 846);
    EXPECT_EQ(defs.StoredRecordSize(), 842); // the memo's 10-byte reference is stored in 6
    struct Slot {
        const char* name;
        std::int32_t memoryOffset, memorySize, storedOffset, storedSize;
    };
    // Summary is the memo: 10 bytes in memory but 6 stored, so every field after it, such as Star1
    // at 346 against 342, sits 4 bytes earlier in the stored layout. Title, declared with size 50,
    // takes 51 bytes.
    const Slot slots[] = {
        {"Title", 4, 51, 4, 51},     {"Category", 55, 31, 55, 31}, {"Summary", 336, 10, 336, 6},
        {"Star1", 346, 31, 342, 31}, {"Marked", 596, 2, 592, 2},   {"Clipfile", 703, 101, 699, 101},
        {"ID", 825, 21, 821, 21},
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(s.name);
        const auto& f = static_cast<const TQORFieldDef&>(*defs.FindByName(s.name));
        EXPECT_EQ(f.MemoryOffset, s.memoryOffset);
        EXPECT_EQ(f.MemoryDataSize, s.memorySize);
        EXPECT_EQ(f.StoredOffset, s.storedOffset);
        EXPECT_EQ(f.StoredDataSize, s.storedSize);
    }
    // 8 fields take one bitmap byte, 9 take two.
    TQORFieldDefs eight, nine;
    // F0 to F7 go into eight and F8 into nine, which then gets G0 to G7, giving nine fields in
    // all.
    for (int i = 0; i < 9; ++i)
        (i < 8 ? eight : nine).AddField("F" + std::to_string(i), fdtInteger);
    for (int i = 0; i < 8; ++i)
        nine.AddField("G" + std::to_string(i), fdtInteger);
    eight.CalcOffsets();
    nine.CalcOffsets();
    EXPECT_EQ(eight.Field(0).MemoryOffset, 1);
    EXPECT_EQ(nine.Field(0).MemoryOffset, 2);
    // Two bitmap bytes plus nine 4-byte integers: 2 + 36 = 38.
    EXPECT_EQ(nine.MemoryRecordSize(), 2 + 9 * 4);
}

TEST(QORDefinitionsTest, DetailsDefinitionsRoundTripByteExact) {
    const auto defs = DetailsDefs();
    const auto bytes = Saved(defs);
    // Count, then "Title": name, object ID, base type, field type, size, the four auto-increment
    // values, cycled, and a null untyped default.
    const std::vector<std::uint8_t> head = {
        32,   0,    0,    0,                                  // field count
        5,    'T',  'i',  't',  'l',  'e',  100,  0,    0, 0, // name, object ID
        3,    2,    50,   0,    0,    0,                      // STRING, field type STRING, Size 50
        1,    0,    0,    0,    0,    0,    0,    0,          // AutoincIncrement
        0,    0,    0,    0,    0,    0,    0,    0,          // AutoincInitialValue
        0,    0,    0,    0,    0,    0,    0,    0,          // AutoincMinValue
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,       // AutoincMaxValue
        0,                                                    // AutoincCycled
        0,    0xFF,                                           // DefaultValue: untyped, null
    };
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
    // Each field writes 46 fixed bytes plus its name: a length byte 1, object ID 4, two type bytes
    // 2, size 4, four 8-byte auto-increment values 32, the cycled flag 1 and a 2-byte default, so
    // Title takes 46 + 5 = 51.
    std::size_t expectedSize = 4 + 6; // the count, and the memo's compression items
    for (std::int32_t i = 0; i < defs.Count(); ++i)
        expectedSize += 46 + defs.Field(i).Name.size();
    EXPECT_EQ(bytes.size(), expectedSize);

    TQORTestByteStream stream(bytes);
    TQORFieldDefs loaded;
    loaded.LoadFromStream(stream);
    // The layout is recomputed from the loaded fields so it can be checked against the original
    // 846 bytes.
    loaded.CalcOffsets();
    EXPECT_EQ(Saved(loaded), bytes);
    EXPECT_EQ(loaded.MemoryRecordSize(), 846);
    EXPECT_EQ(loaded.Field(12).BlobBlockSize, 102400);

    // Every truncation of the stream is refused with an engine error, never a crash.
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        TQORTestByteStream part(
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        TQORFieldDefs partial;
        EXPECT_NE(QORErrorCode([&] { partial.LoadFromStream(part); }), 0) << n;
    }
}

TEST(QORDefinitionsTest, DamagedFieldDefinitionsAreRefused) {
    TQORFieldDefs defs;
    defs.AddField("A", fdtString, 10);
    auto bytes = Saved(defs);
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        int error;
    };
    // With one field "A" of size 10, the count occupies bytes 0 to 3, the name bytes 4 and 5, the
    // object ID 6 to 9, the base and field types 10 and 11, and the size 12 to 15. Setting byte 3
    // to 0x7F makes the little-endian count huge, and setting byte 15 to 0x80 makes the size
    // negative.
    const Case cases[] = {
        {"huge count", 3, 0x7F, 10159},
        {"base type disagrees", 10, bdtInteger, 30007},
        {"unknown field type", 11, 40, 30007},
        {"negative size", 15, 0x80, 10189},
    };
    for (const auto& c : cases) {
        auto damaged = bytes;
        damaged[c.offset] = c.value;
        TQORTestByteStream stream(damaged);
        TQORFieldDefs loaded;
        EXPECT_EQ(QORErrorCode([&] { loaded.LoadFromStream(stream); }), c.error) << c.what;
    }
}

TEST(QORDefinitionsTest, IndexDefinitions) {
    TQORFieldDefs fields;
    fields.AddField("Title", fdtString, 50);
    fields.AddField("Year", fdtInteger);
    TQORIndexDefs indexes;
    auto add = [&](std::int32_t id, std::vector<std::string> names, std::vector<std::string> dirs,
                   std::vector<std::string> cases) -> TQORIndexDef& {
        auto& def = static_cast<TQORIndexDef&>(indexes.AddCreated());
        def.Name = "I" + std::to_string(id);
        def.ObjectID = id;
        def.SetColumns(names, dirs, cases);
        return def;
    };
    add(1, {"Title", "Year"}, {"ASC", "ASC"}, {"CASE", "CASE"});
    // Index 2 names its column TITLE, yet the lookups below find it with "title" and "Title", so
    // column names match regardless of case.
    add(2, {"TITLE", "Year"}, {"ASC", "DESC"}, {"NO_CASE", "CASE"});
    auto& temp = add(3, {"Year"}, {"DESC"}, {"CASE"});
    temp.Temporary = true;
    temp.OwnerSessionID = 7;

    using L = std::vector<std::string>;
    struct Case {
        L names, dirs, cases;
        std::int32_t session, expected;
    };
    // The expected numbers are the IDs passed to add, or -1 where no index fits. A request for
    // Title alone finds index 1, which has Title followed by Year, so a request may match the
    // leading columns of a longer index. A column X that is not in any index finds nothing.
    const Case cases[] = {
        {{"title"}, {"ASC"}, {"NO_CASE"}, 0, 2}, // case-insensitive: not the case-sensitive index 1
        {{"Title"}, {"ASC"}, {"CASE"}, 0, 1},
        {{"Title", "Year"}, {"ASC", "DESC"}, {"NO_CASE", "CASE"}, 0, 2},
        {{"Year"}, {"DESC"}, {"CASE"}, 0, -1}, // temporary index of another session
        {{"Year"}, {"DESC"}, {"CASE"}, 7, 3},
        {{"Year"}, {"ASC"}, {"NO_CASE"}, 7, -1}, // NO_CASE needs a case-insensitive column, whatever its type
        {{"Title", "Year", "X"}, {"ASC", "ASC", "ASC"}, {"CASE", "CASE", "CASE"}, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(indexes.FindIndex(&c.names, &c.dirs, &c.cases, fields, c.session), c.expected)
            << c.names[0];
    // The failures are a missing names list, a directions list shorter than the names, and
    // SetColumns given an empty case list.
    const L one = {"A"}, none;
    EXPECT_EQ(QORErrorCode([&] { indexes.FindIndex(nullptr, &one, &one, fields, 0); }), 10389);
    EXPECT_EQ(QORErrorCode([&] { indexes.FindIndex(&one, &none, &one, fields, 0); }), 10276);
    EXPECT_EQ(QORErrorCode([&] { temp.SetColumns(one, one, none); }), 10279);

    // The temporary index is neither written nor counted.
    const auto bytes = Saved(indexes);
    // The first byte of the saved count is 2, not 3, because index 3 is temporary.
    EXPECT_EQ(bytes[0], 2);
    TQORTestByteStream stream(bytes);
    TQORIndexDefs loaded;
    loaded.LoadFromStream(stream);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Index(1).Columns, indexes.Index(1).Columns);
    EXPECT_EQ(loaded.Index(1).RootPageNo, -1);
    EXPECT_EQ(Saved(loaded), bytes);
}

TEST(QORDefinitionsTest, ConstraintDefinitions) {
    TQORConstraintDefs defs;
    // AddNotNull returns the new constraint, so its table name can be set in place.
    defs.AddNotNull("NN_TITLE", "Title", 100).TableName = "Details";
    TQORVariant low, high;
    low.SetAsInteger(1);
    defs.AddCheck("CK_YEAR", "Year", 101, low, high);
    defs.AddPrimary("PK", "IDX_PK", 200, {{"ID", 131}});
    defs.AddUnique("UQ", "IDX_UQ", 201, {{"Title", 100}, {"Year", 101}});
    const auto bytes = Saved(defs);
    // NOT NULL: kind, header, three IDs, then each name as n + 1, its length byte and characters.
    const std::vector<std::uint8_t> notNull = {
        4,    0,    0,   0,   3,   8,   'N', 'N', '_', 'T', 'I', 'T', 'L', 'E', 0xFF, 0xFF,
        0xFF, 0xFF, 0,   0,   0,   0,   0,   0,   0,   0,   100, 0,   0,   0,   1,    0,
        8,    7,    'D', 'e', 't', 'a', 'i', 'l', 's', 6,   5,   'T', 'i', 't', 'l',  'e'};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + notNull.size()), notNull);

    TQORTestByteStream stream(bytes);
    TQORConstraintDefs loaded;
    loaded.LoadFromStream(stream);
    // Constraints come back in the order they were added: NOT NULL, CHECK, PRIMARY, UNIQUE. The
    // CHECK's high bound was left unset, so it loads as null.
    ASSERT_EQ(loaded.Count(), 4);
    EXPECT_EQ(loaded.Constraint(2).ConstraintKind, QOR_CONSTRAINT_PRIMARY);
    EXPECT_NE(dynamic_cast<TQORConstraintDefPrimary*>(&loaded.Constraint(2)), nullptr);
    EXPECT_EQ(static_cast<TQORConstraintDefUnique&>(loaded.Constraint(3)).Columns.size(), 2u);
    EXPECT_EQ(static_cast<TQORConstraintDefCheck&>(loaded.Constraint(1)).MinValue.AsInteger(), 1);
    EXPECT_TRUE(static_cast<TQORConstraintDefCheck&>(loaded.Constraint(1)).MaxValue.IsNull());
    EXPECT_EQ(Saved(loaded), bytes);

    TQORConstraintDefs copy;
    copy.Assign(loaded);
    EXPECT_EQ(Saved(copy), bytes);
    // "nn_title" differs from NN_TITLE only in case, and that alone makes Assign refuse the whole
    // list.
    loaded.AddNotNull("nn_title", "Title", 100);
    EXPECT_EQ(QORErrorCode([&] { copy.Assign(loaded); }), 10424);

    auto damaged = bytes;
    damaged[4] = 1; // kind 1 does not exist
    TQORTestByteStream bad(damaged);
    EXPECT_EQ(QORErrorCode([&] { loaded.LoadFromStream(bad); }), 30316);
    TQORMetaObjectDefs base;
    // Only a typed list can create items; AddCreated on the plain base list raises an error.
    EXPECT_EQ(QORErrorCode([&] { base.AddCreated(); }), 30339);
}

// Column constraints are handed to a new table without names (the table names them), so copying
// a list compares only the names that are given.
TEST(QORDefinitionsTest, UnnamedConstraintsAreNoRepeatedNames) {
    TQORConstraintDefs unnamed;
    unnamed.AddNotNull("", "Title", 0);
    unnamed.AddCheck("", "Title", 0, TQORVariant(), TQORVariant());
    unnamed.AddNotNull("", "Year", 0);
    TQORConstraintDefs copy;
    copy.Assign(unnamed);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Constraint(1).ConstraintKind, QOR_CONSTRAINT_CHECK);
    EXPECT_EQ(copy.Constraint(2).TargetName, "Year");
    // Empty names never clash, but "nn" and "NN" do, because names are compared without case.
    unnamed.AddNotNull("nn", "Year", 0);
    unnamed.AddNotNull("NN", "Title", 0);
    EXPECT_EQ(QORErrorCode([&] { copy.Assign(unnamed); }), 10424);
}

TEST(QORDefinitionsTest, FieldDataExchange) {
    TQORFieldDefs defs;
    defs.AddField("S", fdtString, 5);
    defs.AddField("W", fdtWideString, 3);
    defs.AddField("Small", fdtShortInt);
    defs.AddField("Card", fdtCardinal);
    defs.AddField("Ext", fdtExtended);
    defs.AddField("Memo", fdtMemo);
    defs.CalcOffsets();
    // The 0xFF fill means no byte starts at zero, so a passing read cannot come from a zeroed
    // buffer.
    std::vector<std::uint8_t> record(static_cast<std::size_t>(defs.MemoryRecordSize()), 0xFF);

    // Storing an empty string marks the field null instead of storing empty text.
    SetFieldData(0, defs, "", record.data());
    EXPECT_TRUE(IsFieldNull(0, record.data()));
    SetFieldData(0, defs, "abcdé", record.data()); // 6 bytes of UTF-8 into a 5-byte column
    char text[6];
    ASSERT_TRUE(GetFieldData(0, defs, text, record.data()));
    EXPECT_STREQ(text, "abcd"); // cut before the two-byte character, not inside it
    // The emoji is a surrogate pair of two char16_t units, and "ab" plus the pair would need 4
    // units in a 3-unit column. The whole pair is dropped, leaving "ab".
    SetFieldData(1, defs, u"ab😀", record.data());
    char16_t wide[4];
    ASSERT_TRUE(GetFieldData(1, defs, wide, record.data()));
    EXPECT_EQ(std::u16string(wide), u"ab");

    const std::int16_t small = -5, tooBig = 300;
    SetFieldData(2, defs, &small, record.data());
    std::int16_t smallBack = 0;
    ASSERT_TRUE(GetFieldData(2, defs, &smallBack, record.data()));
    EXPECT_EQ(smallBack, -5);
    // -5 fits the ShortInt column, while 300 is refused.
    EXPECT_EQ(QORErrorCode([&] { SetFieldData(2, defs, &tooBig, record.data()); }), 30051);
    // 4000000000 is above the 32-bit signed maximum, yet the Cardinal column returns it unchanged
    // through a 64-bit value.
    const std::int64_t card = 4000000000;
    SetFieldData(3, defs, &card, record.data());
    std::int64_t cardBack = 0;
    ASSERT_TRUE(GetFieldData(3, defs, &cardBack, record.data()));
    EXPECT_EQ(cardBack, card);
    const double ext = 2.5;
    SetFieldData(4, defs, &ext, record.data());
    double extBack = 0;
    ASSERT_TRUE(GetFieldData(4, defs, &extBack, record.data()));
    EXPECT_EQ(extBack, 2.5);
    // With no buffer, GetFieldData on the memo only reports whether a value is present, which is
    // exactly when the field is not null.
    EXPECT_TRUE(GetFieldData(5, defs, nullptr, record.data()) == !IsFieldNull(5, record.data()));

    // Index 6 is one past the six fields; -1, a null record and a null second record are each
    // refused with their own code.
    EXPECT_EQ(QORErrorCode([&] { GetFieldData(6, defs, text, record.data()); }), 10000);
    EXPECT_EQ(QORErrorCode([&] { SetFieldData(-1, defs, text, record.data()); }), 10004);
    EXPECT_EQ(QORErrorCode([&] { SetFieldData(0, defs, text, nullptr); }), 10003);
    EXPECT_EQ(QORErrorCode([&] { RecordsEqual(record.data(), nullptr, 1); }), 10123);
    EXPECT_TRUE(RecordsEqual(record.data(), record.data(), defs.MemoryRecordSize()));
}
