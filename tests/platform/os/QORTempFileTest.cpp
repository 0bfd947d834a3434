#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/os/QORTempFile.h"

namespace fs = std::filesystem;

namespace {
// Points $TMPDIR at a private folder while a test runs.
class TempFolderTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        char pattern[] = "/tmp/qortempfiletestXXXXXX";
        folder = ::mkdtemp(pattern);
        ::setenv("TMPDIR", (folder.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        fs::remove_all(folder);
    }
};
} // namespace

TEST_F(TempFolderTest, FilesAreMadeInTheFolderWithThePrefix) {
    EXPECT_EQ(TQORTempFile::Folder(), folder.string());
    auto named = TQORTempFile::Create("QOR", false);
    ASSERT_TRUE(named);
    const fs::path path = named->FileName();
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_EQ(path.filename().string().rfind("QOR", 0), 0u);
    EXPECT_TRUE(fs::exists(path));
    named->Close();
    EXPECT_FALSE(fs::exists(path)) << "removed when closed";

    auto anonymous = TQORTempFile::Create("QOR", true);
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(fs::is_empty(folder)) << "removed at once";
}

TEST_F(TempFolderTest, PositionedReadsAndWritesSizeAndTruncate) {
    auto file = TQORTempFile::Create("QOR", true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->WriteAt("hello", 5, 10), 5);
    EXPECT_EQ(file->Size(), 15);
    char buf[16] = {};
    EXPECT_EQ(file->ReadAt(buf, 16, 0), 15) << "short only at the end";
    EXPECT_EQ(std::string(buf, 15), std::string(10, '\0') + "hello");
    EXPECT_TRUE(file->Truncate(12));
    EXPECT_EQ(file->Size(), 12);
    EXPECT_EQ(file->ReadAt(buf, 5, 10), 2);
    EXPECT_EQ(file->ReadAt(buf, 5, 100), 0);
    EXPECT_EQ(file->ReadAt(buf, 5, -1), -1);
}

TEST_F(TempFolderTest, AMissingFolderIsReported) {
    ::setenv("TMPDIR", (folder / "gone").c_str(), 1);
    std::string error;
    EXPECT_FALSE(TQORTempFile::Create("QOR", true, &error));
    EXPECT_FALSE(error.empty());
}
