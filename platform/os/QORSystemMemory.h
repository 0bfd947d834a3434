#pragma once
// How much physical memory the process may still use: MemAvailable from /proc/meminfo, capped by
// the cgroup's memory limit when one is set. Tests inject a figure to force small caches.
#include <cstdint>
#include <optional>

std::uint64_t QORFreePhysicalMemory();

// Replaces the measured figure (for tests); nothing restores the measurement.
void QORSetFreePhysicalMemoryOverride(std::optional<std::uint64_t> bytes);
