// The query component on a database file: parameters found in the text, preparing, read-only and
// live results, and parameters that follow another dataset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/QORDatabase.h"
#include "components/QORLocalCursor.h"
#include "components/QORQuery.h"
#include "engine/core/QORException.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORField.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"
#include "tests/support/QORTextRowsTable.h"

namespace {

// One row of the films table; the year goes into the Released column after being turned into text.
struct TFilm {
    const char* title;
    int year;
    const char* category;
};

// Eight films in three categories: SF holds Alien, Brazil and Dune, DR holds Casablanca and
// Vertigo, and CR holds Fargo, Heat and Zodiac. The tests' expected lists and counts follow from
// these rows.
constexpr TFilm kFilms[] = {
    {"Alien", 1979, "SF"}, {"Brazil", 1985, "SF"}, {"Casablanca", 1942, "DR"}, {"Dune", 1984, "SF"},
    {"Fargo", 1996, "CR"}, {"Heat", 1995, "CR"},   {"Vertigo", 1958, "DR"},    {"Zodiac", 2007, "CR"},
};

// Walks the dataset from First until Eof and collects the field's text, so it leaves the dataset
// past its last row. A caller that edits afterwards must move back first, as the live test does
// with First and Locate.
std::vector<std::string> Column(TDataSet& dataSet, const std::string& field) {
    std::vector<std::string> values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values.push_back(dataSet.FieldByName(field).AsString());
    return values;
}

// The parameter names in list order, which the tests compare against their order of first
// appearance in the text.
std::vector<std::string> Names(TQORQuery& query) {
    std::vector<std::string> names;
    for (int i = 0; i < query.Params().Count(); ++i)
        names.push_back(query.Params()[i].Name());
    return names;
}

class QueryTest : public ::testing::Test {
protected:
    // Each test gets a new database file in its own temporary directory. The file is opened before
    // the two tables are written through its session, so queries find rows as soon as SetUp
    // returns.
    void SetUp() override {
        database_.SetDatabaseName("films");
        database_.SetDatabaseFileName(dir_.File("films.qor"));
        database_.CreateDatabase();
        database_.Open();
        TQORLocalSession& session = *database_.Handle();
        TQORFieldDefs films;
        films.AddField("Title", fdtString, 40);
        films.AddField("Released", fdtInteger);
        films.AddField("Category", fdtString, 8);
        std::vector<std::vector<std::string>> rows;
        // The text rows table takes every value as text, so the year is turned into a string here.
        for (const TFilm& film : kFilms)
            rows.push_back({film.title, std::to_string(film.year), film.category});
        QORCreateTextRowsTable(session, "films", films, rows);
        TQORFieldDefs categories;
        categories.AddField("Code", fdtString, 8);
        categories.AddField("Name", fdtString, 20);
        QORCreateTextRowsTable(session, "categories", categories,
                               {{"CR", "Crime"}, {"DR", "Drama"}, {"SF", "Science fiction"}});
    }

    // The database name matches the one given in SetUp, which is how the query reaches database_.
    std::unique_ptr<TQORQuery> MakeQuery(const std::vector<std::string>& sql, bool live = false) {
        auto query = std::make_unique<TQORQuery>();
        query->SetName("Query1");
        query->SetDatabaseName("films");
        query->SetRequestLive(live);
        query->SetSQL(sql);
        return query;
    }

    // The titles stored in the table, read by a query of its own.
    std::vector<std::string> StoredTitles(const std::string& where = "") {
        // Uses a fresh query rather than the one under test, so the result shows what is stored in
        // the table. The where text goes before the order by, so an empty string gives all rows.
        auto query = MakeQuery({"select Title from films " + where + " order by Title"});
        query->Open();
        return Column(*query, "Title");
    }

    // Declared before database_, so it is destroyed after it and the directory holding the file
    // outlives the open database.
    TQORTempDir dir_;
    TQORDatabase database_;
};

// A colon inside a quoted string or a comment makes no parameter, even in a block comment spread
// over two lines. Names that differ only in case collapse to one entry spelled as first seen.
// Quoted and bracketed names lose their delimiters, and names keep their order of appearance.
TEST_F(QueryTest, FindsParametersOutsideStringsAndComments) {
    struct Case {
        std::vector<std::string> sql;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"select * from films where Title = \":\" and Released = :year"}, {"year"}},
        {{"select ':x' from films where Category = :cat"}, {"cat"}},
        {{"-- :comment", "select * from films /* :block", ":more */ where Released = :y"}, {"y"}},
        {{"select * from films where Title = :t or Category = :T or Title = :t or Category = :t"}, {"t"}},
        {{"select * from films where Title = :'first name' or Category = :[kind]"}, {"first name", "kind"}},
        {{"select * from films where Released > :a and Released < :b"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        auto query = MakeQuery(c.sql);
        // Streams the last text line so a failing case can be told apart.
        EXPECT_EQ(Names(*query), c.names) << c.sql.back();
    }
}

// Rebuilding the list matches names without regard to case, so :cat and :CAT are the same
// parameter. The value SF stays while the name takes the new spelling, and the new :year starts
// unbound.
TEST_F(QueryTest, KeepsValuesOfParametersThatStayAcrossTextChanges) {
    auto query = MakeQuery({"select * from films where Category = :cat"});
    query->Params().ParamByName("cat").SetAsString("SF");
    query->SetSQL({"select * from films where Category = :CAT and Released > :year"});
    EXPECT_EQ(Names(*query), (std::vector<std::string>{"CAT", "year"}));
    EXPECT_EQ(query->Params().ParamByName("CAT").AsString(), "SF");
    EXPECT_FALSE(query->Params().ParamByName("year").Bound());
    // Without ParamCheck the list is left as it is.
    query->SetParamCheck(false);
    query->SetSQL({"select * from films where Title = :other"});
    EXPECT_EQ(Names(*query), (std::vector<std::string>{"CAT", "year"}));
}

// Worked: since 1980 and not CR leaves Dune 1984 and Brazil 1985 in Released order. Since 1990 and
// not SF leaves Heat 1995, Fargo 1996 and Zodiac 2007.
TEST_F(QueryTest, RunsAParameterisedSelectOverATable) {
    auto query = MakeQuery({"select Title, Released from films",
                            "where Released > :since and Category <> :not", "order by Released"});
    query->Params().ParamByName("since").SetAsInteger(1980);
    query->Params().ParamByName("not").SetAsString("CR");
    query->Open();
    EXPECT_EQ(Column(*query, "Title"), (std::vector<std::string>{"Dune", "Brazil"}));
    // A query not asked for a live result is read-only, and opening a select changes no rows, so
    // the count is 0 rather than -1.
    EXPECT_TRUE(query->ReadOnly());
    EXPECT_EQ(query->RowsAffected(), 0);
    // Other values run the text again with them.
    query->Close();
    query->Params().ParamByName("since").SetAsInteger(1990);
    query->Params().ParamByName("not").SetAsString("SF");
    query->Open();
    EXPECT_EQ(Column(*query, "Title"), (std::vector<std::string>{"Heat", "Fargo", "Zodiac"}));
}

// SF matches three rows, and after Next the current row is Brazil; this relies on rows coming back
// in stored order, since the text has no order by. Setting identical text keeps the query open on
// that row, while different text closes and unprepares it.
TEST_F(QueryTest, ChangingTheTextClosesTheQueryAndTheSameTextDoesNothing) {
    auto query = MakeQuery({"select Title from films where Category = 'SF'"});
    query->Open();
    EXPECT_EQ(query->RecordCount(), 3);
    query->Next();
    query->SetSQL({"select Title from films where Category = 'SF'"});
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(query->FieldByName("Title").AsString(), "Brazil");
    query->SetSQL({"select Title from films where Category = 'DR'"});
    EXPECT_FALSE(query->Active());
    EXPECT_FALSE(query->Prepared());
    query->Open();
    EXPECT_EQ(Column(*query, "Title"), (std::vector<std::string>{"Casablanca", "Vertigo"}));
}

// Preparing an open query and preparing a lone "s" give different codes, while an empty text fails
// with the same code in both Open and ExecSQL.
TEST_F(QueryTest, PrepareRefusesAnOpenQueryAndAMissingText) {
    auto query = MakeQuery({"select * from films"});
    query->Open();
    EXPECT_QOR_ERROR(30141, query->Prepare());
    query->SetSQL({"s"});
    EXPECT_QOR_ERROR(30142, query->Prepare());
    EXPECT_FALSE(query->Prepared());
    query->SetSQL({});
    EXPECT_QOR_ERROR(20034, query->Open());
    EXPECT_QOR_ERROR(20034, query->ExecSQL());
    // A text that does not parse leaves the query unprepared and the database free.
    query->SetSQL({"select * form films"});
    EXPECT_QOR_ERROR(30184, query->Prepare());
    EXPECT_FALSE(query->Prepared());
    EXPECT_EQ(query->Database(), nullptr);
    query->SetSQL({"select * from films"});
    query->Prepare();
    EXPECT_TRUE(query->Prepared());
    EXPECT_EQ(query->Database(), &database_);
    query->Unprepare();
    EXPECT_EQ(query->Database(), nullptr);
}

// -1 marks that nothing has run yet. ExecSQL on a select counts 0 changed rows, and Unprepare
// keeps the last count instead of going back to -1.
TEST_F(QueryTest, CountsAffectedRowsAndKeepsTheCountAfterUnprepare) {
    auto query = MakeQuery({"select * from films"});
    EXPECT_EQ(query->RowsAffected(), -1);
    query->ExecSQL();
    EXPECT_EQ(query->RowsAffected(), 0);
    query->Unprepare();
    EXPECT_EQ(query->RowsAffected(), 0);
}

// Worked: Casablanca (1942) is the only film before 1950, creating a table changes no rows, the
// insert adds two rows with only Title set, and three films are SF. The later checks show that the
// update reached Alien, Brazil and Dune, that X and Y keep a null Released, and that no film
// before 1950 is left.
TEST_F(QueryTest, ExecSQLCarriesOutChangesAndCountsTheirRows) {
    const struct {
        const char* sql;
        int affected;
    } statements[] = {{"delete from films where Released < 1950", 1},
                      {"create table t (a integer)", 0},
                      {"insert into films (Title) values ('X'), ('Y')", 2},
                      {"update films set Released = 2000 where Category = 'SF'", 3}};
    for (const auto& statement : statements) {
        auto query = MakeQuery({statement.sql});
        query->ExecSQL();
        EXPECT_EQ(query->RowsAffected(), statement.affected) << statement.sql;
    }
    EXPECT_EQ(StoredTitles("where Released = 2000"), (std::vector<std::string>{"Alien", "Brazil", "Dune"}));
    EXPECT_EQ(StoredTitles("where Released is null"), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(StoredTitles("where Released < 1950"), std::vector<std::string>{});
}

// Worked: CR gives Fargo, Heat and Zodiac in title order. The first edit and the appended Memento
// still match CR, so they stay. Moving Heat to DR writes it to the table, but only Refresh, which
// reads the rows again, drops it from the view, leaving three rows.
TEST_F(QueryTest, ALiveResultChangesTheTableAndRefreshDropsRowsThatNoLongerMatch) {
    auto query = MakeQuery({"select * from films where Category = :cat order by Title"}, true);
    query->Params().ParamByName("cat").SetAsString("CR");
    query->Open();
    EXPECT_FALSE(query->ReadOnly());
    EXPECT_EQ(Column(*query, "Title"), (std::vector<std::string>{"Fargo", "Heat", "Zodiac"}));

    // An edit that keeps the row in the view.
    query->First();
    query->Edit();
    query->FieldByName("Title").SetAsString("Fargo (1996)");
    query->Post();
    // An insert that matches the condition.
    query->Append();
    query->FieldByName("Title").SetAsString("Memento");
    query->FieldByName("Released").SetAsInteger(2000);
    query->FieldByName("Category").SetAsString("CR");
    query->Post();
    EXPECT_EQ(StoredTitles("where Category = 'CR'"),
              (std::vector<std::string>{"Fargo (1996)", "Heat", "Memento", "Zodiac"}));

    // A row moved to another category leaves the view once it is read again.
    ASSERT_TRUE(query->Locate("Title", TVariant("Heat"), {}));
    query->Edit();
    query->FieldByName("Category").SetAsString("DR");
    query->Post();
    query->Refresh();
    EXPECT_EQ(Column(*query, "Title"), (std::vector<std::string>{"Fargo (1996)", "Memento", "Zodiac"}));
    EXPECT_EQ(query->RecordCount(), 3);
    EXPECT_EQ(StoredTitles("where Category = 'DR'"),
              (std::vector<std::string>{"Casablanca", "Heat", "Vertigo"}));
}

// A join, a computed column and a grouped count each make a result that is not a single table, so
// Edit throws even though a live result was asked for.
TEST_F(QueryTest, ResultsOtherThanOneTableAreReadOnlyEvenWhenLiveIsAsked) {
    for (const char* sql : {"select f.Title, c.Name from films f, categories c where f.Category = c.Code",
                            "select Title, Released + 1 from films",
                            "select Category, count(*) from films group by Category"}) {
        auto query = MakeQuery({sql}, true);
        query->Open();
        EXPECT_TRUE(query->ReadOnly()) << sql;
        EXPECT_FALSE(query->CanModify()) << sql;
        EXPECT_THROW(query->Edit(), EDatabaseError) << sql;
    }
    // A read-only result is refreshed by running the query again.
    auto query =
        MakeQuery({"select f.Title, c.Name from films f, categories c where f.Category = c.Code"}, true);
    query->Open();
    EXPECT_EQ(query->RecordCount(), 8);
    auto live = MakeQuery({"select * from films"}, true);
    live->Open();
    live->Append();
    live->FieldByName("Title").SetAsString("Solaris");
    live->FieldByName("Category").SetAsString("SF");
    live->Post();
    query->Refresh();
    EXPECT_EQ(query->RecordCount(), 9);
}

// The display labels come from the aliases, and a column without an alias keeps its own name.
TEST_F(QueryTest, FieldsShowTheAliasesOfTheResult) {
    auto query = MakeQuery({"select Title as Name, Released + 1 as NextYear, Category from films"});
    query->Open();
    ASSERT_EQ(query->Fields().size(), 3u);
    EXPECT_EQ(query->Fields()[0]->DisplayLabel(), "Name");
    EXPECT_EQ(query->Fields()[1]->DisplayLabel(), "NextYear");
    EXPECT_EQ(query->Fields()[2]->DisplayLabel(), "Category");
}

// The master is ordered by Code, so its rows are CR, DR and SF in turn. The detail's :Code has no
// value, so it takes the master's Code field and follows each move of the master without being
// reopened.
TEST_F(QueryTest, ParametersWithoutValuesFollowTheDataSourceDataSet) {
    auto master = MakeQuery({"select * from categories order by Code"});
    TDataSource source;
    source.SetDataSet(master.get());
    auto detail = MakeQuery({"select Title from films where Category = :Code order by Title"});
    detail->SetDataSource(&source);
    master->Open();
    detail->Open();
    EXPECT_EQ(Column(*detail, "Title"), (std::vector<std::string>{"Fargo", "Heat", "Zodiac"}));
    master->Next();
    EXPECT_EQ(Column(*detail, "Title"), (std::vector<std::string>{"Casablanca", "Vertigo"}));
    master->Last();
    EXPECT_EQ(Column(*detail, "Title"), (std::vector<std::string>{"Alien", "Brazil", "Dune"}));
    // A value given to the parameter wins over the master's field.
    detail->Params().ParamByName("Code").SetAsString("DR");
    master->First();
    EXPECT_EQ(Column(*detail, "Title"), (std::vector<std::string>{"Casablanca", "Vertigo"}));
}

// A query may not take a data source over itself, nor one over a query that already follows it
// through ofFirst, since either would make a loop. A refused call leaves the data source null.
TEST_F(QueryTest, RefusesADataSourceThatLinksBackToTheQuery) {
    auto first = MakeQuery({"select * from categories"});
    auto second = MakeQuery({"select * from films where Category = :Code"});
    TDataSource ofFirst, ofSecond;
    ofFirst.SetDataSet(first.get());
    ofSecond.SetDataSet(second.get());
    EXPECT_THROW(first->SetDataSource(&ofFirst), EDatabaseError);
    second->SetDataSource(&ofFirst);
    EXPECT_THROW(first->SetDataSource(&ofSecond), EDatabaseError);
    EXPECT_EQ(first->DataSource(), nullptr);
}

} // namespace
