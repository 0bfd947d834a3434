/*
 * Reports the smaller of MemAvailable and the room left under the cgroup v2 memory limit, unless a
 * test override is set. The override lives in an atomic, so setting and reading it from different
 * threads needs no lock.
 */
#include "platform/os/QORSystemMemory.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// -1 means no override; any other value is returned as the figure.
std::atomic<std::int64_t> g_override{-1};

std::optional<std::uint64_t> ReadMemAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kb;
    std::string unit;
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kb * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ReadCgroupRoom() {
    // cgroup v2: memory.max ("max" when unlimited) less memory.current.
    std::ifstream maxFile("/sys/fs/cgroup/memory.max");
    std::string max;
    if (!(maxFile >> max) || max == "max") return std::nullopt;
    std::ifstream curFile("/sys/fs/cgroup/memory.current");
    std::uint64_t current = 0;
    curFile >> current;
    const std::uint64_t limit = std::stoull(max);
    return limit > current ? limit - current : 0;
}

} // namespace

std::uint64_t QORFreePhysicalMemory() {
    if (const auto v = g_override.load(); v >= 0) return static_cast<std::uint64_t>(v);
    std::uint64_t free = ReadMemAvailable().value_or(256ull << 20);
    try {
        // E.g. a limit of 512 MiB with 384 MiB in use gives 128 MiB, which replaces a meminfo
        // figure of 2 GiB.
        if (const auto room = ReadCgroupRoom(); room && *room < free) free = *room;
    } catch (...) {
        // An unreadable cgroup figure leaves the meminfo figure in force.
    }
    return free;
}

void QORSetFreePhysicalMemoryOverride(std::optional<std::uint64_t> bytes) {
    g_override.store(bytes ? static_cast<std::int64_t>(*bytes) : -1);
}
