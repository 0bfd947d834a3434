/*
 * Tests the single-instance guard by starting copies of it in child processes and checking whether
 * each one finds itself first. Identity gives each test its own guarded path, StartCopy builds a
 * guard in a child and turns IsFirst into 0 or kSecondCopy, and ConnectTo opens a raw Unix-domain
 * connection to a guard's socket name. The tests check several things: a second start leaves one
 * activation request for the first, names match in upper case, and a killed owner frees the name.
 * They also check that only an exact message counts as a request, and that a start does not hang
 * when the first copy's connection queue is full.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/os/QORSingleInstance.h"
#include "tests/support/QORTestProcess.h"

namespace {

// The exit status a second copy leaves with.
constexpr int kSecondCopy = 42;

// Each test guards a name of its own, so suites running side by side never meet.
std::string Identity(const char* test) {
    // The process id keeps suites running side by side apart, and the test name keeps tests within
    // one run apart. The guard works with this path even though no test creates it on disk.
    return "/opt/marquee-test/" + std::to_string(::getpid()) + "/" + test + "/marquee";
}

// A start of the program in another process: kSecondCopy when it finds a running copy, 0 when it
// is the first itself.
int StartCopy(const std::string& identity) {
    // The guard is a temporary, so it is gone before the child's result is returned.
    return QORRunInChild([&] { return TQORSingleInstance(identity).IsFirst() ? 0 : kSecondCopy; });
}

// A raw connection to a guard's socket; connect's result in *result (0 or errno).
int ConnectTo(const std::string& name, int extraFlags, int* result) {
    // extraFlags lets a caller add SOCK_NONBLOCK, so that connect reports a full queue instead of
    // waiting for room.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | extraFlags, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name goes after the zero byte left in sun_path[0] by value-initialising address, which
    // puts it in Linux's abstract namespace rather than on the file system; the length passed to
    // connect, not a terminator, marks where the name ends.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    *result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0
                  ? 0
                  : errno;
    // The caller owns the descriptor and must close it, also when connect failed.
    return fd;
}

TEST(SingleInstanceTest, ASecondCopyEndsAndTheFirstSeesItsRequest) {
    TQORSingleInstance first(Identity("second"));
    ASSERT_TRUE(first.IsFirst());
    ASSERT_GE(first.Descriptor(), 0);
    EXPECT_FALSE(first.TakeActivationRequest()) << "nothing waits yet, and the call does not block";

    // By the time StartCopy returns, the second copy has left its request, so the next take finds
    // it.
    EXPECT_EQ(StartCopy(Identity("second")), kSecondCopy);
    EXPECT_TRUE(first.TakeActivationRequest());
    EXPECT_FALSE(first.TakeActivationRequest()) << "a request is taken once";

    // The path is compared in upper case.
    std::string upper = Identity("second");
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(StartCopy(upper), kSecondCopy);
    EXPECT_EQ(StartCopy(Identity("second") + "2"), 0) << "another executable runs on its own";
    // Only the upper-case start reached this guard since the last take, so its request is the one
    // waiting here.
    EXPECT_TRUE(first.TakeActivationRequest());
}

TEST(SingleInstanceTest, TheNameIsFreeOnceTheOwnerIsGoneEvenWhenKilled) {
    const std::string identity = Identity("killed");
    // The owner runs in a child that is killed rather than returning, so its guard is never
    // destroyed; the name is freed only because the process ended.
    TQORChildProcess owner([&] {
        // Held until the process is killed.
        return (new TQORSingleInstance(identity))->IsFirst() ? 0 : kSecondCopy;
    });
    ASSERT_EQ(owner.Result(), 0);
    // A guard in this process finds the child's copy running.
    EXPECT_FALSE(TQORSingleInstance(identity).IsFirst());
    owner.Kill();
    TQORSingleInstance next(identity);
    EXPECT_TRUE(next.IsFirst());
    {
        TQORSingleInstance second(identity);
        EXPECT_FALSE(second.IsFirst());
        // A guard that is not first keeps no descriptor.
        EXPECT_EQ(second.Descriptor(), -1);
    }
}

TEST(SingleInstanceTest, OnlyTheAgreedRequestCounts) {
    const std::string identity = Identity("request");
    TQORSingleInstance first(identity);
    ASSERT_TRUE(first.IsFirst());
    // SocketName gives the name without the leading zero byte, which ConnectTo adds.
    const std::string name = TQORSingleInstance::SocketName(identity);
    const std::pair<std::string, bool> cases[] = {
        {"ACTIVATE\n", true}, {"ACTIVATE", false}, {"HELLO, WORLD\n", false}, {"", false}};
    for (const auto& [message, expected] : cases) {
        int result = -1;
        const int fd = ConnectTo(name, 0, &result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(message.size()));
        ::close(fd);
        EXPECT_EQ(first.TakeActivationRequest(), expected) << message;
    }
}

TEST(SingleInstanceTest, AStartDoesNotHangOnACopyThatTakesNoConnections) {
    const std::string identity = Identity("busy");
    TQORSingleInstance first(identity);
    ASSERT_TRUE(first.IsFirst());
    std::vector<int> waiting;
    int result = 0;
    // Non-blocking connects queue up until the listen backlog is full, and then connect fails with
    // EAGAIN; 1000 caps the loop in case that never happens.
    while (result == 0 && waiting.size() < 1000)
        waiting.push_back(ConnectTo(TQORSingleInstance::SocketName(identity), SOCK_NONBLOCK, &result));
    ASSERT_EQ(result, EAGAIN) << "the queue of connections is full";
    // The second copy still learns that it is second instead of blocking on the full queue.
    EXPECT_EQ(StartCopy(identity), kSecondCopy);
    for (const int fd : waiting)
        ::close(fd);
    EXPECT_FALSE(first.TakeActivationRequest()) << "the waiting connections sent nothing";
}

TEST(SingleInstanceTest, NamesComeFromThePathInUpperCase) {
    EXPECT_EQ(TQORSingleInstance::SocketName("/usr/bin/marquee"),
              TQORSingleInstance::SocketName("/USR/BIN/Marquee"));
    EXPECT_NE(TQORSingleInstance::SocketName("/usr/bin/marquee"),
              TQORSingleInstance::SocketName("/usr/bin/marque"));
    // Even a 4096-character path yields a name that fits in sun_path, so the name cannot be the
    // path as it stands.
    EXPECT_LT(TQORSingleInstance::SocketName(std::string(4096, 'x')).size(), sizeof(sockaddr_un{}.sun_path));
    // ExecutablePath gives the absolute path of the running test binary.
    const std::string self = TQORSingleInstance::ExecutablePath();
    EXPECT_EQ(self.front(), '/');
    EXPECT_NE(self.find("test_platform_os"), std::string::npos) << self;
}

} // namespace
