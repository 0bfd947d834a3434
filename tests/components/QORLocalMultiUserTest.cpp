// Sessions of several processes sharing one database file in multi-user mode, through the
// component layer's session and cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/QORLocalEngine.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"

namespace {

TQORFieldDefs FilmFields() {
    TQORFieldDefs fields;
    fields.AddField("Title", fdtString, 40);
    fields.AddField("Year", fdtInteger);
    return fields;
}

// One process's connection: a session on the shared file and a cursor on one table.
struct Peer {
    Peer(const std::string& path, bool multiUser, const std::string& table, bool readOnly = false) {
        session.DatabaseName = "videos";
        session.DatabaseFileName = path;
        session.MultiUser = multiUser;
        session.ReadOnly = readOnly;
        session.SetConnected(true);
        cursor = std::make_unique<TQORLocalCursor>(session, table);
    }
    ~Peer() {
        cursor.reset();
        session.SetConnected(false);
    }
    void Open() { cursor->OpenTable(nullptr, nullptr, nullptr); }
    void Insert(const std::string& title) {
        cursor->InitRecordBuffer(cursor->RecordBuffer.get(), true);
        SetFieldData(0, cursor->FieldDefs, title.c_str(), cursor->RecordBuffer.get());
        if (cursor->Post(true) != 0) throw std::runtime_error(cursor->LastErrorText());
    }
    std::int64_t Walked() {
        std::int64_t n = 0;
        cursor->First();
        while (cursor->GetRecord(grmNext) == grrFound)
            ++n;
        return n;
    }
    std::vector<std::string> TableNames() {
        std::vector<std::string> names;
        session.GetTableNames(names);
        std::sort(names.begin(), names.end());
        return names;
    }

    TQORLocalSession session;
    std::unique_ptr<TQORLocalCursor> cursor;
};

class LocalMultiUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("shared.QOR");
        TQORLocalSession creator;
        creator.DatabaseName = "videos";
        creator.DatabaseFileName = path_;
        creator.MaxConnections = 4;
        creator.CreateDatabase();
    }
    TQORTempDir dir_;
    std::string path_;
};

TEST_F(LocalMultiUserTest, TablesAreCreatedRenamedAndDroppedWhileAnotherProcessWorks) {
    // A peer creates a table, fills it and stays connected with it open.
    TQORChildProcess peer([&] {
        auto* p = new Peer(path_, true, "Films");
        p->cursor->CreateTable(FilmFields(), {}, {});
        p->Open();
        for (int i = 0; i < 10; ++i)
            p->Insert("Film " + std::to_string(i));
        return 0;
    });
    ASSERT_EQ(peer.Result(), 0);

    Peer here(path_, true, "Extras");
    here.cursor->CreateTable(FilmFields(), {}, {});
    EXPECT_EQ(here.TableNames(), (std::vector<std::string>{"Extras", "Films"}));
    here.cursor->RenameTable("Bonus");
    here.cursor->TableName = "Bonus";
    here.Open();
    here.Insert("Bonus film");
    here.cursor->RenameField("Title", "Name");
    here.cursor->CloseTable();
    // Another process sees the renamed table with its renamed field and its record.
    EXPECT_EQ(QORRunInChild([&] {
                  Peer other(path_, true, "Bonus");
                  other.Open();
                  const bool renamed = other.cursor->FieldDefs.IndexOfName("Name") == 0 &&
                                       other.cursor->FieldDefs.IndexOfName("Title") < 0;
                  return renamed && other.Walked() == 1 && other.cursor->GetRecordCount() == 1 ? 0 : 1;
              }),
              0);
    here.cursor->DeleteTable();
    EXPECT_EQ(here.TableNames(), std::vector<std::string>{"Films"});
    // The table the peer holds open is refused to a drop, and stays whole.
    Peer films(path_, true, "Films");
    EXPECT_QOR_ERROR(20208, films.cursor->DeleteTable());
    films.Open();
    EXPECT_EQ(films.Walked(), 10);
}

// A reader counts what a writer of another process committed since the reader's last look.
TEST_F(LocalMultiUserTest, AReaderCountsTheRecordsAnotherProcessAddedSinceItsLastLook) {
    for (const bool multiUser : {true, false}) {
        SCOPED_TRACE(multiUser ? "multi-user reader" : "read-only single-user reader");
        const std::string table = multiUser ? "Shared" : "Watched";
        {
            Peer creator(path_, true, table);
            creator.cursor->CreateTable(FilmFields(), {}, {});
            creator.Open();
            for (int i = 0; i < 30; ++i)
                creator.Insert("Film " + std::to_string(i));
        }
        int toWriter[2], toReader[2];
        ASSERT_EQ(::pipe(toWriter), 0);
        ASSERT_EQ(::pipe(toReader), 0);
        const auto signal = [](int fd) { return ::write(fd, "x", 1) == 1; };
        const auto await = [](int fd) {
            char c;
            return ::read(fd, &c, 1) == 1;
        };
        // The writer stays connected while the reader comes in (so that a single-user reader
        // opens read-only beside it), then adds 300 records when told.
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            int code = 1;
            try {
                Peer w(path_, true, table);
                w.Open();
                if (signal(toReader[1]) && await(toWriter[0])) {
                    for (int i = 30; i < 330; ++i)
                        w.Insert("Film " + std::to_string(i));
                    code = signal(toReader[1]) ? 0 : 1;
                }
            } catch (...) {
            }
            ::_exit(code);
        }
        ASSERT_TRUE(await(toReader[0]));
        {
            // Beside a single-user writer only a reader that asks to read may come in.
            Peer reader(path_, multiUser, table, !multiUser);
            reader.Open();
            EXPECT_EQ(reader.cursor->GetRecordCount(), 30);
            ASSERT_TRUE(signal(toWriter[1]));
            ASSERT_TRUE(await(toReader[0]));
            EXPECT_EQ(reader.cursor->GetRecordCount(), 330);
            EXPECT_EQ(reader.Walked(), 330);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {toReader[0], toReader[1], toWriter[0], toWriter[1]})
            ::close(fd);
    }
}

} // namespace
