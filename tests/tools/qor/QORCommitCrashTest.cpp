// A process that dies anywhere in a transaction, commit included, leaves the database as it was
// before the transaction or as it is after it, and nothing the check finds wrong: no torn pages,
// no pages lost to the dead transaction.
#include <fstream>
#include <set>

#include "platform/os/QORFaultInjection.h"
#include "tests/engine/disk/QORCatalogueTestTable.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/support/QORTestProcess.h"
#include "tools/qor/QORDatabaseChecker.h"

namespace {

constexpr std::int32_t kSummary = 12;
constexpr int kBefore = 40;
constexpr int kAdded = 30;
constexpr int kDeleted = 15;

class CommitCrashTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("videos.QOR");
        TQORDiskDatabaseData::CreateDatabaseFile(path_, {});
        Connection c(path_);
        c.cursor->CreateTable(CatalogueFields(), CatalogueIndexes(), {});
        c.Open();
        for (int i = 0; i < kBefore; ++i)
            ASSERT_TRUE(PostWithSummary(c, "Old " + std::to_string(i), i));
    }

    // Every third summary is large enough for pages of its own. No test assertions here: it also
    // runs in child processes.
    static bool PostWithSummary(Connection& c, const std::string& title, int i) {
        c.cursor->InitRecordBuffer(c.cursor->RecordBuffer.get(), false);
        SetFieldData(0, c.cursor->FieldDefs, title.c_str(), c.cursor->RecordBuffer.get());
        const std::vector<std::uint8_t> summary(i % 3 == 0 ? 9000 : 200,
                                                static_cast<std::uint8_t>('a' + i % 26));
        const TQORBLOBHeader header{0, static_cast<std::int64_t>(summary.size()),
                                    static_cast<std::int64_t>(summary.size())};
        c.cursor->TableData()->SetBLOBData(*c.cursor, kSummary, summary.data(), header,
                                           c.cursor->RecordBuffer.get());
        return c.cursor->Post(true) == 0;
    }

    // One transaction: new entries with summaries (the file grows), the first old entries deleted
    // (their summary pages are freed at the commit).
    static void Transaction(Connection& c, bool flush) {
        c.Open();
        c.session.InTransaction = true;
        for (int i = 0; i < kAdded; ++i)
            if (!PostWithSummary(c, "New " + std::to_string(i), i)) return;
        for (int i = 0; i < kDeleted; ++i) {
            c.cursor->First();
            if (c.cursor->GetRecord(grmNext) != grrFound || c.cursor->Delete() != 0) return;
        }
        c.session.InTransaction = false;
        c.database->Commit(0, flush);
    }

    std::set<std::string> Titles() {
        Connection c(path_);
        c.Open();
        const auto titles = c.Titles();
        return {titles.begin(), titles.end()};
    }

    std::vector<std::string> Problems() {
        TQORDatabaseExplorer db(path_);
        return TQORDatabaseChecker(db).Run();
    }

    std::string path_;
};

TEST_F(CommitCrashTest, DyingAtAnyWriteLeavesTheOldOrTheNewStateAndACleanFile) {
    const auto image = ReadAll(path_);
    const std::set<std::string> before = Titles();
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kBefore));
    ASSERT_TRUE(Problems().empty());

    // The whole transaction once, counting its file changes.
    const std::string countFile = PathOf("writes");
    ASSERT_EQ(QORRunInChild([&] {
                  Connection c(path_);
                  TQORFaultInjector::Instance().StopWritesAfter(INT32_MAX);
                  Transaction(c, false);
                  std::ofstream(countFile) << TQORFaultInjector::Instance().OperationCount();
                  return 0;
              }),
              0);
    const std::set<std::string> after = Titles();
    ASSERT_EQ(after.size(), static_cast<std::size_t>(kBefore + kAdded - kDeleted));
    ASSERT_TRUE(Problems().empty());
    std::int64_t writes = 0;
    std::ifstream(countFile) >> writes;
    ASSERT_GT(writes, 20);

    int old = 0, complete = 0;
    // Every point would take minutes; a stride that is prime to the usual write patterns still
    // stops inside every phase (allocation, page writes, journal, header, log).
    const std::int64_t stride = std::max<std::int64_t>(1, writes / 90) | 1;
    for (std::int64_t allowed = 0; allowed <= writes + stride - 1; allowed += stride) {
        if (allowed > writes) allowed = writes;
        SCOPED_TRACE("writes allowed: " + std::to_string(allowed));
        WriteAll(path_, image);
        QORRunInChild([&] {
            Connection c(path_);
            TQORFaultInjector::Instance().StopWritesAfter(allowed);
            Transaction(c, false);
            return 0;
        });
        std::set<std::string> titles;
        try {
            titles = Titles(); // the first writer plays back what the dead process left
        } catch (const EQORException& e) {
            const auto bytes = ReadAll(path_);
            ADD_FAILURE() << e.what() << " total " << At<std::int32_t>(bytes, 30) << " last "
                          << At<std::int32_t>(bytes, 34) << " size " << bytes.size() << " state "
                          << int(bytes[42]);
            continue;
        }
        EXPECT_TRUE(titles == before || titles == after);
        (titles == before ? old : complete)++;
        const auto problems = Problems();
        EXPECT_TRUE(problems.empty()) << problems.front() << " (of " << writes << " writes)";
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(complete, 0);
}

TEST_F(CommitCrashTest, WithFlushingLosingUnsyncedWritesLeavesTheOldOrTheNewState) {
    const auto image = ReadAll(path_);
    const std::set<std::string> before = Titles();
    int old = 0, complete = 0;
    for (std::int64_t allowed = 0; allowed <= 400; allowed += 13) {
        SCOPED_TRACE("writes allowed: " + std::to_string(allowed));
        WriteAll(path_, image);
        QORRunInChild([&] {
            Connection c(path_);
            auto& faults = TQORFaultInjector::Instance();
            faults.TrackUnsyncedWrites();
            faults.StopWritesAfter(allowed);
            try {
                Transaction(c, true);
            } catch (const EQORException&) {
            }
            faults.LosePower(); // what no sync made durable is gone
            return 0;
        });
        const std::set<std::string> titles = Titles();
        EXPECT_TRUE(titles == before ||
                    titles.size() == static_cast<std::size_t>(kBefore + kAdded - kDeleted));
        (titles == before ? old : complete)++;
        const auto problems = Problems();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(complete, 0);
}

TEST_F(CommitCrashTest, AMultiUserWriterDeadInItsCommitLeavesNoPagesWhenAPeerCommitsFirst) {
    const auto image = ReadAll(path_);
    const TQORDiskDatabaseOptions multi{true, false, false};
    int undone = 0;
    for (std::int64_t allowed = 1; allowed < 60; allowed += 2) {
        SCOPED_TRACE("writes allowed: " + std::to_string(allowed));
        WriteAll(path_, image);
        {
            Connection peer(path_, multi);
            peer.Open();
            // A writer allocates pages for its transaction and dies inside its commit.
            QORRunInChild([&] {
                Connection c(path_, multi);
                c.Open();
                c.session.InTransaction = true;
                for (int i = 0; i < 5; ++i)
                    if (!PostWithSummary(c, "Dead " + std::to_string(i), 3 * i)) return 1;
                c.session.InTransaction = false;
                TQORFaultInjector::Instance().StopWritesAfter(allowed);
                c.database->Commit(c.session.SessionID, false);
                return 0;
            });
            // The live peer commits first: its commit plays the dead writer's journal back.
            ASSERT_TRUE(PostWithSummary(peer, "Peer", 0));
        }
        // The next opener gives back what the dead writer's log names, unless its commit stands.
        const std::set<std::string> titles = Titles();
        undone += titles.count("Dead 0") == 0;
        const auto problems = Problems();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    EXPECT_GT(undone, 0);
}
} // namespace
