/*
 * Draws from one process-wide Mersenne Twister, seeded once from random_device, with a mutex
 * serialising callers.
 */
#include "platform/os/QORRandom.h"

#include <mutex>
#include <random>

std::uint32_t QORRandom(std::uint32_t bound) {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(generator);
}
