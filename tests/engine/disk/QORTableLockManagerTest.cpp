#include <memory>

#include "engine/disk/QORDatabaseTableLockManager.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORDiskSystemFiles.h"
#include "engine/disk/QORTableLocksFile.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/support/QORTestProcess.h"

namespace {

constexpr int kConnections = 3;

// One process's view of a table's locks: its own file handle, locks file and lock manager.
struct LockingProcess {
    LockingProcess(const std::string& path, std::int32_t locksPage)
        : locks(pm, kConnections), manager(kConnections) {
        TQOROpenDatabaseOptions options;
        options.multiUser = true;
        pm.OpenDatabaseFile(path, {}, options);
        locks.OpenFile(locksPage);
    }
    bool Lock(int session, int type, bool edit = false, int attempts = 3) {
        return manager.LockTable(session, type, edit, attempts, 10, locks);
    }
    bool LockRecord(int session, TQORRecordID id) { return manager.LockRecord(session, locks, 10, 3, id); }

    TQORDiskPageManager pm;
    TQORTableLocksFile locks;
    TQORDatabaseTableLockManager manager;
};

class TableLockManagerTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("locks.QOR");
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        TQORDiskSystemFiles files(pm);
        files.Create(kConnections);
        TQORTableLocksFile locks(pm, kConnections);
        locks.CreateFile();
        pm.ApplyChanges(QOR_SYSTEM_SESSION);
        locksPage_ = locks.FirstPageNo();
        files.Close();
        pm.CloseDatabaseFile();
    }
    // A child that runs body on a process of its own and keeps its locks until it is killed.
    std::unique_ptr<TQORChildProcess> Holder(const std::function<bool(LockingProcess&)>& body) {
        return std::make_unique<TQORChildProcess>(
            [=, this] { return body(*new LockingProcess(path_, locksPage_)) ? 1 : 0; });
    }
    // A child that runs body and ends.
    bool InOtherProcess(const std::function<bool(LockingProcess&)>& body) {
        return QORRunInChild([&] {
                   LockingProcess process(path_, locksPage_);
                   return body(process) ? 1 : 0;
               }) == 1;
    }
    std::string path_;
    std::int32_t locksPage_ = -1;
};

TEST(TableLockCompatibilityTest, MatrixIsSymmetricAndCoveringFollowsIt) {
    for (int a = 0; a < 7; ++a)
        for (int b = 0; b < 7; ++b)
            EXPECT_EQ(TQORDatabaseTableLockManager::Compatible(a, b),
                      TQORDatabaseTableLockManager::Compatible(b, a));
    EXPECT_TRUE(TQORDatabaseTableLockManager::Compatible(0, 1));
    EXPECT_FALSE(TQORDatabaseTableLockManager::Compatible(1, 4));
    EXPECT_TRUE(TQORDatabaseTableLockManager::Compatible(2, 4));
    EXPECT_FALSE(TQORDatabaseTableLockManager::Compatible(2, 3));
    for (int t = 0; t < 7; ++t)
        EXPECT_TRUE(TQORDatabaseTableLockManager::Covers(6, t)) << t;
    EXPECT_TRUE(TQORDatabaseTableLockManager::Covers(4, 1));
    EXPECT_TRUE(TQORDatabaseTableLockManager::Covers(3, 2));
    EXPECT_FALSE(TQORDatabaseTableLockManager::Covers(1, 4));
    EXPECT_FALSE(TQORDatabaseTableLockManager::Covers(0, 1));
}

TEST_F(TableLockManagerTest, TypesCoexistOrWaitAcrossProcesses) {
    // Another process holds types 0 and 1: types 0 and 1 are granted, type 4 is not.
    auto reader = Holder([](LockingProcess& p) { return p.Lock(0, 0) && p.Lock(0, 1); });
    ASSERT_EQ(reader->Result(), 1);
    EXPECT_TRUE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 0) && p.Lock(1, 1); }));
    EXPECT_FALSE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 4); }));
    reader->Kill();
    EXPECT_TRUE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 4); }));

    // Type 4 does not wait for an edit (type 2); type 3 does, unless it is itself an edit.
    auto editor = Holder([](LockingProcess& p) { return p.Lock(0, 2); });
    ASSERT_EQ(editor->Result(), 1);
    EXPECT_TRUE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 4); }));
    EXPECT_FALSE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 3); }));
    EXPECT_TRUE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 3, true); }));
    EXPECT_FALSE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 6); }));
}

TEST_F(TableLockManagerTest, RecordLocksExcludeOnlyTheSameRecord) {
    auto first = Holder([](LockingProcess& p) { return p.LockRecord(0, {5, 1}); });
    ASSERT_EQ(first->Result(), 1);
    EXPECT_FALSE(InOtherProcess([](LockingProcess& p) { return p.LockRecord(1, {5, 1}); }));
    EXPECT_TRUE(InOtherProcess([](LockingProcess& p) { return p.LockRecord(1, {5, 2}); }));
    first->Kill();
    EXPECT_TRUE(InOtherProcess([](LockingProcess& p) { return p.LockRecord(1, {5, 1}); }));
}

TEST_F(TableLockManagerTest, AnExclusiveHolderLocksRecordsWithoutTheFile) {
    auto exclusive = Holder([](LockingProcess& p) {
        // Any record, without a byte of its own.
        return p.Lock(0, 6) && p.LockRecord(0, {9, 3}) && !p.locks.IsTypeByteLocked(QOR_LOCK_RECORD, 0);
    });
    ASSERT_EQ(exclusive->Result(), 1);
    EXPECT_FALSE(InOtherProcess([](LockingProcess& p) { return p.Lock(1, 0); }));
    EXPECT_FALSE(InOtherProcess([](LockingProcess& p) { return p.LockRecord(1, {1, 1}); }));
}

TEST_F(TableLockManagerTest, NestingCoveringAndRelease) {
    LockingProcess p(path_, locksPage_);
    EXPECT_QOR_ERROR(20200, p.Lock(kConnections, 0));
    EXPECT_QOR_ERROR(20200, p.Lock(-1, 0));

    EXPECT_TRUE(p.Lock(0, 1));
    EXPECT_TRUE(p.Lock(0, 1));
    EXPECT_TRUE(p.manager.UnlockTable(0, 1, false, false, p.locks));
    EXPECT_TRUE(p.locks.IsTypeByteLocked(1, 0)); // one level still held
    EXPECT_TRUE(p.manager.UnlockTable(0, 1, false, false, p.locks));
    EXPECT_FALSE(p.locks.IsTypeByteLocked(1, 0));
    EXPECT_QOR_ERROR(20202, p.manager.UnlockTable(0, 1, false, false, p.locks));
    EXPECT_TRUE(p.manager.UnlockTable(0, 2, false, true, p.locks));
    // Only one edit lock at a time.
    EXPECT_TRUE(p.Lock(0, 2));
    EXPECT_FALSE(p.Lock(0, 2));
    p.manager.UnlockTable(0, 2, false, false, p.locks);

    // Type 1 under a held type 4 takes no byte; it gets one when type 4 goes.
    EXPECT_TRUE(p.Lock(0, 4));
    EXPECT_TRUE(p.Lock(0, 1));
    EXPECT_FALSE(p.locks.IsTypeByteLocked(1, 0));
    p.manager.UnlockTable(0, 4, false, false, p.locks);
    EXPECT_TRUE(p.locks.IsTypeByteLocked(1, 0));
    EXPECT_FALSE(p.locks.IsTypeByteLocked(4, 0));
    p.manager.UnlockTable(0, 1, false, false, p.locks);
    EXPECT_NO_THROW(p.manager.CheckReleased(0));

    // A transaction: type 3, a record lock, commit locking, then release.
    EXPECT_TRUE(p.Lock(0, 3));
    EXPECT_TRUE(p.LockRecord(0, {4, 4}));
    EXPECT_FALSE(p.locks.IsTypeByteLocked(QOR_LOCK_RECORD, 0)); // covered by the transaction
    EXPECT_TRUE(p.manager.LockModifiedTables(0));
    EXPECT_TRUE(p.manager.HoldsLock(0, 4, locksPage_));
    p.manager.ReleaseTransactionLocks(0);
    EXPECT_FALSE(p.manager.HoldsLock(0, 3, locksPage_));
    EXPECT_FALSE(p.manager.HoldsLock(0, 4, locksPage_));
    EXPECT_TRUE(p.manager.HoldsLock(0, 2, locksPage_)); // kept for the record still locked
    EXPECT_QOR_ERROR(20201, p.manager.CheckReleased(0));
    EXPECT_TRUE(p.manager.UnlockRecord(0, p.locks, {4, 4}));
    p.manager.UnlockTable(0, 2, false, false, p.locks);
    EXPECT_NO_THROW(p.manager.CheckReleased(0));
}

TEST_F(TableLockManagerTest, LocksLostWithAReopenedFileAreReportedNotAssumed) {
    LockingProcess p(path_, locksPage_);
    ASSERT_TRUE(p.Lock(0, 0));
    ASSERT_TRUE(p.LockRecord(0, {3, 3}));
    QORBreakFileHandle(path_);
    p.pm.File().GetSize(); // the failed call reopens the file, without its locks
    ASSERT_EQ(p.pm.File().ReconnectCount(), 1u);
    EXPECT_QOR_ERROR(20306, p.Lock(0, 1));
    EXPECT_EQ(p.manager.LockCount(0), 0);
    // Taken again, the locks are real ones: another process is kept off the record.
    EXPECT_TRUE(p.Lock(0, 0));
    EXPECT_TRUE(p.LockRecord(0, {3, 3}));
    EXPECT_FALSE(InOtherProcess([](LockingProcess& other) { return other.LockRecord(1, {3, 3}); }));
}

} // namespace
