/*
 * Checks the type catalogue's sixty-row table and the lookups built on it, the byte size of each
 * base type, the common-type rules for pairs of base and field types, and the ten-byte extended
 * float encoder and decoder. Most cases sit in tables of structs looped over with EXPECT_EQ, and
 * the row name or numeric type is streamed into the failure message so a broken row can be found.
 * Error paths catch EQORException and compare both its code and its text. Each test stands alone
 * and leaves no state for another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/QORCommonType.h"
#include "engine/core/QORDataTypes.h"
#include "engine/core/QORException.h"
#include "engine/core/QORExtended.h"
#include "engine/core/QORTypeCatalogue.h"

using CT = TQORComponentFieldType;

// The loop ties every row's BaseType to what BaseTypeOf returns for that row's FieldType, so two
// rows sharing one field type must also agree on its base type or this test fails.
TEST(QORTypeCatalogueTest, HasSixtyRowsInLookupOrder) {
    const auto rows = TQORTypeCatalogue::Rows();
    // The row count and the indices 0, 31, 33 and 59 pin the lookup order; inserting or reordering
    // rows shifts them and must be mirrored here.
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows[0].Name, "CHAR");
    EXPECT_EQ(rows[31].Name, "AUTOINCCARDINAL");
    EXPECT_EQ(rows[33].ComponentType, CT::ftBCD);
    EXPECT_EQ(rows[59].Name, "GUID");
    for (const auto& row : rows) {
        EXPECT_FALSE(row.Name.empty());
        EXPECT_EQ(TQORTypeCatalogue::BaseTypeOf(row.FieldType), row.BaseType) << row.Name;
    }
}

// Every lookup here answers from the first matching row in table order, so the expected values
// depend on row order as much as on row contents.
TEST(QORTypeCatalogueTest, FirstRowLookups) {
    struct BaseCase {
        TQORBaseDataType base;
        TQORFieldDataType field;
        const char* name;
    };
    // Base type -> first field type with it, and the base type's name (also from the first row).
    const BaseCase baseCases[] = {
        {bdtChar, fdtChar, "CHAR"},
        {bdtString, fdtString, "STRING"},
        {bdtShortInt, fdtShortInt, "SHORTINT"},
        {bdtSmallInt, fdtSmallInt, "SMALLINT"},
        {bdtInteger, fdtInteger, "INTEGER"},
        {bdtCardinal, fdtCardinal, "CARDINAL"},
        {bdtFloat, fdtFloat, "FLOAT"},
        {bdtBlob, fdtBlob, "BLOB"},
        {bdtMemo, fdtMemo, "MEMO"},
        {bdtWideMemo, fdtWideMemo, "WIDEMEMO"},
        {bdtLogical, fdtLogical, "LOGICAL"},
        {bdtCurrency, fdtCurrency, "CURRENCY"},
        {bdtDateTime, fdtDateTime, "DATETIME"},
        {bdtVarBytes, fdtVarBytes, "VARBYTES"},
        {bdtNone, fdtNone, "Unknown"},
        {25, fdtNone, "Unknown"},
    };
    // Both bdtNone and the out-of-range base value 25 fall back to fdtNone and the name "Unknown"
    // instead of throwing, unlike FieldTypeOfComponent in the next test.
    for (const auto& c : baseCases) {
        EXPECT_EQ(TQORTypeCatalogue::FieldTypeOfBase(c.base), c.field) << c.name;
        EXPECT_EQ(TQORTypeCatalogue::BaseTypeName(c.base), c.name);
    }

    struct ComponentCase {
        CT component;
        TQORFieldDataType field;
    };
    // Several component types map to one field type (ftBCD to fdtFloat, four binary kinds to
    // fdtBlob), so FieldTypeOfComponent is not the inverse of ComponentTypeOf; ftUnknown maps to
    // fdtTimestamp.
    const ComponentCase componentCases[] = {
        {CT::ftString, fdtString},     {CT::ftSmallint, fdtSmallInt}, {CT::ftWord, fdtWord},
        {CT::ftFloat, fdtFloat},       {CT::ftBCD, fdtFloat},         {CT::ftWideString, fdtWideChar},
        {CT::ftLargeint, fdtLargeInt}, {CT::ftAutoInc, fdtAutoinc},   {CT::ftBlob, fdtBlob},
        {CT::ftParadoxOle, fdtBlob},   {CT::ftDBaseOle, fdtBlob},     {CT::ftTypedBinary, fdtBlob},
        {CT::ftMemo, fdtMemo},         {CT::ftFixedChar, fdtChar},    {CT::ftUnknown, fdtTimestamp},
    };
    // The scoped enum is cast to int so the failure message shows its number.
    for (const auto& c : componentCases)
        EXPECT_EQ(TQORTypeCatalogue::FieldTypeOfComponent(c.component), c.field)
            << static_cast<int>(c.component);

    // Field type -> base type and component type (first row), and names.
    EXPECT_EQ(TQORTypeCatalogue::BaseTypeOf(fdtGuid), bdtChar);
    // fdtAutoincLargeInt is its own field type yet shares the LARGEINT base type and the
    // ftLargeint component with plain large integers.
    EXPECT_EQ(TQORTypeCatalogue::BaseTypeOf(fdtAutoincLargeInt), bdtLargeInt);
    EXPECT_EQ(TQORTypeCatalogue::ComponentTypeOf(fdtAutoincLargeInt), CT::ftLargeint);
    EXPECT_EQ(TQORTypeCatalogue::ComponentTypeOf(fdtFloat), CT::ftFloat);
    EXPECT_EQ(TQORTypeCatalogue::ComponentTypeOf(fdtWideMemo), CT::ftBlob);
    // A CARDINAL field is presented through the ftLargeint component, not a 32-bit one.
    EXPECT_EQ(TQORTypeCatalogue::ComponentTypeOf(fdtCardinal), CT::ftLargeint);
    // A field value outside the table gives bdtNone rather than an error.
    EXPECT_EQ(TQORTypeCatalogue::BaseTypeOf(37), bdtNone);
    EXPECT_EQ(TQORTypeCatalogue::FieldTypeName(fdtWideMemo), "WIDEMEMO");
    EXPECT_EQ(TQORTypeCatalogue::FieldTypeName(0), "Unknown");
    // The lowercase spelling "varchar2" resolves to fdtString; a name with no row gives
    // std::nullopt rather than throwing.
    EXPECT_EQ(TQORTypeCatalogue::FieldTypeOfName("varchar2"), fdtString);
    EXPECT_EQ(TQORTypeCatalogue::FieldTypeOfName("NUMBER"), std::nullopt);
}

// An unmapped component type throws code 30289, and the text carries the enum's numeric value,
// here 22 for ftCursor.
TEST(QORTypeCatalogueTest, UnknownComponentTypeFails) {
    try {
        TQORTypeCatalogue::FieldTypeOfComponent(CT::ftCursor);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30289);
        EXPECT_EQ(e.Text(), "Unknown DataType: '22'");
    }
}

// Traced from the table: text and byte types add one byte to the given size (CHAR 20 gives 21),
// wide types double it after adding one (20 gives 42), fixed-width types ignore the size, and
// BLOB, MEMO and WIDEMEMO take 10 whatever the size.
TEST(QORDataTypesTest, BaseTypeSizes) {
    struct Case {
        TQORBaseDataType type;
        std::int32_t size, expected;
    };
    const Case cases[] = {
        {bdtChar, 20, 21},   {bdtWideChar, 20, 42}, {bdtString, 50, 51}, {bdtWideString, 20, 42},
        {bdtShortInt, 0, 1}, {bdtSmallInt, 0, 2},   {bdtInteger, 0, 4},  {bdtLargeInt, 0, 8},
        {bdtByte, 0, 1},     {bdtWord, 0, 2},       {bdtCardinal, 0, 4}, {bdtSingle, 0, 4},
        {bdtFloat, 0, 8},    {bdtExtended, 0, 10},  {bdtDate, 0, 4},     {bdtTime, 0, 4},
        {bdtDateTime, 0, 8}, {bdtBlob, 0, 10},      {bdtMemo, 0, 10},    {bdtWideMemo, 0, 10},
        {bdtLogical, 0, 2},  {bdtCurrency, 0, 8},   {bdtBytes, 16, 17},  {bdtVarBytes, 16, 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseTypeSize(c.type, c.size), c.expected) << int(c.type);
    // Unlike the catalogue's component error, the text here names 'Unknown' rather than the
    // number.
    for (TQORBaseDataType bad : {TQORBaseDataType{0}, TQORBaseDataType{25}}) {
        try {
            BaseTypeSize(bad, 0);
            FAIL();
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), 30050);
            EXPECT_EQ(e.Text(), "Unknown DataType: 'Unknown'");
        }
    }
}

// CommonType is not symmetric: CURRENCY with FLOAT gives FLOAT while FLOAT with CURRENCY gives
// CURRENCY. INTEGER with CARDINAL widens to LARGEINT, which holds both ranges. preferDateTime
// decides whether a string meeting a date gives the date type. Pairs with no rule give bdtNone.
TEST(QORCommonTypeTest, MatrixCases) {
    struct Case {
        TQORBaseDataType left, right;
        bool preferDateTime;
        TQORBaseDataType expected;
    };
    const Case cases[] = {
        {bdtInteger, bdtCardinal, false, bdtLargeInt},
        {bdtShortInt, bdtByte, false, bdtSmallInt},
        {bdtByte, bdtShortInt, false, bdtSmallInt},
        {bdtWord, bdtSmallInt, false, bdtInteger},
        {bdtCurrency, bdtFloat, false, bdtFloat},
        {bdtFloat, bdtCurrency, false, bdtCurrency},
        {bdtSingle, bdtCurrency, false, bdtCurrency},
        {bdtCurrency, bdtInteger, false, bdtCurrency},
        {bdtDate, bdtTime, false, bdtDateTime},
        {bdtTime, bdtTime, false, bdtTime},
        {bdtString, bdtDate, false, bdtString},
        {bdtString, bdtDate, true, bdtDate},
        {bdtDateTime, bdtWideString, true, bdtDateTime},
        {bdtWideChar, bdtString, false, bdtWideChar},
        {bdtString, bdtWideMemo, false, bdtWideString},
        {bdtMemo, bdtMemo, false, bdtChar},
        {bdtWideMemo, bdtMemo, false, bdtWideChar},
        {bdtLogical, bdtInteger, false, bdtInteger},
        {bdtLogical, bdtDate, false, bdtNone},
        {bdtString, bdtBlob, false, bdtNone},
        {bdtBlob, bdtBlob, false, bdtNone},
        {bdtBytes, bdtBytes, false, bdtNone},
        {bdtInteger, bdtMemo, false, bdtNone},
        {bdtNone, bdtInteger, false, bdtNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonType(c.left, c.right, c.preferDateTime), c.expected)
            << int(c.left) << " " << int(c.right) << " " << c.preferDateTime;
}

// The base common type is found first; an argument whose own field type already has that base is
// kept (AUTOINC is INTEGER), otherwise the first row of that base is taken. GUID with INTEGER
// keeps fdtGuid because GUID's base type is CHAR.
TEST(QORCommonTypeTest, CommonFieldTypePrefersTheArgumentsOwnTypes) {
    EXPECT_EQ(CommonFieldType(fdtAutoinc, fdtSmallInt, false), fdtAutoinc);  // INTEGER: the left's own
    EXPECT_EQ(CommonFieldType(fdtSmallInt, fdtAutoinc, false), fdtAutoinc);  // INTEGER: the right's own
    EXPECT_EQ(CommonFieldType(fdtInteger, fdtCardinal, false), fdtLargeInt); // neither: first row
    EXPECT_EQ(CommonFieldType(fdtGuid, fdtInteger, false), fdtGuid);
    EXPECT_EQ(CommonFieldType(fdtBlob, fdtInteger, false), fdtNone);
}

// Each value is encoded and compared byte for byte with its table image, then the table image is
// decoded back to the same value, so encoder and decoder are checked against one fixed image.
TEST(QORExtendedTest, EncodesTheTenByteFormat) {
    struct Case {
        double value;
        std::uint8_t bytes[10];
    };
    const Case cases[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {0.5, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
        {3.0, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {HUGE_VAL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
    };
    for (const auto& c : cases) {
        std::uint8_t out[10];
        QOREncodeExtended(c.value, out);
        EXPECT_EQ(std::memcmp(out, c.bytes, 10), 0) << c.value;
        EXPECT_EQ(QORDecodeExtended(c.bytes), c.value);
    }
    // Values without a fixed image only need to survive a round trip; EXPECT_EQ treats -0.0 and
    // 0.0 as equal, so the sign of zero is not checked.
    for (double v : {1e300, -1e-300, 123456.789, 1.0 / 3.0, -0.0}) {
        std::uint8_t out[10];
        QOREncodeExtended(v, out);
        EXPECT_EQ(QORDecodeExtended(out), v);
    }
    // NaN never compares equal, so the decoded value is tested with std::isnan instead.
    std::uint8_t nan[10];
    QOREncodeExtended(std::nan(""), nan);
    EXPECT_TRUE(std::isnan(QORDecodeExtended(nan)));
    // Beyond the double range: infinity and zero, not undefined behaviour.
    const std::uint8_t huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};
    const std::uint8_t tiny[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
    EXPECT_EQ(QORDecodeExtended(huge), HUGE_VAL);
    EXPECT_EQ(QORDecodeExtended(tiny), 0.0);
}
