// Temporary tables: spilling records and index pages to files under a small memory figure,
// never spilling when made InMemory, append-only records, BLOB values in the BLOB stream.
#include <cstring>

#include "engine/memory/QORTemporaryDatabaseData.h"
#include "engine/memory/QORTemporaryTableData.h"
#include "platform/os/QORSystemMemory.h"
#include "tests/QORExpectError.h"
#include "tests/engine/memory/QORIndexedTableSupport.h"

namespace {
// Forces a small free-memory figure for the life of the object.
class TSmallMemory {
public:
    // Sets the free physical memory override on construction and clears it with std::nullopt on
    // destruction.
    explicit TSmallMemory(std::uint64_t bytes) { QORSetFreePhysicalMemoryOverride(bytes); }
    ~TSmallMemory() { QORSetFreePhysicalMemoryOverride(std::nullopt); }
};

class TemporaryTable : public testing::TestWithParam<bool> {
protected:
    // Runs after memory_, the first data member, is built, so the small figure is in force when
    // the table is created. Members are destroyed in reverse order, so it lasts until the cursor
    // and database are gone.
    TemporaryTable() {
        session_.SessionID = 0;
        cursor_ = std::make_unique<TQORMemoryTestCursor>(session_, database_, "Result");
        // The test parameter sets InMemory, so the suite runs once with spilling allowed and once
        // without.
        cursor_->InMemory = GetParam();
        TQORFieldDefs fields;
        fields.AddField("Title", fdtString, 100);
        fields.AddField("No", fdtInteger);
        TQORIndexDefs indexes;
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByTitle", {{"Title", false, false, 60}})));
        cursor_->CreateTable(fields, indexes, {});
        cursor_->OpenTable(nullptr, nullptr, nullptr);
    }
    // The temporary database's tables are used as TQORTemporaryTableData to reach their record and
    // page stores.
    TQORTemporaryTableData& Table() { return static_cast<TQORTemporaryTableData&>(*cursor_->TableData()); }

    // A 2 MB figure: 200 kB for records (about 1,900 records of 105 bytes) and 51 index pages.
    TSmallMemory memory_{2 << 20};
    TQORBaseSession session_;
    TQORTemporaryDatabaseData database_;
    std::unique_ptr<TQORMemoryTestCursor> cursor_;
};

// Scrambles titles against insertion order. Because 7919 and 10007 share no factor, the 6000
// values are distinct; n = 1 gives "title 7919" and n = 2 gives "title 5831", which sorts first.
// The 40 'x' characters lengthen each record.
std::string TitleOf(int n) {
    return "title " + std::to_string((n * 7919) % 10007) + std::string(40, 'x');
}

TEST_P(TemporaryTable, ReadsBackIdenticalRecordsAndSpillsOnlyWhenNotInMemory) {
    const bool inMemory = GetParam();
    constexpr int kRecords = 6000;
    std::vector<std::vector<std::uint8_t>> written;
    for (int n = 0; n < kRecords; ++n) {
        cursor_->InitRecordBuffer(cursor_->RecordBuffer.get(), false);
        TQORVariant title, no;
        title.SetAsString(TitleOf(n));
        no.SetAsInteger(n);
        cursor_->SetFieldValue(title, 0, cursor_->RecordBuffer.get(), true);
        cursor_->SetFieldValue(no, 1, cursor_->RecordBuffer.get(), true);
        ASSERT_EQ(cursor_->Post(true), 0);
        // Record IDs run from 0 in insertion order.
        EXPECT_EQ(cursor_->RecordID.As48(), std::uint64_t(n));
        // Keeps a copy of every posted buffer so records read back can be compared byte for byte.
        written.emplace_back(cursor_->RecordBuffer.get(),
                             cursor_->RecordBuffer.get() + cursor_->RecordBufferSize);
    }
    TQORTemporaryTableData& table = Table();
    // The 6000 records exceed what the memory figure allows for records, so the table must either
    // spill or, with InMemory, hold them all anyway.
    EXPECT_LT(table.TemporaryRecords()->MemoryRecordLimit(), kRecords);
    EXPECT_EQ(table.TemporaryRecords()->Spilled(), !inMemory);
    EXPECT_EQ(table.TemporaryPages()->Spilled(), !inMemory);
    // Index pages reach a file only when spilling.
    EXPECT_EQ(table.TemporaryPages()->FilePageCount() > 0, !inMemory);

    // Natural order gives back every record byte for byte; the index orders them by title.
    std::size_t n = 0;
    cursor_->First();
    while (cursor_->GetRecord(grmNext) == grrFound) {
        ASSERT_LT(n, written.size());
        EXPECT_EQ(std::memcmp(cursor_->RecordBuffer.get(), written[n].data(), written[n].size()), 0) << n;
        ++n;
    }
    EXPECT_EQ(n, written.size());
    // Record numbers start at 1, so record 4321 holds No 4320.
    cursor_->SetRecNo(4321);
    EXPECT_EQ(cursor_->GetFieldValue(1, true).AsInteger(), 4320);

    // The cursor takes the table's index definitions so it can select "ByTitle" by name.
    cursor_->IndexDefs.Assign(table.IndexManager().IndexDefs());
    cursor_->SetIndexName("ByTitle");
    std::string last;
    std::size_t seen = 0;
    cursor_->First();
    while (cursor_->GetRecord(grmNext) == grrFound) {
        const std::string title = cursor_->GetFieldValue(0, true).AsString();
        // last starts empty, which is no greater than any title; each title must be no smaller
        // than the one before.
        EXPECT_LE(last, title);
        last = title;
        ++seen;
    }
    EXPECT_EQ(seen, written.size());

    // Append-only: updates and deletes report failure and change nothing.
    EXPECT_EQ(cursor_->Post(false), -1);
    EXPECT_EQ(cursor_->Delete(), -1);
    EXPECT_EQ(table.GetRecordCount(cursor_.get()), kRecords);
}

// testing::Bool gives the parameter the values false and true.
INSTANTIATE_TEST_SUITE_P(SpillOrInMemory, TemporaryTable, testing::Bool());

TEST(TemporaryTableBLOBs, ValuesAreAppendedToTheBLOBStreamAndReadBack) {
    TQORBaseSession session;
    session.SessionID = 0;
    TQORTemporaryDatabaseData database;
    TQORMemoryTestCursor cursor(session, database, "Clips");
    TQORFieldDefs fields;
    fields.AddField("Clip", fdtBlob);
    // Creating a table with no fields is expected to raise 10132.
    EXPECT_QOR_ERROR(10132, cursor.CreateTable({}, {}, {}));
    cursor.CreateTable(fields, {}, {});
    cursor.OpenTable(nullptr, nullptr, nullptr);
    TQORTableData& table = *cursor.TableData();
    const std::uint8_t first[] = {1, 2, 3, 4, 5};
    const std::uint8_t second[] = {9, 8, 7};
    TQORBLOBHeader header{1, 5, 5};
    cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
    // The two values go into separate record buffers and only the first is posted, yet both read
    // back below. The test therefore expects each value to reach the BLOB stream when SetBLOBData
    // runs, with the buffer referring to it.
    table.SetBLOBData(cursor, 0, first, header, cursor.RecordBuffer.get());
    header = {1, 3, 3};
    TQORBuffer otherRecord = cursor.AllocRecordBuffer();
    table.SetBLOBData(cursor, 0, second, header, otherRecord.get());
    ASSERT_EQ(cursor.Post(true), 0);

    TQORBuffer data;
    TQORBLOBHeader read;
    table.GetBLOBData(cursor, 0, data, read, cursor.RecordBuffer.get());
    ASSERT_EQ(read.StoredSize, 5);
    EXPECT_EQ(std::memcmp(data.get(), first, 5), 0);
    table.GetBLOBData(cursor, 0, data, read, otherRecord.get());
    ASSERT_EQ(read.UncompressedSize, 3);
    EXPECT_EQ(std::memcmp(data.get(), second, 3), 0);

    header = {0, 0, 0};
    // Passing no data with an empty header makes the field null.
    table.SetBLOBData(cursor, 0, nullptr, header, otherRecord.get());
    EXPECT_TRUE(IsFieldNull(0, otherRecord.get()));
    table.EmptyTable(&cursor);
    // After EmptyTable, writing a BLOB value is expected to raise 10506.
    EXPECT_QOR_ERROR(10506, table.SetBLOBData(cursor, 0, first, TQORBLOBHeader{1, 5, 5}, otherRecord.get()));
}

TEST(TemporaryIndex, AStaleIndexOfAnotherSessionIsRebuiltWhenItsCursorNavigates) {
    TIndexedTable table;
    TQORFieldDefs fields;
    fields.AddField("Title", fdtString, 30);
    table.Create(fields, {});
    for (const char* title : {"delta", "alpha", "charlie"})
        table.Insert({TTestValue::Text(title)});
    TQORMemoryTestCursor& mine = table.Cursor();
    std::string indexName;
    bool created = false;
    // Builds a temporary index on Title for this cursor's session; rfind at position 0 checks that
    // its reported name starts with TEMPORARY_INDEX_.
    table.Table().AddIndexByFields(mine, {"Title"}, {"ASC"}, {""}, indexName, created);
    ASSERT_TRUE(created);
    EXPECT_EQ(indexName.rfind("TEMPORARY_INDEX_", 0), 0u);

    // Another session adds a record: the temporary index of the first session does not follow.
    TQORBaseSession otherSession;
    otherSession.SessionID = 1;
    TQORMemoryTestCursor other(otherSession, table.Database(), "T");
    other.OpenTable(nullptr, nullptr, nullptr);
    const auto bravo = table.Insert(other, {TTestValue::Text("bravo")});
    const auto* def =
        static_cast<const TQORIndexDef*>(table.Table().IndexManager().IndexDefs().FindByName(indexName));
    ASSERT_NE(def, nullptr);
    // An insert from session 1 advances the record manager's change counter but not the one the
    // index keeps.
    EXPECT_NE(def->ChangeCounter, table.Table().RecordManager()->ChangeCounter()) << "stale";

    // Navigating the index with the first session's cursor brings it up to date. "bravo" then
    // sorts second after "alpha", and the counters agree again.
    const std::vector<TQORRecordID> order = table.Order(mine, indexName);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[1], bravo);
    EXPECT_EQ(def->ChangeCounter, table.Table().RecordManager()->ChangeCounter());
    EXPECT_EQ(table.CheckIndex(indexName), "");

    // Releasing the session's resources refreshes its stale temporary indexes as well.
    table.Insert(other, {TTestValue::Text("echo")});
    // Releasing session 0's resources catches the index up with "echo" without any navigation.
    table.Table().ReleaseSessionResources(0);
    EXPECT_EQ(def->ChangeCounter, table.Table().RecordManager()->ChangeCounter());
    // HasChanges(0) being false shows that session 0 holds no uncommitted pages from the rebuild.
    EXPECT_EQ(table.Index(indexName).Tree().PageManager().HasChanges(0), false) << "the rebuild is committed";
    EXPECT_EQ(table.CheckIndex(indexName), "");
}
} // namespace
