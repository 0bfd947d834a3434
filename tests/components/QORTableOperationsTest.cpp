// The table component's operations that make tables: creating (and replacing), adding indexes,
// restructuring, copying and importing, with the shared record copy's error collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/QORDatabase.h"
#include "components/QORTable.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORField.h"
#include "platform/dataset/QORStringFields.h"
#include "tests/QORExpectError.h"
#include "tests/platform/dataset/QORTestDataSet.h"
#include "tests/support/QORTestProcess.h"

namespace {

// One column for Define; size and required default to 0 and false, so columns such as Year or
// Notes can leave them out.
struct Column {
    const char* name;
    TQORFieldDataType type;
    int size = 0;
    bool required = false;
};

// Clearing first makes Define replace the whole advanced field list, so calling it again on the
// same component drops the earlier columns instead of adding to them.
void Define(TQORTable& table, const std::vector<Column>& columns) {
    table.AdvFieldDefs().Clear();
    for (const Column& column : columns) {
        TQORAdvFieldDef& def = table.AdvFieldDefs().Add();
        def.Name = column.name;
        def.FieldType = column.type;
        def.Size = column.size;
        def.Required = column.required;
    }
}

// Unlike Define, this appends to the advanced index list without clearing it; fields is a text
// that may name several columns, as in "Rating, Title".
void DefineIndex(TQORTable& table, const char* name, const char* fields, TIndexOptions options = 0) {
    TQORAdvIndexDef& def = table.AdvIndexDefs().Add();
    def.Name = name;
    def.Fields = fields;
    def.Options = options;
}

// Every record's values of the named columns as texts ("-" for NULL), in the table's order.
using Rows = std::vector<std::vector<std::string>>;
// Walking from First to Eof leaves the dataset past its last record, so a caller that checks the
// current record afterwards must move the cursor first.
Rows Read(TDataSet& dataSet, const std::vector<std::string>& columns) {
    Rows rows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        std::vector<std::string> row;
        for (const std::string& column : columns) {
            const TField& field = dataSet.FieldByName(column);
            row.push_back(field.IsNull() ? "-" : field.AsString());
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows in Title order, which is the order of the ByTitle primary index; by Year they run Gamma
// 1987, Alpha 1999, Beta 2001.
const Rows kFilms = {
    {"Alpha", "1999", "note a", "5"},
    {"Beta", "2001", "-", "7"},
    {"Gamma", "1987", "note g", "-"},
};
// Append maps a row's value at position i to the column at i here, so every row in kFilms must
// list its values in this order.
const std::vector<std::string> kFilmColumns = {"Title", "Year", "Notes", "Rating"};

class TableOperationsTest : public ::testing::Test {
protected:
    // Each test starts with a new database file in its own temporary directory, holding Films
    // filled with kFilms.
    void SetUp() override {
        database_ = OpenDatabase("films", dir_.File("films.QOR"));
        CreateFilms();
    }
    // Films as the tests start from, in place of any table of that name.
    void CreateFilms() {
        auto films = MakeTable("Films");
        Define(*films, {{"Title", fdtString, 10, true},
                        {"Year", fdtSmallInt},
                        {"Notes", fdtMemo},
                        {"Rating", fdtInteger}});
        // Because ByTitle is primary, reading Films without naming an index gives the records in
        // Title order, which is what kFilms lists.
        DefineIndex(*films, "ByTitle", "Title", ixPrimary);
        // The table is created, then opened, and only then filled, since Append needs an open
        // dataset.
        films->CreateTable();
        films->Open();
        Append(*films, kFilms);
    }
    void TearDown() override {
        // The in-memory database outlives the test: the tables a test made there go with it.
        for (const std::string& name : memoryTables_) {
            auto table = MakeTable(name, "MEMORY");
            if (table->Exists()) table->DeleteTable();
        }
        // The database closes before dir_ goes, because dir_ is declared first and so is destroyed
        // last.
        database_.reset();
    }

    std::unique_ptr<TQORDatabase> OpenDatabase(const std::string& name, const std::string& file) {
        auto database = std::make_unique<TQORDatabase>();
        database->SetDatabaseName(name);
        database->SetDatabaseFileName(file);
        // The database is created before it is opened; the caller owns the result, so a second
        // database lives only as long as its pointer.
        database->CreateDatabase();
        database->Open();
        return database;
    }
    std::unique_ptr<TQORTable> MakeTable(const std::string& tableName,
                                         const std::string& databaseName = "films") {
        // Every component made here is named "Films" whatever table it opens; its TableName
        // selects the stored table.
        auto table = std::make_unique<TQORTable>();
        table->SetName("Films");
        table->SetDatabaseName(databaseName);
        table->SetTableName(tableName);
        return table;
    }
    // Values written as "-" are skipped, so those fields stay NULL and Read returns "-" for them
    // again.
    static void Append(TDataSet& table, const Rows& rows) {
        for (const auto& row : rows) {
            table.Append();
            for (std::size_t i = 0; i < row.size(); ++i)
                if (row[i] != "-") table.FieldByName(kFilmColumns[i]).SetAsString(row[i]);
            table.Post();
        }
    }
    Rows ReadFilms(const std::string& tableName = "Films", const std::string& databaseName = "films") {
        // A new component reads what is stored, not what another open component has buffered.
        auto table = MakeTable(tableName, databaseName);
        table->Open();
        return Read(*table, kFilmColumns);
    }
    // Restructures Films after change edited the lists that opening it read. The table keeps its
    // name, and no other table stays behind.
    bool Restructure(const std::function<void(TQORTable&)>& change, std::string& log) {
        // Opening fills the restructure lists from the stored table; closing afterwards means
        // change and RestructureTable act on a closed table.
        auto films = MakeTable("Films");
        films->Open();
        films->Close();
        change(*films);
        // Failures come back as false with the reason in log; the tests expect no exception from
        // them.
        const bool done = films->RestructureTable(log);
        EXPECT_EQ(films->TableName(), "Films");
        // Only Films may remain, so a temporary table left by the restructure would fail this
        // check.
        EXPECT_EQ(TableNames(), std::vector<std::string>{"Films"});
        return done;
    }
    std::vector<std::string> TableNames() {
        std::vector<std::string> names;
        database_->GetTableNames(names);
        // Sorting keeps the comparisons independent of the order GetTableNames reports.
        std::sort(names.begin(), names.end());
        return names;
    }

    TQORTempDir dir_;
    std::unique_ptr<TQORDatabase> database_;
    // Names of the tables a test makes in the MEMORY database; TearDown deletes the ones that
    // still exist.
    std::vector<std::string> memoryTables_;
};

// ---------------------------------------------------------------- creating

TEST_F(TableOperationsTest, CreateTableBuildsColumnsIndexesAndConstraintsFromEitherList) {
    // The rows SetUp wrote come back unchanged from the advanced lists.
    EXPECT_EQ(ReadFilms(), kFilms);
    auto films = MakeTable("Films");
    films->Open();
    EXPECT_TRUE(films->FieldByName("Title").Required());
    // A record with a Year but no Title breaks the required Title column, so Post raises.
    films->Append();
    films->FieldByName("Year").SetAsInteger(2000);
    EXPECT_THROW(films->Post(), EDatabaseError);
    // Cancel drops the failed insert, so the table does not stay in insert state.
    films->Cancel();

    // From the framework's lists, in the in-memory database.
    memoryTables_.push_back("Names");
    // A second table built from the framework's FieldDefs and IndexDefs rather than the advanced
    // lists.
    auto names = MakeTable("Names", "MEMORY");
    names->FieldDefs().Add("Name", ftString, 20, true);
    names->FieldDefs().Add("Count", ftInteger);
    names->IndexDefs().Add("ByName", "Name", ixUnique);
    names->CreateTable();
    names->Open();
    // AppendRecord takes the values in field order: Name, then Count.
    names->AppendRecord({TVariant(std::string("one")), TVariant(1)});
    names->AppendRecord({TVariant(std::string("two")), TVariant(2)});
    // A second "one" breaks the unique ByName index.
    EXPECT_THROW(names->AppendRecord({TVariant(std::string("one")), TVariant(3)}), EDatabaseError);
    names->Cancel();
    // Only the two good records are stored; the cancelled third one is gone.
    EXPECT_EQ(names->RecordCount(), 2);
    EXPECT_EQ(names->IndexDefs().Find("ByName").Fields(), "Name");
    // The size given in the framework list shows up in the advanced list as well.
    EXPECT_EQ(names->AdvFieldDefs().Find("Name")->Size, 20);
}

TEST_F(TableOperationsTest, AReplacedTableStaysWhenItsSuccessorCannotBeMade) {
    auto films = MakeTable("Films");
    // BLOB column with an index on it; CreateTable raises EQORException when it tries to make that
    // index.
    Define(*films, {{"Title", fdtString, 10}, {"Poster", fdtBlob}});
    DefineIndex(*films, "ByPoster", "Poster");
    EXPECT_THROW(films->CreateTable(), EQORException);
    // The failed replacement leaves the old records and leaves no other table behind.
    EXPECT_EQ(ReadFilms(), kFilms);
    EXPECT_EQ(TableNames(), std::vector<std::string>{"Films"});

    // A successor that can be made replaces it.
    Define(*films, {{"Name", fdtString, 30}});
    // Both lists are cleared: ByPoster is still in the advanced list, and CreateTable builds
    // indexes from either list.
    films->AdvIndexDefs().Clear();
    films->IndexDefs().Clear();
    films->CreateTable();
    films->Open();
    // The replacement starts empty: the old Films records do not carry over.
    EXPECT_EQ(films->RecordCount(), 0);
    EXPECT_NE(films->FindField("Name"), nullptr);
    EXPECT_EQ(TableNames(), std::vector<std::string>{"Films"});
}

TEST_F(TableOperationsTest, AddIndexBuildsAnIndexOnTheClosedOrOpenTable) {
    auto films = MakeTable("Films");
    // The index is added while the component is closed; opening with it gives Year order.
    films->AddIndex("ByYear", "Year", 0);
    films->SetIndexName("ByYear");
    films->Open();
    EXPECT_EQ(Read(*films, {"Title"}), (Rows{{"Gamma"}, {"Alpha"}, {"Beta"}}));
    // Added while the table is open; the last argument makes Rating descending, giving Beta 7,
    // then Alpha 5, then Gamma, which has no rating.
    films->AddIndex("ByRating", "Rating, Title", 0, "Rating");
    films->SetIndexName("ByRating");
    EXPECT_EQ(Read(*films, {"Title"}), (Rows{{"Beta"}, {"Alpha"}, {"Gamma"}}));
    EXPECT_EQ(films->IndexDefs().Find("ByRating").DescFields(), "Rating");

    struct Case {
        int code;
        const char* name;
        const char* fields;
    };
    // Error codes for an empty name (20046), an empty field list (20047), a column that does not
    // exist (20050) and a name already taken by ByYear (20022).
    for (const Case& c : {Case{20046, "", "Year"}, Case{20047, "ByNothing", ""},
                          Case{20050, "ByDirector", "Director"}, Case{20022, "ByYear", "Rating"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_QOR_ERROR(c.code, films->AddIndex(c.name, c.fields, 0));
    }
    // ByTitle, ByYear and ByRating: none of the refused indexes was added.
    EXPECT_EQ(films->IndexDefs().Count(), 3);
}

TEST_F(TableOperationsTest, GetLastAutoIncValueTellsTheSessionsLastNumber) {
    auto counted = MakeTable("Counted");
    Define(*counted, {{"ID", fdtAutoinc}, {"Name", fdtString, 10}});
    counted->CreateTable();
    // Before any record is added the value is 0, and it can be read while the table is closed.
    EXPECT_EQ(counted->GetLastAutoIncValue("ID"), 0);
    counted->Open();
    for (const char* name : {"a", "b", "c"})
        counted->AppendRecord({TVariant(), TVariant(std::string(name))});
    EXPECT_EQ(counted->GetLastAutoIncValue("ID"), 3);
    // Naming a column that does not exist raises.
    EXPECT_THROW(counted->GetLastAutoIncValue("Nothing"), EDatabaseError);
    counted->Close();
    // Closing the table keeps the value, since it belongs to the session rather than the open
    // cursor.
    EXPECT_EQ(counted->GetLastAutoIncValue("ID"), 3);
}

// ---------------------------------------------------------------- restructuring

TEST_F(TableOperationsTest, RestructuringKeepsEveryValueOfTheColumnsItCarriesOver) {
    struct Case {
        const char* what;
        std::function<void(TQORTable&)> change;
        std::vector<std::string> columns;
        Rows rows;
    };
    const Case cases[] = {
        {"a renamed column",
         [](TQORTable& films) {
             // ByTitle refers to the column by name, so its fields must be renamed as well;
             // Items(0) is ByTitle, the only index.
             films.RestructureFieldDefs().Find("Title")->Name = "Name";
             films.RestructureIndexDefs().Items(0).Fields = "Name";
         },
         {"Name", "Year"},
         {{"Alpha", "1999"}, {"Beta", "2001"}, {"Gamma", "1987"}}},
        {"widened types",
         [](TQORTable& films) {
             TQORAdvFieldDefs& defs = films.RestructureFieldDefs();
             // Title grows from 10 to 40 and Year from smallint to integer; each value reads back
             // unchanged.
             defs.Find("Title")->Size = 40;
             defs.Find("Year")->FieldType = fdtInteger;
         },
         kFilmColumns, kFilms},
        {"a column dropped and another of its name added",
         [](TQORTable& films) {
             TQORAdvFieldDefs& defs = films.RestructureFieldDefs();
             // The expected rows show the added Rating takes the dropped column's values (5, 7,
             // NULL), so values follow the column name.
             defs.Delete("Rating");
             TQORAdvFieldDef& added = defs.Add();
             added.Name = "Rating";
             added.FieldType = fdtLargeInt;
         },
         {"Title", "Rating"},
         {{"Alpha", "5"}, {"Beta", "7"}, {"Gamma", "-"}}},
        {"a column dropped and another renamed to its name",
         [](TQORTable& films) {
             TQORAdvFieldDefs& defs = films.RestructureFieldDefs();
             // Renaming Year to Rating makes it carry Year's values, not those of the dropped
             // Rating.
             defs.Delete("Rating");
             defs.Find("Year")->Name = "Rating";
         },
         {"Title", "Rating"},
         {{"Alpha", "1999"}, {"Beta", "2001"}, {"Gamma", "1987"}}},
        {"a new column",
         [](TQORTable& films) {
             // An added column with no earlier column of its name is NULL in every record.
             TQORAdvFieldDefs& defs = films.RestructureFieldDefs();
             TQORAdvFieldDef& added = defs.Add();
             added.Name = "Added";
             added.FieldType = fdtInteger;
         },
         {"Title", "Notes", "Added"},
         {{"Alpha", "note a", "-"}, {"Beta", "-", "-"}, {"Gamma", "note g", "-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        // ASSERT ends the loop on the first failed restructure and prints its log.
        ASSERT_TRUE(Restructure(c.change, log)) << log;
        EXPECT_EQ(log, "");
        auto films = MakeTable("Films");
        films->Open();
        EXPECT_EQ(Read(*films, c.columns), c.rows);
        // ByTitle stays the first index after each change.
        EXPECT_EQ(films->IndexDefs().IndexOf("ByTitle"), 0);
        // The table is closed before CreateFilms replaces it, so the next case starts from kFilms.
        films->Close();
        CreateFilms();
    }
}

TEST_F(TableOperationsTest, ARestructureThatFailsAnywhereLeavesTheTableAsItWas) {
    struct Case {
        const char* what;
        std::function<void(TQORTable&)> prepare;
        const char* logged;
    };
    const Case cases[] = {
        {"a value that cannot be converted",
         [](TQORTable& films) { films.RestructureFieldDefs().Find("Title")->FieldType = fdtInteger; },
         "Error restructuring table. Cannot copy data due to error: "},
        {"a column that cannot be made",
         [](TQORTable& films) { films.RestructureFieldDefs().Find("Title")->Size = 0; },
         "Error restructuring table. Cannot create table due to error: "},
        {"a handler that fails",
         [](TQORTable& films) {
             films.RestructureFieldDefs().Find("Year")->FieldType = fdtInteger;
             // The exception from BeforeRestructure, code 10500, appears in the log as "Terminated
             // by User.".
             films.BeforeRestructure = [](TQORTable&) { throw EQORException(10500); };
         },
         "Error restructuring table. Cannot copy data due to error: Terminated by User."},
        {"a stop asked for",
         [](TQORTable& films) {
             films.RestructureFieldDefs().Find("Year")->FieldType = fdtInteger;
             // Asks to stop at the first report above 0 percent, so the copy ends partway.
             films.OnRestructureProgress = [](TQORTable&, int percent, bool& stop) { stop = percent > 0; };
         },
         "Error restructuring table. Cannot copy data due to error: Terminated by User."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        EXPECT_FALSE(Restructure(c.prepare, log));
        // rfind from position 0 is a prefix check, since the text after "due to error: " differs
        // from case to case.
        EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
        EXPECT_EQ(log.back(), '\n');
        EXPECT_EQ(ReadFilms(), kFilms);
        auto films = MakeTable("Films");
        films->Open();
        // The first and last cases changed Year to integer; after each failure it is still
        // smallint.
        EXPECT_EQ(films->FieldByName("Year").DataType(), ftSmallint);
        // No case changes the indexes, and no case reruns CreateFilms, because a failure must
        // leave the table as it was.
        EXPECT_EQ(films->IndexDefs().Count(), 1);
    }
}

TEST_F(TableOperationsTest, RestructureIsRefusedInsideATransaction) {
    auto films = MakeTable("Films");
    database_->StartTransaction();
    std::string log;
    // Each operation that makes a table raises its own code inside the transaction: restructure
    // 20180, create 20182, add index 20175.
    EXPECT_QOR_ERROR(20180, films->RestructureTable(log));
    EXPECT_QOR_ERROR(20182, films->CreateTable());
    EXPECT_QOR_ERROR(20175, films->AddIndex("ByYear", "Year", 0));
    // After the rollback, Films is checked to be as SetUp left it.
    database_->Rollback();
    EXPECT_EQ(ReadFilms(), kFilms);
    EXPECT_EQ(TableNames(), std::vector<std::string>{"Films"});
}

// ---------------------------------------------------------------- copying

TEST_F(TableOperationsTest, CopyTableCopiesRecordsWithOrWithoutIndexesIntoAnyDatabase) {
    const std::string otherFile = dir_.File("other.QOR");
    // The second database stays open until the test ends, because other holds it.
    auto other = OpenDatabase("other", otherFile);
    memoryTables_.push_back("FilmsCopy");
    struct Case {
        const char* file;
        const char* databaseName;
        bool copyIndexes;
    };
    // An empty file copies into the source's own database; the MEMORY cases run once with indexes
    // and once without.
    const Case cases[] = {{"", "films", true},
                          {otherFile.c_str(), "other", false},
                          {"MEMORY", "MEMORY", true},
                          {"MEMORY", "MEMORY", false}};
    // The first MEMORY case clears Notes in Films itself, so the cleared values stay in expected
    // for the next case too.
    Rows expected = kFilms;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.databaseName) + (c.copyIndexes ? " with indexes" : ""));
        auto films = MakeTable("Films");
        if (std::string(c.databaseName) == "MEMORY") {
            // An in-memory table read through a dataset may hold no BLOB values: the memory
            // table lends its stored blocks to the dataset's buffers, which free them.
            films->Open();
            for (films->First(); !films->Eof(); films->Next()) {
                films->Edit();
                films->FieldByName("Notes").Clear();
                films->Post();
            }
            films->Close();
            // Notes is the third column, so index 2 matches the values just cleared.
            for (auto& row : expected)
                row[2] = "-";
        }
        TQORCopyTableOptions options;
        options.DestTableName = "FilmsCopy";
        options.DestDatabaseFile = c.file;
        options.CopyIndexes = c.copyIndexes;
        // Overwrite lets each case copy into a name an earlier case may have used.
        options.Overwrite = true;
        const TQORCopyTableResult result = films->CopyTable(options);
        EXPECT_EQ(result.RecordsCopied, 3);
        EXPECT_EQ(result.RecordsSkipped, 0);
        EXPECT_EQ(result.ErrorLog, "");
        // CopyTable on a component that was closed leaves it closed.
        EXPECT_FALSE(films->Active());
        auto copy = MakeTable("FilmsCopy", c.databaseName);
        copy->Open();
        EXPECT_EQ(Read(*copy, kFilmColumns), expected);
        EXPECT_EQ(copy->IndexDefs().Count(), c.copyIndexes ? 1 : 0);
        // The required flag is carried over even when indexes are not copied.
        EXPECT_TRUE(copy->FieldByName("Title").Required());
        copy->Close();
        // Deleting the copy means each case starts without one.
        copy->DeleteTable();
    }
}

TEST_F(TableOperationsTest, CopyTableRefusesAnExistingTableUnlessOverwritingAndReturnsToItsRecord) {
    memoryTables_.push_back("FilmsCopy");
    auto films = MakeTable("Films");
    TQORCopyTableOptions options;
    options.DestTableName = "FilmsCopy";
    // Overwrite is off by default, so the first copy succeeds and a second copy to the same name
    // raises 30448.
    films->CopyTable(options);
    EXPECT_QOR_ERROR(30448, films->CopyTable(options));
    options.DestDatabaseFile = "MEMORY";
    films->CopyTable(options);
    // The MEMORY database refuses an existing table with a different code, 10515.
    EXPECT_QOR_ERROR(10515, films->CopyTable(options));

    // Overwriting takes the table's records as they are now; the table stays on its record.
    films->SetIndexName("ByTitle");
    films->Open();
    // In ByTitle order, Next moves from Alpha to Beta, whose Rating goes from 7 to 9.
    films->Next();
    films->Edit();
    films->FieldByName("Rating").SetAsInteger(9);
    films->Post();
    int started = 0, ended = 0;
    std::vector<int> percents;
    films->BeforeCopy = [&](TQORTable&) { ++started; };
    films->AfterCopy = [&](TQORTable&) { ++ended; };
    films->OnCopyProgress = [&](TQORTable&, int percent, bool&) { percents.push_back(percent); };
    // Back to the source's own database, replacing the copy made at the start.
    options.DestDatabaseFile = "";
    options.Overwrite = true;
    // Progress is reported within 20 to 80 rather than 0 to 100.
    options.ProgressFrom = 20;
    options.ProgressTo = 80;
    films->CopyTable(options);
    EXPECT_TRUE(films->Active());
    // The open table is still open afterwards and still on Beta.
    EXPECT_EQ(films->FieldByName("Title").AsString(), "Beta");
    // Beta is the copy's second row and Rating its fourth column: the copy has the posted 9.
    EXPECT_EQ(ReadFilms("FilmsCopy")[1][3], "9");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.front(), 20);
    EXPECT_LE(percents.back(), 80);

    // A stop ends the copy: raised, or logged when errors are collected.
    films->OnCopyProgress = [](TQORTable&, int percent, bool& stop) { stop = percent >= 50; };
    // Without error collection the stop raises 10500.
    EXPECT_QOR_ERROR(10500, films->CopyTable(options));
    options.CollectErrors = true;
    // With collection the same stop ends the copy without raising; only the stop is logged, and
    // fewer than three records are copied.
    const TQORCopyTableResult stopped = films->CopyTable(options);
    EXPECT_EQ(stopped.ErrorLog, "Terminated by User.\n");
    EXPECT_LT(stopped.RecordsCopied, 3);
}

TEST_F(TableOperationsTest, CopyingATableOntoItselfIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* destination;
        std::string file;
        bool overwrite;
        bool collect;
    };
    // The same name in another case and the source's own file named by its path also count as the
    // same table; Overwrite does not change that.
    const Case cases[] = {
        {"Films", "", false, false},
        {"FILMS", "", true, false},
        {"Films", dir_.File("films.QOR"), true, false},
        {"films", dir_.File("films.QOR"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination + std::string(" ") + c.file);
        auto films = MakeTable("Films");
        TQORCopyTableOptions options;
        options.DestTableName = c.destination;
        options.DestDatabaseFile = c.file;
        options.Overwrite = c.overwrite;
        options.CollectErrors = c.collect;
        // With errors collected, the refusal is logged as the 30447 error instead of raised.
        if (c.collect) {
            const TQORCopyTableResult result = films->CopyTable(options);
            EXPECT_EQ(result.ErrorLog,
                      "Cannot copy table 'films.Films' into it self - Native error: 30447\n");
        } else {
            EXPECT_QOR_ERROR(30447, films->CopyTable(options));
        }
        // Films is intact and no other table was made.
        EXPECT_EQ(ReadFilms(), kFilms);
        EXPECT_EQ(TableNames(), std::vector<std::string>{"Films"});
    }
    // The same name in the in-memory database is another table.
    memoryTables_.push_back("Films");
    auto films = MakeTable("Films");
    TQORCopyTableOptions options;
    options.DestTableName = "Films";
    options.DestDatabaseFile = "MEMORY";
    // Films in MEMORY is a separate table, so all three records copy into it.
    EXPECT_EQ(films->CopyTable(options).RecordsCopied, 3);
}

// Where a table's cursor fails: the records at some sequence numbers cannot be read, and unless
// the cursor can be positioned past them, it is stuck there; one field of some records cannot be
// copied.
struct TDamage {
    // Sequence numbers, counted from 1, whose records cannot be read.
    std::vector<std::int64_t> unreadable;
    bool stuck = false;
    // -1 matches no field number, so by default every field copies.
    std::int32_t brokenField = -1;
    std::vector<std::int64_t> broken;
};

// Linear search; the lists hold at most a few numbers.
bool Among(const std::vector<std::int64_t>& numbers, std::int64_t recNo) {
    return std::find(numbers.begin(), numbers.end(), recNo) != numbers.end();
}

// A local cursor that fails where its TDamage says, so the copy's error handling can be exercised
// on the real Films table.
class TDamagedCursor : public TQORLocalCursor {
public:
    TDamagedCursor(TQORLocalSession& session, const std::string& tableName, TDamage damage)
        : TQORLocalCursor(session, tableName), damage_(std::move(damage)) {}

    TQORGetRecordResult GetRecord(TQORGetRecordMode mode) override {
        // The position from before the read is kept, so a stuck cursor can return to it.
        const TQORCursorPosition before = SavePosition();
        const TQORGetRecordResult result = TQORLocalCursor::GetRecord(mode);
        // Only a successful read of an unreadable record fails; without stuck, the cursor is
        // already on that record, so the next read goes past it.
        if (result == grrFound && Among(damage_.unreadable, GetRecNo())) {
            // When stuck, the cursor goes back, so every later read meets the same record again.
            if (damage_.stuck) RestorePosition(before);
            throw EQORException(10026);
        }
        return result;
    }
    void SetRecNo(std::int64_t recNo) override {
        // When stuck, every positioning call is ignored, so the copy cannot jump past the bad
        // record.
        if (damage_.stuck) return;
        // Without stuck, landing directly on an unreadable record fails too.
        if (Among(damage_.unreadable, recNo)) throw EQORException(10026);
        TQORLocalCursor::SetRecNo(recNo);
    }
    void CopyFieldValue(std::int32_t fieldNo, bool projected, TQORCursor& destination,
                        std::int32_t destinationFieldNo) override {
        // Only the broken field fails, and only in the records listed in broken; every other value
        // copies.
        if (fieldNo == damage_.brokenField && Among(damage_.broken, GetRecNo())) throw EQORException(10026);
        TQORLocalCursor::CopyFieldValue(fieldNo, projected, destination, destinationFieldNo);
    }

private:
    TDamage damage_;
};

class TDamagedTable : public TQORTable {
public:
    // The damaged table always reads Films in the films database.
    explicit TDamagedTable(TDamage damage) : damage_(std::move(damage)) {
        SetDatabaseName("films");
        SetTableName("Films");
    }

protected:
    std::unique_ptr<TQORLocalCursor> NewCursor(TQORLocalSession& session,
                                               const std::string& tableName) override {
        // damage_ is copied into each cursor, so every cursor the table opens fails the same way.
        return std::make_unique<TDamagedCursor>(session, tableName, damage_);
    }

private:
    TDamage damage_;
};

TEST_F(TableOperationsTest, CollectingErrorsSkipsUnreadableRecordsAndStopsWhereTheCursorIsStuck) {
    struct Case {
        std::vector<std::int64_t> damaged;
        bool stuck;
        std::int64_t copied;
        std::vector<std::int64_t> skipped;
    };
    // Records 1 to 3 are Alpha, Beta and Gamma; when stuck at 2, the copy stops there, so Gamma is
    // neither copied nor counted as skipped.
    const Case cases[] = {
        {{2}, false, 2, {2}},
        {{2, 3}, false, 1, {2, 3}},
        {{3}, false, 2, {3}},
        {{2}, true, 1, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.damaged) + (c.stuck ? " stuck" : ""));
        // Only the first two fields are given, so brokenField stays -1 and no field fails.
        TDamagedTable films({c.damaged, c.stuck});
        TQORCopyTableOptions options;
        options.DestTableName = "FilmsCopy";
        options.Overwrite = true;
        // Without collection, the first unreadable record raises 10026 and ends the copy.
        EXPECT_QOR_ERROR(10026, films.CopyTable(options));
        options.CollectErrors = true;
        const TQORCopyTableResult result = films.CopyTable(options);
        EXPECT_EQ(result.RecordsCopied, c.copied);
        EXPECT_EQ(result.RecordsSkipped, static_cast<std::int64_t>(c.skipped.size()));
        std::string expected;
        // Each skipped record adds one line to the log, naming its sequence number.
        for (std::int64_t recordNo : c.skipped)
            expected += "Error copying table \"Films\". Record #" + std::to_string(recordNo) +
                        " was not imported due to error: Cannot retreive record - Native error: 10026\n";
        EXPECT_EQ(result.ErrorLog, expected);
        // The copy holds only the records counted as copied.
        EXPECT_EQ(ReadFilms("FilmsCopy").size(), static_cast<std::size_t>(c.copied));
    }
}

// ---------------------------------------------------------------- importing

TEST_F(TableOperationsTest, ImportFromATableTakesItsDefinitionsAndRecords) {
    auto films = MakeTable("Films");
    films->Open();
    // The source is left on its last record, Gamma, to show the import does not move it.
    films->Last();
    auto imported = MakeTable("Imported");
    // A filter on the target that would hide Alpha and Gamma; the import turns it off.
    imported->SetFilterText("Year > 2000");
    imported->SetFiltered(true);
    std::string log;
    int progressCalls = 0;
    imported->OnImportProgress = [&](TQORTable&, int, bool&) { ++progressCalls; };
    imported->ImportTable(*films, log);
    EXPECT_EQ(log, "");
    EXPECT_FALSE(imported->Filtered());
    EXPECT_TRUE(imported->Active());
    EXPECT_EQ(Read(*imported, kFilmColumns), kFilms);
    // The imported index keeps the primary option, and Year keeps its smallint type.
    EXPECT_EQ(imported->IndexDefs().Find("ByTitle").Options(), static_cast<TIndexOptions>(ixPrimary));
    EXPECT_EQ(imported->FieldByName("Year").DataType(), ftSmallint);
    EXPECT_GT(progressCalls, 0);
    // The source is where it was.
    EXPECT_EQ(films->FieldByName("Title").AsString(), "Gamma");
}

TEST_F(TableOperationsTest, ImportFromAnotherKindOfDatasetLogsWhatItCannotTake) {
    // Title is required, so the second stored record, which has no Title, cannot be imported.
    TTestDataSet source({{"Title", ftString, 20, true}, {"Year", ftInteger}});
    source.SetName("Source");
    source.Open();
    source.AddStoredRecord({"Alpha", "1999"});
    source.AddStoredRecord({std::nullopt, "2001"});
    source.AddStoredRecord({"Gamma", std::nullopt});
    TIndexDefs indexes;
    // A primary index with no name is imported under the name idxPrimaryKey.
    indexes.Add("", "Title", ixPrimary);
    // An index with no fields is skipped, and the log says so.
    indexes.Add("NoFields", "", 0);
    auto imported = MakeTable("Imported");
    std::string log;
    // The index list is passed in, since this dataset has none of its own.
    imported->ImportTable(source, log, &indexes);
    EXPECT_EQ(log.rfind("Cannot import index 'NoFields'. Index type is not supported, index skipped\n"
                        "Error copying table \"Source\". Record #2 was not imported due to error: ",
                        0),
              0u)
        << log;
    // The second record is missing; Gamma's missing Year stays NULL.
    EXPECT_EQ(Read(*imported, {"Title", "Year"}), (Rows{{"Alpha", "1999"}, {"Gamma", "-"}}));
    EXPECT_EQ(imported->IndexDefs().Find("idxPrimaryKey").Fields(), "Title");
    // The source was open before the import and is still open after it.
    EXPECT_TRUE(source.Active());

    // A table that cannot be made is logged as such.
    TTestDataSet unnamed({{"", ftString, 20}});
    auto failed = MakeTable("Failed");
    log.clear();
    failed->ImportTable(unnamed, log);
    EXPECT_EQ(log.rfind("Error importing table. Cannot create table due to error: Missing field name.", 0),
              0u)
        << log;
    // A failed create leaves no table behind.
    EXPECT_FALSE(failed->Exists());
    // A source that was closed is closed again.
    EXPECT_FALSE(unnamed.Active());
}

TEST_F(TableOperationsTest, CollectingErrorsWritesAFieldThatCannotBeCopiedAsNull) {
    // Field 1, which the log calls Year, fails in record 2, Beta.
    TDamagedTable films({{}, false, 1, {2}});
    TQORCopyTableOptions options;
    options.DestTableName = "FilmsCopy";
    options.Overwrite = true;
    // Without collection, the broken field raises and ends the copy.
    EXPECT_QOR_ERROR(10026, films.CopyTable(options));
    options.CollectErrors = true;
    const TQORCopyTableResult result = films.CopyTable(options);
    // With collection, the record is still copied with that field NULL, so all three records count
    // and one field is nulled.
    EXPECT_EQ(result.RecordsCopied, 3);
    EXPECT_EQ(result.FieldsNulled, 1);
    EXPECT_EQ(result.ErrorLog,
              "Error copying table \"Films\". Record #2, field 'Year' was copied with Null value due "
              "to error: Cannot retreive record - Native error: 10026\n");
    Rows expected = kFilms;
    // Beta's Year is NULL in the copy; every other value matches kFilms.
    expected[1][1] = "-";
    EXPECT_EQ(ReadFilms("FilmsCopy"), expected);
}

TEST_F(TableOperationsTest, ColumnsWithoutFieldObjectsAreRefusedByCopyAndLoggedByImport) {
    TComponent form;
    auto films = MakeTable("Films");
    // The form owns the Title field object; Year, Notes and Rating get none.
    auto* title = new TStringField(&form, 10);
    title->SetFieldName("Title");
    title->SetDataSet(films.get());
    TQORCopyTableOptions options;
    options.DestTableName = "FilmsCopy";
    try {
        // CopyTable must raise here; reaching the next line fails the test.
        films->CopyTable(options);
        ADD_FAILURE() << "a table without all its field objects was copied";
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 20297);
        // The message names Year, the first column without a field object.
        EXPECT_EQ(e.Text(), "Cannot copy table \"Films\". Field object for field \"Year\" is not created.");
    }
    // The refusal leaves the table closed and makes no copy.
    EXPECT_FALSE(films->Active());
    EXPECT_EQ(TableNames(), std::vector<std::string>{"Films"});

    // Opening works with only the Title field object.
    films->Open();
    auto imported = MakeTable("Imported");
    std::string log;
    // The import logs each column without a field object and imports only Title.
    imported->ImportTable(*films, log);
    std::string expected;
    for (const char* column : {"Year", "Notes", "Rating"})
        expected +=
            "Error copying table \"Films\". Field '" + std::string(column) + "' type is not supported\n";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Read(*imported, kFilmColumns),
              (Rows{{"Alpha", "-", "-", "-"}, {"Beta", "-", "-", "-"}, {"Gamma", "-", "-", "-"}}));
}

} // namespace
