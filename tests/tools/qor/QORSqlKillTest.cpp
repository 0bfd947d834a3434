// A multi-row UPDATE or DELETE run by qor sql and killed at a random moment leaves the table as it
// was before the statement or as the whole statement made it, and a file that checks clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/tools/qor/QORToolRunner.h"

namespace {

class SqlKillTest : public TQORScratchFolderTest {};

constexpr int kRows = 1500;

// A statement as one shell word (its texts hold single quotes, never a double one or a "$").
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// count(*) and sum(b) of the table, as qor sql prints them.
std::string Summary(const std::string& db, const std::filesystem::path& folder) {
    const RunResult r = RunQor(
        "sql " + db + " --format tsv -c " + Quoted("select count(*) as N, sum(b) as S from t"), folder);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST_F(SqlKillTest, KilledStatementsLeaveTheTableBeforeOrAfter) {
    // One database filled once; every round works on a copy of it.
    const std::string filled = PathOf("filled.QOR");
    ASSERT_EQ(RunQor("create " + filled, folder_).status, 0);
    std::string insert =
        "create table t (a integer primary key, b integer, s varchar(200)); insert into t values ";
    for (int i = 0; i < kRows; ++i)
        insert += (i ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i % 7) + ", '" +
                  std::string(static_cast<std::size_t>(50 + i % 100), 'x') + "')";
    { std::ofstream(PathOf("fill.sql")) << insert << ";\n"; }
    const RunResult fill = RunQor("sql " + filled + " <" + PathOf("fill.sql"), folder_);
    ASSERT_EQ(fill.status, 0) << fill.err;
    const std::string before = Summary(filled, folder_);

    const std::string statements[] = {"update t set b = b + 1, s = s + 'y'", "delete from t where a >= 0"};
    std::string after[2];
    auto whole = std::chrono::microseconds::max();
    for (int kind = 0; kind < 2; ++kind) {
        const std::string db = PathOf("whole.QOR");
        std::filesystem::copy_file(filled, db, std::filesystem::copy_options::overwrite_existing);
        const auto started = std::chrono::steady_clock::now();
        const RunResult r = RunQor("sql " + db + " -c " + Quoted(statements[kind]), folder_);
        ASSERT_EQ(r.status, 0) << r.err;
        whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - started));
        after[kind] = Summary(db, folder_);
    }
    ASSERT_NE(before, after[0]);
    ASSERT_NE(before, after[1]);

    // A bounded number of rounds, half of each statement.
    constexpr int kRounds = 16;
    std::mt19937 random(20261213);
    int interrupted = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int kind = round % 2;
        SCOPED_TRACE("round " + std::to_string(round) + ": " + statements[kind]);
        const std::string db = PathOf("round.QOR");
        std::filesystem::copy_file(filled, db, std::filesystem::copy_options::overwrite_existing);
        const pid_t pid = StartQor({"sql", db, "-c", statements[kind]});
        ASSERT_GT(pid, 0);
        ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(whole.count() + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        interrupted += WIFSIGNALED(status);
        // The first writer to open the file rolls back what the killed statement left.
        const std::string now = Summary(db, folder_);
        EXPECT_TRUE(now == before || now == after[kind]) << now;
        const RunResult check = RunQor("check " + db, folder_);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
    // Some rounds must really have been cut short, or the test proves nothing.
    EXPECT_GT(interrupted, 0);
}

} // namespace
