/*
 * Tests temporary file creation against a folder chosen through TMPDIR. Before each test the
 * fixture makes a fresh folder with mkdtemp and points TMPDIR at it with a trailing slash;
 * afterwards it unsets TMPDIR and removes the folder. The tests check that a named temporary file
 * is made there with the given prefix and removed on close. They also check that an anonymous one
 * has no name yet can be written and sized, and that a missing folder yields ENOENT.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/os/QORFileSystem.h"
#include "platform/os/QOROSFile.h"

namespace fs = std::filesystem;

namespace {
// Points $TMPDIR at a private folder while a test runs.
class TempFolderTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        char pattern[] = "/tmp/qortempfiletestXXXXXX";
        // mkdtemp replaces the XXXXXX in pattern with a unique suffix and creates the folder with
        // owner-only permissions.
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
    // QORTempFolder returns the folder without the trailing slash that TMPDIR was given.
    EXPECT_EQ(QORTempFolder(), folder.string());
    TQOROSFile named;
    ASSERT_EQ(named.CreateTemporary("QOR", true), 0);
    const fs::path path = named.Path();
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_EQ(path.filename().string().rfind("QOR", 0), 0u);
    EXPECT_TRUE(fs::exists(path));
    named.Close();
    EXPECT_FALSE(fs::exists(path)) << "removed when closed";

    TQOROSFile anonymous;
    ASSERT_EQ(anonymous.CreateTemporary("QOR", false), 0);
    EXPECT_TRUE(anonymous.Path().empty());
    EXPECT_TRUE(fs::is_empty(folder)) << "removed at once";
    // Writing 5 bytes at offset 10 grows the file to 15 bytes, with the first 10 never written.
    EXPECT_EQ(anonymous.Write("hello", 10, 5), 0);
    std::int64_t size = 0;
    EXPECT_EQ(anonymous.GetSize(size), 0);
    EXPECT_EQ(size, 15);
}

TEST_F(TempFolderTest, AMissingFolderIsReported) {
    ::setenv("TMPDIR", (folder / "gone").c_str(), 1);
    TQOROSFile file;
    EXPECT_EQ(file.CreateTemporary("QOR", false), ENOENT);
}
