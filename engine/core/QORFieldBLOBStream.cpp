/*
 * Serializes the BLOB header figures at fixed little-endian offsets: block count at 0,
 * uncompressed size at 4, stored size at 12. The short forms skip the stored size, and ReadShort
 * sets it to zero.
 */
#include "engine/core/QORFieldBLOBStream.h"

#include "engine/core/QORLittleEndian.h"

void TQORBLOBHeader::WriteShort(std::uint8_t* p) const {
    QORWriteLE(p, NumBlocks);
    QORWriteLE(p + 4, UncompressedSize);
}

void TQORBLOBHeader::WriteFull(std::uint8_t* p) const {
    WriteShort(p);
    QORWriteLE(p + 12, StoredSize);
}

TQORBLOBHeader TQORBLOBHeader::ReadShort(const std::uint8_t* p) {
    return {QORReadLE<std::int32_t>(p), QORReadLE<std::int64_t>(p + 4), 0};
}

TQORBLOBHeader TQORBLOBHeader::ReadFull(const std::uint8_t* p) {
    TQORBLOBHeader header = ReadShort(p);
    header.StoredSize = QORReadLE<std::int64_t>(p + 12);
    return header;
}
