#include "platform/os/QOROSFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/QORTestProcess.h"

namespace {

using A = TQORFileAccess;
using S = TQORFileShare;
using L = TQORLockStatus;

constexpr std::int64_t kByte = 360;

class OSFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(path) << "0123456789";
        ASSERT_TRUE(std::filesystem::exists(path));
    }

    // An object with the file open, or a test failure.
    std::unique_ptr<TQOROSFile> Open(A access = A::ReadWrite, S share = S::ReadWrite) {
        auto file = std::make_unique<TQOROSFile>();
        const int error = file->Open(path, access, share, TQORFileCreation::OpenExisting);
        EXPECT_EQ(error, 0) << TQOROSFile::ErrorText(error);
        return file;
    }

    // For a child: the status of locking the byte through an object of its own. The object stays
    // open, holding what it got, until the child ends.
    int ChildLockStatus(std::int64_t byte, A access = A::ReadWrite) {
        auto* file = new TQOROSFile;
        if (file->Open(path, access, S::ReadWrite, TQORFileCreation::OpenExisting) != 0) return 100;
        return static_cast<int>(file->LockByte(byte).status);
    }

    TQORTempDir dir;
    const std::string path = dir.File("data.qor");
};

TEST_F(OSFileTest, PositionedReadWriteSizeAndFlush) {
    auto file = Open();
    // A position beyond 4 GiB: the file grows sparsely.
    const std::int64_t far = (std::int64_t(1) << 32) + 10;
    ASSERT_EQ(file->Write("hello", far, 5), 0);
    std::int64_t size = 0;
    ASSERT_EQ(file->GetSize(size), 0);
    EXPECT_EQ(size, far + 5);
    char buf[8] = {};
    ASSERT_EQ(file->Read(buf, far, 5), 0);
    EXPECT_EQ(std::string(buf, 5), "hello");
    ASSERT_EQ(file->Read(buf, 2, 3), 0);
    EXPECT_EQ(std::string(buf, 3), "234");
    // A read that meets the end fails as a whole.
    EXPECT_EQ(file->Read(buf, far + 2, 5), ENODATA);
    EXPECT_EQ(file->Read(buf, -1, 1), EINVAL);
    EXPECT_EQ(file->Write(buf, INT64_MAX, 2), EINVAL);

    ASSERT_EQ(file->SetSize(4), 0);
    ASSERT_EQ(file->GetSize(size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(file->SetSize(-1), EINVAL);
    EXPECT_EQ(file->Flush(), 0);
    EXPECT_EQ(file->Open(path, A::Read, S::ReadWrite, TQORFileCreation::OpenExisting), EALREADY);
    EXPECT_EQ(file->Close(), 0);

    EXPECT_EQ(file->Read(buf, 0, 1), EBADF);
    EXPECT_EQ(file->Close(), EBADF);
    EXPECT_EQ(file->LockByte(kByte).error, EBADF);
}

TEST_F(OSFileTest, ReadOnlyObjectCannotWriteOrResize) {
    auto file = Open(A::Read);
    EXPECT_EQ(file->Write("x", 0, 1), EBADF);
    EXPECT_NE(file->SetSize(0), 0);
    char c = 0;
    EXPECT_EQ(file->Read(&c, 9, 1), 0);
    EXPECT_EQ(c, '9');
}

TEST_F(OSFileTest, OpenOfMissingFileOrFolderFails) {
    TQOROSFile file;
    EXPECT_EQ(file.Open(dir.File("missing"), A::Read, S::ReadWrite, TQORFileCreation::OpenExisting), ENOENT);
    EXPECT_EQ(TQOROSFile::ErrorText(ENOENT), "No such file or directory");
    ::mkdir(dir.File("folder").c_str(), 0700);
    EXPECT_EQ(file.Open(dir.File("folder"), A::Read, S::ReadWrite, TQORFileCreation::OpenExisting), EISDIR);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(OSFileTest, CreateAlwaysEmptiesAReadOnlyFileInPlace) {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TQOROSFile file;
    ASSERT_EQ(file.Open(path, A::ReadWrite, S::None, TQORFileCreation::CreateAlways), 0);
    std::int64_t size = -1;
    ASSERT_EQ(file.GetSize(size), 0);
    EXPECT_EQ(size, 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_EQ(file.Write("ab", 0, 2), 0);
}

TEST_F(OSFileTest, CreateAlwaysLeavesAFileInUseUntouched) {
    auto user = Open(A::Read, S::ReadWrite);
    TQOROSFile file;
    EXPECT_EQ(file.Open(path, A::ReadWrite, S::None, TQORFileCreation::CreateAlways), EBUSY);
    std::int64_t size = 0;
    ASSERT_EQ(user->GetSize(size), 0);
    EXPECT_EQ(size, 10);
}

TEST_F(OSFileTest, CreateNewLeavesAnyExistingNameAlone) {
    const std::string link = dir.File("dangling");
    ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    for (const std::string& taken : {path, link, dir.File("folder")}) {
        TQOROSFile file;
        EXPECT_EQ(file.Open(taken, A::ReadWrite, S::None, TQORFileCreation::CreateNew), EEXIST) << taken;
        EXPECT_FALSE(file.IsOpen());
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0123456789");
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));

    TQOROSFile file;
    ASSERT_EQ(file.Open(dir.File("new"), A::ReadWrite, S::None, TQORFileCreation::CreateNew), 0);
    EXPECT_EQ(file.Write("ab", 0, 2), 0);
    std::int64_t size = -1;
    ASSERT_EQ(file.GetSize(size), 0);
    EXPECT_EQ(size, 2);
}

// The rule of a handle-based system: a second open is admitted when each object's share mode
// admits the other's access. Every open reads; ReadWrite also writes.
bool Admits(S share, A access) {
    return share == S::ReadWrite || (share == S::Read && access == A::Read);
}

TEST_F(OSFileTest, ShareModesOfTwoObjects) {
    const A accesses[] = {A::Read, A::ReadWrite};
    const S shares[] = {S::None, S::ReadWrite, S::Read};
    for (A firstAccess : accesses)
        for (S firstShare : shares)
            for (A secondAccess : accesses)
                for (S secondShare : shares) {
                    SCOPED_TRACE(testing::Message()
                                 << "first " << int(firstAccess) << "/" << int(firstShare) << ", second "
                                 << int(secondAccess) << "/" << int(secondShare));
                    TQOROSFile first, second;
                    ASSERT_EQ(first.Open(path, firstAccess, firstShare, TQORFileCreation::OpenExisting), 0);
                    const bool admitted =
                        Admits(firstShare, secondAccess) && Admits(secondShare, firstAccess);
                    EXPECT_EQ(second.Open(path, secondAccess, secondShare, TQORFileCreation::OpenExisting),
                              admitted ? 0 : EBUSY);
                    // Once the first has gone, the second always gets in.
                    first.Close();
                    if (!admitted) {
                        EXPECT_EQ(
                            second.Open(path, secondAccess, secondShare, TQORFileCreation::OpenExisting), 0);
                    }
                }
}

TEST_F(OSFileTest, ShareModesAcrossProcesses) {
    {
        // A child that has the file open for writing keeps out an exclusive open and a reader
        // that refuses writers, but not an ordinary reader.
        TQORChildProcess child([&] {
            auto* file = new TQOROSFile; // open until the child is killed
            return file->Open(path, A::ReadWrite, S::ReadWrite, TQORFileCreation::OpenExisting);
        });
        ASSERT_EQ(child.Result(), 0);
        TQOROSFile file;
        EXPECT_EQ(file.Open(path, A::ReadWrite, S::None, TQORFileCreation::OpenExisting), EBUSY);
        EXPECT_EQ(file.Open(path, A::Read, S::Read, TQORFileCreation::OpenExisting), EBUSY);
        EXPECT_EQ(file.Open(path, A::Read, S::ReadWrite, TQORFileCreation::OpenExisting), 0);
        file.Close();
        // A killed process's opens are gone with it.
        child.Kill();
        EXPECT_EQ(file.Open(path, A::ReadWrite, S::None, TQORFileCreation::OpenExisting), 0);
    }
    auto exclusive = Open(A::ReadWrite, S::None);
    EXPECT_EQ(QORRunInChild([&] {
                  TQOROSFile file;
                  return file.Open(path, A::Read, S::ReadWrite, TQORFileCreation::OpenExisting);
              }),
              EBUSY);
}

TEST_F(OSFileTest, TwoProcessesExcludeEachOther) {
    auto file = Open();
    ASSERT_EQ(file->LockByte(kByte).status, L::Done);
    // The child can neither lock nor test the byte free, read-write or read-only, and a
    // neighbouring byte is its own to take.
    EXPECT_EQ(QORRunInChild([&] {
                  if (ChildLockStatus(kByte) != int(L::Conflict)) return 1;
                  if (ChildLockStatus(kByte, A::Read) != int(L::Conflict)) return 2;
                  TQOROSFile other;
                  other.Open(path, A::Read, S::ReadWrite, TQORFileCreation::OpenExisting);
                  if (other.TestRegion(kByte - 5, 10).status != L::Conflict) return 3;
                  if (other.LockByte(kByte + 1).status != L::Done) return 4;
                  return 0;
              }),
              0);
    ASSERT_EQ(file->UnlockByte(kByte).status, L::Done);
    EXPECT_EQ(QORRunInChild([&] { return ChildLockStatus(kByte); }), int(L::Done));

    // The other way round: a child's lock keeps this process out until the child is killed.
    TQORChildProcess child([&] { return ChildLockStatus(kByte); });
    ASSERT_EQ(child.Result(), int(L::Done));
    EXPECT_EQ(file->LockByte(kByte).status, L::Conflict);
    EXPECT_EQ(file->TestRegion(kByte, 1).status, L::Conflict);
    child.Kill();
    EXPECT_EQ(file->TestRegion(kByte, 1).status, L::Done);
    EXPECT_EQ(file->LockByte(kByte).status, L::Done);
}

TEST_F(OSFileTest, ALockBelongsToOneObject) {
    // Read-only descriptors lock differently from writable ones; every pairing must exclude.
    const std::pair<A, A> pairs[] = {
        {A::ReadWrite, A::ReadWrite}, {A::ReadWrite, A::Read}, {A::Read, A::ReadWrite}, {A::Read, A::Read}};
    for (const auto& [holderAccess, otherAccess] : pairs) {
        SCOPED_TRACE(testing::Message() << "holder " << int(holderAccess) << ", other " << int(otherAccess));
        auto holder = Open(holderAccess);
        auto other = Open(otherAccess);
        ASSERT_EQ(holder->LockByte(kByte).status, L::Done);
        // A second lock fails even through the holder itself.
        EXPECT_EQ(holder->LockByte(kByte).status, L::Conflict);
        EXPECT_EQ(other->LockByte(kByte).status, L::Conflict);
        EXPECT_EQ(other->UnlockByte(kByte).status, L::NotHeld);
        EXPECT_EQ(holder->TestRegion(kByte, 1).status, L::Conflict);
        EXPECT_EQ(other->TestRegion(kByte, 1).status, L::Conflict);
        // The failed attempts left the holder's lock whole.
        EXPECT_EQ(QORRunInChild([&] { return ChildLockStatus(kByte, otherAccess); }), int(L::Conflict));
        EXPECT_EQ(holder->UnlockByte(kByte).status, L::Done);
        EXPECT_EQ(holder->UnlockByte(kByte).status, L::NotHeld);
        EXPECT_EQ(other->LockByte(kByte).status, L::Done);
        EXPECT_EQ(holder->LockByte(kByte).status, L::Conflict);
    }
}

TEST_F(OSFileTest, ARegionIsLockedWholeOrNotAtAll) {
    for (const A holderAccess : {A::ReadWrite, A::Read}) {
        SCOPED_TRACE(testing::Message() << "holder " << int(holderAccess));
        auto holder = Open(holderAccess);
        auto other = Open();
        // One byte of the region taken elsewhere: nothing of it is had.
        ASSERT_EQ(other->LockByte(kByte + 5).status, L::Done);
        EXPECT_EQ(holder->LockRegion(kByte, 10).status, L::Conflict);
        EXPECT_EQ(holder->UnlockRegion(kByte, 10).status, L::NotHeld);
        EXPECT_EQ(other->LockByte(kByte).status, L::Done);
        ASSERT_EQ(other->UnlockRegion(kByte, 10).status, L::Done);
        // Once free, every byte is held, also against another process; bytes give back singly.
        ASSERT_EQ(holder->LockRegion(kByte, 10).status, L::Done);
        EXPECT_EQ(holder->LockByte(kByte + 9).status, L::Conflict);
        EXPECT_EQ(QORRunInChild([&] { return ChildLockStatus(kByte + 9); }), int(L::Conflict));
        EXPECT_EQ(holder->UnlockByte(kByte + 3).status, L::Done);
        EXPECT_EQ(other->LockByte(kByte + 3).status, L::Done);
        EXPECT_EQ(holder->UnlockRegion(kByte, 10).status, L::Done);
        EXPECT_EQ(other->LockByte(kByte + 9).status, L::Done);
        EXPECT_EQ(other->UnlockRegion(kByte, 10).status, L::Done);
    }
}

TEST_F(OSFileTest, RacingReadOnlyLockersNeverBothWin) {
    // Two processes race through the same bytes with read-only objects, keeping what they get.
    // Read-only locking looks for other holders after taking its own read lock; if it ever
    // looked first, both could win a byte.
    constexpr int kBytes = 10000;
    struct Shared {
        std::atomic<int> ready, go, done;
        TQORLockStatus status[2][kBytes];
    };
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            TQOROSFile file;
            file.Open(path, A::Read, S::ReadWrite, TQORFileCreation::OpenExisting);
            ++shared->ready;
            while (!shared->go) {
            }
            for (int i = 0; i < kBytes; ++i)
                shared->status[c][i] = file.LockByte(1000 + i).status;
            ++shared->done;
            for (;;)
                ::pause();
        }
    }
    while (shared->ready < 2)
        ::usleep(100);
    shared->go = 1;
    while (shared->done < 2)
        ::usleep(100);
    int won = 0;
    for (int i = 0; i < kBytes; ++i) {
        const bool first = shared->status[0][i] == L::Done, second = shared->status[1][i] == L::Done;
        EXPECT_FALSE(first && second) << "byte " << 1000 + i;
        won += first || second;
    }
    // Collisions may cost a byte to both, but most bytes find a winner.
    EXPECT_GT(won, kBytes / 2);
    for (pid_t child : children) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::munmap(memory, sizeof(Shared));
}

TEST_F(OSFileTest, RacingExclusiveOpensNeverBothSucceed) {
    // Two processes open the file exclusively at the same moment, round after round, and keep it
    // open until both have tried.
    constexpr int kRounds = 60;
    struct Shared {
        std::atomic<int> ready, arrived;
        int result[2][kRounds];
    };
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};
    auto barrier = [&](int generation) {
        ++shared->arrived;
        while (shared->arrived < 2 * generation) {
        }
    };
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            for (int round = 0; round < kRounds; ++round) {
                barrier(2 * round + 1);
                TQOROSFile file;
                shared->result[c][round] =
                    file.Open(path, A::ReadWrite, S::None, TQORFileCreation::OpenExisting);
                barrier(2 * round + 2);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children)
        ::waitpid(child, nullptr, 0);
    int opened = 0;
    for (int round = 0; round < kRounds; ++round) {
        EXPECT_FALSE(shared->result[0][round] == 0 && shared->result[1][round] == 0) << "round " << round;
        opened += shared->result[0][round] == 0 || shared->result[1][round] == 0;
    }
    EXPECT_GT(opened, kRounds * 9 / 10);
    ::munmap(memory, sizeof(Shared));
}

TEST_F(OSFileTest, TestingARegionNeverDisturbsTheHolder) {
    auto holder = Open(A::Read);
    auto tester = Open();
    ASSERT_EQ(holder->LockByte(kByte).status, L::Done);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tester->TestRegion(kByte, 1).status, L::Conflict);
        EXPECT_EQ(tester->TestRegion(kByte - 10, 20).status, L::Conflict);
        EXPECT_EQ(tester->TestRegion(kByte + 1, 20).status, L::Done);
        EXPECT_EQ(tester->TestRegion(kByte - 10, 10).status, L::Done);
        EXPECT_EQ(tester->TestRegion(kByte, 0).status, L::Done);
    }
    tester->Close();
    EXPECT_EQ(QORRunInChild([&] { return ChildLockStatus(kByte); }), int(L::Conflict));
    EXPECT_EQ(holder->UnlockByte(kByte).status, L::Done);
}

TEST_F(OSFileTest, ClosingOneObjectKeepsAnothersLocks) {
    auto first = Open();
    auto second = Open();
    ASSERT_EQ(first->LockByte(kByte).status, L::Done);
    ASSERT_EQ(second->LockByte(kByte + 1).status, L::Done);
    ASSERT_EQ(second->Close(), 0);
    // Seen from another process: the first object's lock stands, the second's is gone.
    EXPECT_EQ(QORRunInChild([&] { return ChildLockStatus(kByte); }), int(L::Conflict));
    EXPECT_EQ(QORRunInChild([&] { return ChildLockStatus(kByte + 1); }), int(L::Done));
    // Reopening gives a fresh object that holds nothing.
    second = Open();
    EXPECT_EQ(second->UnlockByte(kByte + 1).status, L::NotHeld);
    EXPECT_EQ(second->LockByte(kByte + 1).status, L::Done);
}

TEST_F(OSFileTest, LocksStayBelowTheShareModeBytes) {
    auto file = Open();
    EXPECT_EQ(file->LockByte(TQOROSFile::kSentinelBase).error, EINVAL);
    EXPECT_EQ(file->LockByte(-1).status, L::Failed);
    EXPECT_EQ(file->TestRegion(TQOROSFile::kSentinelBase - 1, 2).status, L::Failed);
    EXPECT_EQ(file->TestRegion(0, -1).status, L::Failed);
    // Another object has the file open, yet the whole byte range below the sentinels is free.
    auto other = Open();
    EXPECT_EQ(file->TestRegion(0, TQOROSFile::kSentinelBase).status, L::Done);
}

TEST(OSFileLockErrors, OnlyGenuineLackOfLockingReadsAsUnsupported) {
    const std::pair<int, L> cases[] = {
        {0, L::Done},
        {EAGAIN, L::Conflict},
        {EACCES, L::Conflict},
        {ENOLCK, L::Unsupported},
        {ENOTSUP, L::Unsupported},
        {EOPNOTSUPP, L::Unsupported},
        {ENOSYS, L::Unsupported},
        {EBADF, L::Failed},
        {EINVAL, L::Failed},
        {EIO, L::Failed},
    };
    for (const auto& [error, status] : cases)
        EXPECT_EQ(TQOROSFile::ClassifyLockError(error), status) << error;
}

} // namespace
