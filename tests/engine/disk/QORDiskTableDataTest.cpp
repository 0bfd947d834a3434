/*
 * Exercises the disk table layer end to end on a scratch database file. It covers creating,
 * filling, renaming, emptying and dropping tables, memo storage, indexes and repair. It also
 * covers how single-user, multi-user and read-only connections share one file. Each test works
 * through a Connection holding a database object, a session and a cursor, and checks page
 * accounting by reading header fields straight from the file (LastUsedPageNo at byte 34,
 * CommitCounter at 38). Other processes run through QORRunInChild or TQORChildProcess, whose
 * returned number tells the parent which check failed. Fault injection stops writes at a chosen
 * count to stand for a process dying mid-write.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/btree/QORBTreeRecordPageIndex.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORDiskDatabaseData.h"
#include "engine/disk/QORDiskTableData.h"
#include "platform/os/QORFaultInjection.h"
#include "tests/engine/disk/QORCatalogueTestTable.h"
#include "tests/engine/disk/QORDiskTestCursor.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/support/QORTestProcess.h"

namespace {

// Options under which a connection only reads. The tests confirm this through ReadOnly() or
// SharedReadOnly().
const TQORDiskDatabaseOptions kReadOnly{false, false, true};

class DiskTableDataTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("videos.QOR");
        // Every test starts from a fresh, empty database file. Tests that need a different file
        // set path_ again and create that file themselves.
        TQORDiskDatabaseData::CreateDatabaseFile(path_, {});
    }
    void CreateDetails() {
        Connection c(path_);
        c.cursor->CreateTable(CatalogueFields(), {}, {});
    }
    // Pages in use besides the free-space maps and the three system files of a new database.
    std::int32_t LastUsedPage() {
        const auto bytes = ReadAll(path_);
        // Reads the file rather than the page manager, so only pages that reached disk count.
        // Tests take it before creating a table and expect the same value after dropping it.
        return At<std::int32_t>(bytes, 34);
    }
    std::string path_;
};

TEST_F(DiskTableDataTest, TablesAreListedCreatedOnceAndReadBackInAnotherProcess) {
    {
        Connection c(path_);
        std::vector<std::string> names;
        c.database->GetTableNames(names);
        EXPECT_TRUE(names.empty());
        c.cursor->CreateTable(CatalogueFields(), {}, {});
        // A second cursor asking for "DETAILS" meets the existing "Details": table names compare
        // without case, so the creation is refused.
        TQORDiskTestCursor again(c.session, *c.database, "DETAILS");
        EXPECT_QOR_ERROR(30395, again.CreateTable(CatalogueFields(), {}, {}));
        c.Open();
        for (int i = 0; i < 60; ++i)
            c.Post("Film " + std::to_string(i));
    }
    // The parent's scope has already closed its connection, so the child reads only what was
    // committed. It returns 0 only if every check holds.
    EXPECT_EQ(QORRunInChild([&] {
                  Connection c(path_);
                  std::vector<std::string> names;
                  c.database->GetTableNames(names);
                  c.Open();
                  const auto titles = c.Titles();
                  const bool ok = names == std::vector<std::string>{"Details"} && titles.size() == 60 &&
                                  titles.front() == "Film 0" && titles.back() == "Film 59" &&
                                  c.cursor->GetRecordCount() == 60;
                  return ok ? 0 : 1;
              }),
              0);
}

TEST_F(DiskTableDataTest, ChangesOutsideATransactionCommitOneByOne) {
    CreateDetails();
    Connection c(path_);
    c.Open();
    const std::int32_t start = c.CommitCounter();
    // Outside a transaction each post is its own commit: after post i the counter is start + i +
    // 1. The delete and the edit below add one each, reaching start + 7.
    for (int i = 0; i < 5; ++i) {
        c.Post("Film " + std::to_string(i));
        EXPECT_EQ(c.CommitCounter(), start + i + 1);
    }
    c.cursor->First();
    ASSERT_EQ(c.cursor->GetRecord(grmNext), grrFound);
    EXPECT_EQ(c.cursor->Delete(), 0);
    EXPECT_EQ(c.CommitCounter(), start + 6);
    SetFieldData(0, c.cursor->FieldDefs, "Changed", c.cursor->RecordBuffer.get());
    EXPECT_EQ(c.cursor->Post(false), 0);
    EXPECT_EQ(c.CommitCounter(), start + 7);

    // Inside a transaction no page content reaches the file before the commit: only the
    // free-space maps and the page totals in the header follow allocations at once.
    const auto before = ReadAll(path_);
    const auto unchangedPages = [&] {
        const auto now = ReadAll(path_);
        if (At<std::int32_t>(now, 38) != At<std::int32_t>(before, 38)) return false; // CommitCounter
        // The comparison starts at page 2, so the header and pages 0 and 1 are left out. The
        // commit counter is checked separately above.
        for (std::size_t at = 380 + 2 * 4096; at < before.size(); ++at)
            if (now[at] != before[at]) return false;
        return true;
    };
    c.session.InTransaction = true;
    for (int i = 0; i < 50; ++i)
        c.Post("Batch " + std::to_string(i));
    EXPECT_TRUE(unchangedPages());
    // The own cursor sees its uncommitted posts: 4 committed records (5 posted, 1 deleted) plus 50
    // gives 54.
    EXPECT_EQ(c.cursor->GetRecordCount(), 54);
    // Another process (reading, since this one holds the database single-user) sees 4.
    EXPECT_EQ(QORRunInChild([&] {
                  Connection other(path_, kReadOnly);
                  other.Open();
                  return other.database->ReadOnly() && other.Titles().size() == 4 ? 0 : 1;
              }),
              0);
    c.session.InTransaction = false;
    // Rollback must also release the pages the batch allocated, which is why LastUsedPageNo
    // returns to its value from before the batch.
    c.database->Rollback(0);
    EXPECT_EQ(At<std::int32_t>(ReadAll(path_), 34), At<std::int32_t>(before, 34)); // pages given back
    EXPECT_EQ(c.cursor->GetRecordCount(), 4);

    c.session.InTransaction = true;
    for (int i = 0; i < 50; ++i)
        c.Post("Batch " + std::to_string(i));
    c.session.InTransaction = false;
    // All 50 posts go out in one commit, so the counter moves only from start + 7 to start + 8.
    c.database->Commit(0, true);
    EXPECT_EQ(c.CommitCounter(), start + 8);
    EXPECT_EQ(c.Titles().size(), 54u);
}

TEST_F(DiskTableDataTest, RenameEmptyAndDropGiveEveryPageBack) {
    const std::int32_t empty = LastUsedPage();
    CreateDetails();
    {
        Connection c(path_);
        c.Open();
        for (int i = 0; i < 200; ++i)
            c.Post("Film " + std::to_string(i));
        c.cursor->EmptyTable();
        EXPECT_EQ(c.cursor->GetRecordCount(), 0);
        EXPECT_TRUE(c.Titles().empty());
        c.Post("Kept");
        c.cursor->RenameTable("Films");
    }
    {
        Connection c(path_);
        // Opening under the connection's old table name now fails, while a cursor asking for
        // "films" in lower case finds the renamed table with its one kept record.
        EXPECT_QOR_ERROR(30396, c.Open());
        TQORDiskTestCursor films(c.session, *c.database, "films");
        films.OpenTable(nullptr, nullptr, nullptr);
        EXPECT_EQ(films.GetRecordCount(), 1);
        films.CloseTable();
        films.DeleteTable();
        std::vector<std::string> names;
        c.database->GetTableNames(names);
        EXPECT_TRUE(names.empty());
    }
    // EmptyTable followed by DeleteTable returns every page, so the last used page is what it was
    // before the table existed.
    EXPECT_EQ(LastUsedPage(), empty);
}

TEST_F(DiskTableDataTest, ADropStoppedAtAnyWriteLeavesTheTableWholeOrGone) {
    const std::int32_t empty = LastUsedPage();
    CreateDetails();
    {
        Connection c(path_);
        c.Open();
        for (int i = 0; i < 30; ++i)
            c.Post("Film " + std::to_string(i));
    }
    const auto image = ReadAll(path_);
    int gone = 0, whole = 0;
    // The allowed write counts run 0, 4, ..., 56, fifteen runs in all. Each run restores the same
    // saved image, so every drop starts from the 30-record table.
    for (std::int64_t allowed = 0; allowed < 60; allowed += 4) {
        WriteAll(path_, image);
        // The process dies at the failing write: nothing after it reaches the file.
        QORRunInChild([&] {
            Connection c(path_);
            TQORFaultInjector::Instance().StopWritesAfter(allowed);
            // Once the allowed writes run out, the child stops at its next write and leaves the
            // file part way through the drop.
            c.cursor->DeleteTable();
            return 0;
        });
        Connection c(path_);
        std::vector<std::string> names;
        c.database->GetTableNames(names);
        // An absent table must have given back all its pages, and a present one must still hold
        // all 30 records; nothing in between is accepted.
        if (names.empty()) {
            EXPECT_EQ(c.database->DiskPages().Header().lastUsedPageNo, empty) << allowed;
            ++gone;
        } else {
            c.Open();
            EXPECT_EQ(c.cursor->GetRecordCount(), 30) << allowed;
            EXPECT_EQ(c.Titles().size(), 30u) << allowed;
            ++whole;
        }
    }
    // Both outcomes must occur at least once, so the runs cover points both before and after the
    // drop takes effect.
    EXPECT_GT(gone, 0);
    EXPECT_GT(whole, 0);
}

TEST_F(DiskTableDataTest, AFailedCreationLeavesNoTraceAndNoPages) {
    const std::int32_t empty = LastUsedPage();
    Connection c(path_);
    TQORFieldDefs huge;
    // A single 5000-character string field is refused, and so is a table with no fields. Neither
    // attempt may leave a directory entry or an allocated page.
    huge.AddField("Text", fdtString, 5000);
    EXPECT_QOR_ERROR(20174, c.cursor->CreateTable(huge, {}, {}));
    EXPECT_QOR_ERROR(20128, c.cursor->CreateTable(TQORFieldDefs{}, {}, {}));
    std::vector<std::string> names;
    c.database->GetTableNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(c.database->DiskPages().Header().lastUsedPageNo, empty);
}

TEST_F(DiskTableDataTest, RepairModeRebuildsADamagedRecordPageIndex) {
    CreateDetails();
    {
        Connection c(path_);
        c.Open();
        for (int i = 0; i < 100; ++i)
            c.Post("Film " + std::to_string(i));
        // Damage: the record page index forgets every page.
        auto* table = static_cast<TQORDiskTableData*>(c.cursor->TableData());
        // Clearing the record page index and applying that change makes a normal open see an empty
        // table, while the record pages themselves stay in the file.
        table->DiskRecords()->PageIndex().Clear(0);
        c.database->DiskPages().ApplyChanges(0);
    }
    {
        Connection c(path_);
        c.Open();
        EXPECT_EQ(c.Titles().size(), 0u); // the index lists nothing
    }
    Connection c(path_);
    // Repair mode is needed only during Open, which rebuilds the index from the record pages. It
    // is switched off again before reading.
    c.database->SetRepairMode(true);
    c.Open();
    c.database->SetRepairMode(false);
    EXPECT_EQ(c.Titles().size(), 100u);
    EXPECT_EQ(c.cursor->GetRecordCount(), 100);
}

TEST_F(DiskTableDataTest, MemoValuesAreStoredReadReplacedAndFreed) {
    const std::int32_t empty = LastUsedPage();
    CreateDetails();
    // Byte i of a summary is 'a' + (i * 7 + seed) % 26, so the child can rebuild the expected
    // value from its size and seed alone. For example, seed 1 starts "bip".
    const auto summary = [](std::size_t n, int seed) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<std::uint8_t>('a' + (i * 7 + seed) % 26);
        return v;
    };
    constexpr std::int32_t kSummary = 12;
    {
        Connection c(path_);
        c.Open();
        for (int i = 0; i < 6; ++i) {
            c.cursor->InitRecordBuffer(c.cursor->RecordBuffer.get(), false);
            const std::string title = "Film " + std::to_string(i);
            SetFieldData(0, c.cursor->FieldDefs, title.c_str(), c.cursor->RecordBuffer.get());
            // Short summaries share pages; every third one needs pages of its own.
            const auto value = summary(i % 3 == 0 ? 9000 : 300, i);
            TQORBLOBHeader header{0, static_cast<std::int64_t>(value.size()),
                                  static_cast<std::int64_t>(value.size())};
            c.cursor->TableData()->SetBLOBData(*c.cursor, kSummary, value.data(), header,
                                               c.cursor->RecordBuffer.get());
            ASSERT_EQ(c.cursor->Post(true), 0);
        }
    }
    EXPECT_EQ(QORRunInChild([&] {
                  Connection c(path_);
                  c.Open();
                  c.cursor->First();
                  int i = 0;
                  // The child pairs the i-th record in natural order with seed i, so records must
                  // come back in insertion order. It returns 1 on a value mismatch and 2 on a
                  // wrong count.
                  for (; c.cursor->GetRecord(grmNext) == grrFound; ++i) {
                      TQORBuffer data;
                      TQORBLOBHeader header;
                      c.cursor->TableData()->GetBLOBData(*c.cursor, kSummary, data, header,
                                                         c.cursor->RecordBuffer.get());
                      const auto expected = summary(i % 3 == 0 ? 9000 : 300, i);
                      if (header.StoredSize != static_cast<std::int64_t>(expected.size()) ||
                          !std::equal(expected.begin(), expected.end(), data.get()))
                          return 1;
                  }
                  return i == 6 ? 0 : 2;
              }),
              0);
    {
        // Replacing a large value by an empty one, then deleting every record, frees every BLOB page.
        Connection c(path_);
        c.Open();
        c.cursor->First();
        ASSERT_EQ(c.cursor->GetRecord(grmNext), grrFound);
        // A null pointer with an empty header replaces the first record's 9000-byte summary,
        // turning the field null.
        c.cursor->TableData()->SetBLOBData(*c.cursor, kSummary, nullptr, {}, c.cursor->RecordBuffer.get());
        ASSERT_EQ(c.cursor->Post(false), 0);
        EXPECT_TRUE(IsFieldNull(kSummary, c.cursor->RecordBuffer.get()));
        // A delete moves the cursor to the neighbour, so each round starts from the first record.
        for (c.cursor->First(); c.cursor->GetRecord(grmNext) == grrFound; c.cursor->First())
            ASSERT_EQ(c.cursor->Delete(), 0);
        EXPECT_EQ(c.cursor->GetRecordCount(), 0);
        auto* table = static_cast<TQORDiskTableData*>(c.cursor->TableData());
        // With every record deleted, the BLOB page index must have no first entry, meaning no BLOB
        // page is still listed.
        EXPECT_FALSE(table->Blobs()->PageIndex().GotoFirst(0));
        c.cursor->CloseTable();
        c.cursor->DeleteTable();
    }
    // After the drop the page total is back to that of the empty database.
    EXPECT_EQ(LastUsedPage(), empty);
}

TEST_F(DiskTableDataTest, AReadOnlyLatecomerSeesTheWritersLaterCommits) {
    CreateDetails();
    Connection writer(path_);
    writer.Open();
    for (int i = 0; i < 3; ++i)
        writer.Post("Film " + std::to_string(i));
    // A second database object on the same file cannot hold the slots: it only reads.
    TQORBaseSession session;
    // The reader's database object is never deleted directly. It is released through RemoveSession
    // followed by FreeIfUnused at the end of the test.
    auto* reader = new TQORDiskDatabaseData("reader", path_, kReadOnly);
    reader->AddSession(session);
    ASSERT_TRUE(reader->SharedReadOnly());
    {
        TQORDiskTestCursor cursor(session, *reader, "Details");
        cursor.OpenTable(nullptr, nullptr, nullptr);
        EXPECT_EQ(cursor.GetRecordCount(), 3);
        for (int i = 3; i < 60; ++i)
            writer.Post("Film " + std::to_string(i));
        // The same open cursor follows the writer's later commits: its count moves from 3 to 60
        // without reopening.
        EXPECT_EQ(cursor.GetRecordCount(), 60);
        cursor.First();
        int seen = 0;
        while (cursor.GetRecord(grmNext) == grrFound)
            ++seen;
        EXPECT_EQ(seen, 60);
    }
    reader->RemoveSession(session);
    reader->FreeIfUnused();
}

TEST_F(DiskTableDataTest, MultiUserProcessesShareTheTableWithinTheirSlots) {
    path_ = PathOf("shared.QOR");
    TQORDiskDatabaseData::CreateDatabaseFile(path_, {4096, 8, 2});
    CreateDetails();
    TQORDiskDatabaseOptions multi;
    multi.multiUser = true;
    // The first process adds 10 records and stays connected with the table open.
    TQORChildProcess first([&] {
        // The connection is created with new and never deleted, so after reporting its session id
        // (0) this child stays connected and keeps its slot.
        auto* c = new Connection(path_, multi);
        c->Open();
        for (int i = 0; i < 10; ++i)
            c->Post("First " + std::to_string(i));
        return c->session.SessionID;
    });
    ASSERT_EQ(first.Result(), 0);
    // A second one sees them, adds 5 and reads 15 back.
    EXPECT_EQ(QORRunInChild([&] {
                  Connection c(path_, multi);
                  c.Open();
                  // Session ids follow the slot taken: the first child holds 0, so this one must
                  // get 1. Its return of 1 or 2 tells which check failed.
                  if (c.session.SessionID != 1 || c.cursor->GetRecordCount() != 10) return 1;
                  for (int i = 0; i < 5; ++i)
                      c.Post("Second " + std::to_string(i));
                  return c.Titles().size() == 15 && c.cursor->GetRecordCount() == 15 ? 0 : 2;
              }),
              0);
    // With both slots held a third connection is refused.
    TQORChildProcess second([&] { return (new Connection(path_, multi))->session.SessionID; });
    ASSERT_EQ(second.Result(), 1);
    EXPECT_EQ(QORRunInChild([&] {
                  try {
                      Connection c(path_, multi);
                  } catch (const EQORException& e) {
                      // 20094 is the refusal the parent expects. Any other exception returns 1,
                      // and no exception at all returns 2.
                      return e.Code() == 20094 ? 0 : 1;
                  }
                  return 2;
              }),
              0);
    // A single-user process cannot hold every slot: it may only read, and only when it asks to.
    EXPECT_EQ(QORRunInChild([&] {
                  try {
                      Connection c(path_);
                  } catch (const EQORException& e) {
                      return e.Code() == 20094 ? 0 : 1;
                  }
                  return 2;
              }),
              0);
    // With kReadOnly the single-user process is admitted. It reports ReadOnly() and reads all 15
    // records.
    EXPECT_EQ(QORRunInChild([&] {
                  Connection c(path_, kReadOnly);
                  c.Open();
                  return c.database->ReadOnly() && c.cursor->GetRecordCount() == 15 ? 0 : 1;
              }),
              0);
}

} // namespace

namespace {
TEST_F(DiskTableDataTest, IndexesAreKeptOnDiskAndServeTheirOrderInAnotherProcess) {
    std::vector<std::string> titles;
    {
        Connection c(path_);
        c.cursor->CreateTable(CatalogueFields(), CatalogueIndexes(), {});
        c.Open();
        for (int i = 0; i < 300; ++i)
            titles.push_back("Film " + std::to_string((i * 7919) % 1000));
        for (const auto& t : titles)
            c.Post(t);
    }
    // The expected order is std::sort's byte order, so "Film 10" comes before "Film 2". The child
    // checks that the ByTitle index yields the same sequence.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(QORRunInChild([&] {
                  Connection c(path_);
                  c.Open();
                  // A fresh process takes the index definitions from the table's index manager
                  // before it can select ByTitle by name.
                  c.cursor->IndexDefs.Assign(c.cursor->TableData()->IndexManager().IndexDefs());
                  c.cursor->SetIndexName("ByTitle");
                  return c.Titles() == titles ? 0 : 1;
              }),
              0);
}
} // namespace

namespace {
TEST_F(DiskTableDataTest, SessionsOfOneDatabaseObjectAgreeOnTheMode) {
    TQORDiskDatabaseOptions multi;
    multi.multiUser = true;
    Connection c(path_, multi);
    TQORBaseSession singleUser;
    // The database object was opened multi-user, so a session without MultiUser set is refused,
    // while a multi-user session joins.
    EXPECT_QOR_ERROR(20235, c.database->AddSession(singleUser));
    TQORBaseSession multiUser;
    multiUser.MultiUser = true;
    EXPECT_NO_THROW(c.database->AddSession(multiUser));
    c.database->RemoveSession(multiUser);
}

TEST_F(DiskTableDataTest, ExclusiveCursorsJoinOnlyATableOpenedExclusively) {
    CreateDetails();
    Connection c(path_);
    const auto cursorOf = [&](bool exclusive) {
        auto cursor = std::make_unique<TQORDiskTestCursor>(c.session, *c.database, "Details");
        cursor->Exclusive = exclusive;
        return cursor;
    };
    {
        // A shared cursor holds the table open inside this scope, so the exclusive open is
        // refused. The scope ends before the exclusive case, closing the shared cursor first.
        auto shared = cursorOf(false);
        shared->OpenTable(nullptr, nullptr, nullptr);
        EXPECT_QOR_ERROR(20242, cursorOf(true)->OpenTable(nullptr, nullptr, nullptr));
    }
    auto first = cursorOf(true);
    first->OpenTable(nullptr, nullptr, nullptr);
    // Each temporary cursor is destroyed at the end of its statement. While first holds the table
    // exclusively, both another exclusive cursor and a shared one of this process may open it.
    EXPECT_NO_THROW(cursorOf(true)->OpenTable(nullptr, nullptr, nullptr));
    EXPECT_NO_THROW(cursorOf(false)->OpenTable(nullptr, nullptr, nullptr));
}

// Each refusal below waits through the full attempts of an open (about 5 seconds).
TEST_F(DiskTableDataTest, AnExclusiveOpenKeepsOtherProcessesOutOfTheTable) {
    path_ = PathOf("shared.QOR");
    TQORDiskDatabaseData::CreateDatabaseFile(path_, {4096, 8, 3});
    CreateDetails();
    TQORDiskDatabaseOptions multi;
    multi.multiUser = true;
    // Runs one attempt in a child and maps the two expected refusal codes to exit values 8 and 9.
    // Any other error gives 1 and success gives 0, so the parent can tell the cases apart.
    const auto refusal = [&](bool exclusive, bool empty) {
        return QORRunInChild([&] {
            Connection c(path_, multi);
            c.cursor->Exclusive = exclusive;
            try {
                if (empty)
                    c.cursor->EmptyTable();
                else
                    c.Open();
            } catch (const EQORException& e) {
                return e.Code() == 20208 ? 8 : e.Code() == 20209 ? 9 : 1;
            }
            return 0;
        });
    };
    {
        TQORChildProcess reader([&] {
            (new Connection(path_, multi))->Open();
            return 0;
        });
        // The reader child keeps the table open without exclusivity, so an exclusive open from
        // another process is refused with the code mapped to 8.
        ASSERT_EQ(reader.Result(), 0);
        EXPECT_EQ(refusal(true, false), 8);
    }
    TQORChildProcess owner([&] {
        auto* c = new Connection(path_, multi);
        c->cursor->Exclusive = true;
        c->Open();
        c->Post("Kept");
        return 0;
    });
    ASSERT_EQ(owner.Result(), 0);
    // While the owner holds the table exclusively, a plain open is refused with the code mapped to
    // 9, and emptying the table with the one mapped to 8.
    EXPECT_EQ(refusal(false, false), 9);
    EXPECT_EQ(refusal(false, true), 8);
    // Killing the owner ends its hold. The next process then opens normally and finds the record
    // the owner committed.
    owner.Kill();
    EXPECT_EQ(QORRunInChild([&] {
                  Connection c(path_, multi);
                  c.Open();
                  return c.Titles() == std::vector<std::string>{"Kept"} ? 0 : 1;
              }),
              0);
}

TEST_F(DiskTableDataTest, AReadOnlyLatecomerNeverReadsACommitHalfDone) {
    CreateDetails();
    Connection writer(path_);
    writer.Open();
    TQORBaseSession session;
    TQORDiskDatabaseData reader("reader", path_, kReadOnly);
    reader.AddSession(session);
    ASSERT_TRUE(reader.SharedReadOnly());
    TQORDiskTestCursor cursor(session, reader, "Details");
    cursor.OpenTable(nullptr, nullptr, nullptr);
    EXPECT_EQ(cursor.GetRecordCount(), 0);

    // A commit in progress holds the database lock: the reader waits for it, and past its
    // attempts is refused rather than reading pages that are being changed.
    TQORDiskPageManager& writerPages = writer.database->DiskPages();
    ASSERT_TRUE(writerPages.LockDatabase());
    EXPECT_QOR_ERROR(20307, cursor.GetRecordCount());
    writerPages.UnlockDatabase();

    // Commits whose writes stop at every point in turn: after each the reader sees all of the
    // commit or none of it, or refuses to read while a journal says it was cut short.
    const auto post = [&](std::int64_t writes) {
        // The injector is shared by the whole process, so it is reset after every post, whether or
        // not the post went through. posted is true only when Post returned 0 without throwing.
        TQORFaultInjector::Instance().StopWritesAfter(writes);
        bool posted = false;
        try {
            writer.cursor->InitRecordBuffer(writer.cursor->RecordBuffer.get(), false);
            SetFieldData(0, writer.cursor->FieldDefs, "Film", writer.cursor->RecordBuffer.get());
            posted = writer.cursor->Post(true) == 0;
        } catch (const EQORException&) {
        }
        TQORFaultInjector::Instance().Reset();
        return posted;
    };
    const auto recoverWriter = [&] {
        ASSERT_TRUE(writerPages.LockDatabase()); // plays a journal back
        writerPages.UnlockDatabase();
        // Rollback drops the session's unfinished changes, so the next post starts clean.
        writer.database->Rollback(writer.session.SessionID);
    };
    std::int64_t committed = 0;
    bool cutShortSeen = false;
    // The allowed write count rises by one each round, so the failing write moves one step later
    // each time. The loop ends after 200 rounds or once the reader has met a cut-short journal.
    for (int writes = 0; writes < 200 && !cutShortSeen; ++writes) {
        const bool posted = post(writes);
        committed += posted ? 1 : 0;
        // The reader must see exactly the records whose posts succeeded, or else refuse with
        // 30462. Any other code or count fails the test.
        try {
            ASSERT_EQ(cursor.GetRecordCount(), committed) << "after " << writes << " writes";
        } catch (const EQORException& e) {
            ASSERT_EQ(e.Code(), 30462) << e.what();
            cutShortSeen = true;
        }
        // A failed post is recovered before the next round, so the journal it left is played back
        // and the reader can read again.
        if (!posted) recoverWriter();
    }
    EXPECT_TRUE(cutShortSeen);
    // After the last recovery the reader reads again and agrees with the count of successful
    // posts.
    EXPECT_EQ(cursor.GetRecordCount(), committed);
    // INT64_MAX allowed writes never stop, so this post must succeed and be seen as one more
    // record.
    ASSERT_TRUE(post(INT64_MAX));
    EXPECT_EQ(cursor.GetRecordCount(), committed + 1);
}
} // namespace

namespace {
TEST_F(DiskTableDataTest, TemporaryIndexesKeepTheirPagesOutOfTheFile) {
    CreateDetails();
    Connection c(path_);
    c.Open();
    for (int i = 0; i < 200; ++i)
        c.Post("Film " + std::to_string(1000 + (i * 7919) % 1000));
    TQORDiskPageManager& pages = c.database->DiskPages();
    const auto usedPages = [&] {
        // ReadHeader refreshes the totals from the file. The count then walks every page below
        // totalPageCount in the free-space map.
        pages.ReadHeader();
        int used = 0;
        for (std::int32_t p = 0; p < pages.Header().totalPageCount; ++p)
            used += pages.FreeSpace().IsPageUsed(p) ? 1 : 0;
        return used;
    };
    const int before = usedPages();
    const std::int32_t commits = c.CommitCounter();

    std::string name;
    bool created = false;
    // Builds a descending index on Title. created reports that a new index was made, and name
    // receives its generated name, which the cursor then selects.
    c.cursor->TableData()->AddIndexByFields(*c.cursor, {"Title"}, {"DESC"}, {""}, name, created);
    ASSERT_TRUE(created);
    c.cursor->IndexDefs.Assign(c.cursor->TableData()->IndexManager().IndexDefs());
    c.cursor->SetIndexName(name);
    std::vector<std::string> titles = c.Titles();
    ASSERT_EQ(titles.size(), 200u);
    EXPECT_TRUE(std::is_sorted(titles.rbegin(), titles.rend()));
    // Building the index adds neither a used page nor a commit, so its pages stay outside the
    // file.
    EXPECT_EQ(usedPages(), before);
    EXPECT_EQ(c.CommitCounter(), commits);

    // The index follows the records; a rolled-back transaction leaves it as the records are.
    c.Post("Film 9999");
    // In descending order the newest and highest title comes first, which shows the index followed
    // the insert.
    EXPECT_EQ(c.Titles().front(), "Film 9999");
    c.session.InTransaction = true;
    c.Post("Film 9998");
    // After the rollback the index holds 201 entries, none of them the rolled-back title, and
    // stays descending.
    c.database->Rollback(c.session.SessionID);
    c.session.InTransaction = false;
    titles = c.Titles();
    EXPECT_EQ(titles.size(), 201u);
    EXPECT_EQ(titles.front(), "Film 9999");
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Film 9998"), 0);
    EXPECT_TRUE(std::is_sorted(titles.rbegin(), titles.rend()));
}
} // namespace

namespace {
TEST_F(DiskTableDataTest, AnInsertThatCannotGetAPageSaysWhy) {
    CreateDetails();
    Connection c(path_);
    c.Open();
    c.cursor->InitRecordBuffer(c.cursor->RecordBuffer.get(), false);
    SetFieldData(0, c.cursor->FieldDefs, "Lost", c.cursor->RecordBuffer.get());
    // The first record needs a page; the free-space maps cannot be written.
    TQORFaultInjector::Instance().StopWritesAfter(0);
    try {
        c.cursor->Post(true);
        ADD_FAILURE() << "the insert did not raise";
    } catch (const EQORException& e) {
        // Only a non-empty message is required; the error code is not checked.
        EXPECT_FALSE(e.Message().empty());
    }
    // The injector is process-wide and must be reset so that later work in this process can write
    // again.
    TQORFaultInjector::Instance().Reset();
}
} // namespace

namespace {
TEST_F(DiskTableDataTest, ASecondSingleUserWriterIsRefusedAtOpenAReaderIsNot) {
    CreateDetails();
    const auto refused = [&] {
        TQORBaseSession session;
        // A second database object with default options asks to be a second single-user writer.
        // AddSession is where it is refused with 20094.
        TQORDiskDatabaseData database("second", path_, {});
        try {
            database.AddSession(session);
        } catch (const EQORException& e) {
            return e.Code() == 20094;
        }
        // If the session was admitted, it is removed again, and false reports that no refusal
        // happened.
        database.RemoveSession(session);
        return false;
    };
    {
        Connection writer(path_);
        writer.Open();
        writer.Post("Held");
        // Another process, and another database object of this process: the open itself fails.
        EXPECT_EQ(QORRunInChild([&] { return refused() ? 0 : 1; }), 0);
        EXPECT_TRUE(refused());
        // Asking to read shares the file.
        EXPECT_EQ(QORRunInChild([&] {
                      Connection c(path_, kReadOnly);
                      c.Open();
                      return c.Titles() == std::vector<std::string>{"Held"} ? 0 : 1;
                  }),
                  0);
    }
    // Once the first has gone, the next writer gets the file.
    EXPECT_EQ(QORRunInChild([&] {
                  Connection c(path_);
                  c.Open();
                  c.Post("Second");
                  return c.Titles().size() == 2 ? 0 : 1;
              }),
              0);
}
} // namespace
