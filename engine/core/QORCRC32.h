#pragma once
// The engine's CRC-32: reflected polynomial 0xEDB88320, the register starting at the seed and no
// final complement (so it differs from the zip checksum; over "abc" with seed 0 it is 0xCA6598D0).
// Page checks, compressed blocks and the password check all use it.
#include <cstddef>
#include <cstdint>

std::uint32_t QORCRC32(const void* data, std::size_t size, std::uint32_t seed = 0);
