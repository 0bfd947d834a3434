/*
 * Keeps the fault plan in file-scope variables guarded by one mutex, with an atomic flag that lets
 * every hook return at once while nothing is planned. The Before hooks run ahead of each file
 * call: they count calls of the planned kind first, then, for writes and size changes, count
 * modifying operations and, while tracking, save what the change will overwrite. AfterSync drops a
 * file's saved images, and LosePower writes the remaining ones back newest first. Only Reset
 * clears the flag again.
 */
#include "platform/os/QORFaultInjection.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One before-image: writing bytes back at position and then truncating to sizeBefore returns the
// file to its state before the change; bytes is empty when nothing lay there or it could not be
// read.
struct Undo {
    std::string path;
    std::int64_t sizeBefore;
    std::int64_t position;
    std::vector<char> bytes; // content of [position, position + bytes.size()) before the change
};

// Set by every planning call and cleared only by Reset; read without the mutex so a disarmed hook
// costs one load.
std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::int64_t g_operations = 0;
std::int64_t g_stopAfter = -1; // -1: never
std::int64_t g_failures = 0;   // failures left once stopped
bool g_tracking = false;
bool g_failingCall = false;
TQORFaultCall g_callKind = TQORFaultCall::Read;
std::int64_t g_calls = 0;
std::int64_t g_failCallAt = 0;
std::vector<Undo> g_undo;

// Finds the descriptor's path through the Linux /proc/self/fd link, so images can be matched by
// path in AfterSync and reopened in LosePower; empty when the link cannot be read.
std::string PathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::int64_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

} // namespace

TQORFaultInjector& TQORFaultInjector::Instance() {
    static TQORFaultInjector injector;
    return injector;
}

void TQORFaultInjector::StopWritesAfter(std::int64_t operations, std::int64_t failures) {
    std::lock_guard lock(g_mutex);
    g_stopAfter = g_operations + operations;
    g_failures = failures;
    g_armed = true;
}

void TQORFaultInjector::TrackUnsyncedWrites() {
    std::lock_guard lock(g_mutex);
    g_tracking = true;
    g_armed = true;
}

void TQORFaultInjector::Reset() {
    std::lock_guard lock(g_mutex);
    g_armed = false;
    g_operations = 0;
    g_stopAfter = -1;
    g_failures = 0;
    g_tracking = false;
    g_undo.clear();
    g_failingCall = false;
    g_calls = 0;
    g_failCallAt = 0;
}

void TQORFaultInjector::FailCall(TQORFaultCall kind, std::int64_t nth) {
    std::lock_guard lock(g_mutex);
    g_failingCall = true;
    g_callKind = kind;
    g_calls = 0;
    g_failCallAt = nth;
    g_armed = true;
}

std::int64_t TQORFaultInjector::CallCount() const {
    std::lock_guard lock(g_mutex);
    return g_calls;
}

// Runs with g_mutex held. Because g_calls only grows, just the nth call fails, e.g. FailCall(Sync,
// 2): the first sync gets 0, the second EIO, later ones 0 again.
int TQORFaultInjector::CountCall(TQORFaultCall kind) {
    if (!g_failingCall || kind != g_callKind) return 0;
    return ++g_calls == g_failCallAt ? EIO : 0;
}

int TQORFaultInjector::BeforeRead() {
    if (!g_armed.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(g_mutex);
    return CountCall(TQORFaultCall::Read);
}

int TQORFaultInjector::BeforeSync() {
    if (!g_armed.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(g_mutex);
    return CountCall(TQORFaultCall::Sync);
}

int TQORFaultInjector::BeforeLock() {
    if (!g_armed.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(g_mutex);
    return CountCall(TQORFaultCall::Lock);
}

std::int64_t TQORFaultInjector::OperationCount() const {
    std::lock_guard lock(g_mutex);
    return g_operations;
}

// Runs with g_mutex held. Failed operations are not counted, e.g. StopWritesAfter(3, 2) at count
// 10 sets the limit to 13: three operations pass (count 13), two fail, the next passes and counts
// 14.
int TQORFaultInjector::CountOperation() {
    if (g_stopAfter >= 0 && g_operations >= g_stopAfter && g_failures > 0) {
        --g_failures;
        return EIO;
    }
    ++g_operations;
    return 0;
}

// Runs with g_mutex held. Keeps only the part of the range inside the file, e.g. a 50-byte write
// at 80 into a 100-byte file keeps bytes 80..99; restoring them and truncating to 100 also removes
// the extension.
void TQORFaultInjector::KeepBeforeImage(int fd, std::int64_t position, std::int64_t count) {
    Undo undo{PathOf(fd), SizeOf(fd), position, {}};
    const std::int64_t readable = std::max<std::int64_t>(0, std::min(count, undo.sizeBefore - position));
    undo.bytes.resize(static_cast<std::size_t>(readable));
    if (readable > 0 && ::pread(fd, undo.bytes.data(), undo.bytes.size(), position) != readable)
        undo.bytes.clear();
    g_undo.push_back(std::move(undo));
}

int TQORFaultInjector::BeforeWrite(int fd, std::int64_t position, std::int64_t count) {
    if (!g_armed.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(g_mutex);
    // A planned failing call fails before it is counted as an operation or imaged.
    if (const int error = CountCall(TQORFaultCall::Write)) return error;
    if (const int error = CountOperation()) return error;
    if (g_tracking) KeepBeforeImage(fd, position, count);
    return 0;
}

int TQORFaultInjector::BeforeSetSize(int fd, std::int64_t size) {
    if (!g_armed.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(g_mutex);
    if (const int error = CountCall(TQORFaultCall::Write)) return error;
    if (const int error = CountOperation()) return error;
    if (g_tracking) {
        const std::int64_t before = SizeOf(fd);
        // Extending keeps no bytes, only the old size; shrinking 100 bytes to 40 keeps bytes
        // 40..99.
        KeepBeforeImage(fd, std::min(size, before), std::max<std::int64_t>(0, before - size));
    }
    return 0;
}

void TQORFaultInjector::AfterSync(int fd) {
    if (!g_armed.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(g_mutex);
    const std::string path = PathOf(fd);
    // Every image of this file goes, whichever descriptor made it.
    std::erase_if(g_undo, [&](const Undo& undo) { return undo.path == path; });
}

void TQORFaultInjector::LosePower() {
    std::lock_guard lock(g_mutex);
    // Newest first, so where changes overlap the oldest image is written last and the file ends as
    // it was before its first unsynced change.
    for (auto it = g_undo.rbegin(); it != g_undo.rend(); ++it) {
        const int fd = ::open(it->path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) continue; // the file is gone: nothing of it to restore
        if (!it->bytes.empty()) (void)!::pwrite(fd, it->bytes.data(), it->bytes.size(), it->position);
        (void)!::ftruncate(fd, it->sizeBefore);
        ::close(fd);
    }
    g_undo.clear();
}
