// The dataset over a local cursor, on a catalogue database of a few hundred entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/QORBLOBStream.h"
#include "components/QORCatalogueDatabase.h"
#include "components/QORDataSet.h"
#include "components/QORDatabase.h"
#include "components/QOREngineError.h"
#include "components/QORSession.h"
#include "engine/core/QORRecordBuffer.h"
#include "platform/dataset/QORApplicationErrors.h"
#include "platform/dataset/QORField.h"
#include "platform/os/QORCaseMapping.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"

namespace {

// A dataset on one table of its database, in the order of IndexName (storage order when empty).
class TTableDataSet : public TQORDataSet {
public:
    // An empty index name keeps storage order. The dataset is named "Titles", the prefix carried
    // by the error messages checked below.
    explicit TTableDataSet(std::string databaseName, std::string indexName = {},
                           std::string tableName = kQORCatalogueTableName)
        : tableName_(std::move(tableName)), indexName_(std::move(indexName)) {
        SetName("Titles");
        SetDatabaseName(databaseName);
    }
    // Closing here closes each test's dataset when it leaves scope.
    ~TTableDataSet() override { Close(); }

protected:
    // Builds the cursor on the session of the database the dataset is bound to, opens its table,
    // and switches to an index only when one was named.
    std::unique_ptr<TQORLocalCursor> CreateCursor() override {
        auto cursor = std::make_unique<TQORLocalCursor>(*Database()->Handle(), tableName_);
        cursor->OpenTable(nullptr, nullptr, nullptr);
        if (!indexName_.empty()) cursor->SetIndexName(indexName_);
        return cursor;
    }

private:
    std::string tableName_;
    std::string indexName_;
};

// One catalogue entry as the test writes it: most of the 32 columns stay NULL.
struct Entry {
    std::string title;
    std::optional<std::string> category;
    std::optional<bool> marked;
    std::optional<std::string> summary;
};

// Multiplying by 7 modulo 300 visits each number from 0 to 299 exactly once, since 7 and 300 share
// no factor, so all titles differ. Odd numbers get a lowercase "film": i = 1 gives n = 7 and "film
// 007", i = 2 gives n = 14 and "Film 014". The category is Comedy when i % 3 is 0, Drama when it
// is 1 and NULL when it is 2. The mark is true when i % 4 is 0, NULL when it is 3 and false
// otherwise. Every fifth entry has a summary.
Entry MakeEntry(int i) {
    // Titles go in out of order and in mixed letter case, so that storage order, title order and
    // case-sensitive order all differ.
    const int n = (i * 7) % 300;
    Entry entry;
    entry.title = (n % 2 ? "film " : "Film ") + std::string(n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n);
    if (i % 3 != 2) entry.category = i % 3 ? "Drama" : "Comedy";
    if (i % 4 != 3) entry.marked = i % 4 == 0;
    if (i % 5 == 0) entry.summary = "Summary of " + entry.title;
    return entry;
}

// Append puts the dataset into insert state. Fields the entry leaves absent are not touched and
// stay NULL, and Post stores the record.
void Append(TDataSet& dataSet, const Entry& entry) {
    dataSet.Append();
    dataSet.FieldByName("Title").SetAsString(entry.title);
    if (entry.category) dataSet.FieldByName("Category").SetAsString(*entry.category);
    if (entry.marked) dataSet.FieldByName("Marked").SetAsBoolean(*entry.marked);
    if (entry.summary) dataSet.FieldByName("Summary").SetAsString(*entry.summary);
    dataSet.Post();
}

// Walks from First until Eof, so the list follows the dataset's current order and any active
// filter.
std::vector<std::string> Titles(TDataSet& dataSet) {
    std::vector<std::string> titles;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        titles.push_back(dataSet.FieldByName("Title").AsString());
    return titles;
}

// Returns the code of an engine error thrown by body, or 0 when body finishes; other exceptions
// pass through.
int EngineCode(const std::function<void()>& body) {
    try {
        body();
    } catch (const EQOREngineError& e) {
        return e.Code();
    }
    return 0;
}

class DataSetCoreTest : public ::testing::Test {
protected:
    static constexpr int kEntries = 300;

    // Each test starts on a new catalogue in its own temporary folder, filled in storage order
    // with entries i = 0, 1, and so on. entries_ keeps them by the same index, so entries_[k] is
    // the record stored k-th. The filler dataset closes when it leaves scope.
    void SetUp() override {
        path_ = dir_.File(kQORCatalogueFileName);
        QORCreateCatalogueDatabase(path_);
        database_ = MakeDatabase("videos", "");
        TTableDataSet filler("videos");
        filler.Open();
        for (int i = 0; i < kEntries; ++i) {
            entries_.push_back(MakeEntry(i));
            Append(filler, entries_.back());
        }
    }
    void TearDown() override { database_.reset(); }

    // Each database made here points at the fixture's file and has MultiUser set, including the
    // one the child process makes under the session "Other".
    std::unique_ptr<TQORDatabase> MakeDatabase(const std::string& name, const std::string& session) {
        auto database = std::make_unique<TQORDatabase>();
        database->SetSessionName(session);
        database->SetDatabaseName(name);
        database->SetDatabaseFileName(path_);
        database->MultiUser = true;
        return database;
    }
    std::vector<std::string> StoredTitles() const {
        std::vector<std::string> titles;
        for (const Entry& entry : entries_)
            titles.push_back(entry.title);
        return titles;
    }

    TQORTempDir dir_;
    std::string path_;
    std::unique_ptr<TQORDatabase> database_;
    std::vector<Entry> entries_;
};

TEST_F(DataSetCoreTest, BrowsesInStorageAndIndexOrderBothWays) {
    TTableDataSet storage("videos");
    storage.Open();
    EXPECT_EQ(storage.RecordCount(), kEntries);
    EXPECT_EQ(Titles(storage), StoredTitles());
    // Field values of each kind come back as written, NULLs as NULL.
    storage.First();
    // MoveBy(5) from the first record lands on the sixth, and RecNo counts from 1.
    storage.MoveBy(5);
    const Entry& fifth = entries_[5];
    EXPECT_EQ(storage.RecNo(), 6);
    EXPECT_EQ(storage.FieldByName("Title").AsString(), fifth.title);
    EXPECT_EQ(storage.FieldByName("Category").IsNull(), !fifth.category);
    EXPECT_EQ(storage.FieldByName("Marked").IsNull(), !fifth.marked);
    EXPECT_EQ(storage.FieldByName("Summary").AsString(), fifth.summary.value_or(""));
    EXPECT_TRUE(storage.FieldByName("Director").IsNull());

    TTableDataSet byTitle("videos", "ByTitle");
    byTitle.Open();
    std::vector<std::string> expected = StoredTitles();
    // The expected order lowercases both titles before comparing, so "film 001" sorts between
    // "Film 000" and "Film 002".
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return TQORCaseMapping::Lower(a) < TQORCaseMapping::Lower(b);
    });
    EXPECT_EQ(Titles(byTitle), expected);
    std::vector<std::string> backwards;
    // Walking back from Last until Bof and then reversing must give the same order.
    for (byTitle.Last(); !byTitle.Bof(); byTitle.Prior())
        backwards.push_back(byTitle.FieldByName("Title").AsString());
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    EXPECT_TRUE(byTitle.FieldByName("Title").IsIndexField());
    EXPECT_FALSE(byTitle.FieldByName("Category").IsIndexField());
    // SetRecNo also counts from 1, so record 120 holds expected[119].
    byTitle.SetRecNo(120);
    EXPECT_EQ(byTitle.RecNo(), 120);
    EXPECT_EQ(byTitle.FieldByName("Title").AsString(), expected[119]);
}

TEST_F(DataSetCoreTest, BookmarksReturnToTheirRecordsAndCompareInOrder) {
    TTableDataSet dataSet("videos", "ByTitle");
    dataSet.Open();
    dataSet.SetRecNo(40);
    const TBookmark early = dataSet.GetBookmark();
    const std::string earlyTitle = dataSet.FieldByName("Title").AsString();
    ASSERT_EQ(early.size(), 7u);
    dataSet.SetRecNo(200);
    const TBookmark late = dataSet.GetBookmark();
    dataSet.Last();
    dataSet.GotoBookmark(early);
    EXPECT_EQ(dataSet.FieldByName("Title").AsString(), earlyTitle);
    EXPECT_EQ(dataSet.RecNo(), 40);
    EXPECT_EQ(dataSet.CompareBookmarks(early, late), -1);
    EXPECT_EQ(dataSet.CompareBookmarks(late, early), 1);
    EXPECT_EQ(dataSet.CompareBookmarks(early, early), 0);
    // An empty bookmark sorts after a record's bookmark, whichever side of the comparison it is
    // on.
    EXPECT_EQ(dataSet.CompareBookmarks({}, early), 1);
    EXPECT_EQ(dataSet.CompareBookmarks(early, {}), -1);
    EXPECT_TRUE(dataSet.BookmarkValid(late));
    // Checking bookmarks leaves the dataset where it was.
    EXPECT_EQ(dataSet.RecNo(), 40);
    // Deleting the record at position 40 makes its bookmark invalid.
    dataSet.Delete();
    EXPECT_FALSE(dataSet.BookmarkValid(early));
    EXPECT_EQ(dataSet.RecordCount(), kEntries - 1);
}

TEST_F(DataSetCoreTest, EditPostCancelAndDeleteChangeTheStoredRecords) {
    TTableDataSet dataSet("videos");
    dataSet.Open();
    dataSet.First();
    dataSet.MoveBy(10); // entry 10: a summary, category "Drama", marked unset
    // Entry 10 has n = 70, so its title is "Film 070".
    ASSERT_TRUE(entries_[10].summary);
    const std::string title = entries_[10].title;

    // A memo written through its stream and then cancelled stays as it was, as does a field.
    dataSet.Edit();
    {
        // The stream writes the memo into the edit buffer, and the inner block ends the stream
        // before the field is read back.
        auto stream = dataSet.CreateBlobStream(dataSet.FieldByName("Summary"), TBlobStreamMode::Write);
        stream->Write("changed", 7);
    }
    dataSet.FieldByName("Category").SetAsString("Western");
    EXPECT_EQ(dataSet.FieldByName("Summary").AsString(), "changed");
    // Cancel drops both the streamed memo and the changed field and restores the stored values.
    dataSet.Cancel();
    EXPECT_EQ(dataSet.FieldByName("Summary").AsString(), *entries_[10].summary);
    EXPECT_EQ(dataSet.FieldByName("Category").AsString(), "Drama");

    // Posted, the memo and the field keep their new values, also for another dataset.
    dataSet.Edit();
    dataSet.FieldByName("Summary").SetAsString("A new summary");
    dataSet.FieldByName("Category").SetAsString("Western");
    dataSet.FieldByName("Marked").SetAsBoolean(true);
    dataSet.Post();
    // A second dataset with a cursor of its own reads the posted values from the table.
    TTableDataSet other("videos");
    other.Open();
    ASSERT_TRUE(other.Locate("Title", title, {}));
    EXPECT_EQ(other.FieldByName("Summary").AsString(), "A new summary");
    EXPECT_EQ(other.FieldByName("Category").AsString(), "Western");
    EXPECT_TRUE(other.FieldByName("Marked").AsBoolean());
    other.Close();

    // Post and Cancel outside editing.
    try {
        dataSet.Post();
        ADD_FAILURE() << "Post in browse state";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Titles: Dataset not in edit or insert mode");
    }
    // Cancel in browse state raises nothing and leaves the state as it was.
    dataSet.Cancel();
    EXPECT_EQ(dataSet.State(), TDataSetState::Browse);

    // An appended record counts and can be found; a deleted one is gone.
    Append(dataSet, {"Zulu", "War", true, "Long"});
    EXPECT_EQ(dataSet.RecordCount(), kEntries + 1);
    ASSERT_TRUE(dataSet.Locate("Title", title, {}));
    dataSet.Delete();
    EXPECT_EQ(dataSet.RecordCount(), kEntries);
    EXPECT_FALSE(dataSet.Locate("Title", title, {}));
    EXPECT_TRUE(dataSet.Locate("Title", "Zulu", {}));
    EXPECT_EQ(dataSet.FieldByName("Summary").AsString(), "Long");
}

TEST_F(DataSetCoreTest, InsertStateAnswersNoRecordNumberAndCancelsCleanly) {
    TTableDataSet dataSet("videos");
    dataSet.Open();
    dataSet.SetRecNo(3);
    // While the new record is unposted, RecNo answers -1. Cancel returns to record 3 and stores
    // nothing.
    dataSet.Insert();
    EXPECT_EQ(dataSet.RecNo(), -1);
    dataSet.FieldByName("Title").SetAsString("Never stored");
    dataSet.Cancel();
    EXPECT_EQ(dataSet.RecNo(), 3);
    EXPECT_EQ(dataSet.RecordCount(), kEntries);
    // A required field left empty is refused before it reaches the engine.
    dataSet.Append();
    // The failed Post keeps the dataset in insert state. Close then discards the pending record,
    // and a closed dataset counts 0 records.
    EXPECT_THROW(dataSet.Post(), EDatabaseError);
    EXPECT_EQ(dataSet.State(), TDataSetState::Insert);
    dataSet.Close();
    EXPECT_EQ(dataSet.RecordCount(), 0);
}

TEST_F(DataSetCoreTest, LocateAndLookupIgnoreCaseAndMatchPrefixesWhenAsked) {
    TTableDataSet dataSet("videos", "ByTitle");
    // Locate on a dataset that is not open raises engine code 10271.
    EXPECT_QOR_ERROR(10271, dataSet.Locate("Title", "Film 007", {}));
    dataSet.Open();
    struct Case {
        std::string key;
        TLocateOptions options;
        std::optional<std::string> found;
    };
    // "Film 13" as a prefix matches titles 130 to 139, and the first in title order is "Film 130";
    // without PartialKey no title equals it. Each search starts from the last record and still
    // finds the first match in index order.
    const Case cases[] = {
        {"Film 006", {}, "Film 006"},
        {"film 006", {}, std::nullopt},
        {"film 006", {.CaseInsensitive = true}, "Film 006"},
        {"Film 13", {.PartialKey = true}, "Film 130"},
        {"FILM 13", {.CaseInsensitive = true, .PartialKey = true}, "Film 130"},
        {"Film 13", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dataSet.Last();
        EXPECT_EQ(dataSet.Locate("Title", c.key, c.options), c.found.has_value());
        if (c.found) {
            EXPECT_EQ(dataSet.FieldByName("Title").AsString(), *c.found);
        }
    }
    // Two key fields; Lookup answers without moving.
    dataSet.First();
    const Entry& entry = entries_[0];
    // Entry 0 is "Film 000" in Comedy. The two keys come as one variant array, in the order of the
    // field list.
    EXPECT_TRUE(dataSet.Locate("Category;Title", TVariant(std::vector<TVariant>{*entry.category, entry.title}), {}));
    dataSet.First();
    const Entry& looked = entries_[21];
    ASSERT_TRUE(looked.category);
    // Entry 21 is "film 147" in Comedy. Entry 20 has no category because 20 % 3 is 2, so its
    // Lookup is NULL, like the Lookup of a missing title.
    EXPECT_EQ(dataSet.Lookup("Title", looked.title, "Category").AsString(), *looked.category);
    EXPECT_TRUE(dataSet.Lookup("Title", entries_[20].title, "Category").IsNull()); // no category
    EXPECT_TRUE(dataSet.Lookup("Title", "No such film", "Category").IsNull());
    // Lookup leaves the dataset on the first record, where First put it.
    EXPECT_EQ(dataSet.RecNo(), 1);
}

TEST_F(DataSetCoreTest, FiltersCountAndNumberTheVisibleRecords) {
    TTableDataSet dataSet("videos");
    dataSet.Open();
    std::vector<std::string> marked;
    for (const Entry& entry : entries_)
        if (entry.marked.value_or(false)) marked.push_back(entry.title);

    // The marked entries are those whose i is a multiple of 4: 75 of the 300.
    dataSet.SetFilterText("Marked = TRUE");
    EXPECT_EQ(dataSet.RecordCount(), kEntries); // not Filtered yet
    dataSet.SetFiltered(true);
    EXPECT_EQ(dataSet.RecordCount(), static_cast<int>(marked.size()));
    EXPECT_EQ(Titles(dataSet), marked);
    int expectedNo = 0;
    // RecNo numbers only the visible records, 1 to 75.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        EXPECT_EQ(dataSet.RecNo(), ++expectedNo);

    // OnFilterRecord narrows further; an empty filter text leaves only the event.
    dataSet.SetOnFilterRecord([](TDataSet& d, bool& accept) {
        accept = !d.FieldByName("Summary").IsNull();
    });
    // Marked and with a summary means i is a multiple of both 4 and 5, which leaves 15 entries.
    std::vector<std::string> markedWithSummary;
    for (const Entry& entry : entries_)
        if (entry.marked.value_or(false) && entry.summary) markedWithSummary.push_back(entry.title);
    EXPECT_EQ(Titles(dataSet), markedWithSummary);
    dataSet.SetOnFilterRecord(nullptr);
    // With the event removed and the filter text empty, Filtered stays set, yet every record
    // shows.
    dataSet.SetFilterText("");
    EXPECT_TRUE(dataSet.Filtered());
    EXPECT_EQ(dataSet.RecordCount(), kEntries);
    EXPECT_EQ(Titles(dataSet), StoredTitles());

    // A case-insensitive filter.
    dataSet.SetFilterOptions({.CaseInsensitive = true});
    // With the CaseInsensitive option, 'drama' matches the 100 entries stored as "Drama", those
    // with i % 3 == 1.
    dataSet.SetFilterText("Category = 'drama'");
    EXPECT_EQ(dataSet.RecordCount(),
              std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.category == "Drama"; }));
}

TEST_F(DataSetCoreTest, AFilterEventThatThrowsHidesItsRecordAndReachesTheCaller) {
    TTableDataSet dataSet("videos");
    dataSet.Open();
    // Even with an application handler installed, the error goes to the caller, not to it.
    int handled = 0;
    QORSetApplicationErrorHandler([&](std::exception_ptr) { ++handled; });
    // The guard removes the application handler when the test ends, even if an assertion returns
    // early.
    struct TRemoveHandler {
        ~TRemoveHandler() { QORSetApplicationErrorHandler(nullptr); }
    } removeHandler;
    const std::string failing = entries_[1].title;
    int calls = 0, callsAfterFailure = 0;
    bool failed = false;
    dataSet.SetOnFilterRecord([&](TDataSet& d, bool&) {
        ++calls;
        if (failed) ++callsAfterFailure;
        if (d.FieldByName("Title").AsString() == failing) {
            failed = true;
            throw std::runtime_error("handler failed");
        }
    });
    // Each operation that tests the failing record raises the handler's error; within that
    // operation no further record reaches the handler.
    EXPECT_THROW(dataSet.SetFiltered(true), std::runtime_error);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(callsAfterFailure, 0);
    // Counting the visible records runs the handler over the failing record again, so it throws as
    // well.
    EXPECT_THROW(dataSet.RecordCount(), std::runtime_error);
    EXPECT_EQ(handled, 0);
    // A handler that hides the record instead of failing leaves the others.
    dataSet.SetOnFilterRecord([&](TDataSet& d, bool& accept) { accept = d.FieldByName("Title").AsString() != failing; });
    std::vector<std::string> expected = StoredTitles();
    // The failing title belongs to entries_[1], the second stored record.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(Titles(dataSet), expected);
    EXPECT_EQ(dataSet.RecordCount(), kEntries - 1);
}

TEST_F(DataSetCoreTest, EventsFireInTheFrameworksOrder) {
    TTableDataSet dataSet("videos");
    std::vector<std::string> events;
    // Each handler appends its event name; events is captured by reference and name by value.
    const auto record = [&](const char* name) { return [&events, name](TDataSet&) { events.push_back(name); }; };
    dataSet.BeforeOpen = record("BeforeOpen");
    dataSet.AfterOpen = record("AfterOpen");
    dataSet.BeforeScroll = record("BeforeScroll");
    dataSet.AfterScroll = record("AfterScroll");
    dataSet.BeforeEdit = record("BeforeEdit");
    dataSet.AfterEdit = record("AfterEdit");
    dataSet.BeforePost = record("BeforePost");
    dataSet.AfterPost = record("AfterPost");
    dataSet.BeforeInsert = record("BeforeInsert");
    dataSet.AfterInsert = record("AfterInsert");
    dataSet.OnNewRecord = record("OnNewRecord");
    dataSet.BeforeCancel = record("BeforeCancel");
    dataSet.AfterCancel = record("AfterCancel");
    dataSet.BeforeDelete = record("BeforeDelete");
    dataSet.AfterDelete = record("AfterDelete");
    dataSet.BeforeClose = record("BeforeClose");
    dataSet.AfterClose = record("AfterClose");

    dataSet.Open();
    dataSet.Edit();
    dataSet.FieldByName("Category").SetAsString("Horror");
    dataSet.Post();
    dataSet.Append();
    dataSet.Cancel();
    ASSERT_TRUE(dataSet.Locate("Title", entries_[4].title, {}));
    dataSet.Delete();
    dataSet.Close();
    // Edit and Post fire no scroll events. Append scrolls before OnNewRecord and again after
    // AfterInsert. Cancel and the following Locate together add one scroll pair. Delete scrolls
    // between BeforeDelete and AfterDelete and again after it. Close fires no scroll events.
    const std::vector<std::string> expected = {
        "BeforeOpen",   "AfterOpen",   "AfterScroll",  "BeforeEdit",   "AfterEdit",   "BeforePost",
        "AfterPost",    "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
        "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll",  "BeforeDelete", "BeforeScroll",
        "AfterDelete",  "AfterScroll", "BeforeClose",  "AfterClose"};
    EXPECT_EQ(events, expected);
}

TEST_F(DataSetCoreTest, DefinitionsAndMisuseGiveTheirMessages) {
    TTableDataSet dataSet("videos");
    dataSet.Open();
    const TFieldDefs& defs = dataSet.FieldDefs();
    // Title is a required string of size 50, while the memo reports size 0 and is not required.
    ASSERT_EQ(defs.Count(), 32);
    EXPECT_EQ(defs[0].Name(), "Title");
    EXPECT_EQ(defs[0].DataType(), ftString);
    EXPECT_EQ(defs[0].Size(), 50);
    EXPECT_TRUE(defs[0].Required());
    const TFieldDef& summary = defs[defs.IndexOf("Summary")];
    EXPECT_EQ(summary.DataType(), ftMemo);
    EXPECT_EQ(summary.Size(), 0);
    EXPECT_FALSE(summary.Required());
    EXPECT_EQ(defs[defs.IndexOf("Marked")].DataType(), ftBoolean);
    // A read-only dataset refuses changes with the engine's codes.
    dataSet.SetReadOnly(true);
    EXPECT_THROW(dataSet.Edit(), EDatabaseError);
    EXPECT_QOR_ERROR(10107, dataSet.CreateBlobStream(dataSet.FieldByName("Summary"), TBlobStreamMode::Write));
    dataSet.SetReadOnly(false);
    // A stream for writing needs edit or insert state.
    EXPECT_QOR_ERROR(10111, dataSet.CreateBlobStream(dataSet.FieldByName("Summary"), TBlobStreamMode::Write));
    // Setting field data in browse state is refused with 10007.
    EXPECT_QOR_ERROR(10007, dataSet.SetFieldData(dataSet.FieldByName("Title"), "x"));
    dataSet.Close();
    // RecNo on a closed dataset raises 10282.
    EXPECT_QOR_ERROR(10282, dataSet.RecNo());

    // A blank database name fails in Open, and the message carries the dataset's name.
    TTableDataSet blank("");
    try {
        blank.Open();
        ADD_FAILURE() << "opened without a database name";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Titles: DatabaseName property is blank");
    }
    // A plain dataset that builds no cursor fails to open with 20001. It stays inactive and leaves
    // the database's use count at 0.
    TQORDataSet noCursor;
    noCursor.SetDatabaseName("videos");
    EXPECT_QOR_ERROR(20001, noCursor.Open());
    EXPECT_FALSE(noCursor.Active());
    EXPECT_EQ(database_->UseCount(), 0);
}

TEST_F(DataSetCoreTest, DatesAndTimesPassInTheFrameworksFormsAndKeepTheEnginesInTheRecord) {
    {
        // The lambda opens database_ and yields its session, on which the table Times is created.
        // The block ends the creating cursor before a dataset opens the table.
        TQORLocalSession& handle = *[&] {
            database_->Open();
            return database_->Handle();
        }();
        TQORLocalCursor creator(handle, "Times");
        TQORFieldDefs fields;
        fields.AddField("Id", fdtAutoinc);
        fields.AddField("Day", fdtDate);
        fields.AddField("Clock", fdtTime);
        fields.AddField("Moment", fdtDateTime);
        fields.AddField("Small", fdtByte);
        creator.CreateTable(fields, {}, {});
    }
    TTableDataSet dataSet("videos", "", "Times");
    dataSet.Open();
    // The engine's autoincrement type appears as ftAutoInc and its byte type as ftWord.
    EXPECT_EQ(dataSet.FieldDefs()[0].DataType(), ftAutoInc);
    EXPECT_EQ(dataSet.FieldDefs()[4].DataType(), ftWord);
    // Values are built from a day number and milliseconds; Day is given only the day part and
    // Clock only the time part.
    const TDateTime moment = TDateTime::FromDayTime(738000, 45296789);
    dataSet.Append();
    dataSet.FieldByName("Day").SetAsDateTime(TDateTime::FromDayTime(738000, 0));
    dataSet.FieldByName("Clock").SetAsDateTime(TDateTime::FromDayTime(0, 45296789));
    dataSet.FieldByName("Moment").SetAsDateTime(moment);
    dataSet.FieldByName("Small").SetAsInteger(200);
    dataSet.Post();
    dataSet.First();
    EXPECT_EQ(dataSet.FieldByName("Moment").AsDateTime(), moment);
    EXPECT_EQ(dataSet.FieldByName("Day").AsDateTime().DayNumber(), 738000);
    EXPECT_EQ(dataSet.FieldByName("Clock").AsDateTime().TimeMs(), 45296789);
    EXPECT_EQ(dataSet.FieldByName("Small").AsInteger(), 200);
    // The first appended record gets autoincrement value 1.
    EXPECT_EQ(dataSet.FieldByName("Id").AsInteger(), 1);
    // The record holds the engine's forms.
    TQORLocalCursor& cursor = *dataSet.Cursor();
    cursor.First();
    ASSERT_EQ(cursor.GetRecord(grmNext), grrFound);
    std::int32_t day = 0;
    ASSERT_TRUE(GetFieldData(1, cursor.FieldDefs, &day, cursor.RecordBuffer.get()));
    EXPECT_EQ(day, 738000);
    TQORDateTimeStamp stored;
    ASSERT_TRUE(GetFieldData(3, cursor.FieldDefs, &stored, cursor.RecordBuffer.get()));
    EXPECT_EQ(stored.Date, 738000);
    EXPECT_EQ(stored.Time, 45296789);
}

// Two processes on one table in multi-user mode: the other process changes or deletes the record
// this one shows, and each record operation reports what it finds.
TEST_F(DataSetCoreTest, ChangesOfAnotherProcessAreReportedByEditPostAndDelete) {
    TTableDataSet here("videos");
    here.Open();
    // Runs the change in a child process with its own session "Other" and a database on the same
    // file, and returns the child's result: 1 when the title is not found, 0 when the change was
    // made.
    const auto inOtherProcess = [&](const std::string& title, bool remove) {
        return QORRunInChild([&] {
            TQORSession session;
            session.SetSessionName("Other");
            auto database = MakeDatabase("videos", "Other");
            TTableDataSet there("videos");
            there.SetSessionName("Other");
            there.Open();
            if (!there.Locate("Title", title, {})) return 1;
            if (remove) {
                there.Delete();
            } else {
                there.Edit();
                there.FieldByName("Category").SetAsString("Changed elsewhere");
                there.Post();
            }
            return 0;
        });
    };
    struct Case {
        int entry;
        bool remove;
        bool deleteHere;
        int code;
    };
    // Each case uses its own entry, 20 to 23, so no case starts on a record that an earlier case
    // changed or deleted.
    const Case cases[] = {
        {20, false, false, -4}, // edit of a record changed meanwhile
        {21, true, false, -6},  // edit of a record deleted meanwhile
        {22, false, true, -5},  // delete of a record changed meanwhile
        {23, true, true, -7},   // delete of a record deleted meanwhile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string title = entries_[static_cast<std::size_t>(c.entry)].title;
        ASSERT_TRUE(here.Locate("Title", title, {}));
        ASSERT_EQ(inOtherProcess(title, c.remove), 0);
        if (c.deleteHere)
            EXPECT_EQ(EngineCode([&] { here.Delete(); }), c.code);
        else
            EXPECT_EQ(EngineCode([&] { here.Edit(); }), c.code);
        // After each refused Edit or Delete the dataset is back in browse state. Refresh then
        // rereads the table for the next case.
        EXPECT_EQ(here.State(), TDataSetState::Browse);
        here.Refresh();
    }
    // Unchanged records with NULLs and memos edit, post and delete without a false conflict, and
    // leave no lock behind: the other process can change them afterwards.
    for (const int entry : {25, 30}) {
        const std::string title = entries_[static_cast<std::size_t>(entry)].title;
        ASSERT_TRUE(here.Locate("Title", title, {}));
        // Reading the memo opens a stream on the record in the buffer.
        EXPECT_EQ(here.FieldByName("Summary").AsString(), *entries_[static_cast<std::size_t>(entry)].summary);
        here.Edit();
        here.FieldByName("Director").SetAsString("Someone");
        EXPECT_EQ(EngineCode([&] { here.Post(); }), 0);
        // After the post, an Edit and Cancel pair must release its lock, and the child's own edit
        // proves it was released.
        here.Edit();
        here.Cancel();
        EXPECT_EQ(inOtherProcess(title, false), 0);
    }
    // Entry 35 also has a summary, which is read before the delete.
    ASSERT_TRUE(here.Locate("Title", entries_[35].title, {}));
    EXPECT_EQ(here.FieldByName("Summary").AsString(), *entries_[35].summary);
    EXPECT_EQ(EngineCode([&] { here.Delete(); }), 0);
    EXPECT_FALSE(here.Locate("Title", entries_[35].title, {}));
    // The delete left no lock that would keep the next edit waiting.
    here.First();
    EXPECT_EQ(EngineCode([&] { here.Edit(); }), 0);
    here.Cancel();
}


} // namespace
