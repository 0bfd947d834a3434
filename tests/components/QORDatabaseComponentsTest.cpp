// Database components, sessions and the session list, on real database files.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "components/QORLocalEngine.h"
#include "components/QORMain.h"
#include "components/QORMainTexts.h"
#include "engine/core/QORDatabaseData.h"
#include "platform/dataset/QORDatabaseError.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"

namespace {

// A dataset as far as its database sees it: it borrows the database on Open and gives it back
// when it is disconnected, writing its name into a shared log as it closes. Closing one dataset
// may free another (freesAlso), as a master frees its details: the database's list changes
// mid-walk and the freed dataset must not be reached again.
class TTestDataSet : public TComponent, public TQORDatabaseUser {
public:
    TTestDataSet(TComponent* owner, std::string name, std::string databaseName, bool query = false,
                 std::vector<std::string>* log = nullptr)
        : TComponent(owner), databaseName_(std::move(databaseName)), query_(query), log_(log) {
        SetName(std::move(name));
    }
    ~TTestDataSet() override { DisconnectDataSet(); }

    void Open() { database_ = &QORAcquireDatabase(*this); }
    bool IsOpen() const { return database_ != nullptr; }
    // Idempotent: a second call returns at once, so a dataset already released by its database's
    // close and later destroyed is not released twice.
    void DisconnectDataSet() override {
        if (!database_) return;
        if (log_) log_->push_back(Name());
        // The pointer is cleared before the frees and the release, so any call back into this
        // dataset while they run sees it as closed.
        TQORDatabase* database = database_;
        database_ = nullptr;
        // std::exchange clears freesAlso before the delete, so the freed dataset is deleted at
        // most once. Its destructor disconnects it and logs its name, which is why "a" follows "c"
        // in the closing-order test. Ownership of the pointed-to dataset passes to this one.
        delete std::exchange(freesAlso, nullptr);
        // The release comes last, after the freed dataset has already left the database's list, so
        // the database sees its list shrink in the middle of its walk.
        QORReleaseDatabase(*this, *database);
    }
    bool IsQuery() const override { return query_; }
    std::string GetDatabaseName() const override { return databaseName_; }
    std::string GetSessionName() const override { return sessionName_; }
    void SetSessionName(const std::string& sessionName) override { sessionName_ = sessionName; }
    TComponent& UserComponent() override { return *this; }

    // Dataset to delete when this one disconnects. Null means none. Whatever is set here is owned
    // and deleted by this dataset.
    TTestDataSet* freesAlso = nullptr;

private:
    std::string databaseName_;
    std::string sessionName_;
    // When true, the database's close treats this dataset as a query, and queries are closed
    // before the others.
    bool query_;
    // Shared log of names written on close. Null means nothing is recorded.
    std::vector<std::string>* log_;
    TQORDatabase* database_ = nullptr;
};

// Records what the components ask and tell, and answers questions as told.
class TRecordingPrompts : public TQORUserPrompts {
public:
    // Records every question and returns the preset answer, so a test can both script the reply
    // and check the exact text asked.
    bool Confirm(const std::string& text) override {
        asked.push_back(text);
        return answer;
    }
    void Inform(const std::string& text) override { told.push_back(text); }
    void Warn(const std::string& text) override { warned.push_back(text); }

    // Defaults to "no", so any question a test does not script gets a refusal.
    bool answer = false;
    std::vector<std::string> asked, told, warned;
};

// The message of the database error that f raises ("" when it raises none).
std::string DatabaseErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return {};
}

// Writes bytes into a closed database file's header.
void PatchFile(const std::string& path, std::streamoff offset, const void* bytes, std::size_t size) {
    // Opened for both in and out, so the existing contents are kept rather than truncated. If the
    // file is missing the stream fails, and the assertion below catches it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // ASSERT_TRUE inside a void helper returns only from this helper. The calling test goes on but
    // is already marked as failed.
    ASSERT_TRUE(file.good());
}
// A file left in the middle of a commit (its state byte) needs repair.
void MarkNotClosed(const std::string& path) {
    const std::uint8_t committing = 1;
    // Writes the single value 1 into the state byte at offset 42.
    PatchFile(path, 42, &committing, 1);
}
// A file whose format version is below the one that repair in place can handle.
void MarkOldFormat(const std::string& path) {
    const double version = 2.5;
    // Writes the raw bytes of the double 2.5, in host byte order, at offset 18.
    PatchFile(path, 18, &version, sizeof version);
}

class DatabaseComponentsTest : public ::testing::Test {
protected:
    // Each test gets a fresh catalogue file in its own temporary directory. The prompts are
    // installed so every question, notice and warning from the components lands in prompts_.
    void SetUp() override {
        path_ = dir_.File(kQORCatalogueFileName);
        QORCreateCatalogueDatabase(path_);
        QORSetUserPrompts(&prompts_);
    }
    void TearDown() override {
        // Unhooked before prompts_ is destroyed, so no component can reach a dead prompts object
        // after the test.
        QORSetUserPrompts(nullptr);
        // Temporary databases kept connected by the default session go with its deactivation.
        TQORSessionList::Instance().DefaultSession().SetActive(false);
    }
    // A database component "dbVideos" named "videos" on the catalogue file, owned by the form.
    TQORDatabase& NewVideos(TComponent* owner = nullptr) {
        // The component is registered with its owner. Tests either delete it explicitly or leave
        // it to go with form_.
        auto* database = new TQORDatabase(owner ? owner : &form_);
        database->SetName("dbVideos");
        database->SetDatabaseName("videos");
        database->SetDatabaseFileName(path_);
        return *database;
    }

    // Members are destroyed in reverse order, so form_ and the components it owns go before path_
    // and dir_.
    TQORTempDir dir_;
    std::string path_;
    TRecordingPrompts prompts_;
    TComponent form_;
};

TEST_F(DatabaseComponentsTest, ProcessStartsWithTheEngineDatabasesAndTheActiveDefaultSessionOnFirstUse) {
    TQORSessionList& sessions = TQORSessionList::Instance();
    // The engine's MEMORY and TEMP databases exist before any component has been made.
    EXPECT_NE(TQORDatabaseData::Find("MEMORY"), nullptr);
    EXPECT_NE(TQORDatabaseData::Find("TEMP"), nullptr);
    EXPECT_EQ(sessions.DefaultSession().GetSessionName(), "Default");
    // Session names match regardless of case: "DEFAULT" finds the session named "Default".
    EXPECT_EQ(sessions.FindSession("DEFAULT"), &sessions.DefaultSession());
    // An empty session name with no owner resolves to the default session.
    EXPECT_EQ(&sessions.GetSession("", nullptr), &sessions.DefaultSession());
    EXPECT_EQ(sessions.Sessions().front(), &sessions.DefaultSession());

    // Another session becomes active on first use, after its OnStartup, the default one before it.
    TQORSession session(&form_);
    session.SetSessionName("Other");
    std::vector<std::string> started;
    session.OnStartup = [&](TQORSession& s) { started.push_back(s.GetSessionName()); };
    TQORDatabase& videos = NewVideos();
    // "other" finds the session named "Other" because the lookup ignores case. The session stays
    // inactive until the database is first opened.
    videos.SetSessionName("other");
    EXPECT_EQ(videos.Session(), &session);
    EXPECT_FALSE(session.GetActive());
    // Opening activates the database's session. It runs OnStartup exactly once, and the default
    // session is activated as well.
    videos.Open();
    EXPECT_TRUE(session.GetActive());
    EXPECT_TRUE(sessions.DefaultSession().GetActive());
    EXPECT_EQ(started, std::vector<std::string>{"Other"});
    // The version string is compared exactly as the engine reports it, trailing space included.
    EXPECT_EQ(videos.CurrentVersion(), "5.12 ");
}

TEST_F(DatabaseComponentsTest, OpensTheFileAndTakesItsSettingsAndRefusesMisuseWithTheComponentsMessages) {
    TQORDatabase& videos = NewVideos();
    // These values are set before connecting only to show that the file's own settings replace
    // them: 1024 becomes 4096 and 2 becomes 8.
    videos.PageSize = 1024;
    videos.ExtentPageCount = 2;
    videos.SetConnected(true);
    ASSERT_TRUE(videos.GetConnected());
    EXPECT_EQ(videos.PageSize, 4096);
    EXPECT_EQ(videos.ExtentPageCount, 8);
    EXPECT_FALSE(videos.ReadOnly);
    EXPECT_TRUE(videos.TableExists("details"));
    videos.StartTransaction();
    videos.Commit(false);
    // Once the commit has ended the transaction, there is nothing left to roll back, so the call
    // raises 20229.
    EXPECT_QOR_ERROR(20229, videos.Rollback());
    videos.SetConnected(false);
    EXPECT_FALSE(videos.GetConnected());

    std::vector<std::string> tables;
    // Listing tables on a closed database connects for the call and closes again afterwards, as
    // the check that follows shows. Names come back in the file's casing ("Details"), while
    // TableExists above matched "details" regardless of case.
    videos.GetTableNames(tables);
    EXPECT_EQ(tables, std::vector<std::string>{"Details"});
    EXPECT_FALSE(videos.GetConnected());
}

// Each case starts from a closed "dbVideos" named "videos" on the catalogue file in the default
// session, and a second session "Other" on the same form.
TEST_F(DatabaseComponentsTest, EveryMisuseGetsItsMessage) {
    struct Case {
        const char* what;
        std::function<void(TQORDatabase&, TQORSession&)> action;
        // The "%f" placeholder is replaced by path_ in the loop below, before the comparison is
        // made.
        std::string expected; // %f stands for the catalogue file's name
        // Whether the database is expected to be connected once the action has run or thrown.
        bool connectedAfter;
    };
    const Case cases[] = {
        {"missing file",
         [&](TQORDatabase& db, TQORSession&) {
             // Any file name that does not exist works here. The error carries the full path and
             // is prefixed with the component name.
             db.SetDatabaseFileName(path_ + ".none");
             db.Open();
         },
         "dbVideos: Database file '%f.none' does not exist", false},
        {"no database name",
         [](TQORDatabase& db, TQORSession&) {
             db.SetDatabaseName("");
             db.Open();
         },
         "dbVideos: Database name missing", false},
        {"no session of that name",
         [](TQORDatabase& db, TQORSession&) {
             db.SetSessionName("Nowhere");
             db.Open();
         },
         "dbVideos: Invalid session name 'Nowhere'", false},
        {"second component of the same name",
         [&](TQORDatabase&, TQORSession&) {
             auto* second = new TQORDatabase(&form_);
             second->SetName("dbSecond");
             // The clash is caught as soon as the name is set, not at Open. "VIDEOS" collides with
             // "videos" because the comparison ignores case.
             second->SetDatabaseName("VIDEOS");
         },
         "dbSecond: Duplicate database name 'VIDEOS'", false},
        {"only one of two shares handles",
         [&](TQORDatabase& db, TQORSession&) {
             // Sharing handles on one database does not make room for a second database of the
             // same name. The message has no prefix because the new component has no name.
             db.HandleShared = true;
             (new TQORDatabase(&form_))->SetDatabaseName("videos");
         },
         "Duplicate database name 'videos'", false},
        {"renaming an open database",
         [](TQORDatabase& db, TQORSession&) {
             db.Open();
             db.SetDatabaseName("films");
         },
         "dbVideos: Cannot perform this operation on an open database", true},
        {"renaming an open database being designed",
         [](TQORDatabase& db, TQORSession&) {
             // While the component is being designed, renaming an open database raises no error.
             // Instead it leaves the database disconnected, as connectedAfter false shows.
             db.SetDesigning(true);
             db.Open();
             db.SetDatabaseName("films");
         },
         "", false},
        {"moving an open database",
         [](TQORDatabase& db, TQORSession&) {
             db.Open();
             db.SetSessionName("Other");
         },
         "dbVideos: Cannot perform this operation on an open database", true},
        {"creating over an open database",
         [](TQORDatabase& db, TQORSession&) {
             db.Open();
             db.CreateDatabase();
         },
         "dbVideos: Cannot perform this operation on an open database", true},
        {"deleting without a name",
         [](TQORDatabase& db, TQORSession&) {
             db.SetDatabaseName("");
             db.DeleteDatabase();
         },
         "dbVideos: Database name missing", false},
        {"transaction when closed", [](TQORDatabase& db, TQORSession&) { db.StartTransaction(); },
         "dbVideos: Cannot perform this operation on a closed database", false},
        {"commit when closed", [](TQORDatabase& db, TQORSession&) { db.Commit(true); },
         "dbVideos: Cannot perform this operation on a closed database", false},
        {"second transaction",
         [](TQORDatabase& db, TQORSession&) {
             db.Open();
             db.StartTransaction();
             db.StartTransaction();
         },
         "dbVideos: Database already in transaction", true},
        {"session without a name",
         [&](TQORDatabase&, TQORSession&) {
             // A session with no owner and no name fails when activated. Its message has no
             // component prefix because the session itself is unnamed.
             TQORSession unnamed;
             unnamed.SetActive(true);
         },
         "Session name missing", false},
        {"session of a name taken",
         [](TQORDatabase&, TQORSession& other) { other.SetSessionName("default"); },
         "sesOther: Duplicate session name 'default'", false},
        {"renaming an active session",
         [](TQORDatabase&, TQORSession& other) {
             other.SetActive(true);
             other.SetSessionName("Renamed");
         },
         "sesOther: Cannot perform this operation on an active session", false},
        {"automatic name on an active session",
         [](TQORDatabase&, TQORSession& other) {
             other.SetActive(true);
             other.SetAutoSessionName(true);
         },
         "sesOther: Cannot perform this operation on an active session", false},
        {"automatic name beside another session",
         [&](TQORDatabase&, TQORSession& other) {
             // Once a second session is on the same form, the automatic name can no longer be
             // enabled.
             new TQORSession(&form_);
             other.SetAutoSessionName(true);
         },
         "sesOther: Cannot enable AutoSessionName property with more than one session on a form or "
         "data-module",
         false},
        {"naming an automatically named session",
         [](TQORDatabase&, TQORSession& other) {
             other.SetAutoSessionName(true);
             other.SetSessionName("Mine");
         },
         "sesOther: Cannot modify SessionName while AutoSessionName is enabled", false},
        {"session beside an automatically named one",
         [&](TQORDatabase&, TQORSession& other) {
             other.SetAutoSessionName(true);
             // The automatic name "Form1_1" comes from the form name set in the loop below and
             // from the first free number.
             new TQORSession(&form_);
         },
         "Cannot add a session to the form or data-module while session 'Form1_1' has AutoSessionName "
         "enabled",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The form must have a name for the automatic session name to be built.
        form_.SetName("Form1");
        // Every case starts from a fresh "Other" session and a fresh database. Both are removed at
        // the end of each pass.
        auto* other = new TQORSession(&form_);
        other->SetName("sesOther");
        other->SetSessionName("Other");
        TQORDatabase& db = NewVideos();
        std::string expected = c.expected;
        if (const auto at = expected.find("%f"); at != std::string::npos) expected.replace(at, 2, path_);
        // The action runs inside DatabaseErrorOf, so an expected message of "" means the action
        // raised no database error at all.
        EXPECT_EQ(DatabaseErrorOf([&] { c.action(db, *other); }), expected);
        EXPECT_EQ(db.GetConnected(), c.connectedAfter);
        // Deleting a component removes it from the form's list, so the loop re-reads back() until
        // the list is empty. This also frees components that the cases themselves created.
        while (!form_.Components().empty())
            delete form_.Components().back();
    }
}

TEST_F(DatabaseComponentsTest, AnUnknownNameGetsATemporaryDatabaseThatKeepConnectionsKeeps) {
    TQORSession& session = TQORSessionList::Instance().DefaultSession();
    // The true pass runs first and leaves a kept MEMORY database behind. The component below then
    // takes over that name before the false pass starts.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        session.KeepConnections = keep;
        // "memory" names no component, so the session makes a temporary database of its own.
        // Because the name is matched regardless of case, that database is found under "MEMORY".
        TTestDataSet dataSet(&form_, "tblMemory", "memory");
        dataSet.Open();
        TQORDatabase* temporary = session.FindDatabase("MEMORY", nullptr);
        ASSERT_NE(temporary, nullptr);
        EXPECT_TRUE(temporary->IsTemporary());
        EXPECT_TRUE(temporary->GetConnected());
        EXPECT_EQ(temporary->Owner(), &session);
        EXPECT_EQ(temporary->DataSets(), std::vector<TQORDatabaseUser*>{&dataSet});
        dataSet.DisconnectDataSet();
        TQORDatabase* after = session.FindDatabase("MEMORY", nullptr);
        // After the last user is gone, the temporary database survives only when KeepConnections
        // is set.
        EXPECT_EQ(after != nullptr, keep);
        if (after) {
            EXPECT_TRUE(after->GetConnected());
        }
        // A component may take the name of a kept temporary database that nobody uses.
        TQORDatabase component(&form_);
        component.SetDatabaseName("Memory");
        EXPECT_EQ(session.FindDatabase("MEMORY", nullptr), &component);
    }
    // Restores the default for the tests that follow. The default session itself is deactivated in
    // TearDown.
    session.KeepConnections = true;
}

TEST_F(DatabaseComponentsTest, AnUnknownNameThatCannotOpenLeavesNoTemporaryDatabase) {
    TTestDataSet dataSet(&form_, "tblFilms", "films");
    // "films" matches neither a component nor an engine database, so acquiring it fails.
    // QORErrorCode gives back a nonzero code for that failure.
    EXPECT_NE(QORErrorCode([&] { dataSet.Open(); }), 0);
    EXPECT_FALSE(dataSet.IsOpen());
    // The failed open does not leave a half-made temporary database registered in the session.
    EXPECT_EQ(TQORSessionList::Instance().DefaultSession().FindDatabase("films", nullptr), nullptr);
}

TEST_F(DatabaseComponentsTest, ThreadsBorrowingOneTemporaryDatabaseAtOnceLeaveNothingBehind) {
    TQORSession& session = TQORSessionList::Instance().DefaultSession();
    // With KeepConnections off, every last release drops the temporary database. Each thread
    // therefore keeps creating and removing it in a race with the others.
    session.KeepConnections = false;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0}, ready{0};
    constexpr int kThreads = 4;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // The dataset has no owner, so it is neither shared with nor tracked by the form.
            TTestDataSet dataSet(nullptr, "tblMemory", "MEMORY");
            // All start together, so that their uses overlap.
            ++ready;
            // This is a busy wait until all four threads have counted in, so that their acquire
            // and release cycles overlap.
            while (ready < kThreads)
                std::this_thread::yield();
            // 20000 rounds per thread make it likely that one thread's release interleaves with
            // another's acquire.
            for (int i = 0; i < 20000; ++i) {
                try {
                    dataSet.Open();
                } catch (const std::exception&) {
                    ++failures;
                }
                dataSet.DisconnectDataSet();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Restored before the checks, so the expectations below are judged with the default setting
    // back in place.
    session.KeepConnections = true;
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(session.FindDatabase("MEMORY", nullptr), nullptr);
    // After the last release, neither the session's database list nor its owned components may
    // hold a leftover temporary database.
    EXPECT_TRUE(session.Databases().empty());
    EXPECT_TRUE(session.Components().empty());
}

TEST_F(DatabaseComponentsTest, UsesAreCountedAndKeepConnectionDecidesWhetherTheLastReleaseCloses) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TQORDatabase& videos = NewVideos();
        videos.SetKeepConnection(keep);
        TTestDataSet first(&form_, "tblFirst", "videos"), second(&form_, "tblSecond", "videos");
        first.Open();
        second.Open();
        // Each dataset that opens counts as one use, so two datasets on the same component give 2.
        EXPECT_EQ(videos.UseCount(), 2);
        first.DisconnectDataSet();
        EXPECT_TRUE(videos.GetConnected());
        second.DisconnectDataSet();
        EXPECT_EQ(videos.UseCount(), 0);
        // The last release closes the database only when KeepConnection is off.
        EXPECT_EQ(videos.GetConnected(), keep);
        EXPECT_TRUE(videos.DataSets().empty());
        if (keep) {
            // Turning it off closes a database that no dataset uses.
            videos.SetKeepConnection(false);
            EXPECT_FALSE(videos.GetConnected());
        }
        // The component is deleted so that the next pass can create "videos" again without a
        // duplicate-name error.
        delete &videos;
    }
}

TEST_F(DatabaseComponentsTest,
       ClosingClosesQueriesFirstThenTheOthersFromTheLastStartingOverWhenTheListChanges) {
    TQORDatabase& videos = NewVideos();
    std::vector<std::string> closed;
    // Allocated with new because c deletes it through freesAlso while the database is closing.
    auto* a = new TTestDataSet(&form_, "a", "videos", false, &closed);
    TTestDataSet q1(&form_, "q1", "videos", true, &closed), b(&form_, "b", "videos", false, &closed),
        c(&form_, "c", "videos", false, &closed), q2(&form_, "q2", "videos", true, &closed);
    for (TTestDataSet* dataSet : {a, &q1, &b, &c, &q2})
        dataSet->Open();
    // Closing c frees a: the walk starts over with what is left (b).
    c.freesAlso = a;
    // Queries close first, in list order (q1, then q2). Then the others close from the last one
    // backwards: c, which frees a, and then the walk restarts over what is left and reaches b.
    videos.Close();
    EXPECT_EQ(closed, (std::vector<std::string>{"q1", "q2", "c", "a", "b"}));
    EXPECT_FALSE(videos.GetConnected());
    EXPECT_EQ(videos.UseCount(), 0);
    EXPECT_TRUE(videos.DataSets().empty());

    // A new file name closes the database and its datasets the same way.
    closed.clear();
    b.Open();
    // Setting the same file name again leaves the connection open.
    videos.SetDatabaseFileName(path_);
    EXPECT_TRUE(videos.GetConnected());
    // A different file name closes the database, and closing disconnects b.
    videos.SetDatabaseFileName(dir_.File("other.QOR"));
    EXPECT_FALSE(videos.GetConnected());
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(closed, std::vector<std::string>{"b"});
}

TEST_F(DatabaseComponentsTest, HandleSharedUsesTheOpenHandleOfTheSameNameAndLosesItWithIt) {
    TQORDatabase& first = NewVideos();
    first.HandleShared = true;
    auto* second = new TQORDatabase(&form_);
    second->HandleShared = true;
    // Matches "videos" regardless of case. With HandleShared set on both, the duplicate name is
    // allowed here.
    second->SetDatabaseName("VIDEOS");
    // With no open handle to share it needs a file of its own.
    EXPECT_EQ(DatabaseErrorOf([&] { second->Open(); }), "Database file '' does not exist");
    first.Open();
    // Once first is open, second takes over its handle instead of opening the file itself.
    second->Open();
    EXPECT_TRUE(second->IsHandleShared());
    EXPECT_EQ(second->Handle(), first.Handle());
    first.Close();
    // Closing the database that owns the handle also disconnects the one sharing it and clears its
    // handle.
    EXPECT_FALSE(second->GetConnected());
    EXPECT_EQ(second->Handle(), nullptr);
}

TEST_F(DatabaseComponentsTest, AutoSessionNameNumbersSessionsAndNamesTheOwnersDatabasesAndDataSets) {
    TComponent form1, form2;
    form1.SetName("Form1");
    form2.SetName("Form2");
    auto* session1 = new TQORSession(&form1);
    TQORDatabase& videos = NewVideos(&form1);
    auto* dataSet = new TTestDataSet(&form1, "tblDetails", "videos");
    // Turning the automatic name on renames the session. It also renames the form's databases and
    // datasets, so they move with it.
    session1->SetAutoSessionName(true);
    // The name is the form's name, an underscore and the lowest free number: here Form1 and 1.
    EXPECT_EQ(session1->GetSessionName(), "Form1_1");
    EXPECT_EQ(videos.GetSessionName(), "Form1_1");
    EXPECT_EQ(videos.Session(), session1);
    EXPECT_EQ(dataSet->GetSessionName(), "Form1_1");
    dataSet->Open();
    EXPECT_EQ(&videos, TQORSessionList::Instance().FindSession("form1_1")->FindDatabase("videos", nullptr));

    auto* session2 = new TQORSession(&form2);
    session2->SetAutoSessionName(true);
    // Number 1 is still taken by Form1_1, so Form2 gets 2.
    EXPECT_EQ(session2->GetSessionName(), "Form2_2");
    // A freed number is the first taken again.
    delete session1;
    EXPECT_EQ(videos.Session(), nullptr);
    EXPECT_FALSE(videos.GetConnected());
    EXPECT_FALSE(dataSet->IsOpen());
    TComponent form3;
    form3.SetName("Form3");
    auto* session3 = new TQORSession(&form3);
    session3->SetAutoSessionName(true);
    // Number 1 was freed by the deletion above, so it is taken again before any higher number.
    EXPECT_EQ(session3->GetSessionName(), "Form3_1");
}

TEST_F(DatabaseComponentsTest, LoadingStoresTheNamesAndOpensAfterwardsWhenConnectedWasStored) {
    TQORSession session(&form_);
    session.SetSessionName("Loaded");
    auto* videos = new TQORDatabase(&form_);
    // While loading, the setters only store their values. Nothing is resolved or opened until
    // Loaded runs.
    videos->BeginLoading();
    videos->SetDatabaseName("videos");
    videos->SetSessionName("Loaded");
    videos->SetDatabaseFileName(path_);
    // The stored Connected value is honoured only once loading ends.
    videos->SetConnected(true);
    EXPECT_FALSE(videos->GetConnected());
    // The session name is not resolved during loading, so the database still points at the default
    // session.
    EXPECT_EQ(videos->Session(), &TQORSessionList::Instance().DefaultSession());
    // Loaded resolves the stored session name, activates that session and then opens the database.
    videos->Loaded();
    EXPECT_TRUE(videos->GetConnected());
    EXPECT_EQ(videos->Session(), &session);
    EXPECT_TRUE(session.GetActive());
}

// A file that needs repair, opened with every way of answering the question.
TEST_F(DatabaseComponentsTest, AFileThatNeedsRepairIsOfferedForRepairUnlessSilent) {
    struct Case {
        const char* what;
        bool oldFormat;
        enum { kAsks, kSilent, kDesigned } mode;
        // The values 0 and 1 set the handler's repair answer to no and yes.
        int handlerAnswer; // -1: no OnNeedRepair handler
        bool promptAnswer;
        bool asked; // the Yes/No question was put
        bool told;     // the old-format notice was given
        bool repaired; // the file was rebuilt before it opened
    };
    const Case cases[] = {
        {"silent", false, Case::kSilent, -1, true, false, false, false},
        {"silent, old format", true, Case::kSilent, 1, true, false, false, false},
        {"being designed", false, Case::kDesigned, 1, true, false, false, false},
        {"prompt says no", false, Case::kAsks, -1, false, true, false, false},
        {"prompt says yes", false, Case::kAsks, -1, true, true, false, true},
        {"handler says no", false, Case::kAsks, 0, true, false, false, false},
        {"handler says yes", false, Case::kAsks, 1, false, false, false, true},
        {"old format is converted unasked", true, Case::kAsks, 0, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rebuilt for each case, because a repair renames the damaged file and earlier
        // patches would otherwise linger.
        QORCreateCatalogueDatabase(path_, TQORExistingFile::Replace);
        MarkNotClosed(path_);
        if (c.oldFormat) MarkOldFormat(path_);
        // Clears what the previous case recorded before the prompt's answer for this case is set.
        prompts_ = {};
        prompts_.answer = c.promptAnswer;
        TQORDatabase& videos = NewVideos();
        videos.SilentMode = c.mode == Case::kSilent;
        videos.SetDesigning(c.mode == Case::kDesigned);
        int handlerCalls = 0;
        if (c.handlerAnswer >= 0)
            videos.OnNeedRepair = [&](TQORDatabase& db, bool& repair) {
                EXPECT_EQ(&db, &videos);
                ++handlerCalls;
                repair = c.handlerAnswer == 1;
            };
        // No mode makes Open fail. Where nothing repairs the file, it simply opens while still
        // needing repair.
        EXPECT_EQ(QORErrorCode([&] { videos.Open(); }), 0);
        ASSERT_TRUE(videos.GetConnected());
        EXPECT_EQ(videos.Handle()->NeedsRepair, !c.repaired);
        // A repair leaves the old file next to the new one with ".damaged" appended. It is removed
        // so the next case starts clean.
        EXPECT_EQ(std::filesystem::exists(path_ + ".damaged"), c.repaired);
        std::filesystem::remove(path_ + ".damaged");
        EXPECT_EQ(prompts_.asked, c.asked ? std::vector<std::string>{QORMainTexts::kNeedsRepairQuestion}
                                          : std::vector<std::string>{});
        EXPECT_EQ(prompts_.told, c.told ? std::vector<std::string>{QORMainTexts::kOldFormatNotice}
                                        : std::vector<std::string>{});
        // The handler is consulted only when questions may be asked and the format is current. An
        // old format is converted without asking, after the notice is given.
        EXPECT_EQ(handlerCalls, c.handlerAnswer >= 0 && c.mode == Case::kAsks && !c.oldFormat ? 1 : 0);
        delete &videos;
    }
}

// A repair that runs: its error text is shown and the file opens afresh; an exception inside it
// becomes 20238, leaving the database closed.
class TRepairingDatabase : public TQORDatabase {
public:
    using TQORDatabase::TQORDatabase;
    // Counts each call. It either throws on request or returns the preset text, which Open passes
    // on as a warning.
    std::string RepairDatabase() override {
        ++repairs;
        // Open turns this 20237 into 20238 and leaves the database closed.
        if (throws) throw EQORException(20237);
        return result;
    }
    int repairs = 0;
    bool throws = false;
    std::string result;
};

TEST_F(DatabaseComponentsTest, ARepairOnOpenShowsItsErrorTextAndTurnsItsExceptionsInto20238) {
    MarkNotClosed(path_);
    // A "yes" to the repair question makes Open run RepairDatabase.
    prompts_.answer = true;
    TRepairingDatabase videos(&form_);
    videos.SetDatabaseName("videos");
    videos.SetDatabaseFileName(path_);
    videos.result = "Unknown error";
    videos.Open();
    EXPECT_TRUE(videos.GetConnected());
    EXPECT_EQ(videos.repairs, 1);
    EXPECT_EQ(prompts_.warned, std::vector<std::string>{"Unknown error"});
    // The override rebuilt nothing, so the file still needs repair and the next Open repairs it
    // again.
    videos.Close();

    videos.throws = true;
    try {
        videos.Open();
        ADD_FAILURE() << "the failed repair passed unnoticed";
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 20238);
        // rfind with position 0 returns 0 only when the text starts with the given prefix, so
        // extra detail after the prefix is allowed.
        EXPECT_EQ(e.Text().rfind("Cannot convert database to the new format. Invalid database format", 0), 0u)
            << e.Text();
    }
    EXPECT_FALSE(videos.GetConnected());
}

TEST_F(DatabaseComponentsTest, AWrongPasswordIsAskedForAgainUntilTheAnswerIsNoRetry) {
    const std::string encrypted = dir_.File("secret.QOR");
    // The file is created with the password "right". Keep means an existing file of that name is
    // not replaced.
    QORCreateCatalogueDatabase(encrypted, TQORExistingFile::Keep, {"right", 5});
    TQORDatabase videos(&form_);
    videos.SetDatabaseName("videos");
    videos.SetDatabaseFileName(encrypted);
    std::vector<std::string> tried;
    // The handler is called after each refused attempt. The first call sees the empty password and
    // sets "wrong", the second sees "wrong" and sets "right", and the third attempt opens the
    // file.
    videos.OnPassword = [&](TQORDatabase& db, bool& retry) {
        tried.push_back(db.Password);
        db.Password = tried.size() == 1 ? "wrong" : "right";
        retry = true;
    };
    videos.Open();
    EXPECT_TRUE(videos.GetConnected());
    EXPECT_EQ(tried, (std::vector<std::string>{"", "wrong"}));
    EXPECT_TRUE(videos.TableExists(kQORCatalogueTableName));
    // A second component joining the open file must know its password too.
    TQORDatabase other(&form_);
    other.SetDatabaseName("other");
    other.SetDatabaseFileName(encrypted);
    // Silent mode stops any question from being asked, so the wrong password fails at once with
    // 20298.
    other.Password = "wrong";
    other.SilentMode = true;
    EXPECT_QOR_ERROR(20298, other.Open());
    other.Password = "right";
    other.Open();
    EXPECT_TRUE(other.TableExists(kQORCatalogueTableName));
    other.Close();
    videos.Close();

    // Without a handler the user prompts are asked, except in silent mode; no retry passes the error.
    videos.OnPassword = nullptr;
    videos.Password = "wrong";
    // prompts_.answer is still false, so the question gets no retry and the open fails with 30445.
    EXPECT_QOR_ERROR(30445, videos.Open());
    videos.SilentMode = true;
    EXPECT_QOR_ERROR(30445, videos.Open());
    EXPECT_FALSE(videos.GetConnected());
}

// A component that cannot make a connection handle.
class THandlelessDatabase : public TQORDatabase {
public:
    using TQORDatabase::TQORDatabase;

protected:
    // With no handle, Open and CreateDatabase both fail with the component's generic messages
    // instead of crashing.
    std::unique_ptr<TQORLocalSession> CreateHandle() override { return nullptr; }
};

TEST_F(DatabaseComponentsTest, NoHandleMeansNoOpenAndNoCreate) {
    THandlelessDatabase videos(&form_);
    videos.SetDatabaseName("videos");
    videos.SetDatabaseFileName(path_);
    EXPECT_EQ(DatabaseErrorOf([&] { videos.Open(); }), "Database open error");
    EXPECT_EQ(DatabaseErrorOf([&] { videos.CreateDatabase(); }), "Cannot create database");
    EXPECT_FALSE(videos.GetConnected());
    // Listing tables swallows the error and leaves the list alone.
    std::vector<std::string> tables{"kept"};
    // The error from opening is swallowed, and the list keeps what it held before the call.
    videos.GetTableNames(tables);
    EXPECT_EQ(tables, std::vector<std::string>{"kept"});
}

TEST_F(DatabaseComponentsTest, CreatesAndDeletesItsFile) {
    TQORDatabase films(&form_);
    films.SetDatabaseName("films");
    films.SetDatabaseFileName(dir_.File("films.QOR"));
    // The page size set here is used when the file is created and is read back after opening.
    films.PageSize = 8192;
    films.CreateDatabase();
    films.Open();
    EXPECT_EQ(films.PageSize, 8192);
    std::vector<std::string> tables;
    films.GetTableNames(tables);
    EXPECT_TRUE(tables.empty());
    films.Close();
    // An existing file is left alone.
    EXPECT_QOR_ERROR(30361, films.CreateDatabase());
    // DeleteDatabase returns true once the file is gone, so a later Open reports it as missing.
    EXPECT_TRUE(films.DeleteDatabase());
    EXPECT_EQ(DatabaseErrorOf([&] { films.Open(); }),
              "Database file '" + dir_.File("films.QOR") + "' does not exist");
}

// Each message is "Quorum Engine Error # ", then the code, then the engine's own text for that
// code. The text passed in is not used for these codes: only -8 shows it, because it happens to be
// the same.
TEST(EngineErrorTest, MessageIsTheCodeAndItsText) {
    const std::pair<int, const char*> cases[] = {
        {-1, "Quorum Engine Error # -1 Error adding record"},
        {-4, "Quorum Engine Error # -4 Error updating record - record was modified by other process"},
        {-7, "Quorum Engine Error # -7 Error deleting record - record was deleted by other process"},
        {-8, "Quorum Engine Error # -8 Constraint violated"},
        {-11, "Quorum Engine Error # -11 Cannot cancel operation in temporary mode"},
        {-13, "Quorum Engine Error # -13 Table is locked"},
    };
    for (const auto& [code, message] : cases) {
        const EQOREngineError error(code, "Constraint violated");
        EXPECT_EQ(error.Message(), message);
        EXPECT_EQ(error.Code(), code);
    }
    // The single-argument form takes its text from the code. Binding the temporary to a const
    // reference keeps it alive, and what() returns the same message seen through the base class.
    const EDatabaseError& asDatabaseError = EQOREngineError(-12);
    EXPECT_STREQ(asDatabaseError.what(), "Quorum Engine Error # -12 Record is locked");
}

} // namespace
