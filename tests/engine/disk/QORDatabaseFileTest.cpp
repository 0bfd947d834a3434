/*
 * Tests of TQORDatabaseFile, each run against a ten-byte file "0123456789" in a temporary folder.
 * They check that an operation on a closed file, or an open or create on an open one, is refused
 * with an error naming the operation. They also check open and create arguments, share modes
 * enforced by the operating system, positioned reads and writes, size and position, and that
 * failed transfers raise the code the caller passes. Byte locks belong to one object and vanish
 * with a killed process, and a descriptor that goes bad is reopened. Child processes give a second
 * process's view of the locks.
 */
#include "engine/disk/QORDatabaseFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/QORException.h"
#include "tests/support/QORTestProcess.h"

namespace {

// One byte offset used by every lock test; the region checks span kByte-1..kByte+1, which covers
// it, and kByte+1..kByte+16, which does not.
constexpr std::int64_t kByte = 360;

// Runs action and returns the engine exception it raised; a test failure when it raised none.
EQORException Raised(const std::function<void()>& action) {
    // A copy of the caught exception is returned, so callers can check its code and text after the
    // lambda is gone.
    try {
        action();
    } catch (const EQORException& e) {
        return e;
    }
    // The failure is non-fatal: the caller's checks still run against a placeholder with code 0,
    // so they fail visibly instead of crashing.
    ADD_FAILURE() << "no EQORException raised";
    return EQORException(0, TQORErrorFormat{"none"});
}

class DatabaseFileTest : public ::testing::Test {
protected:
    // The temporary stream closes at the end of this statement, so the ten bytes are on disk
    // before any test opens the file. Reads at offsets 6 and 8 below rely on this size.
    void SetUp() override { std::ofstream(path) << "0123456789"; }

    // dir must be declared before path, because path is initialised from dir.File and members
    // initialise in declaration order.
    TQORTempDir dir;
    const std::string path = dir.File("data.qor");
    TQORDatabaseFile db;
};

TEST_F(DatabaseFileTest, OperationsOnAClosedFileNameTheOperation) {
    char buf[4];
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"GetPosition", [&] { db.GetPosition(); }},
        {"SetPosition", [&] { db.SetPosition(0); }},
        {"GetSize", [&] { db.GetSize(); }},
        {"SetSize", [&] { db.SetSize(0); }},
        {"ReadBuffer", [&] { db.ReadBuffer(buf, 10464, 0, 1); }},
        {"WriteBuffer", [&] { db.WriteBuffer(buf, 10462, 0, 1); }},
        {"FlushFileBuffers", [&] { db.Flush(); }},
        {"LockByte", [&] { db.LockByte(kByte); }},
        {"UnlockByte", [&] { db.UnlockByte(kByte); }},
        {"IsByteLocked", [&] { db.IsByteLocked(kByte); }},
        {"IsRegionLocked", [&] { db.IsRegionLocked(kByte, 2); }},
        {"CloseFile", [&] { db.CloseFile(); }},
    };
    // Never opened, and opened then closed.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, action] : cases) {
            // The caller's own code (10464, 10462) is ignored here: a closed file always raises
            // 30376. The name in the text is the operation's own, so Flush reports
            // "FlushFileBuffers".
            const EQORException e = Raised(action);
            EXPECT_EQ(e.Code(), 30376) << name;
            EXPECT_EQ(e.Text(), std::string("Cannot perform this operation (") + name + ") on a closed file");
        }
        // The Try form reports a closed file by returning false instead of raising.
        EXPECT_FALSE(db.TryReadBuffer(buf, 0, 1));
        // Opening and closing here makes the second round test a file that was open once.
        db.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE);
        db.CloseFile();
    }
}

TEST_F(DatabaseFileTest, CreateOrOpenOnAnOpenFileIsRefused) {
    db.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE);
    const EQORException open = Raised([&] { db.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE); });
    EXPECT_EQ(open.Code(), 30377);
    EXPECT_EQ(open.Text(), "Cannot perform this operation (OpenFile) on a opened file");
    const EQORException create = Raised([&] { db.CreateFile(dir.File("other.qor")); });
    EXPECT_EQ(create.Code(), 30377);
    EXPECT_EQ(create.Text(), "Cannot perform this operation (CreateFile) on a opened file");
    // The refused create leaves the object on its first file and makes nothing on disk.
    EXPECT_EQ(db.FileName(), path);
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.qor")));
}

TEST_F(DatabaseFileTest, OpenArgumentsAndFailures) {
    struct Case {
        std::string name;
        int access, share, code;
        std::string text;
    };
    const std::string missing = dir.File("missing.qor");
    const Case cases[] = {
        {path, 2, QOR_SHARE_READWRITE, 30366, "Unknown Access mode: '2'"},
        {path, -1, QOR_SHARE_READWRITE, 30366, "Unknown Access mode: '-1'"},
        {path, QOR_ACCESS_READ, 3, 30367, "Unknown Share mode: '3'"},
        {missing, QOR_ACCESS_READ, QOR_SHARE_READWRITE, 30364,
         "Cannot open file:'" + missing + "' Error code: 2. ErrorMessage: No such file or directory"},
    };
    for (const Case& c : cases) {
        const EQORException e = Raised([&] { db.OpenFile(c.name, c.access, c.share); });
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_EQ(e.Text(), c.text);
        // Each failed open leaves the object closed, so the next case can open it again.
        EXPECT_FALSE(db.IsOpen());
    }
    // Share modes reach the operating system: an exclusive holder keeps everyone else out.
    TQORDatabaseFile holder;
    holder.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_NONE);
    // The exclusive holder makes the open fail with errno 16, and the text carries the system
    // message.
    const EQORException busy = Raised([&] { db.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE); });
    EXPECT_EQ(busy.Text(),
              "Cannot open file:'" + path + "' Error code: 16. ErrorMessage: Device or resource busy");
    holder.CloseFile();
    db.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READ);
    EXPECT_EQ(db.AccessMode(), QOR_ACCESS_READ);
    EXPECT_EQ(db.ShareMode(), QOR_SHARE_READ);
    // A reader that refuses writers keeps a writer out.
    EXPECT_EQ(Raised([&] { holder.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_READWRITE); }).Code(),
              30364);
}

TEST_F(DatabaseFileTest, CreateKeepsAnExistingFileUnlessAskedToReplaceItAndSharesNothing) {
    // A name of spaces only counts as blank, just like an empty one.
    for (const std::string name : {"", "   "}) {
        const EQORException e = Raised([&] { db.CreateFile(name); });
        EXPECT_EQ(e.Code(), 30374);
        EXPECT_EQ(e.Text(), "Cannot create file with blank FileName");
    }
    const std::string nowhere = dir.File("no-such-folder/x.qor");
    EXPECT_EQ(Raised([&] { db.CreateFile(nowhere); }).Text(),
              "Cannot create file: '" + nowhere + "' Error code: 2. ErrorMessage: No such file or directory");
    EXPECT_FALSE(db.IsOpen());

    // Even on a read-only file the refusal is "File exists" (17), not a permission error. Without
    // Replace, create never touches an existing file, as the unchanged contents below show.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Raised([&] { db.CreateFile(path); }).Text(),
              "Cannot create file: '" + path + "' Error code: 17. ErrorMessage: File exists");
    EXPECT_FALSE(db.IsOpen());
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "0123456789");

    // Replace empties the file and opens it read-write with no sharing, so another object's open
    // fails with 30364.
    db.CreateFile(path, TQORExistingFile::Replace);
    EXPECT_EQ(db.GetSize(), 0);
    EXPECT_EQ(db.AccessMode(), QOR_ACCESS_READWRITE);
    EXPECT_EQ(db.ShareMode(), QOR_SHARE_NONE);
    db.WriteBuffer("abc", 30406, 0, 3);
    TQORDatabaseFile other;
    EXPECT_EQ(Raised([&] { other.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE); }).Code(), 30364);
}

TEST_F(DatabaseFileTest, PositionedTransfersSizeAndPosition) {
    db.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_NONE);
    EXPECT_EQ(db.GetPosition(), 0);
    // An offset past 2^32 checks that positions are 64-bit. Writing there grows the file to far +
    // 4, and the transfer leaves the position just after its last byte.
    const std::int64_t far = (std::int64_t(1) << 32) + 380;
    db.WriteBuffer("page", 10462, far, 4);
    EXPECT_EQ(db.GetPosition(), far + 4);
    EXPECT_EQ(db.GetSize(), far + 4);
    char buf[8] = {};
    db.ReadBuffer(buf, 10464, 3, 4);
    EXPECT_EQ(std::string(buf, 4), "3456");
    // Reading four bytes at 3 leaves the position at 7, wherever it stood before.
    EXPECT_EQ(db.GetPosition(), 7);
    ASSERT_TRUE(db.TryReadBuffer(buf, far, 4));
    EXPECT_EQ(std::string(buf, 4), "page");
    // Shrinking to 6 bytes also moves the position to the new end.
    db.SetSize(6);
    EXPECT_EQ(db.GetSize(), 6);
    EXPECT_EQ(db.GetPosition(), 6);
    db.Flush();
    db.SetPosition(100);
    EXPECT_EQ(db.GetPosition(), 100);
    // A negative position is refused with 30372. The text shows position 100 beside size 6, so a
    // position past the end is allowed.
    const EQORException e = Raised([&] { db.SetPosition(-5); });
    EXPECT_EQ(e.Code(), 30372);
    EXPECT_EQ(e.Text(),
              "Cannot Set File Position to -5. FileName='" + path + "'. FilePosition = 100, FileSize = 6");
}

TEST_F(DatabaseFileTest, FailedTransfersRaiseTheCallersCode) {
    db.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE);
    char buf[4];
    const auto start = std::chrono::steady_clock::now();
    // Four bytes at offset 8 would need bytes 8 to 11 of a ten-byte file. The short read fails
    // with errno 61 in the text and leaves the position at 0.
    const EQORException read = Raised([&] { db.ReadBuffer(buf, 10464, 8, 4); });
    EXPECT_FALSE(db.TryReadBuffer(buf, 10, 1));
    // All eight attempts of both reads, without pauses: a good handle is not reconnected.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(read.Code(), 10464);
    EXPECT_EQ(read.Text(), "Cannot Read from file: '" + path +
                               "' Position = 8, Count = 4, FilePosition = 0, FileSize = 10, ErrorCode:61. "
                               "ErrorMessage: No data available");
    // Four bytes at 6 end exactly at byte 10, so this works and leaves the position at 10, as the
    // write error's text shows.
    db.ReadBuffer(buf, 10464, 6, 4);
    // The write fails on the read-only handle with errno 9 and raises the caller's 30404.
    const EQORException write = Raised([&] { db.WriteBuffer("x", 30404, 2, 1); });
    EXPECT_EQ(write.Code(), 30404);
    EXPECT_EQ(write.Text(), "Cannot Write to file: '" + path +
                                "' Position = 2, Count = 1, FilePosition = 10, FileSize = 10, ErrorCode:9. "
                                "ErrorMessage: Bad file descriptor");
    // A refused resize raises 30370 and leaves the size at 10.
    EXPECT_EQ(Raised([&] { db.SetSize(0); }).Code(), 30370);
    EXPECT_EQ(db.GetSize(), 10);
}

TEST_F(DatabaseFileTest, ByteLocksBelongToTheObject) {
    db.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_READWRITE);
    TQORDatabaseFile other;
    other.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE);
    ASSERT_TRUE(db.LockByte(kByte));
    // Locks are not re-entrant: the same object cannot take its own byte twice, and another object
    // in the same process is refused as well.
    EXPECT_FALSE(db.LockByte(kByte));
    EXPECT_FALSE(other.LockByte(kByte));
    // The holder's own lock counts as held, just as a lock attempt of its own would fail.
    EXPECT_TRUE(db.IsByteLocked(kByte));
    EXPECT_TRUE(other.IsByteLocked(kByte));
    EXPECT_TRUE(other.IsRegionLocked(kByte - 1, 3));
    EXPECT_FALSE(other.IsRegionLocked(kByte + 1, 16));
    // Only the object that took the lock can release it.
    EXPECT_FALSE(other.UnlockByte(kByte));
    EXPECT_EQ(QORRunInChild([&] {
                  TQORDatabaseFile child;
                  child.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_READWRITE);
                  // Distinct return values show which check failed in the child. A second process
                  // sees the lock, cannot take that byte, but can take the next one.
                  if (!child.IsByteLocked(kByte)) return 1;
                  if (child.LockByte(kByte)) return 2;
                  return child.LockByte(kByte + 1) ? 0 : 3;
              }),
              0);
    ASSERT_TRUE(db.UnlockByte(kByte));
    // A second unlock finds nothing held and returns false. After that, the other object can take
    // the byte.
    EXPECT_FALSE(db.UnlockByte(kByte));
    EXPECT_FALSE(other.IsByteLocked(kByte));
    EXPECT_TRUE(other.LockByte(kByte));
    EXPECT_FALSE(db.LockingUnsupported());
    EXPECT_FALSE(other.LockingUnsupported());
}

TEST_F(DatabaseFileTest, AKilledProcessLeavesNoLock) {
    db.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_READWRITE);
    TQORChildProcess child([&] {
        // The object is leaked on purpose, so the descriptor and its lock stay held until the
        // process is killed.
        auto* holder = new TQORDatabaseFile; // open until the child is killed
        holder->OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_READWRITE);
        return holder->LockByte(kByte) ? 0 : 1;
    });
    ASSERT_EQ(child.Result(), 0);
    EXPECT_TRUE(db.IsByteLocked(kByte));
    EXPECT_FALSE(db.LockByte(kByte));
    // Killing the holder releases its lock without any unlock call.
    child.Kill();
    EXPECT_FALSE(db.IsByteLocked(kByte));
    EXPECT_TRUE(db.LockByte(kByte));
}

// The descriptor number the next open will get, and whether it now names the file.
int NextDescriptor() {
    // POSIX open returns the lowest free descriptor, so the number just freed is the one the next
    // open in this process gets.
    const int fd = ::open("/dev/null", O_RDONLY);
    ::close(fd);
    return fd;
}

bool DescriptorNames(int fd, const std::string& path) {
    char target[4096];
    // readlink does not add a NUL, so only its n bytes form the target. equivalent compares the
    // files themselves, not the spelling of their paths.
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 && std::filesystem::equivalent(std::string(target, static_cast<size_t>(n)), path);
}

TEST_F(DatabaseFileTest, ABrokenHandleIsReopenedAndTheOperationRepeated) {
    const int fd = NextDescriptor();
    db.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_READWRITE);
    ASSERT_TRUE(DescriptorNames(fd, path));
    ASSERT_TRUE(db.LockByte(kByte));
    ::close(fd); // the handle goes bad under the object
    char buf[3];
    // The read succeeds on a reopened handle and returns the file's first bytes.
    db.ReadBuffer(buf, 10464, 0, 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    // The reopened handle holds none of the old locks.
    TQORDatabaseFile other;
    other.OpenFile(path, QOR_ACCESS_READ, QOR_SHARE_READWRITE);
    // The reopened handle lost the old lock, so another object can now take the byte, and db is
    // refused.
    EXPECT_TRUE(other.LockByte(kByte));
    EXPECT_FALSE(db.LockByte(kByte));
    other.CloseFile();

    // When the file cannot be reopened either, the operation fails after three attempts a
    // second apart, and the object stays usable for closing.
    db.CloseFile();
    const int again = NextDescriptor();
    db.OpenFile(path, QOR_ACCESS_READWRITE, QOR_SHARE_READWRITE);
    ASSERT_TRUE(DescriptorNames(again, path));
    ::close(again);
    // With the file deleted, the reopen after the bad descriptor has nothing to open.
    std::filesystem::remove(path);
    const auto start = std::chrono::steady_clock::now();
    const EQORException e = Raised([&] { db.GetSize(); });
    // Three attempts a second apart mean two pauses, so at least about two seconds pass.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(e.Code(), 30371);
    EXPECT_EQ(e.Text(), "Cannot Get File Size for file: '" + path +
                            "'. ErrorCode:9. ErrorMessage: Bad file descriptor");
    // After the failure the object still counts as open, so CloseFile works and does not raise the
    // closed-file error.
    EXPECT_TRUE(db.IsOpen());
    db.CloseFile();
    EXPECT_FALSE(db.IsOpen());
}

} // namespace
