#pragma once
// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78, register starting at ~seed and
// complemented at the end, as in iSCSI): over "123456789" it is 0xE3069283. The rollback journal
// checks its records with it; on processors with SSE 4.2 it runs on the CRC32 instruction, some
// twenty times faster than a table, which matters for a commit that journals thousands of pages.
#include <cstddef>
#include <cstdint>

std::uint32_t QORCRC32C(const void* data, std::size_t size, std::uint32_t seed = 0);
