// Repairing a database file through its component: a repair that fails at any point leaves the
// original file as it was and no files of the repair behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/QORCatalogueDatabase.h"
#include "components/QORDatabase.h"
#include "platform/os/QORFaultInjection.h"
#include "tests/engine/disk/QORCatalogueTestTable.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

class DatabaseRepairTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("videos.QOR");
        QORCreateCatalogueDatabase(path_);
        Connection c(path_);
        c.Open();
        for (int i = 0; i < 400; ++i)
            c.Post("Film " + std::to_string(i));
    }
    void TearDown() override {
        TQORFaultInjector::Instance().Reset();
        TQORScratchFolderTest::TearDown();
    }
    // Repairs the file through a database component; the error text, empty on success.
    std::string Repair(const std::string& path, TQORDatabase::TProgressEvent progress = {}) {
        TQORDatabase database;
        database.SetDatabaseFileName(path);
        database.OnRepairProgress = progress;
        return database.RepairDatabase();
    }
    std::vector<std::string> Titles(const std::string& path) {
        Connection c(path);
        c.Open();
        return c.Titles();
    }
    bool LeftoversOf(const std::string& path) const {
        for (const char* suffix : {".tmp", ".repair", ".damaged", ".tmp-journal", ".repair-journal"})
            if (std::filesystem::exists(path + suffix)) return true;
        return false;
    }

    std::string path_;
};

TEST_F(DatabaseRepairTest, AFailureAnywhereInTheRepairLeavesTheOriginalByteIdentical) {
    const std::vector<std::string> titles = Titles(path_);
    // How many writes a whole repair makes, counted on a copy.
    const std::string measured = PathOf("measured.QOR");
    std::filesystem::copy_file(path_, measured);
    TQORFaultInjector::Instance().StopWritesAfter(INT64_MAX, 0);
    ASSERT_EQ(Repair(measured), "");
    const std::int64_t writes = TQORFaultInjector::Instance().OperationCount();
    TQORFaultInjector::Instance().Reset();
    ASSERT_GT(writes, 10);
    EXPECT_EQ(Titles(measured), titles);

    // From some write on, the disk takes nothing more (a single failed write is retried and
    // ridden out): the repair fails, and the original is as it was.
    const auto original = ReadAll(path_);
    for (const std::int64_t allowed : {std::int64_t(0), writes / 3, writes / 2, writes - 1}) {
        SCOPED_TRACE("writes allowed: " + std::to_string(allowed));
        TQORFaultInjector::Instance().StopWritesAfter(allowed);
        EXPECT_NE(Repair(path_), "");
        TQORFaultInjector::Instance().Reset();
        EXPECT_EQ(ReadAll(path_), original);
        EXPECT_FALSE(LeftoversOf(path_));
    }
    EXPECT_EQ(Titles(path_), titles);
}

TEST_F(DatabaseRepairTest, StoppingFromTheProgressEventEndsTheRepairAndKeepsTheOriginal) {
    const auto original = ReadAll(path_);
    std::vector<int> seen;
    const std::string error = Repair(path_, [&](TQORDatabase&, int percent, bool& stop) {
        seen.push_back(percent);
        stop = percent > 0;
    });
    EXPECT_EQ(error, "Terminated by User.");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(ReadAll(path_), original);
    EXPECT_FALSE(LeftoversOf(path_));
}

TEST_F(DatabaseRepairTest, ARepairedFileKeepsTheOriginalBesideItUnderAFreeName) {
    const auto original = ReadAll(path_);
    // A file of the first name is the user's: it is left alone.
    {
        std::ofstream taken(path_ + ".damaged");
        taken << "mine";
    }
    std::vector<int> seen;
    EXPECT_EQ(Repair(path_, [&](TQORDatabase&, int percent, bool&) { seen.push_back(percent); }), "");
    EXPECT_EQ(ReadAll(path_ + ".damaged-2"), original);
    EXPECT_EQ(ReadAll(path_ + ".damaged").size(), 4u);
    EXPECT_EQ(Titles(path_).size(), 400u);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

} // namespace
