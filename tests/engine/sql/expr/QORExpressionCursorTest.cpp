/*
 * Exercises expressions bound to an in-memory table cursor: which index search conditions a bound
 * expression yields, how a key condition grows, how the conjuncts a condition stands for are
 * removed and put back, field and locate conditions, and whether filtering through the cursor
 * agrees with testing each row. The fixture builds a Films table with Title, Year and Category and
 * four index definitions that differ in columns, direction and case rule. Each test binds an
 * expression to the cursor through Bound before it asks for conditions or evaluates rows.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORScanSearchCondition.h"
#include "engine/memory/QORMemoryDatabaseData.h"
#include "engine/sql/expr/QORExpression.h"
#include "tests/QORExpectError.h"
#include "tests/engine/memory/QORMemoryTestCursor.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

using namespace qortest;

namespace {

class CursorExpressions : public ::testing::Test {
protected:
    // The memory database is built from nullptr; the session ID is set before the cursor is made
    // from the session.
    CursorExpressions() : database_(nullptr) {
        session_.SessionID = 0;
        fields_.AddField("Title", fdtString, 30);
        fields_.AddField("Year", fdtInteger);
        fields_.AddField("Category", fdtString, 20);
        // ByTitle and ByTitleNoCase differ only in their case rule, ByCategoryTitle has Title as
        // its second column, and ByYearDesc is descending, so each test can single out one of
        // these traits.
        AddIndex("ByTitle", {"Title"}, {"ASC"}, {"CASE"});
        AddIndex("ByTitleNoCase", {"Title"}, {"ASC"}, {"NO_CASE"});
        AddIndex("ByCategoryTitle", {"Category", "Title"}, {"ASC", "ASC"}, {"CASE", "CASE"});
        AddIndex("ByYearDesc", {"Year"}, {"DESC"}, {"CASE"});
        cursor_ = std::make_unique<TQORMemoryTestCursor>(session_, database_, "Films");
        // The table is made without indexes (no index implementation is linked into these tests);
        // the cursor's index list, which the conditions are built from, carries the definitions.
        cursor_->CreateTable(fields_, TQORIndexDefs(), constraints_);
        cursor_->OpenTable(nullptr, nullptr, nullptr);
        cursor_->IndexDefs.Assign(indexes_);
    }
    void AddIndex(const char* name, std::vector<std::string> names, std::vector<std::string> dirs,
                  std::vector<std::string> cases) {
        // ObjectID is 1000 plus the current count, which gives each definition added here its own
        // ID.
        auto& def = static_cast<TQORIndexDef&>(indexes_.AddCreated());
        def.Name = name;
        def.ObjectID = 1000 + indexes_.Count();
        def.SetColumns(names, dirs, cases);
    }
    const TQORIndexDef& Index(const char* name) {
        // The result is dereferenced directly; callers pass only names added in the constructor.
        return *static_cast<const TQORIndexDef*>(cursor_->IndexDefs.FindByName(name));
    }
    // A null title or category, or an empty year, leaves that field as InitRecordBuffer left it,
    // which is how the tests produce NULL fields.
    void Add(const char* title, std::optional<std::int32_t> year, const char* category) {
        auto* buffer = cursor_->RecordBuffer.get();
        cursor_->InitRecordBuffer(buffer, false);
        if (title) cursor_->SetFieldValue(Str(title), 0, buffer, true);
        if (year) cursor_->SetFieldValue(Int(*year), 1, buffer, true);
        if (category) cursor_->SetFieldValue(Str(category), 2, buffer, true);
        ASSERT_EQ(cursor_->Post(true), 0);
    }
    // Binding must come before extracting conditions or evaluating rows: unbound field nodes
    // cannot produce a value.
    std::unique_ptr<TQORExpression> Bound(Node root) {
        auto e = std::make_unique<TQORExpression>();
        e->SetRoot(std::move(root));
        e->BindToCursor(*cursor_);
        return e;
    }
    TQORScanSearchConditionArray Conditions(TQORExpression& e) {
        TQORScanSearchConditionArray conditions;
        e.ExtractSearchConditions(*cursor_, cursor_->IndexDefs, conditions);
        return conditions;
    }

    TQORBaseSession session_;
    TQORMemoryDatabaseData database_;
    TQORFieldDefs fields_;
    TQORIndexDefs indexes_;
    TQORConstraintDefs constraints_;
    std::unique_ptr<TQORMemoryTestCursor> cursor_;
};

} // namespace

TEST_F(CursorExpressions, ConditionsFollowIndexColumnsAndCase) {
    // Non-strict and case-sensitive. ByCategoryTitle gives no condition because Title is only its
    // second column.
    auto heat = Bound(Cmp(ekEqual, F("Title"), C(Str("Heat")), false));
    auto conditions = Conditions(*heat);
    ASSERT_EQ(conditions.Count(), 2);
    EXPECT_EQ(conditions[0].IndexID(), Index("ByTitle").ObjectID);
    EXPECT_EQ(conditions[0].Operation(), kopEqual);
    EXPECT_EQ(conditions[0].FieldCount(), 1);
    ASSERT_EQ(conditions[0].ConjunctNodes().size(), 1u);
    // The condition stands for the root comparison itself, so a scan on it can drop that conjunct
    // from the row test.
    EXPECT_EQ(conditions[0].ConjunctNodes()[0], static_cast<TQORExpressionNode*>(heat->Root()));
    EXPECT_EQ(conditions[0].ConjunctExpressions()[0], heat.get());
    // The key holds the constant at the column's place.
    TQORFieldDefs& defs = cursor_->FieldDefs;
    // The key is laid out like a record: the constant sits at the Title field's MemoryOffset as a
    // zero-terminated string.
    EXPECT_STREQ(reinterpret_cast<const char*>(conditions[0].Key() + defs.Field(0).MemoryOffset), "Heat");
    // The index that ignores case narrows a walk to the titles equal to it ignoring case; the
    // comparison stays to test each of them.
    EXPECT_EQ(conditions[1].IndexID(), Index("ByTitleNoCase").ObjectID);
    EXPECT_EQ(conditions[1].Operation(), kopEqual);
    EXPECT_TRUE(conditions[1].Loose());
    EXPECT_TRUE(conditions[1].ConjunctNodes().empty());

    // Case-insensitive filtering uses the case-insensitive index only.
    auto heatNoCase = Bound(Cmp(ekEqual, F("Title"), C(Str("heat")), false, true));
    conditions = Conditions(*heatNoCase);
    ASSERT_EQ(conditions.Count(), 1);
    EXPECT_EQ(conditions[0].IndexID(), Index("ByTitleNoCase").ObjectID);

    // Category = 'Drama' AND Title = 'Heat': the two-column index covers both conjuncts.
    auto both = Bound(Bool(ekAnd, List(Cmp(ekEqual, F("Category"), C(Str("Drama")), false),
                                       Cmp(ekEqual, F("Title"), C(Str("Heat")), false))));
    conditions = Conditions(*both);
    // Three conditions: ByCategoryTitle with a two-column key standing for both conjuncts, then
    // ByTitle and the loose ByTitleNoCase for Title alone.
    ASSERT_EQ(conditions.Count(), 3);
    EXPECT_EQ(conditions[0].IndexID(), Index("ByCategoryTitle").ObjectID);
    EXPECT_EQ(conditions[0].FieldCount(), 2);
    EXPECT_EQ(conditions[0].ConjunctNodes().size(), 2u);
    EXPECT_EQ(conditions[1].IndexID(), Index("ByTitle").ObjectID);
    EXPECT_EQ(conditions[2].IndexID(), Index("ByTitleNoCase").ObjectID);
    EXPECT_TRUE(conditions[2].Loose());

    // A partial comparison narrows the walk of an index of its case rule only.
    auto partial = Bound(Cmp(ekEqual, F("Title"), C(Str("He")), false, false, true));
    conditions = Conditions(*partial);
    ASSERT_EQ(conditions.Count(), 2);
    EXPECT_EQ(conditions[0].IndexID(), Index("ByTitle").ObjectID);
    EXPECT_EQ(conditions[1].IndexID(), Index("ByTitle").ObjectID);
    // "<>", LIKE and OR never use an index.
    for (auto* e : {Bound(Cmp(ekNotEqual, F("Title"), C(Str("He")), false)).release(),
                    Bound(Like(F("Title"), C(Str("He%")))).release(),
                    Bound(Bool(ekOr, List(Cmp(ekEqual, F("Title"), C(Str("A")), false),
                                          Cmp(ekEqual, F("Title"), C(Str("B")), false))))
                        .release()}) {
        std::unique_ptr<TQORExpression> owned(e);
        EXPECT_EQ(Conditions(*owned).Count(), 0);
    }
}

TEST_F(CursorExpressions, OperationsFollowDirectionAndNullRules) {
    struct Case {
        Node node;
        int count;
        TQORKeyOperation operation;
    };
    std::vector<Case> cases;
    // Year has a descending index: "greater" is before the key in index order.
    cases.push_back({Cmp(ekGreater, F("Year"), C(Int(1990))), 1, kopLess});
    // The operands are swapped into Year > 1990, which gives the same operation as the case above.
    cases.push_back({Cmp(ekLess, C(Int(1990)), F("Year")), 1, kopLess}); // 1990 < Year is Year > 1990
    cases.push_back({Cmp(ekGreaterOrEqual, F("Year"), C(Int(1990))), 1, kopLessEqual});
    // IS NULL becomes an equality on a NULL key, and IS NOT NULL the keys before the NULL key in
    // this index's order.
    cases.push_back({Bool(ekIsNull, List(F("Year"))), 1, kopEqual});
    cases.push_back({Bool(ekIsNotNull, List(F("Year"))), 1, kopLess});
    // Strict "<" and "<=" would let an index range deliver the NULL rows; a strict NULL constant
    // matches nothing. Both are left to the row test.
    cases.push_back({Cmp(ekLess, F("Year"), C(Int(1990))), 0, kopEqual});
    cases.push_back({Cmp(ekLessOrEqual, F("Year"), C(Int(1990))), 0, kopEqual});
    cases.push_back({Cmp(ekEqual, F("Year"), C(Null(bdtInteger))), 0, kopEqual});
    // Non-strict, the same "<" is usable and lies after the key in descending order.
    cases.push_back({Cmp(ekLess, F("Year"), C(Int(1990)), false), 1, kopGreater});
    // Non-strict equality with NULL matches NULL rows, so an equality on a NULL key serves.
    cases.push_back({Cmp(ekEqual, F("Year"), C(Null(bdtInteger)), false), 1, kopEqual});
    // A constant that the column's type cannot hold exactly compares in another type.
    TQORVariant half;
    half.SetAsFloat(1990.5);
    // 1990.5 has no exact INTEGER key and the string "1990" is not an integer, so neither gives a
    // condition.
    cases.push_back({Cmp(ekEqual, F("Year"), C(half)), 0, kopEqual});
    cases.push_back({Cmp(ekEqual, F("Year"), C(Str("1990"))), 0, kopEqual});
    // A text as long as the column may be cut in the key.
    cases.push_back({Cmp(ekEqual, F("Title"), C(Str(std::string(30, 'x'))), false), 0, kopEqual});
    // (Also through the index that ignores case, as a range the comparison still tests.)
    cases.push_back({Cmp(ekEqual, F("Title"), C(Str(std::string(29, 'x'))), false), 2, kopEqual});
    for (auto& c : cases) {
        auto e = Bound(std::move(c.node));
        const auto conditions = Conditions(*e);
        ASSERT_EQ(conditions.Count(), c.count);
        // Only the first condition's operation is checked.
        if (c.count) {
            EXPECT_EQ(conditions[0].Operation(), c.operation);
        }
    }
    // An index definition with no columns, and a comparison never bound to the cursor, are each
    // rejected by AddSearchCondition.
    TQORIndexDef empty;
    auto year = Bound(Cmp(ekEqual, F("Year"), C(Int(1))));
    TQORScanSearchConditionArray conditions;
    EXPECT_QOR_ERROR(20057, year->Root()->AddSearchCondition(conditions, *cursor_, empty, year.get()));
    auto unbound = Cmp(ekEqual, F("Year"), C(Int(1)));
    EXPECT_QOR_ERROR(20054, unbound->AddSearchCondition(conditions, *cursor_, Index("ByYearDesc"), nullptr));
}

TEST_F(CursorExpressions, ExplicitKeyConditionsGrowByEqualities) {
    // Year > 1 AND Title = 'Heat', with Category already fixed in the key below.
    auto e = Bound(Bool(
        ekAnd, List(Cmp(ekGreater, F("Year"), C(Int(1))), Cmp(ekEqual, F("Title"), C(Str("Heat")), false))));
    // The key buffer holds Category = 'Drama' only, so the condition on ByCategoryTitle starts
    // with one key field.
    auto key = cursor_->AllocKeyBuffer();
    cursor_->ClearKeyBuffer(key.get());
    cursor_->SetFieldValue(Str("Drama"), 2, key.get(), true);
    const auto& index = Index("ByCategoryTitle");
    auto condition = TQORScanSearchCondition::MakeKey(kopEqual, key.get(), cursor_->RecordBufferSize, 1,
                                                      index.ObjectID, true);
    // Title = 'Heat' fills the index's next column: two key fields, standing for that one
    // conjunct, while Year > 1 is not used.
    EXPECT_TRUE(e->ExtendKeyCondition(*cursor_, index, condition));
    EXPECT_EQ(condition.FieldCount(), 2);
    EXPECT_EQ(condition.ConjunctNodes().size(), 1u);
    EXPECT_FALSE(e->ExtendKeyCondition(*cursor_, index, condition)); // the index has no third column
    auto greater = TQORScanSearchCondition::MakeKey(kopGreater, key.get(), cursor_->RecordBufferSize, 1,
                                                    index.ObjectID, true);
    // A range condition cannot take another column, even with an equality available.
    EXPECT_FALSE(e->ExtendKeyCondition(*cursor_, index, greater)); // only an equality grows
}

TEST_F(CursorExpressions, UsedConjunctsAreTakenOutAndPutBack) {
    // Title = 'Heat' AND Year = 1995, where the record added next fails only on Year.
    auto e = Bound(Bool(
        ekAnd, List(Cmp(ekEqual, F("Title"), C(Str("Heat")), false), Cmp(ekEqual, F("Year"), C(Int(1995))))));
    auto conditions = Conditions(*e);
    ASSERT_GE(conditions.Count(), 1);
    // Heat, 1990, Drama: Title holds and Year does not.
    Add("Heat", 1990, "Drama");
    EXPECT_FALSE(e->IsTrue(*cursor_, cursor_->RecordBuffer.get()));
    e->RemoveUsedConjuncts(conditions[0]);
    EXPECT_TRUE(e->HasConjunctsLeft());
    // With the used conjunct taken out, the test relies on Child(0) being the one still left;
    // removing it leaves none, so the row test is TRUE.
    e->RemoveConjunct(&e->Root()->Child(0));
    EXPECT_FALSE(e->HasConjunctsLeft());
    EXPECT_TRUE(e->IsTrue(*cursor_, cursor_->RecordBuffer.get()));
    // Put back out of order: the first one removed comes back first.
    e->RestoreConjunct(conditions[0].ConjunctNodes()[0]);
    EXPECT_EQ(e->Conjuncts().size(), 1u);
    EXPECT_TRUE(e->IsTrue(*cursor_, cursor_->RecordBuffer.get())); // Title is back, Year = 1995 not
    e->RestoreConjuncts();
    ASSERT_EQ(e->Conjuncts().size(), 2u);
    EXPECT_FALSE(e->IsTrue(*cursor_, cursor_->RecordBuffer.get()));
    // RestoreConjuncts puts them back in their original order, with the Title conjunct first.
    EXPECT_EQ(static_cast<TQORExpressionNode*>(e->Conjuncts()[0]), conditions[0].ConjunctNodes()[0]);
}

TEST_F(CursorExpressions, FieldConditionsAndLocate) {
    Add("Heathers", 1988, "Comedy");
    TQORExpression condition;
    // Year < 1990 on Heathers, 1988, Comedy is TRUE.
    condition.BuildFieldCondition(*cursor_, "Year", Int(1990), ekLess);
    EXPECT_TRUE(condition.IsTrue(*cursor_, cursor_->RecordBuffer.get()));
    EXPECT_EQ(Conditions(condition).Count(), 1); // non-strict: a "<" may use the index
    TQORExpression locate;
    // Partial and case-insensitive: "HEAT" is a prefix of "Heathers" ignoring case, and "comedy"
    // matches "Comedy".
    locate.BuildLocate(*cursor_, "Title;Category", {Str("HEAT"), Str("comedy")}, true, true);
    EXPECT_TRUE(locate.IsTrue(*cursor_, cursor_->RecordBuffer.get()));
    // A partial comparison narrows an index walk to the range that can begin with its value and
    // is still tested on every record of it.
    const TQORScanSearchConditionArray prefixRange = Conditions(locate);
    ASSERT_EQ(prefixRange.Count(), 2);
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(prefixRange[i].Loose() && !prefixRange[i].StandsForConjuncts());
    // Two field names but only one value fails, as does a field the table lacks.
    EXPECT_QOR_ERROR(30112, locate.BuildLocate(*cursor_, "Title;Year", {Str("x")}, false, false));
    EXPECT_QOR_ERROR(30115, condition.BuildFieldCondition(*cursor_, "Rating", Int(1), ekEqual));
}

// Filters through the cursor engine (its record bitmap and filter test) against evaluating the
// same filter on every record of an unfiltered walk.
TEST_F(CursorExpressions, FiltersAgreeWithTheRowTest) {
    // A fixed seed makes every round reproducible.
    std::mt19937 random(7);
    const char* titles[] = {"Heat", "heat", "Alien", "ALIEN", "Brazil", "Heathers", nullptr};
    const char* categories[] = {"Drama", "drama", "Comedy", nullptr};
    // 60 records. About one in five has no year, and the nullptr entries in titles and categories
    // leave those fields NULL; the conditions below pick only non-null constants.
    for (int i = 0; i < 60; ++i) {
        std::optional<std::int32_t> year;
        if (random() % 5 != 0) year = 1985 + std::int32_t(random() % 10);
        Add(titles[random() % 7], year, categories[random() % 4]);
    }
    auto condition = [&]() -> Node {
        const TQORExprKind kinds[] = {ekEqual,       ekLess,           ekGreater,
                                      ekLessOrEqual, ekGreaterOrEqual, ekNotEqual};
        const auto kind = kinds[random() % 6];
        const bool strict = random() % 2 == 0, caseInsensitive = random() % 2 == 0;
        switch (random() % 5) {
        case 0:
            return Cmp(kind, F("Title"), C(Str(titles[random() % 6])), strict, caseInsensitive);
        case 1:
            return Cmp(kind, F("Year"), C(Int(1985 + std::int32_t(random() % 10))), strict);
        case 2:
            return Cmp(kind, C(Int(1985 + std::int32_t(random() % 10))), F("Year"), strict);
        case 3:
            return Cmp(kind, F("Category"), C(Str(categories[random() % 3])), strict, caseInsensitive);
        default:
            return Bool(random() % 2 ? ekIsNull : ekIsNotNull, List(F(random() % 2 ? "Year" : "Category")));
        }
    };
    // With a filter the cursor drops records itself; with rowTest every record is walked and
    // tested here. The filter is cleared before returning so the next walk is unfiltered.
    auto rows = [&](TQORSearchExpression* filter, TQORExpression* rowTest) {
        cursor_->Filter = filter;
        cursor_->ResetRecordBitmap();
        std::vector<std::string> seen;
        cursor_->First();
        while (cursor_->GetRecord(grmNext) == grrFound)
            if (!rowTest || rowTest->IsTrue(*cursor_, cursor_->RecordBuffer.get()))
                seen.push_back(cursor_->GetFieldValue(0, true).AsString() + "/" +
                               cursor_->GetFieldValue(1, true).AsString() + "/" +
                               cursor_->GetFieldValue(2, true).AsString());
        cursor_->Filter = nullptr;
        return seen;
    };
    int nonEmpty = 0;
    for (int round = 0; round < 300; ++round) {
        // Each round draws a seed and builds the same conjunction twice, so the filter and the row
        // test are separate but equal expressions; the filter's removed conjuncts cannot affect
        // the row test.
        const unsigned seed = random();
        auto build = [&] {
            random.seed(seed);
            const int n = 1 + int(random() % 3);
            auto all = Bool(ekAnd, {});
            for (int i = 0; i < n; ++i)
                all->AddChild(condition());
            return Bound(std::move(all));
        };
        auto filter = build();
        auto rowTest = build();
        const auto expected = rows(nullptr, rowTest.get());
        // Both walks go from First in cursor order, so the lists must match in order as well as
        // content.
        ASSERT_EQ(rows(filter.get(), nullptr), expected) << "round " << round;
        // Every conjunct the filter took out for an index walk must be back afterwards.
        EXPECT_EQ(filter->Conjuncts().size(), rowTest->Conjuncts().size()); // all put back
        nonEmpty += !expected.empty();
    }
    // Guards against rounds that agree only because nothing matches.
    EXPECT_GT(nonEmpty, 50);
}
