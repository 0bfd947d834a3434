#include "platform/os/QORSingleInstance.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/os/QORCaseMapping.h"

namespace {

constexpr std::string_view kRequest = "ACTIVATE\n";
// How long an accepted connection may take to deliver its request.
constexpr int kRequestGraceMs = 500;
// Start attempts when the name is taken but its owner is just going away.
constexpr int kAttempts = 5;

// 64-bit FNV-1a: a fixed hash, so every build names the socket alike.
std::uint64_t Hash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays zero: the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

void CloseDescriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

// Reads the request from an accepted connection, waiting at most the grace period in all.
bool ReadRequest(int fd) {
    std::array<char, kRequest.size()> buffer{};
    std::size_t got = 0;
    while (got < buffer.size()) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, kRequestGraceMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::recv(fd, buffer.data() + got, buffer.size() - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return std::string_view(buffer.data(), buffer.size()) == kRequest;
}

bool FromSameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

} // namespace

TQORSingleInstance::TQORSingleInstance(const std::string& identity) {
    const std::string name = SocketName(identity);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        sockaddr_un address;
        const socklen_t length = AbstractAddress(name, address);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(fd, 8) == 0) {
            listener_ = fd;
            return;
        }
        const bool taken = errno == EADDRINUSE;
        CloseDescriptor(fd);
        // Without sockets at all there is no guard: the program runs.
        if (!taken) return;
        if (RequestActivation(name)) {
            first_ = false;
            return;
        }
        // The owner closed between our bind and our connect: the name is free again.
    }
}

TQORSingleInstance::~TQORSingleInstance() {
    CloseDescriptor(listener_);
}

bool TQORSingleInstance::TakeActivationRequest() {
    bool requested = false;
    if (listener_ < 0) return false;
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return requested;
        }
        if (FromSameUser(fd) && ReadRequest(fd)) requested = true;
        CloseDescriptor(fd);
    }
}

std::string TQORSingleInstance::SocketName(const std::string& identity) {
    char name[64];
    std::snprintf(name, sizeof name, "marquee-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(Hash(TQORCaseMapping::Upper(identity))));
    return name;
}

std::string TQORSingleInstance::ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool TQORSingleInstance::RequestActivation(const std::string& name) {
    // Non-blocking, so that a start never hangs on a copy that does not take its connections.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    const socklen_t length = AbstractAddress(name, address);
    bool running = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        running = ::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(kRequest.size());
    else
        // A full queue of connections: the copy runs but is too busy to be asked.
        running = errno == EAGAIN;
    CloseDescriptor(fd);
    return running;
}
