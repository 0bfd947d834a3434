// The table component on a catalogue database: index order, key searches and ranges, master and
// detail, filters, and the table-level operations that need no definitions of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/QORCatalogueDatabase.h"
#include "components/QORDatabase.h"
#include "components/QORTable.h"
#include "platform/dataset/QORDataSource.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORField.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"

namespace {

// One seed row: SetUp appends each entry as a Title, Category and Marked record, in array order.
struct Film {
    const char* title;
    const char* category;
    bool marked;
};

// Stored in this order, which is neither title order nor category order.
const Film kFilms[] = {
    {"Film 05", "Drama", false}, {"Film 02", "Comedy", true},  {"Film 09", "Horror", false},
    {"Film 01", "Drama", true},  {"Film 07", "Comedy", false}, {"Film 04", "Horror", true},
    {"Film 08", "Drama", false}, {"Film 03", "Comedy", false}, {"Film 06", "Horror", false},
};

// Walks the data set from First until Eof and collects the named field as text, so it leaves the
// cursor at Eof; callers must reposition before reading a current record.
std::vector<std::string> Column(TDataSet& dataSet, const std::string& field = "Title") {
    std::vector<std::string> values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values.push_back(dataSet.FieldByName(field).AsString());
    return values;
}

std::string Title(TDataSet& dataSet) {
    return dataSet.FieldByName("Title").AsString();
}

// Each test gets a new catalogue file in its own temp directory, opened under the alias "videos",
// and holding the nine films in kFilms order.
class TableTest : public ::testing::Test {
protected:
    // The database must be open under "videos" before any table opens, because MakeTable binds
    // tables by that alias and not by file. Each film is posted on its own, so storage order
    // equals kFilms order.
    void SetUp() override {
        path_ = dir_.File(kQORCatalogueFileName);
        QORCreateCatalogueDatabase(path_);
        database_ = std::make_unique<TQORDatabase>();
        database_->SetDatabaseName("videos");
        database_->SetDatabaseFileName(path_);
        database_->Open();
        auto details = MakeTable();
        details->Open();
        for (const Film& film : kFilms) {
            details->Append();
            details->FieldByName("Title").SetAsString(film.title);
            details->FieldByName("Category").SetAsString(film.category);
            details->FieldByName("Marked").SetAsBoolean(film.marked);
            details->Post();
        }
    }
    void TearDown() override { database_.reset(); }

    // Every table is named "Videos", which is why the refused operations below report messages
    // that begin "Videos:". The table is returned unopened, so callers can set indexes, ranges or
    // masters first.
    std::unique_ptr<TQORTable> MakeTable(const std::string& tableName = kQORCatalogueTableName) {
        auto table = std::make_unique<TQORTable>();
        table->SetName("Videos");
        table->SetDatabaseName("videos");
        table->SetTableName(tableName);
        return table;
    }

    // A table of the three categories, in an order of its own.
    void CreateCategories() {
        // The Categories table has a single 30-character string field, Name. Its rows are appended
        // Horror, Comedy, Drama, so a master on it starts at Horror, not in alphabetical order.
        TQORFieldDefs fields;
        fields.AddField("Name", fdtString, 30);
        TQORLocalCursor cursor(*database_->Handle(), "Categories");
        cursor.CreateTable(fields, {}, {});
        auto categories = MakeTable("Categories");
        categories->Open();
        for (const char* name : {"Horror", "Comedy", "Drama"})
            categories->AppendRecord({TVariant(std::string(name))});
    }

    TQORTempDir dir_;
    std::string path_;
    std::unique_ptr<TQORDatabase> database_;
};

TEST_F(TableTest, TheOrderFollowsIndexNameOrTheIndexOfIndexFieldNames) {
    struct Case {
        const char* indexName;
        const char* indexFieldNames;
        std::vector<std::string> titles;
    };
    // Category order groups Comedy (02, 03, 07), then Drama (01, 05, 08), then Horror (04, 06,
    // 09), with titles ascending within each group.
    const std::vector<std::string> byTitle = {"Film 01", "Film 02", "Film 03", "Film 04", "Film 05",
                                              "Film 06", "Film 07", "Film 08", "Film 09"};
    const std::vector<std::string> byCategory = {"Film 02", "Film 03", "Film 07", "Film 01", "Film 05",
                                                 "Film 08", "Film 04", "Film 06", "Film 09"};
    // With no index set, the expected order is simply the seed order.
    std::vector<std::string> stored;
    for (const Film& film : kFilms)
        stored.push_back(film.title);
    // Index names and field names are both matched without regard to case ("bytitle", "category"),
    // and "Category" alone yields the same order as "Category;Title".
    const Case cases[] = {
        {"", "", stored},       {"ByTitle", "", byTitle},     {"bytitle", "", byTitle},
        {"", "Title", byTitle}, {"", "category", byCategory}, {"", "Category;Title", byCategory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.indexName) + "/" + c.indexFieldNames);
        auto table = MakeTable();
        // Empty strings leave the property at its default rather than setting it to "".
        if (*c.indexName) table->SetIndexName(c.indexName);
        if (*c.indexFieldNames) table->SetIndexFieldNames(c.indexFieldNames);
        table->Open();
        EXPECT_EQ(Column(*table), c.titles);
    }
}

TEST_F(TableTest, SwitchingTheIndexWhileOpenKeepsTheRecordAndClearsTheOtherProperty) {
    auto table = MakeTable();
    table->SetIndexName("ByTitle");
    table->Open();
    ASSERT_TRUE(table->Locate("Title", TVariant(std::string("Film 04")), {}));
    // Switching the index keeps the current record. Under Category order, Film 04 is the first
    // Horror title, so Next reaches Film 06.
    table->SetIndexFieldNames("Category");
    EXPECT_EQ(table->IndexName(), "");
    EXPECT_EQ(Title(*table), "Film 04");
    table->Next();
    EXPECT_EQ(Title(*table), "Film 06");
    // Going back to the title index stays on Film 06, and Next then follows title order to Film
    // 07.
    table->SetIndexName("ByTitle");
    EXPECT_EQ(table->IndexFieldNames(), "");
    EXPECT_EQ(Title(*table), "Film 06");
    table->Next();
    EXPECT_EQ(Title(*table), "Film 07");
    // Only the fields of the current index count as index fields; clearing IndexName clears the
    // flag on Title as well.
    EXPECT_TRUE(table->FieldByName("Title").IsIndexField());
    EXPECT_FALSE(table->FieldByName("Category").IsIndexField());
    table->SetIndexName("");
    EXPECT_FALSE(table->FieldByName("Title").IsIndexField());

    // Unknown indexes are refused, open or not.
    EXPECT_THROW(table->SetIndexName("NoSuchIndex"), EDatabaseError);
    EXPECT_THROW(table->SetIndexFieldNames("Director"), EDatabaseError);
    auto closed = MakeTable();
    // On a closed table an unknown field list is accepted, and the error is raised only by Open,
    // which then leaves the table inactive.
    closed->SetIndexFieldNames("Director");
    EXPECT_THROW(closed->Open(), EDatabaseError);
    EXPECT_FALSE(closed->Active());
}

TEST_F(TableTest, FindKeyAndGotoNearestSearchTheCurrentIndex) {
    auto table = MakeTable();
    table->SetIndexName("ByTitle");
    table->Open();
    // The title index ignores letter case.
    EXPECT_TRUE(table->FindKey({TVariant(std::string("film 07"))}));
    EXPECT_EQ(Title(*table), "Film 07");
    EXPECT_FALSE(table->FindKey({TVariant(std::string("Film 10"))}));
    // "Film 055" sorts between Film 05 and Film 06, so FindNearest lands on Film 06. "Zorro" sorts
    // after every key, which leaves the table at Eof.
    table->FindNearest({TVariant(std::string("Film 055"))});
    EXPECT_EQ(Title(*table), "Film 06");
    table->FindNearest({TVariant(std::string("Zorro"))});
    EXPECT_TRUE(table->Eof());

    // SetKey and EditKey edit the key in set-key state; Cancel gives the former key back.
    table->SetKey();
    EXPECT_EQ(table->State(), TDataSetState::SetKey);
    table->FieldByName("Title").SetAsString("Film 03");
    // In set-key state only fields of the current index can be written; Category is not part of
    // ByTitle.
    EXPECT_THROW(table->FieldByName("Category").SetAsString("Drama"), EQORException);
    table->Post();
    EXPECT_EQ(table->State(), TDataSetState::Browse);
    table->EditKey();
    EXPECT_EQ(table->FieldByName("Title").AsString(), "Film 03");
    table->FieldByName("Title").SetAsString("Film 08");
    // Cancel throws away the edited "Film 08", so GotoKey searches for the "Film 03" posted
    // earlier.
    table->Cancel();
    EXPECT_TRUE(table->GotoKey());
    EXPECT_EQ(Title(*table), "Film 03");
}

TEST_F(TableTest, RangesShowOnlyKeysBetweenTheirEnds) {
    auto table = MakeTable();
    // Ranges compare keys on the composite Category;Title index.
    table->SetIndexFieldNames("Category;Title");
    table->Open();
    struct Case {
        std::vector<TVariant> start, end;
        std::vector<std::string> titles;
    };
    const TVariant drama(std::string("Drama")), horror(std::string("Horror"));
    // A one-field end key covers every title within that category. The third case starts at Drama
    // and Film 02, which excludes Film 01. The fourth case starts after its end and so shows
    // nothing.
    const Case cases[] = {
        {{drama}, {drama}, {"Film 01", "Film 05", "Film 08"}},
        {{drama}, {horror}, {"Film 01", "Film 05", "Film 08", "Film 04", "Film 06", "Film 09"}},
        {{drama, TVariant(std::string("Film 02"))}, {drama}, {"Film 05", "Film 08"}},
        {{horror}, {drama}, {}},
    };
    for (const Case& c : cases) {
        // Each SetRange replaces the previous range, and RecordCount counts only the records
        // inside it.
        table->SetRange(c.start, c.end);
        EXPECT_EQ(Column(*table), c.titles);
        EXPECT_EQ(table->RecordCount(), static_cast<int>(c.titles.size()));
    }

    // Edited by hand: an exclusive start leaves out its own key; an open end reaches the last record.
    table->SetRangeStart();
    table->FieldByName("Category").SetAsString("Drama");
    table->SetKeyExclusive(true);
    // With a key field count of 1 only Category is compared, so the exclusive start drops every
    // Drama record. The end is posted with no values, which leaves it open and runs it to the last
    // Horror record.
    table->SetKeyFieldCount(1);
    table->Post();
    table->SetRangeEnd();
    table->Post();
    table->ApplyRange();
    EXPECT_EQ(Column(*table), (std::vector<std::string>{"Film 04", "Film 06", "Film 09"}));
    table->EditRangeStart();
    EXPECT_TRUE(table->KeyExclusive());
    table->SetKeyExclusive(false);
    table->Post();
    table->ApplyRange();
    // Once the start is inclusive again, the three Drama records join the three Horror ones,
    // giving 6.
    EXPECT_EQ(table->RecordCount(), 6);

    table->CancelRange();
    EXPECT_EQ(table->RecordCount(), 9);
    // After CancelRange, KeyExclusive throws instead of returning a value.
    EXPECT_THROW(table->KeyExclusive(), EDatabaseError);
}

TEST_F(TableTest, ADetailFollowsItsMastersRecord) {
    CreateCategories();
    auto master = MakeTable("Categories");
    TDataSource source;
    source.SetDataSet(master.get());
    auto detail = MakeTable();
    // The detail needs an index that begins with Category, so that the master field Name can be
    // matched against it. Both links are set before either table opens.
    detail->SetIndexFieldNames("Category");
    detail->SetMasterSource(&source);
    detail->SetMasterFields("Name");
    master->Open();
    detail->Open();
    // The master's first record is Horror, so the detail shows only the Horror films.
    EXPECT_EQ(Column(*detail), (std::vector<std::string>{"Film 04", "Film 06", "Film 09"}));
    master->Next();
    EXPECT_EQ(Column(*detail), (std::vector<std::string>{"Film 02", "Film 03", "Film 07"}));

    // A new detail record gets the master's value in its index field.
    detail->Append();
    // The detail is on Comedy at this point, and Append fills Category from the master. The count
    // of 4 includes the new Film 10.
    EXPECT_EQ(detail->FieldByName("Category").AsString(), "Comedy");
    detail->FieldByName("Title").SetAsString("Film 10");
    detail->Post();
    EXPECT_EQ(detail->RecordCount(), 4);

    master->Next();
    EXPECT_EQ(Column(*detail, "Category"), (std::vector<std::string>{"Drama", "Drama", "Drama"}));
    // A disabled master lets the detail show everything.
    source.SetEnabled(false);
    // With the source disabled, or the master closed, the detail shows all ten records: the nine
    // seeds plus Film 10.
    EXPECT_EQ(detail->RecordCount(), 10);
    source.SetEnabled(true);
    EXPECT_EQ(detail->RecordCount(), 3);
    master->Close();
    EXPECT_EQ(detail->RecordCount(), 10);
}

TEST_F(TableTest, MasterSourcesThatLeadBackToTheTableAreRefused) {
    auto first = MakeTable();
    auto second = MakeTable();
    TDataSource ofFirst, ofSecond;
    ofFirst.SetDataSet(first.get());
    ofSecond.SetDataSet(second.get());
    try {
        // A table that is its own master is refused immediately, and the message carries the
        // component name.
        first->SetMasterSource(&ofFirst);
        FAIL() << "a table became its own master";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Videos: Circular datalinks are not allowed");
    }
    second->SetMasterSource(&ofFirst);
    // second already follows first, so making first follow second would close a loop. After the
    // refusal, first keeps no master.
    EXPECT_THROW(first->SetMasterSource(&ofSecond), EDatabaseError);
    EXPECT_EQ(first->MasterSource(), nullptr);
}

TEST_F(TableTest, AFilterOnTheBooleanShowsOnlyMarkedEntries) {
    auto table = MakeTable();
    table->SetIndexName("ByTitle");
    table->SetFilterText("Marked = TRUE");
    table->SetFiltered(true);
    table->Open();
    // The marked films are 02, 01 and 04 in storage order; the ByTitle index shows them as 01, 02,
    // 04.
    EXPECT_EQ(Column(*table), (std::vector<std::string>{"Film 01", "Film 02", "Film 04"}));
    table->SetFiltered(false);
    EXPECT_EQ(table->RecordCount(), 9);
}

TEST_F(TableTest, DeletingAnIndexOfTheOpenTableRefreshesIndexDefsOnNextUse) {
    auto table = MakeTable();
    table->SetIndexName("ByCategory");
    table->Open();
    const std::int32_t catalogueIndexes = QORCatalogueIndexes().Count();
    ASSERT_EQ(table->IndexDefs().Count(), catalogueIndexes);
    EXPECT_EQ(table->IndexDefs().Find("ByCategory").Fields(), "Category;Title");
    // Under ByCategory the first record is Film 02, so Next moves to Film 03.
    table->Next();
    table->DeleteIndex("ByExactCategory"); // the other index that begins with Category
    table->DeleteIndex("ByCategory");
    EXPECT_FALSE(table->IndexDefs().Updated());
    // The table stays on its record and falls back to storage order.
    EXPECT_EQ(Title(*table), "Film 03");
    table->Next();
    EXPECT_EQ(Title(*table), "Film 06");
    // No index now begins with Category, so the request fails, and looking it up refreshes the
    // index definitions, which drop the two deleted indexes.
    EXPECT_THROW(table->SetIndexFieldNames("Category"), EDatabaseError);
    EXPECT_TRUE(table->IndexDefs().Updated());
    EXPECT_EQ(table->IndexDefs().Count(), catalogueIndexes - 2);
    EXPECT_EQ(table->IndexDefs().IndexOf("ByCategory"), -1);

    // Closed, it reads them through a cursor of its own.
    table->Close();
    // On a closed table, UpdateIndexDefs reads the definitions again and sees all three deletions.
    // Deleting ByTitle a second time fails with code 20021.
    table->DeleteIndex("ByTitle");
    table->UpdateIndexDefs();
    EXPECT_EQ(table->IndexDefs().Count(), catalogueIndexes - 3);
    EXPECT_QOR_ERROR(20021, table->DeleteIndex("ByTitle"));
}

TEST_F(TableTest, TableOperationsAreRefusedInsideATransactionAndChangeNothing) {
    auto table = MakeTable();
    // The table has not been opened when the transaction starts; each operation below must throw
    // an EQORException carrying its own code and message.
    database_->StartTransaction();
    struct Case {
        int code;
        const char* text;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {20183, "DeleteTable", [&] { table->DeleteTable(); }},
        {20181, "RenameTable", [&] { table->RenameTable("Other"); }},
        {20177, "DeleteIndex", [&] { table->DeleteIndex("ByTitle"); }},
        {20179, "RenameField", [&] { table->RenameField("Title", "Name"); }},
    };
    for (const Case& c : cases) {
        try {
            c.operation();
            ADD_FAILURE() << c.text << " ran inside a transaction";
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Text(),
                      std::string("Cannot perform '") + c.text + "' operation on a database in transaction");
        }
    }
    // After Rollback, the open table shows every record, every index and the Title field, which
    // shows that the refused operations changed nothing.
    database_->Rollback();
    table->Open();
    EXPECT_EQ(table->RecordCount(), 9);
    EXPECT_EQ(table->IndexDefs().Count(), QORCatalogueIndexes().Count());
    EXPECT_NE(table->FindField("Title"), nullptr);
}

TEST_F(TableTest, DeleteEmptyRenameAndRenameFieldWorkOnTheClosedTable) {
    auto table = MakeTable();
    EXPECT_TRUE(table->Exists());
    table->Open();
    // Renaming, whether through RenameTable or through SetTableName, is refused while the table is
    // open.
    EXPECT_THROW(table->RenameTable("Films"), EDatabaseError);
    EXPECT_THROW(table->SetTableName("Films"), EDatabaseError);
    table->Close();

    table->RenameField("Title", "Name");
    table->Open();
    EXPECT_EQ(table->FindField("Title"), nullptr);
    // The renamed field keeps its data: the first stored record is still Film 05.
    EXPECT_EQ(table->FieldByName("Name").AsString(), "Film 05");
    table->Close();

    table->RenameTable("Films");
    EXPECT_EQ(table->TableName(), "Films");
    EXPECT_TRUE(table->Exists());
    // After the rename, a table under the catalogue name no longer exists.
    EXPECT_FALSE(MakeTable()->Exists());

    table->EmptyTable();
    table->Open();
    EXPECT_EQ(table->RecordCount(), 0);
    // Deleting closes the table first.
    table->DeleteTable();
    EXPECT_FALSE(table->Active());
    EXPECT_FALSE(table->Exists());
    // Deleting a table that is already gone fails with code 20132.
    EXPECT_QOR_ERROR(20132, table->DeleteTable());

    // A name made only of a space counts as missing: Open fails and Exists reports false.
    auto unnamed = MakeTable(" ");
    try {
        unnamed->Open();
        FAIL() << "a table without a name opened";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Videos: Missing TableName property");
    }
    EXPECT_FALSE(unnamed->Exists());
}

TEST_F(TableTest, RepairTableOpensTheTableInRepairModeAndKeepsItsRecords) {
    auto table = MakeTable();
    table->RepairTable();
    // RepairTable leaves the database handle out of repair mode, and all nine records stay
    // readable; on an open table it throws.
    EXPECT_FALSE(database_->Handle()->GetRepairMode());
    table->Open();
    EXPECT_EQ(table->RecordCount(), 9);
    EXPECT_THROW(table->RepairTable(), EDatabaseError);
}

} // namespace
