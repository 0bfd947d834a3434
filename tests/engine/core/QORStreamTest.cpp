/*
 * Tests the memory, file and temporary streams and the block-wise copy that all streams share.
 * File tests run inside a scratch folder that serves as $TMPDIR meanwhile, so files a temporary
 * stream makes land there and the folder can be checked for leftovers. Memory-stream tests compare
 * the shared memory manager's byte count before and after to see blocks released, and copy tests
 * check content, progress reports, kept positions and each failure's code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORFileStream.h"
#include "engine/core/QORMemoryStream.h"
#include "engine/core/QORTemporaryStream.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return out;
}

Bytes ReadAll(TQORStream& s) {
    Bytes out(static_cast<std::size_t>(s.Size()));
    // The position is moved to 0 first and ends at the stream's end afterwards.
    s.SetPosition(0);
    EXPECT_EQ(s.Read(out.data(), s.Size()), s.Size());
    return out;
}

// A private folder for files, used as $TMPDIR while the test runs.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/qorstreamtestXXXXXX";
        // mkdtemp replaces the XXXXXX in the pattern and creates the folder.
        path_ = ::mkdtemp(pattern);
        const char* old = std::getenv("TMPDIR");
        if (old) oldTmp_ = old;
        // Both the old value and whether it existed are kept, so the destructor can restore TMPDIR
        // exactly.
        hadTmp_ = old != nullptr;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~ScratchFolder() {
        if (hadTmp_)
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // Removes the folder and whatever is still in it.
        fs::remove_all(path_);
    }
    const fs::path& Path() const { return path_; }
    bool Empty() const { return fs::is_empty(path_); }

private:
    fs::path path_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};
} // namespace

TEST(MemoryStreamTest, GrowsToTwiceTheSizeAskedAndReadsGapsAsZero) {
    TQORMemoryStream s;
    const Bytes data = Pattern(100);
    ASSERT_EQ(s.Write(data.data(), 100), 100);
    // Writing 100 bytes reserves 200.
    EXPECT_EQ(s.Capacity(), 200);
    s.Seek(50, TQORSeekOrigin::End);
    ASSERT_EQ(s.Write(data.data(), 10), 10);
    // Seeking 50 past the end puts the position at 150, so writing 10 bytes makes the size 160 and
    // leaves bytes 100 to 149 reading as zero.
    EXPECT_EQ(s.Size(), 160);
    Bytes expected = data;
    expected.resize(150, 0);
    expected.insert(expected.end(), data.begin(), data.begin() + 10);
    EXPECT_EQ(ReadAll(s), expected);

    // Shrinking then growing again must not bring back the old bytes.
    s.SetSize(20);
    // Bytes 20 to 39 must read as zero after growing back.
    s.SetSize(40);
    EXPECT_EQ(ReadAll(s), [&] {
        Bytes b(data.begin(), data.begin() + 20);
        b.resize(40, 0);
        return b;
    }());
    EXPECT_EQ(s.Seek(-1, TQORSeekOrigin::Beginning), -1);
    // A seek to -1 fails, returns -1, and leaves the position where ReadAll left it, at 40.
    EXPECT_EQ(s.Position(), 40);
}

TEST(MemoryStreamTest, SizeZeroReleasesTheMemoryAndAdoptionTakesABlockOver) {
    auto& mm = TQORMemoryManager::Instance();
    const auto before = mm.BytesInUse();
    {
        TQORMemoryStream s;
        const Bytes data = Pattern(1000);
        s.Write(data.data(), 1000);
        EXPECT_GE(mm.BytesInUse(), before + 1000);
        s.SetSize(0);
        // Size 0 frees the block, so the count returns to its starting value.
        EXPECT_EQ(mm.BytesInUse(), before);
        EXPECT_EQ(s.Memory(), nullptr);

        auto* block = static_cast<std::uint8_t*>(mm.Allocate(64));
        std::memcpy(block, data.data(), 64);
        // Adopt takes the block over with 30 bytes in use; its capacity is the block's full 64
        // bytes.
        s.Adopt(block, 30);
        EXPECT_EQ(s.Capacity(), 64);
        EXPECT_EQ(ReadAll(s), Bytes(data.begin(), data.begin() + 30));
    }
    EXPECT_EQ(mm.BytesInUse(), before) << "the adopted block is freed with the stream";
}

TEST(FileStreamTest, TemporaryFilesAreDeletedOnCloseAndSetSizeKeepsThePositionInside) {
    ScratchFolder folder;
    const std::string name = (folder.Path() / "scratch.bin").string();
    {
        // The second argument marks the file temporary, so it is deleted when the stream is
        // destroyed.
        TQORFileStream s(name, true, QOR_FM_CREATE);
        const Bytes data = Pattern(5000);
        ASSERT_EQ(s.Write(data.data(), 5000), 5000);
        EXPECT_TRUE(fs::exists(name));
        s.SetSize(3000);
        // Cutting the size to 3000 while positioned at 5000 pulls the position back to the new
        // end.
        EXPECT_EQ(s.Position(), 3000);
        EXPECT_EQ(fs::file_size(name), 3000u);
        s.SetSize(3500);
        Bytes expected(data.begin(), data.begin() + 3000);
        // Growing to 3500 adds 500 zero bytes.
        expected.resize(3500, 0);
        EXPECT_EQ(ReadAll(s), expected);
    }
    EXPECT_FALSE(fs::exists(name));
}

TEST(FileStreamTest, OpensExistingFilesWithTheirAccessAndReportsFailures) {
    ScratchFolder folder;
    const std::string name = (folder.Path() / "kept.bin").string();
    const Bytes data = Pattern(300);
    {
        TQORFileStream s(name, false, QOR_FM_CREATE);
        s.Write(data.data(), 300);
    }
    ASSERT_TRUE(fs::exists(name)) << "only temporary files are deleted";
    {
        TQORFileStream s(name, false, QOR_FM_OPEN_READ | QOR_FM_SHARE_DENY_WRITE);
        EXPECT_EQ(ReadAll(s), data);
        EXPECT_EQ(s.Write(data.data(), 1), 0) << "a read-only stream cannot write";
    }
    try {
        TQORFileStream s((folder.Path() / "missing.bin").string(), false, QOR_FM_OPEN_READWRITE);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 10105);
        EXPECT_EQ(e.Text(),
                  "Cannot open file. FileName = " + (folder.Path() / "missing.bin").string() + ", Mode = 2");
    }
    try {
        // Creating a file in a folder that does not exist fails with 10104.
        TQORFileStream s((folder.Path() / "no" / "such.bin").string(), true, QOR_FM_CREATE);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 10104);
    }
}

TEST(TemporaryStreamTest, MovesToAnUnlinkedFileOnlyPastTheLimit) {
    ScratchFolder folder;
    const Bytes data = Pattern(TQORTemporaryStream::kMemoryLimit + 10);
    TQORTemporaryStream s(false);
    ASSERT_EQ(s.Write(data.data(), TQORTemporaryStream::kMemoryLimit), TQORTemporaryStream::kMemoryLimit);
    EXPECT_FALSE(s.InFile()) << "exactly at the limit stays in memory";
    s.SetPosition(100);
    ASSERT_EQ(s.Write(data.data() + 100, 10), 10);
    // An overwrite inside the existing data keeps the stream in memory.
    EXPECT_FALSE(s.InFile()) << "an overwrite does not grow the stream";

    s.Seek(0, TQORSeekOrigin::End);
    // Appending 10 bytes past the limit moves the data into a file; the position continues at the
    // total size, and every byte reads back unchanged.
    ASSERT_EQ(s.Write(data.data() + TQORTemporaryStream::kMemoryLimit, 10), 10);
    EXPECT_TRUE(s.InFile());
    EXPECT_EQ(s.Position(), std::int64_t(data.size()));
    EXPECT_TRUE(folder.Empty()) << "the temporary file has no name left in the folder";
    EXPECT_EQ(ReadAll(s), data);

    // A stream constructed with true stays in memory even at twice the limit.
    TQORTemporaryStream memoryOnly(true);
    memoryOnly.SetSize(TQORTemporaryStream::kMemoryLimit * 2);
    EXPECT_FALSE(memoryOnly.InFile());
    EXPECT_EQ(memoryOnly.Size(), TQORTemporaryStream::kMemoryLimit * 2);
}

TEST(StreamCopyTest, LoadAndSaveCopyBlockByBlockAndKeepPositions) {
    const Bytes data = Pattern(1000);
    TQORMemoryStream source;
    source.Write(data.data(), 1000);
    source.SetPosition(33);

    TQORMemoryStream target;
    target.Write("old content", 11);
    target.SetPosition(4);
    // The copy moves at most 300 bytes per block.
    target.SetBlockSize(300);
    std::vector<double> progress;
    target.SetOnProgress([&](TQORStream& sender, double percent) {
        EXPECT_EQ(&sender, &target);
        progress.push_back(percent);
    });
    // Copies 700 bytes starting at source offset 200; afterwards the target holds exactly those
    // bytes with the old content gone, and progress is reported from 0 to 100 percent.
    target.LoadFromStream(source, 700, 200);
    EXPECT_EQ(ReadAll(target), Bytes(data.begin() + 200, data.begin() + 900));
    EXPECT_EQ(progress, (std::vector<double>{0, 50, 80, 90, 100}));
    // The source's position is put back to 33 after the copy.
    EXPECT_EQ(source.Position(), 33);

    TQORMemoryStream copy;
    copy.Write("ab", 2);
    target.SetPosition(4);
    progress.clear();
    // The data is written at copy's position 2, after "ab", and both streams keep their positions.
    target.SaveToStream(copy);
    EXPECT_EQ(target.Position(), 4);
    EXPECT_EQ(copy.Position(), 2);
    Bytes expected{'a', 'b'};
    expected.insert(expected.end(), data.begin() + 200, data.begin() + 900);
    EXPECT_EQ(ReadAll(copy), expected);
    EXPECT_EQ(progress.size(), 5u);
}

TEST(StreamCopyTest, CopyFailuresCarryTheirCodes) {
    const Bytes data = Pattern(100);
    TQORMemoryStream source;
    source.Write(data.data(), 100);
    auto code = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EQORException& e) {
            return e.Code();
        }
        return 0;
    };
    TQORMemoryStream target;
    // A block size of 0 fails the load with 10419 and the save with 10418.
    target.SetBlockSize(0);
    EXPECT_EQ(code([&] { target.LoadFromStream(source, 10, 0); }), 10419);
    EXPECT_EQ(code([&] { target.SaveToStream(source); }), 10418);
    target.SetBlockSize(40);
    // The source holds only 100 bytes, so asking for 101 fails with 10148.
    EXPECT_EQ(code([&] { target.LoadFromStream(source, 101, 0); }), 10148) << "the source ends early";

    ScratchFolder folder;
    const std::string name = (folder.Path() / "ro.bin").string();
    { TQORFileStream(name, false, QOR_FM_CREATE).Write(data.data(), 100); }
    TQORFileStream readOnly(name, false, QOR_FM_OPEN_READ);
    readOnly.SetBlockSize(40);
    // Loading into the read-only stream fails with 10149, and saving into it fails with 10147.
    EXPECT_EQ(code([&] { readOnly.LoadFromStream(source, 50, 0); }), 10149);
    target.Write(data.data(), 100);
    EXPECT_EQ(code([&] { target.SaveToStream(readOnly); }), 10147);
}
