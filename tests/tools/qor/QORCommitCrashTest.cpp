// A process that dies anywhere in a transaction, commit included, leaves the database as it was
// before the transaction or as it is after it, and nothing the check finds wrong: no torn pages,
// no pages lost to the dead transaction.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "components/QORLocalEngine.h"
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

public:
    // Every third summary is large enough for pages of its own. No test assertions here: it also
    // runs in child processes.
    static bool PostWithSummary(TQORCursor& cursor, const std::string& title, int i) {
        cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
        SetFieldData(0, cursor.FieldDefs, title.c_str(), cursor.RecordBuffer.get());
        const std::vector<std::uint8_t> summary(i % 3 == 0 ? 9000 : 200,
                                                static_cast<std::uint8_t>('a' + i % 26));
        const TQORBLOBHeader header{0, static_cast<std::int64_t>(summary.size()),
                                    static_cast<std::int64_t>(summary.size())};
        cursor.TableData()->SetBLOBData(cursor, kSummary, summary.data(), header, cursor.RecordBuffer.get());
        return cursor.Post(true) == 0;
    }
    static bool PostWithSummary(Connection& c, const std::string& title, int i) {
        return PostWithSummary(*c.cursor, title, i);
    }

protected:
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

    // A multi-user writer in a child process posts five entries with summaries in a transaction
    // and dies: nothing it writes after `allowed` more writes reaches any file, its allocation log
    // included. It dies in its commit when inCommit, else among its posts. A peer connected before
    // (so that nothing recovers the writer's log until the next open) then does peerWork.
    void DyingWriterBesidePeer(std::int64_t allowed, bool inCommit, const std::function<void(Connection&)>& peerWork) {
        const TQORDiskDatabaseOptions multiUser{true, false, false};
        Connection peer(path_, multiUser);
        peer.Open();
        QORRunInChild([&] {
            Connection c(path_, multiUser);
            c.Open();
            c.session.InTransaction = true;
            if (!inCommit) TQORFaultInjector::Instance().StopWritesAfter(allowed);
            for (int i = 0; i < 5; ++i)
                if (!PostWithSummary(c, "Dead " + std::to_string(i), 3 * i)) return 1;
            c.session.InTransaction = false;
            if (inCommit) TQORFaultInjector::Instance().StopWritesAfter(allowed);
            c.database->Commit(c.session.SessionID, false);
            return 0;
        });
        peerWork(peer);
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
    int undone = 0;
    for (std::int64_t allowed = 1; allowed < 60; allowed += 2) {
        SCOPED_TRACE("writes allowed: " + std::to_string(allowed));
        WriteAll(path_, image);
        // The live peer commits first: its commit plays the dead writer's journal back.
        DyingWriterBesidePeer(allowed, true, [](Connection& peer) { ASSERT_TRUE(PostWithSummary(peer, "Peer", 0)); });
        // The next opener gives back what the dead writer's log names, unless its commit stands.
        const std::set<std::string> titles = Titles();
        undone += titles.count("Dead 0") == 0;
        const auto problems = Problems();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    EXPECT_GT(undone, 0);
}

TEST_F(CommitCrashTest, APageAWriterLoggedButDidNotTakeBeforeDyingStaysWithWhoeverTookItLater) {
    const auto image = ReadAll(path_);
    for (std::int64_t allowed = 1; allowed < 40; ++allowed) {
        SCOPED_TRACE("writes allowed: " + std::to_string(allowed));
        WriteAll(path_, image);
        // The writer dies somewhere in its allocations; the peer takes free pages, perhaps the one
        // the writer logged last, and commits them.
        DyingWriterBesidePeer(allowed, false, [](Connection& peer) {
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(PostWithSummary(peer, "Peer " + std::to_string(i), 3 * i));
        });
        // The next opener frees what the dead writer's log names, but not the peer's pages.
        EXPECT_EQ(Titles().count("Peer 3"), 1u);
        const auto problems = Problems();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

// Rounds of the multi-user kill test: QOR_KILL_ROUNDS, else 100.
int KillRounds() {
    const char* rounds = std::getenv("QOR_KILL_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 100;
}

constexpr int kWriterBatches = 6;
constexpr int kWriterBatch = 4;

std::string EntryTitle(char writer, int batch, int i) {
    return std::string(1, writer) + " " + std::to_string(batch) + " " + std::to_string(i);
}

// A process's multi-user connection through the component layer, whose cursor takes the table
// and record locks that keep the transactions of several processes apart.
struct MultiUserPeer {
    explicit MultiUserPeer(const std::string& path) {
        session.DatabaseName = "videos";
        session.DatabaseFileName = path;
        session.MultiUser = true;
        session.SetConnected(true);
        cursor = std::make_unique<TQORLocalCursor>(session, "Details");
        cursor->OpenTable(nullptr, nullptr, nullptr);
    }
    ~MultiUserPeer() {
        cursor.reset();
        session.SetConnected(false);
    }
    std::vector<std::string> Titles() { return TitlesOf(*cursor); }

    TQORLocalSession session;
    std::unique_ptr<TQORLocalCursor> cursor;
};

// One writer's transactions: kWriterBatches of kWriterBatch entries, with summaries.
int RunWriter(const std::string& path, char writer) {
    MultiUserPeer peer(path);
    for (int batch = 0; batch < kWriterBatches; ++batch) {
        peer.session.StartTransaction();
        for (int i = 0; i < kWriterBatch; ++i)
            if (!CommitCrashTest::PostWithSummary(*peer.cursor, EntryTitle(writer, batch, i), batch + i))
                return 1;
        peer.session.Commit(false);
    }
    return 0;
}

// Walks the table until stop exists; 1 when it reads a title no writer wrote. Each read holds a
// table read lock, which a commit must wait for; a reader that walked without pause would starve
// the writers, whose lock attempts come tens of milliseconds apart, so it pauses between walks as
// a person browsing would.
int RunReader(const std::string& path, const std::string& stop) {
    MultiUserPeer peer(path);
    for (; !std::filesystem::exists(stop); ::usleep(5000)) {
        try {
            for (const std::string& title : peer.Titles())
                if (title.rfind("Old ", 0) != 0 && title.rfind("A ", 0) != 0 && title.rfind("B ", 0) != 0) return 1;
        } catch (const EQORException& e) {
            // A walk may wait too long for a writer's lock; anything else is a fault.
            if (e.Code() < 20214 || e.Code() > 20220) return 2;
        }
    }
    return 0;
}

TEST_F(CommitCrashTest, KilledMultiUserWritersLeaveWholeTransactionsBesideALiveWriterAndReader) {
    const auto image = ReadAll(path_);
    const std::string stop = PathOf("stop");
    // Processes that share the file wait for each other's locks as long as they normally would.
    QORSetLockRetryPolicy(savedRetry_);
    // Kills land within the time the first writer takes beside the other and the reader.
    auto whole = std::chrono::microseconds::max();
    for (int run = 0; run < 2; ++run) {
        WriteAll(path_, image);
        std::filesystem::remove(stop);
        const pid_t reader = QORStartChild([&] { return RunReader(path_, stop); });
        const auto started = std::chrono::steady_clock::now();
        const pid_t a = QORStartChild([&] { return RunWriter(path_, 'A'); });
        const pid_t b = QORStartChild([&] { return RunWriter(path_, 'B'); });
        ASSERT_EQ(QORWaitForChild(a), 0);
        whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - started));
        ASSERT_EQ(QORWaitForChild(b), 0);
        std::ofstream(stop).put('1');
        ASSERT_EQ(QORWaitForChild(reader), 0);
    }
    std::mt19937 random(20261213);
    int killed = 0;
    const int rounds = KillRounds();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteAll(path_, image);
        std::filesystem::remove(stop);
        const pid_t reader = QORStartChild([&] { return RunReader(path_, stop); });
        const pid_t a = QORStartChild([&] { return RunWriter(path_, 'A'); });
        const pid_t b = QORStartChild([&] { return RunWriter(path_, 'B'); });
        // Within the first three quarters of that time: a loaded machine stretches some rounds and
        // shortens others, and a kill after the writer ended proves nothing.
        ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(whole.count() * 3 / 4 + 1)));
        ::kill(a, SIGKILL);
        killed += QORWaitForChild(a) == -1;
        EXPECT_EQ(QORWaitForChild(b), 0); // the live writer finishes, whatever the dead one left
        std::ofstream(stop).put('1');
        EXPECT_EQ(QORWaitForChild(reader), 0);

        // The first writer to open the file plays back what the killed commit left and gives back
        // the pages of its transaction.
        std::set<std::string> titles;
        ASSERT_NO_THROW(titles = Titles());
        int batchesOfA = 0;
        while (titles.count(EntryTitle('A', batchesOfA, 0))) ++batchesOfA;
        std::size_t expected = kBefore;
        for (const char writer : {'A', 'B'})
            for (int batch = 0; batch < (writer == 'A' ? batchesOfA : kWriterBatches); ++batch)
                for (int i = 0; i < kWriterBatch; ++i) {
                    EXPECT_EQ(titles.count(EntryTitle(writer, batch, i)), 1u) << EntryTitle(writer, batch, i);
                    ++expected;
                }
        EXPECT_EQ(titles.size(), expected) << batchesOfA << " whole batches of A";
        const auto problems = Problems();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    // Many rounds must really have cut the writer short, or the test proves nothing.
    EXPECT_GT(killed, rounds / 3) << killed;
}
} // namespace
