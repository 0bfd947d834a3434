/*
 * Runs the local cursor and session against a database file in a fresh temporary folder and
 * against the MEMORY database, through a parameterised fixture that creates a Movies table with a
 * title index before each test. Records are written by filling the cursor's record buffer and
 * posting it. They are read back by walking GetRecord from First, so navigation, filters, memo
 * storage and concurrent changes are all checked through the same few helpers. Each test takes a
 * table name with a new serial number from a counter shared by every fixture instance. Failing
 * operations are checked by the numeric code they raise or return.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "components/QORLocalEngine.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "engine/sql/expr/QORExpression.h"
#include "engine/sql/functions/QORExprNodeSystem.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

namespace {

// The tests address fields by position, so Title is field 0 and the memo Summary is field 2.
TQORFieldDefs MovieFields() {
    TQORFieldDefs fields;
    fields.AddField("Title", fdtString, 50);
    fields.AddField("Category", fdtString, 30);
    fields.AddField("Summary", fdtMemo);
    fields.AddField("Marked", fdtLogical);
    return fields;
}

// Builds one index, ByTitle, over Title. The navigation test shows it orders without regard to
// case, placing "alien" before "Brazil".
TQORIndexDefs MovieIndexes() {
    TQORIndexDefs indexes;
    auto& byTitle = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byTitle.Name = "ByTitle";
    byTitle.Columns.push_back({"Title", false, true, 50});
    return indexes;
}

// The cursor on a disk database file and on the in-memory database.
class LocalCursorTest : public ::testing::TestWithParam<bool> {
protected:
    // mkdtemp fills in the XXXXXX in place, so the folder name is read back from pattern after the
    // call. The disk parameter creates the file inside that folder and the memory parameter only
    // names MEMORY. Both then create the table through a throwaway cursor.
    void SetUp() override {
        char pattern[] = "/tmp/qor-local-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Gives each test a table name not used before in the process, for example Movies1 and
        // then Movies2.
        table_ = "Movies" + std::to_string(++serial_);
        if (GetParam()) {
            session_.DatabaseName = "videos";
            session_.DatabaseFileName = (folder_ / "videos.QOR").string();
            session_.CreateDatabase();
        } else {
            session_.DatabaseName = "MEMORY";
        }
        TQORLocalCursor creator(session_, table_);
        creator.CreateTable(MovieFields(), MovieIndexes(), {});
    }
    // Disconnects the session before the folder and its database file are removed.
    void TearDown() override {
        session_.SetConnected(false);
        std::filesystem::remove_all(folder_);
    }

    // Prepares the buffer for a new record, puts the title in field 0 and, only for a non-empty
    // summary, puts the text into memo field 2 through the table data with a header carrying its
    // length twice. Post(true) then inserts, and any non-zero result fails the test with the
    // cursor's error text.
    static void Insert(TQORLocalCursor& c, const std::string& title, const std::string& summary = {}) {
        c.InitRecordBuffer(c.RecordBuffer.get(), true);
        SetFieldData(0, c.FieldDefs, title.c_str(), c.RecordBuffer.get());
        if (!summary.empty()) {
            const TQORBLOBHeader header{0, std::int64_t(summary.size()), std::int64_t(summary.size())};
            c.TableData()->SetBLOBData(c, 2, reinterpret_cast<const std::uint8_t*>(summary.data()), header,
                                       c.RecordBuffer.get());
        }
        ASSERT_EQ(c.Post(true), 0) << c.LastErrorText();
    }
    // The zero-filled 64-byte array has room to spare for Title's 50 characters.
    static std::string Title(TQORLocalCursor& c) {
        char title[64] = {};
        GetFieldData(0, c.FieldDefs, title, c.RecordBuffer.get());
        return title;
    }
    // The walk after First returns the first record on the first grmNext. Titles therefore come in
    // the current index's order, or in insertion order when no index is set.
    static std::vector<std::string> Titles(TQORLocalCursor& c) {
        std::vector<std::string> titles;
        c.First();
        while (c.GetRecord(grmNext) == grrFound)
            titles.push_back(Title(c));
        return titles;
    }

    // An inline static member, shared by every fixture instance and both parameters.
    static inline int serial_ = 0;
    std::filesystem::path folder_;
    TQORLocalSession session_;
    std::string table_;
};

TEST_P(LocalCursorTest, RecordsAreInsertedNavigatedLocatedEditedAndDeleted) {
    TQORLocalCursor c(session_, table_);
    c.OpenTable(nullptr, nullptr, nullptr);
    for (const char* title : {"Vertigo", "alien", "Casablanca", "Brazil", "Zulu"})
        Insert(c, title);
    // The trailer names the inserted record and marks it inserted.
    EXPECT_EQ(c.BufferRecordID(c.RecordBuffer.get()), c.RecordID);
    EXPECT_EQ(c.BookmarkFlag(c.RecordBuffer.get()), QOR_BOOKMARK_INSERTED);
    // The record buffer ends 7 bytes past the record ID offset, and the two checks above read the
    // record ID and the bookmark flag from that trailer.
    EXPECT_EQ(c.RecordBufferSize, c.RecordIDOffset() + 7);

    EXPECT_EQ(c.GetRecordCount(), 5);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"Vertigo", "alien", "Casablanca", "Brazil", "Zulu"}));
    c.SetIndexName("ByTitle");
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"alien", "Brazil", "Casablanca", "Vertigo", "Zulu"}));
    // Last followed by grmPrior yields Zulu, the final record, so Last positions past the end of
    // the index.
    c.Last();
    ASSERT_EQ(c.GetRecord(grmPrior), grrFound);
    EXPECT_EQ(Title(c), "Zulu");

    // A partial, case-insensitive locate finds the first match in index order.
    TQORVariant key;
    key.SetAsString("CA");
    // The lower-case "title" still names the Title field.
    ASSERT_TRUE(c.Locate("title", {key}, true, true));
    EXPECT_EQ(Title(c), "Casablanca");
    key.SetAsString("Nothing");
    EXPECT_FALSE(c.Locate("Title", {key}, true, true));

    // Edit the located record; its index position follows the new title.
    key.SetAsString("Casablanca");
    // With both flags false, only the whole title "Casablanca" is looked for.
    ASSERT_TRUE(c.Locate("Title", {key}, false, false));
    ASSERT_EQ(c.BeginEdit(), 0);
    SetFieldData(0, c.FieldDefs, "Metropolis", c.RecordBuffer.get());
    // Post(false) stores an edit rather than an insert. The ByTitle walk then places Metropolis
    // between Brazil and Vertigo.
    ASSERT_EQ(c.Post(false), 0) << c.LastErrorText();
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"alien", "Brazil", "Metropolis", "Vertigo", "Zulu"}));

    key.SetAsString("Brazil");
    ASSERT_TRUE(c.Locate("Title", {key}, false, false));
    ASSERT_EQ(c.Delete(), 0);
    // Deleting Brazil drops the count from 5 to 4 and removes it from the index walk.
    EXPECT_EQ(c.GetRecordCount(), 4);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"alien", "Metropolis", "Vertigo", "Zulu"}));

    // Another cursor of the process sees the changes.
    TQORLocalCursor other(session_, table_);
    other.OpenTable(nullptr, nullptr, nullptr);
    EXPECT_EQ(other.GetRecordCount(), 4);
}

TEST_P(LocalCursorTest, ConcurrentChangesAreRefused) {
    TQORLocalCursor a(session_, table_), b(session_, table_);
    a.OpenTable(nullptr, nullptr, nullptr);
    b.OpenTable(nullptr, nullptr, nullptr);
    Insert(a, "Vertigo");
    Insert(a, "Zulu");
    // Both cursors load the first record, Vertigo, into their own buffers before either starts an
    // edit.
    a.First();
    ASSERT_EQ(a.GetRecord(grmNext), grrFound);
    b.First();
    ASSERT_EQ(b.GetRecord(grmNext), grrFound);
    // a edits, b changes the same record first: a's post is refused and nothing of it is stored.
    ASSERT_EQ(a.BeginEdit(), 0);
    SetFieldData(0, a.FieldDefs, "From A", a.RecordBuffer.get());
    ASSERT_EQ(b.BeginEdit(), 0);
    SetFieldData(0, b.FieldDefs, "From B", b.RecordBuffer.get());
    ASSERT_EQ(b.Post(false), 0);
    // LastError still reports the refusal after Post returns. The walk then shows b's "From B" in
    // Vertigo's place.
    EXPECT_EQ(a.Post(false), -4);
    EXPECT_EQ(a.LastError(), -4);
    EXPECT_EQ(Titles(a), (std::vector<std::string>{"From B", "Zulu"}));
    // A record deleted through b cannot be deleted through a, whose buffer still holds it.
    a.First();
    ASSERT_EQ(a.GetRecord(grmNext), grrFound);
    b.First();
    ASSERT_EQ(b.GetRecord(grmNext), grrFound);
    ASSERT_EQ(b.Delete(), 0);
    // This refusal returns -7, unlike the -5 below for a changed buffer, so the two cases can be
    // told apart.
    EXPECT_EQ(a.Delete(), -7);
    // A buffer that no longer equals the stored record is not deleted either.
    a.First();
    ASSERT_EQ(a.GetRecord(grmNext), grrFound);
    SetFieldData(0, a.FieldDefs, "Changed", a.RecordBuffer.get());
    EXPECT_EQ(a.Delete(), -5);
    // Only Zulu is left: "From B" went through b, and both deletes through a were refused.
    EXPECT_EQ(a.GetRecordCount(), 1);
}

TEST_P(LocalCursorTest, MemoValuesTravelThroughTheRecordBuffer) {
    const std::string summary(5000, 'x');
    {
        TQORLocalCursor c(session_, table_);
        c.OpenTable(nullptr, nullptr, nullptr);
        // Stores a 5001-character memo and a short one holding a comma and quotes. The cursor
        // closes at the end of the block, so the reads below go through a fresh cursor.
        Insert(c, "Long", summary + "y");
        Insert(c, "Short", "tiny, \"quoted\"");
    }
    TQORLocalCursor c(session_, table_);
    c.OpenTable(nullptr, nullptr, nullptr);
    std::vector<std::string> values;
    c.First();
    while (c.GetRecord(grmNext) == grrFound) {
        TQORBuffer data;
        TQORBLOBHeader header;
        // GetBLOBData fills data and header, StoredSize gives the byte count to copy, and each
        // call is paired with FreeBLOBData on the same field and buffer.
        c.TableData()->GetBLOBData(c, 2, data, header, c.RecordBuffer.get());
        values.emplace_back(reinterpret_cast<const char*>(data.get()), std::size_t(header.StoredSize));
        c.TableData()->FreeBLOBData(c, 2, data, header, c.RecordBuffer.get());
    }
    EXPECT_EQ(values, (std::vector<std::string>{summary + "y", "tiny, \"quoted\""}));
}

TEST_P(LocalCursorTest, MemoStreamsWriteReadAndReplaceTheValue) {
    std::string summary;
    // Appends "Scene n. " pieces, with n taken from i*7919 mod 1000, until the text reaches 100000
    // characters, giving a large memo with varied content.
    for (int i = 0; summary.size() < 100000; ++i)
        summary += "Scene " + std::to_string(i * 7919 % 1000) + ". ";
    // Reads the whole stream in one call sized by Size() and expects that full count back.
    const auto readAll = [](TQORStream& stream) {
        std::string text(static_cast<std::size_t>(stream.Size()), '\0');
        EXPECT_EQ(stream.Read(text.data(), stream.Size()), stream.Size());
        return text;
    };
    {
        TQORLocalCursor c(session_, table_);
        c.OpenTable(nullptr, nullptr, nullptr);
        c.InitRecordBuffer(c.RecordBuffer.get(), true);
        SetFieldData(0, c.FieldDefs, "Long", c.RecordBuffer.get());
        // Mode 1 gives a stream that writes memo field 2. Closing it before Post(true) puts the
        // written text into the inserted record.
        TQORStream* written = c.OpenBlob(2, 1);
        ASSERT_EQ(written->Write(summary.data(), std::int64_t(summary.size())), std::int64_t(summary.size()));
        c.CloseBlob(2);
        ASSERT_EQ(c.Post(true), 0) << c.LastErrorText();
    }
    TQORLocalCursor c(session_, table_);
    c.OpenTable(nullptr, nullptr, nullptr);
    c.First();
    ASSERT_EQ(c.GetRecord(grmNext), grrFound);
    // Mode 0 opens for reading only: a write on that stream raises 10115.
    TQORStream* read = c.OpenBlob(2, 0);
    EXPECT_EQ(readAll(*read), summary);
    EXPECT_QOR_ERROR(10115, read->Write("x", 1));
    c.CloseBlob(2);

    // A write replaces the value; reading and writing keeps it and appends.
    ASSERT_EQ(c.BeginEdit(), 0);
    c.OpenBlob(2, 1)->Write("Short", 5);
    c.CloseBlob(2);
    // Mode 2 keeps the current value, "Short" from the mode-1 write above, and seeking to End
    // before writing appends to it, giving "Short film".
    TQORStream* both = c.OpenBlob(2, 2);
    both->Seek(0, TQORSeekOrigin::End);
    both->Write(" film", 5);
    c.CloseBlob(2);
    ASSERT_EQ(c.Post(false), 0) << c.LastErrorText();
    c.First();
    ASSERT_EQ(c.GetRecord(grmNext), grrFound);
    EXPECT_EQ(readAll(*c.OpenBlob(2, 0)), "Short film");
    // The stream opened on the line above is never closed by CloseBlob, and CloseAllBlobs closes
    // it.
    c.CloseAllBlobs(false);
}

TEST_P(LocalCursorTest, FiltersReadMemoTextsThroughTheTable) {
    TQORLocalCursor c(session_, table_);
    c.OpenTable(nullptr, nullptr, nullptr);
    // The first and last summaries run past 3000 and 5000 characters, with "storm" near the start
    // of one and "STORM" at the end of the other, so the filter has to read whole memo texts.
    Insert(c, "Storm", "A storm at sea. " + std::string(3000, '.'));
    Insert(c, "Calm", "Nothing happens.");
    Insert(c, "No summary");
    Insert(c, "Late storm", std::string(5000, '.') + " and then a STORM");
    using namespace qortest;
    auto filter = std::make_unique<TQORExpression>();
    // As the results show, this LIKE ignores case and matches both storms. The record with no
    // summary never matches.
    filter->SetRoot(Like(F("Summary"), C(Str("%storm%")), true));
    c.SetFilterExpression(std::move(filter));
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"Storm", "Late storm"}));
    // The same filter as text, through the filter grammar with the case-insensitive option.
    c.SetFilter("Summary LIKE '%storm%'", true, false);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"Storm", "Late storm"}));
    // With false as the second argument the match keeps case, so only "Storm", whose summary has a
    // lower-case "storm", passes.
    c.SetFilter("Summary LIKE '%storm%'", false, false);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"Storm"}));
}

TEST_P(LocalCursorTest, TableOperationsCheckTheirNames) {
    TQORLocalCursor c(session_, table_);
    // Renaming to the table's current name raises 30452. Table names are found regardless of case,
    // as the "movies_new" and "Movies_New" checks show.
    EXPECT_QOR_ERROR(30452, c.RenameTable(table_));
    c.RenameTable("MOVIES_NEW");
    EXPECT_TRUE(session_.TableExists("movies_new"));
    TQORLocalCursor missing(session_, "Nowhere");
    // Deleting, emptying and opening a missing table each raise a code of their own.
    EXPECT_QOR_ERROR(20132, missing.DeleteTable());
    EXPECT_QOR_ERROR(20133, missing.EmptyTable());
    EXPECT_QOR_ERROR(10028, missing.OpenTable(nullptr, nullptr, nullptr));
    c.DeleteTable();
    EXPECT_FALSE(session_.TableExists("Movies_New"));
    // With no transaction started, both Commit and Rollback raise 20229.
    EXPECT_QOR_ERROR(20229, session_.Commit(false));
    EXPECT_QOR_ERROR(20229, session_.Rollback());
}

TEST_P(LocalCursorTest, ATransactionCommitsOrRollsBackItsRecords) {
    if (!GetParam()) GTEST_SKIP() << "memory tables keep no transactions";
    TQORLocalCursor c(session_, table_);
    c.OpenTable(nullptr, nullptr, nullptr);
    session_.StartTransaction();
    Insert(c, "Kept");
    // Commit(false) keeps "Kept", while the rolled-back "Dropped" never shows up in the walk.
    session_.Commit(false);
    session_.StartTransaction();
    Insert(c, "Dropped");
    session_.Rollback();
    EXPECT_EQ(Titles(c), std::vector<std::string>{"Kept"});
}

// LASTAUTOINC in a filter opens its table through a session of its own on the filtered table's
// database (or on MEMORY), reads the table's last number at every evaluation and lets the
// database go with the filter.
TEST_P(LocalCursorTest, LastAutoincInAFilterReadsTheLastNumberOfItsTable) {
    // Both tables get a title and an autoincrement ID, and the serial keeps their names apart from
    // those of other tests.
    TQORFieldDefs fields;
    fields.AddField("Title", fdtString, 50);
    fields.AddField("ID", fdtAutoinc);
    const std::string numbered = "Numbered" + std::to_string(serial_);
    const std::string counted = "Counted" + std::to_string(serial_);
    TQORLocalSession memory;
    memory.DatabaseName = "MEMORY";
    {
        // Counted lives in a separate MEMORY session and gets two records, so its last number is
        // the same as the one given to Beta, the second record of Numbered.
        TQORLocalCursor counter(memory, counted);
        counter.CreateTable(fields, {}, {});
        counter.OpenTable(nullptr, nullptr, nullptr);
        for (const char* title : {"one", "two"})
            Insert(counter, title);
    }
    {
        TQORLocalCursor c(session_, numbered);
        c.CreateTable(fields, {}, {});
        c.OpenTable(nullptr, nullptr, nullptr);
        for (const char* title : {"Alpha", "Beta", "Gamma"})
            Insert(c, title);
        // The filter first shows only Gamma, the last record inserted. After Delta is inserted it
        // shows only Delta, so the last number is read anew at each evaluation.
        c.SetFilter("ID = LASTAUTOINC(" + numbered + ", id)", false, false);
        EXPECT_EQ(Titles(c), std::vector<std::string>{"Gamma"});
        Insert(c, "Delta");
        EXPECT_EQ(Titles(c), std::vector<std::string>{"Delta"});
        // MEMORY after the table name makes LASTAUTOINC read Counted from the in-memory database,
        // matching Beta's ID.
        c.SetFilter("ID = LASTAUTOINC(" + counted + " MEMORY, ID)", false, false);
        EXPECT_EQ(Titles(c), std::vector<std::string>{"Beta"});
        EXPECT_QOR_ERROR(10028, c.SetFilter("ID = LASTAUTOINC(Nowhere, ID)", false, false));
        // Building the node directly with database Nowhere raises 20151, while an unknown table
        // inside the filter raised 10028.
        EXPECT_QOR_ERROR(20151, TQORExprNodeSystem("Nowhere", numbered, false, "ID"));
    }
    const std::string name = session_.Database().DatabaseName();
    session_.SetConnected(false);
    // Once the session disconnects, no disk database of that name can still be found. The memory
    // case is not checked.
    if (GetParam()) EXPECT_EQ(TQORDatabaseData::Find(name), nullptr) << "a reading session stayed attached";
}

// Names the two instantiations Disk and Memory after the fixture's parameter.
INSTANTIATE_TEST_SUITE_P(DiskAndMemory, LocalCursorTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// Sessions sharing the default session name and file get one database object, while the renamed
// read-only session gets another. A second CreateDatabase on the existing file raises 20092.
TEST(LocalSessionTest, SessionsShareADiskDatabaseBySessionNameAndFile) {
    char pattern[] = "/tmp/qor-local-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/videos.QOR";
    TQORLocalSession first, second, other;
    for (TQORLocalSession* s : {&first, &second, &other}) {
        s->DatabaseName = "videos";
        s->DatabaseFileName = path;
    }
    other.SessionName = "Other";
    // Another session name opens a database object of its own, which only reads beside the first.
    other.ReadOnly = true;
    first.CreateDatabase();
    first.SetConnected(true);
    second.SetConnected(true);
    other.SetConnected(true);
    EXPECT_EQ(&first.Database(), &second.Database());
    EXPECT_NE(&first.Database(), &other.Database());
    EXPECT_QOR_ERROR(20092, second.CreateDatabase());
    first.SetConnected(false);
    second.SetConnected(false);
    other.SetConnected(false);
    std::filesystem::remove_all(pattern);
}

} // namespace
