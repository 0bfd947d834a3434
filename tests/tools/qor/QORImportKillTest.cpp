// An import killed at a random moment leaves a database that opens, checks clean and holds
// exactly the rows of the batches committed before the kill: whole batches, from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/tools/qor/QORToolRunner.h"

namespace {

class ImportKillTest : public TQORScratchFolderTest {};

std::vector<std::string> ExportedTitles(const std::string& out) {
    std::vector<std::string> titles;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
        if (!line.empty()) titles.push_back(line.substr(0, line.find(',')));
    return titles;
}

TEST_F(ImportKillTest, KilledImportsLeaveWholeCommittedBatches) {
    constexpr int kRows = 2000;
    constexpr int kBatch = 25;
    const std::string csv = PathOf("entries.csv");
    {
        std::ofstream out(csv);
        out << "Title,Category,Summary\n";
        for (int i = 0; i < kRows; ++i)
            out << "Entry " << 100000 + i << ",Drama,\"A summary, of entry " << i
                << ", long enough to matter: " << std::string(static_cast<std::size_t>(200 + i % 700), 'x')
                << "\"\n";
    }
    // Kills land within the time a whole import takes on this machine: the fastest of a few, since
    // a slow one (a loaded machine) would let most imports finish before their kill.
    auto whole = std::chrono::microseconds::max();
    for (int run = 0; run < 3; ++run) {
        const std::string db = PathOf("whole" + std::to_string(run) + ".QOR");
        ASSERT_EQ(RunQor("create --catalogue " + db, folder_).status, 0);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(
            RunQor("import " + db + " Details " + csv + " --batch " + std::to_string(kBatch), folder_).status,
            0);
        whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - started));
    }
    // Rounds go on until enough imports were really cut short (on a loaded machine more of them
    // finish before their kill), so the test keeps its strength whatever the load.
    constexpr int kInterruptedWanted = 35;
    constexpr int kMostRounds = 200;
    std::mt19937 random(20261213);
    int interrupted = 0;
    for (int round = 0; round < kMostRounds && interrupted < kInterruptedWanted; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string db = PathOf("videos" + std::to_string(round) + ".QOR");
        ASSERT_EQ(RunQor("create --catalogue " + db, folder_).status, 0);
        const pid_t pid = StartQor({"import", db, "Details", csv, "--batch", std::to_string(kBatch)});
        ASSERT_GT(pid, 0);
        ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(whole.count() * 9 / 10 + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        interrupted += WIFSIGNALED(status);

        // The first writer to open the file rolls back what the killed commit left.
        const RunResult exported = RunQor("export " + db + " Details", folder_);
        ASSERT_EQ(exported.status, 0) << exported.err;
        const RunResult check = RunQor("check " + db, folder_);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const auto titles = ExportedTitles(exported.out);
        EXPECT_EQ(titles.size() % kBatch, 0u) << titles.size() << " rows";
        for (std::size_t i = 0; i < titles.size(); ++i)
            ASSERT_EQ(titles[i], "Entry " + std::to_string(100000 + i));
        std::filesystem::remove(db);
    }
    // Enough rounds must really have been cut short, or the test proves nothing.
    EXPECT_EQ(interrupted, kInterruptedWanted);
}
} // namespace
