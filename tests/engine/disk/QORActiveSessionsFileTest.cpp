#include "engine/disk/QORActiveSessionsFile.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORDiskSystemFiles.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/support/QORTestProcess.h"

namespace {

// Exit codes of the children: a slot number, or one of these.
constexpr int kFull = 94;         // 20094: every slot held
constexpr int kUnserialised = 95; // 20302: the first byte could not be had
constexpr int kHeldAll = 96;
constexpr int kNotAll = 97;

// One process's connection to a database in multi-user mode.
struct Connection {
    explicit Connection(const std::string& path) : files(pm) {
        TQOROpenDatabaseOptions options;
        options.multiUser = true;
        pm.OpenDatabaseFile(path, {}, options);
        files.Open();
    }
    ~Connection() {
        files.Close();
        pm.CloseDatabaseFile();
    }
    int TakeSlot() {
        try {
            return files.ActiveSessions().TakeSlot();
        } catch (const EQORException& e) {
            return e.Code() == 20094 ? kFull : e.Code() == 20302 ? kUnserialised : 255;
        }
    }
    TQORDiskPageManager pm;
    TQORDiskSystemFiles files;
};

class ActiveSessionsFileTest : public TQORScratchFolderTest {
protected:
    void CreateDatabase(int connections) {
        path_ = PathOf("sessions.QOR");
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_);
        TQORDiskSystemFiles files(pm);
        files.Create(connections);
        files.Close();
        pm.CloseDatabaseFile();
    }
    std::string path_;
};

// Children only: the test process opens nothing, so no child inherits a lock of another.
TEST_F(ActiveSessionsFileTest, SlotsAreHeldByLiveProcessesOnly) {
    CreateDatabase(2);
    // A child keeps its connection (and so its slot) until it is killed.
    const auto takeAndHold = [&] { return (new Connection(path_))->TakeSlot(); };
    const auto takeOnce = [&] { return Connection(path_).TakeSlot(); };
    TQORChildProcess first(takeAndHold);
    TQORChildProcess second(takeAndHold);
    EXPECT_EQ(first.Result(), 0);
    EXPECT_EQ(second.Result(), 1);
    EXPECT_EQ(QORRunInChild(takeOnce), kFull);
    first.Kill(); // its locks vanish with it
    EXPECT_EQ(QORRunInChild(takeOnce), 0);
}

TEST_F(ActiveSessionsFileTest, SingleUserHoldsEverySlotOrNone) {
    CreateDatabase(3);
    const auto holdAll = [&] {
        auto* connection = new Connection(path_);
        return connection->files.ActiveSessions().HoldAllSlots() ? kHeldAll : kNotAll;
    };
    {
        TQORChildProcess multiUser([&] { return (new Connection(path_))->TakeSlot(); });
        ASSERT_EQ(multiUser.Result(), 0);
        EXPECT_EQ(QORRunInChild(holdAll), kNotAll);
    }
    TQORChildProcess singleUser(holdAll);
    EXPECT_EQ(singleUser.Result(), kHeldAll);
    EXPECT_EQ(QORRunInChild([&] { return Connection(path_).TakeSlot(); }), kFull);
    EXPECT_EQ(QORRunInChild(holdAll), kNotAll);
}

TEST_F(ActiveSessionsFileTest, NoSlotIsTakenWithoutTheSerialisingByte) {
    CreateDatabase(2);
    TQORChildProcess blocker([&] {
        auto* connection = new Connection(path_);
        return connection->pm.LockPageByte(connection->files.ActiveSessions().FirstPageNo(), 0) ? 0 : 1;
    });
    ASSERT_EQ(blocker.Result(), 0);
    EXPECT_EQ(QORRunInChild([&] { return Connection(path_).TakeSlot(); }), kUnserialised);
    blocker.Kill();
    EXPECT_EQ(QORRunInChild([&] { return Connection(path_).TakeSlot(); }), 0);
}

TEST_F(ActiveSessionsFileTest, SlotsLostWithAReopenedFileAreTakenAgainOrReported) {
    CreateDatabase(2);
    Connection here(path_);
    TQORActiveSessionsFile& slots = here.files.ActiveSessions();
    ASSERT_EQ(here.TakeSlot(), 0);
    const auto loseTheFile = [&] {
        QORBreakFileHandle(path_);
        here.pm.File().GetSize(); // reopens the file, without its locks
    };
    // Nobody took the slot meanwhile: it is held again, and another process gets the next one.
    loseTheFile();
    slots.RetakeLostSlots();
    EXPECT_EQ(QORRunInChild([&] { return Connection(path_).TakeSlot(); }), 1);

    // Another process took it meanwhile: reported, and again on every later request.
    loseTheFile();
    TQORChildProcess intruder([&] { return (new Connection(path_))->TakeSlot(); });
    ASSERT_EQ(intruder.Result(), 0);
    EXPECT_QOR_ERROR(20308, slots.RetakeLostSlots());
    EXPECT_QOR_ERROR(20308, slots.TakeSlot());
    // Freeing the lost slot releases nothing of the intruder's; then the process may connect anew.
    EXPECT_NO_THROW(slots.FreeSlot(0));
    EXPECT_EQ(slots.TakeSlot(), 1);
    EXPECT_EQ(QORRunInChild([&] { return Connection(path_).TakeSlot(); }), kFull);
}

} // namespace
