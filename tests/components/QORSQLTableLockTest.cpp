// UPDATE, DELETE and INSERT on a table that another process has changed inside its open
// transaction: the table can be read but not written, so each statement tries for the write lock
// as often as it is told, then fails with "Table is locked", and nothing of it reaches the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/QORLocalEngine.h"
#include "components/QORLocalSQLProcessor.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"

namespace {

// A multi-user connection of this process to the shared file.
struct TConnection {
    explicit TConnection(const std::string& path) {
        session.DatabaseName = "films";
        session.DatabaseFileName = path;
        session.MultiUser = true;
        session.SetConnected(true);
    }
    ~TConnection() { session.SetConnected(false); }

    std::int64_t Run(const std::string& script) {
        TQORLocalSQLProcessor processor(session, false);
        processor.SetWriteLockWait({3, 5});
        processor.SetLockRetry({3, 5});
        processor.ExecuteScript(script, TQORSQLParams());
        return processor.RowsAffected();
    }
    std::vector<std::int32_t> Values() {
        TQORLocalSQLProcessor processor(session, false);
        processor.ExecuteScript("select a from t order by a", TQORSQLParams());
        TQORLocalCursor& cursor = *processor.ResultCursor();
        std::vector<std::int32_t> values;
        cursor.First();
        while (cursor.GetRecord(grmNext) == grrFound)
            values.push_back(cursor.GetFieldValue(0, true).AsInteger());
        return values;
    }

    TQORLocalSession session;
};

TEST(SQLTableLockTest,
     StatementsOnATableAnotherProcessChangesInATransactionFailAfterTheirTriesAndChangeNothing) {
    TQORTempDir dir;
    const std::string path = dir.File("shared.QOR");
    {
        TQORLocalSession creator;
        creator.DatabaseName = "films";
        creator.DatabaseFileName = path;
        creator.CreateDatabase();
        TConnection setup(path);
        setup.Run("create table t (a integer); insert into t values (1), (2), (3)");
    }
    const std::vector<std::int32_t> before{1, 2, 3};
    {
        TQORChildProcess writer([&] {
            // A transaction with a change of the table: others may read it but not write it
            // until the transaction ends, which it does when the process is killed.
            auto* holder = new TConnection(path);
            return holder->Run("start transaction; insert into t values (100)") == 1 ? 0 : 1;
        });
        ASSERT_EQ(writer.Result(), 0);
        TConnection us(path);
        const struct {
            const char* statement;
            int code;
        } cases[] = {
            {"update t set a = a + 10", 20223},
            {"delete from t where a > 1", 20223},
            {"insert into t select a + 10 from t", 20224},
            {"insert into t values (4), (5)", 20224},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.statement);
            try {
                us.Run(c.statement);
                ADD_FAILURE() << "the statement ran on a locked table";
            } catch (const EQORException& error) {
                EXPECT_EQ(error.Code(), c.code);
                EXPECT_NE(std::string(error.what()).find("Table is locked"), std::string::npos)
                    << error.what();
            }
        }
        writer.Kill();
        EXPECT_EQ(us.Values(), before);
        // Once the lock is gone the same statements run.
        EXPECT_EQ(us.Run("update t set a = a + 10; delete from t where a > 12"), 4);
        EXPECT_EQ(us.Values(), (std::vector<std::int32_t>{11, 12}));
    }
}

} // namespace
