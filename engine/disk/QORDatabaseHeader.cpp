/*
 * Converts the two fixed header parts between structs and their little-endian byte images at fixed
 * offsets, and builds the part 1 values of a new file. Encode and Decode mirror each other field
 * by field, so a layout change has to be made in both. Decode checks nothing, and HasSignature is
 * the separate test a caller makes before trusting the other fields.
 */
#include "engine/disk/QORDatabaseHeader.h"

#include <cstring>

#include "engine/core/QORLittleEndian.h"

// Only the signature, page size and extent size are set here; the rest keep the struct defaults of
// no pages, last used page -1, clean state and the current format version.
TQORHeaderPart1 TQORHeaderPart1::ForNewFile(int pageSize, int extentPageCount) {
    TQORHeaderPart1 h;
    std::memcpy(h.signature.data(), QORDatabaseHeader::kSignature, QORDatabaseHeader::kSignatureSize);
    h.pageSize = static_cast<std::int16_t>(pageSize);
    h.extentPageCount = static_cast<std::uint16_t>(extentPageCount);
    return h;
}

bool TQORHeaderPart1::HasSignature() const {
    return std::memcmp(signature.data(), QORDatabaseHeader::kSignature, QORDatabaseHeader::kSignatureSize) ==
           0;
}

void TQORHeaderPart1::Encode(std::uint8_t (&b)[QORDatabaseHeader::kPart1Size]) const {
    // Zeroing first makes every byte not written below, 44 to 75, read back as zero, so the
    // 76-byte image is the same each time.
    std::memset(b, 0, sizeof b);
    std::memcpy(b, signature.data(), 16);
    QORWriteLE(b + 16, headerSize);
    // The format version is an 8-byte double filling bytes 18 to 25, which is why the page size
    // starts at 26.
    QORWriteLE(b + 18, formatVersion);
    QORWriteLE(b + 26, pageSize);
    QORWriteLE(b + 28, extentPageCount);
    QORWriteLE(b + 30, totalPageCount);
    QORWriteLE(b + 34, lastUsedPageNo);
    QORWriteLE(b + 38, commitCounter);
    b[42] = fileState;
    b[43] = encryptedFlag;
}

TQORHeaderPart1 TQORHeaderPart1::Decode(const std::uint8_t (&b)[QORDatabaseHeader::kPart1Size]) {
    TQORHeaderPart1 h;
    std::memcpy(h.signature.data(), b, 16);
    h.headerSize = QORReadLE<std::int16_t>(b + 16);
    h.formatVersion = QORReadLE<double>(b + 18);
    h.pageSize = QORReadLE<std::int16_t>(b + 26);
    h.extentPageCount = QORReadLE<std::uint16_t>(b + 28);
    h.totalPageCount = QORReadLE<std::int32_t>(b + 30);
    h.lastUsedPageNo = QORReadLE<std::int32_t>(b + 34);
    h.commitCounter = QORReadLE<std::int32_t>(b + 38);
    h.fileState = b[42];
    h.encryptedFlag = b[43];
    return h;
}

void TQORHeaderPart2::Encode(std::uint8_t (&b)[QORDatabaseHeader::kPart2Size]) const {
    // Byte 3 and bytes 264 to 279 stay zero; the 256-byte check block spans 4 to 259 and the CRC
    // follows it at 260.
    std::memset(b, 0, sizeof b);
    QORWriteLE(b, size);
    b[2] = cipherID;
    std::memcpy(b + 4, passwordCheckBlock.data(), passwordCheckBlock.size());
    QORWriteLE(b + 260, passwordCheckCRC);
}

TQORHeaderPart2 TQORHeaderPart2::Decode(const std::uint8_t (&b)[QORDatabaseHeader::kPart2Size]) {
    TQORHeaderPart2 h;
    h.size = QORReadLE<std::int16_t>(b);
    h.cipherID = b[2];
    std::memcpy(h.passwordCheckBlock.data(), b + 4, h.passwordCheckBlock.size());
    h.passwordCheckCRC = QORReadLE<std::uint32_t>(b + 260);
    return h;
}
