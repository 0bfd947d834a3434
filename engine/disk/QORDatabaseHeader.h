#pragma once
// The bytes at the start of a database file: part 1 (76 bytes: signature, sizes, totals,
// commit counter, state), part 2 (280 bytes: encryption control), part 3 (20 bytes, only its
// size is read) and the 4-byte object counter; pages follow. All integers little-endian.
#include <array>
#include <cstdint>

namespace QORDatabaseHeader {
constexpr char kSignature[] = "QORSTORAGEENGINE"; // 16 bytes on disk, no terminator
constexpr int kSignatureSize = 16;
constexpr int kPart1Size = 76;
constexpr int kPart2Size = 280;
constexpr int kPart3Size = 20;
constexpr int kCounterSize = 4;
constexpr double kFormatVersion = 5.12;
// Files below this format version need conversion, not just repair.
constexpr double kMinimumCurrentFormat = 2.99;
constexpr std::uint8_t kFileStateCommitting = 1;
constexpr std::uint8_t kFileStateClean = 2;
constexpr int kDefaultPageSize = 4096;
constexpr int kDefaultExtentPageCount = 8;
constexpr int kPageHeaderSize = 40;
// How far a header search reads at a time, and how much consecutive chunks overlap.
constexpr int kScanChunk = 10000;

// Byte-lock offsets relative to the position of part 3 and of the counter.
constexpr int kTableListLockOffset = 3; // from part 3
constexpr int kDatabaseLockOffset = 4;  // from part 3
} // namespace QORDatabaseHeader

struct TQORHeaderPart1 {
    std::array<char, 16> signature{};
    std::int16_t headerSize = QORDatabaseHeader::kPart1Size;
    double formatVersion = QORDatabaseHeader::kFormatVersion;
    std::int16_t pageSize = QORDatabaseHeader::kDefaultPageSize;
    std::uint16_t extentPageCount = QORDatabaseHeader::kDefaultExtentPageCount;
    std::int32_t totalPageCount = 0;
    std::int32_t lastUsedPageNo = -1;
    std::int32_t commitCounter = 0;
    std::uint8_t fileState = QORDatabaseHeader::kFileStateClean;
    std::uint8_t encryptedFlag = 0;

    // The values of a new file.
    static TQORHeaderPart1 ForNewFile(int pageSize, int extentPageCount);
    bool HasSignature() const;
    void Encode(std::uint8_t (&bytes)[QORDatabaseHeader::kPart1Size]) const;
    static TQORHeaderPart1 Decode(const std::uint8_t (&bytes)[QORDatabaseHeader::kPart1Size]);
};

struct TQORHeaderPart2 {
    std::int16_t size = QORDatabaseHeader::kPart2Size;
    std::uint8_t cipherID = 0;
    std::array<std::uint8_t, 256> passwordCheckBlock{};
    std::uint32_t passwordCheckCRC = 0;

    void Encode(std::uint8_t (&bytes)[QORDatabaseHeader::kPart2Size]) const;
    static TQORHeaderPart2 Decode(const std::uint8_t (&bytes)[QORDatabaseHeader::kPart2Size]);
};
