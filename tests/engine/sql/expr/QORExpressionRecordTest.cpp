/*
 * Tests expression evaluation against a record buffer laid out from the catalogue's field
 * definitions. The fixture builds the buffer with every field NULL and gives helpers that write
 * values or NULL flags into it. Bound attaches a tree to that buffer and to a fake BLOB reader,
 * and values then follow later writes to the buffer. The tests cover field values, filter
 * comparisons, LIKE searches over the star columns, the root's value, and taking conjuncts out and
 * putting them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/core/QORRecordBuffer.h"
#include "engine/sql/expr/QORExprNodeAggregated.h"
#include "engine/sql/expr/QORExpression.h"
#include "engine/sql/expr/QORRecordBlobReader.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"
#include "tests/support/QORCatalogueTestSchema.h"

using namespace qortest;

namespace {

// Memo texts by BLOB reference: the first byte of the reference is the key.
class FakeBlobs : public TQORRecordBlobReader {
public:
    // The key is the byte stored at the field's memory offset in the record, so a test writes a
    // one-byte reference there and puts the text under that key; reads counts the calls so a test
    // can check that a memo is read once.
    void ReadText(const TQORFieldDef& field, const std::uint8_t* record, TQORVariant& value) override {
        value.Clear(bdtString);
        value.SetAsString(texts[record[field.MemoryOffset]]);
        ++reads;
    }
    std::map<std::uint8_t, std::string> texts;
    int reads = 0;
};

class DetailsRecord : public ::testing::Test {
protected:
    DetailsRecord() : defs(CatalogueFields()) {
        // Offsets must be calculated before MemoryRecordSize is asked for and before any field is
        // written.
        defs.CalcOffsets();
        record.assign(static_cast<std::size_t>(defs.MemoryRecordSize()), 0);
        // The zeroed buffer then has each field flagged NULL, so every test starts from an
        // all-NULL record.
        for (int i = 0; i < defs.Count(); ++i)
            SetFieldNull(true, i, record.data());
    }
    void Set(const char* field, const char* text) {
        SetFieldData(defs.IndexOfName(field), defs, text, record.data());
    }
    void SetMarked(bool marked) {
        // Marked is written as a 16-bit value: -1 for true and 0 for false.
        const std::int16_t v = marked ? -1 : 0;
        SetFieldData(defs.IndexOfName("Marked"), defs, &v, record.data());
    }
    void SetNull(const char* field) { SetFieldNull(true, defs.IndexOfName(field), record.data()); }
    // With true, GetValue keeps a NULL result; ValueOfTheRoot shows that false turns the same NULL
    // into FALSE.
    Truth Eval(TQORExpression& e) { return TruthOf(*e.GetValue(true)); }
    std::unique_ptr<TQORExpression> Bound(Node root) {
        auto e = std::make_unique<TQORExpression>();
        e->SetRoot(std::move(root));
        // Without the reader, a memo field binds but fails when it is read, as the unbound case in
        // the first test shows.
        e->BindToRecord(record.data(), defs, &blobs);
        return e;
    }

    TQORFieldDefs defs;
    std::vector<std::uint8_t> record;
    FakeBlobs blobs;
};

} // namespace

TEST_F(DetailsRecord, FieldValuesFollowTheBuffer) {
    auto title = Bound(F("title"));
    EXPECT_TRUE(title->GetValue(true)->IsNull());
    EXPECT_EQ(title->GetDataType(), fdtString);
    EXPECT_EQ(title->GetDataSize(), 50);
    Set("Title", "Heat");
    EXPECT_EQ(title->GetValue(true)->AsString(), "Heat");
    EXPECT_EQ(title->GetValue(true)->DataSize(), 5); // the text and its terminator, not the slot
    Set("Title", "Hea");
    EXPECT_EQ(title->GetValue(true)->AsString(), "Hea");
    auto marked = Bound(F("Marked"));
    SetMarked(true);
    EXPECT_EQ(marked->GetValue(true)->DataType(), bdtLogical);
    EXPECT_TRUE(marked->GetBooleanValue());
    // A memo is read whole through the BLOB reader.
    auto summary = Bound(F("Summary"));
    record[defs.Field(defs.IndexOfName("Summary")).MemoryOffset] = 7;
    // The memo gets reference 7 and its NULL flag is cleared, so the read goes through
    // blobs.texts[7].
    SetFieldNull(false, defs.IndexOfName("Summary"), record.data());
    blobs.texts[7] = "A long summary of the film";
    EXPECT_EQ(summary->GetValue(true)->AsString(), "A long summary of the film");
    EXPECT_EQ(blobs.reads, 1);
    auto unbound = std::make_unique<TQORExpression>();
    unbound->SetRoot(F("Summary"));
    unbound->BindToRecord(record.data(), defs);
    // The missing reader is only noticed at evaluation, with error 30196.
    EXPECT_QOR_ERROR(30196, unbound->GetValue(true));
    auto missing = std::make_unique<TQORExpression>();
    missing->SetRoot(F("Rating2"));
    // A name that is not among the definitions fails at binding, with error 30115.
    EXPECT_QOR_ERROR(30115, missing->BindToRecord(record.data(), defs));
}

// The filter rules on the catalogue's columns. The parser makes a column compared with a string
// constant non-strict and one compared with a number strict.
TEST_F(DetailsRecord, FilterConditions) {
    auto titleIsHeat = Bound(Cmp(ekEqual, F("Title"), C(Str("Heat")), false));
    auto titleIsNotHeat = Bound(Cmp(ekNotEqual, F("Title"), C(Str("Heat")), false));
    auto yearIsNot1990 = Bound(Cmp(ekNotEqual, F("Year"), C(Int(1990)), true));
    EXPECT_EQ(Eval(*titleIsHeat), Truth::False);
    EXPECT_EQ(Eval(*titleIsNotHeat), Truth::True);
    // With both fields NULL, the non-strict inequality on Title holds but the strict one on Year
    // does not.
    EXPECT_EQ(Eval(*yearIsNot1990), Truth::False);
    Set("Title", "Heat");
    Set("Year", "1995");
    EXPECT_EQ(Eval(*titleIsHeat), Truth::True);
    EXPECT_EQ(Eval(*titleIsNotHeat), Truth::False);
    EXPECT_EQ(Eval(*yearIsNot1990), Truth::True);

    // Marked = TRUE AND Category = 'Drama' with Marked NULL: FALSE, not NULL.
    auto markedDrama = Bound(Bool(ekAnd, List(Cmp(ekEqual, F("Marked"), C(Bool(true))),
                                              Cmp(ekEqual, F("Category"), C(Str("Drama")), false))));
    Set("Category", "Drama");
    // Category matches but Marked is still NULL, so the conjunction gives FALSE.
    EXPECT_EQ(Eval(*markedDrama), Truth::False);
    SetMarked(true);
    EXPECT_EQ(Eval(*markedDrama), Truth::True);

    // A wide constant against a narrow column is made narrow once, when the tree is bound.
    auto wide = std::make_unique<TQORExpression>();
    auto comparison = Cmp(ekEqual, F("Title"), C(WStr(u"Heat")), false);
    // The constant's address is taken before the tree is handed over, so its value can be checked
    // after binding.
    auto* constant = &comparison->Child(1);
    wide->SetRoot(std::move(comparison));
    wide->BindToRecord(record.data(), defs);
    EXPECT_EQ(constant->Value().DataType(), bdtString);
    EXPECT_EQ(Eval(*wide), Truth::True);

    // A locate on Title, partial and case-insensitive: "Heat" finds "heathers".
    auto locate = Bound(Cmp(ekEqual, F("Title"), C(Str("Heat")), false, true, true));
    Set("Title", "heathers");
    EXPECT_EQ(Eval(*locate), Truth::True);
    Set("Title", "The Heat");
    // "The Heat" contains the key but does not begin with it.
    EXPECT_EQ(Eval(*locate), Truth::False);
}

// The find window's searches: the four star columns with '%text%', and '%%' for an empty box.
TEST_F(DetailsRecord, FindWindowSearches) {
    // Each call builds a fresh OR of four LIKE nodes and binds it without a BLOB reader.
    auto starSearch = [&](const char* pattern, bool caseInsensitive) {
        auto e = std::make_unique<TQORExpression>();
        auto any = Bool(ekOr, {});
        for (const char* star : {"Star1", "Star2", "Star3", "Star4"})
            any->AddChild(Like(F(star), C(Str(pattern)), caseInsensitive));
        e->SetRoot(std::move(any));
        e->BindToRecord(record.data(), defs);
        return e->GetBooleanValue();
    };
    EXPECT_FALSE(starSearch("%%", false)); // every star column NULL
    EXPECT_FALSE(starSearch("%de%", false));
    Set("Star3", "Robert De Niro");
    // A pattern of "%%" needs at least one character, so it holds once any star column is
    // non-empty.
    EXPECT_TRUE(starSearch("%%", false));
    EXPECT_TRUE(starSearch("%De%", false));
    EXPECT_FALSE(starSearch("%de n%", false));
    EXPECT_TRUE(starSearch("%de n%", true));
    Set("Star1", "Al Pacino");
    SetNull("Star3");
    // Star3 is NULL again and "Al Pacino" has no "De", so no column matches.
    EXPECT_FALSE(starSearch("%De%", false));
    EXPECT_TRUE(starSearch("%Pac%", false));
}

TEST(QORExpressionTest, ValueOfTheRoot) {
    TQORExpression e;
    // With no root, GetValue(false) returns nullptr and a boolean value is an error.
    EXPECT_EQ(e.GetValue(false), nullptr);
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_QOR_ERROR(30110, e.GetBooleanValue());
    e.SetRoot(Bool(ekOr, List(C(Null(bdtLogical)), C(Bool(false)))));
    // OR(NULL, FALSE) is NULL when NULL is kept and FALSE otherwise.
    EXPECT_TRUE(e.GetValue(true)->IsNull());
    EXPECT_FALSE(e.GetValue(false)->IsNull());
    EXPECT_FALSE(e.GetValue(false)->AsBoolean());
    EXPECT_FALSE(e.GetBooleanValue());
    EXPECT_EQ(e.GetDataType(), fdtLogical);
    std::string table, field;
    // The field name can only be asked for when the root is a single field node.
    EXPECT_QOR_ERROR(30198, e.GetFieldName(table, field));
    EXPECT_FALSE(e.IsSingleField());

    e.SetRoot(std::make_unique<TQORExprNodeField>("details", "Title"));
    EXPECT_TRUE(e.IsSingleField());
    e.GetFieldName(table, field);
    EXPECT_EQ(table, "details");
    EXPECT_EQ(field, "Title");
    // The field lookup ignores case.
    EXPECT_TRUE(e.ContainsField("TITLE"));
    EXPECT_FALSE(e.ContainsField("Year"));
    e.SetRoot(Bool(ekAnd, {}));
    // An AND with no children counts as empty, yet its boolean value is true.
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_TRUE(e.GetBooleanValue()); // an AND without conjuncts holds
}

TEST(QORExpressionTest, ConjunctsAreTakenOutAndPutBack) {
    TQORExpression e;
    // (a AND (b AND c)) AND d, with c FALSE.
    auto c = C(Bool(false));
    TQORExprNode* cNode = c.get();
    auto inner = Bool(ekAnd, List(C(Bool(true)), Bool(ekAnd, List(C(Bool(true)), std::move(c)))));
    e.SetRoot(Bool(ekAnd, List(std::move(inner), C(Bool(true)))));
    // Nested ANDs flatten left to right into a, b, c, d, which puts c at index 2.
    const auto conjuncts = e.Conjuncts();
    ASSERT_EQ(conjuncts.size(), 4u);
    EXPECT_EQ(conjuncts[2], cNode);
    EXPECT_FALSE(e.GetBooleanValue());
    // Taking out c and a leaves b and d, both TRUE.
    e.RemoveConjuncts({cNode, conjuncts[0]});
    EXPECT_TRUE(e.HasRemovedConjuncts());
    EXPECT_EQ(e.Conjuncts().size(), 2u);
    EXPECT_TRUE(e.GetBooleanValue());
    e.RestoreConjuncts();
    // Putting them back gives the same node pointers in the same order.
    EXPECT_EQ(e.Conjuncts(), conjuncts);
    EXPECT_FALSE(e.GetBooleanValue());

    // A root that is the conjunct itself leaves the expression empty until it is put back.
    TQORExpression single;
    single.SetRoot(C(Bool(false)));
    auto* root = single.Root();
    // Taking out the root conjunct leaves the expression without a root.
    single.RemoveConjuncts({root});
    EXPECT_TRUE(single.IsEmpty());
    single.RestoreConjuncts();
    EXPECT_EQ(single.Root(), root);
    // A node below an OR is no top-level conjunct and stays.
    TQORExpression either;
    either.SetRoot(Bool(ekOr, List(C(Bool(false)), C(Bool(false)))));
    // A child of an OR is not taken out, and nothing is recorded as removed.
    either.RemoveConjuncts({&either.Root()->Child(0)});
    EXPECT_FALSE(either.HasRemovedConjuncts());
    EXPECT_EQ(either.Root()->ChildCount(), 2);
}
