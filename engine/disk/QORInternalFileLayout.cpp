/*
 * Writes and reads the 10-byte header at the start of an internal file's first data area, in
 * little-endian order.
 */
#include "engine/disk/QORInternalFileLayout.h"

#include "engine/core/QORLittleEndian.h"

void TQORInternalFileHeader::Encode(std::uint8_t* data) const {
    data[0] = QORInternalFileLayout::kHeaderSize;
    QORWriteLE(data + 1, storedSize);
    QORWriteLE(data + 5, originalSize);
    data[9] = algorithm;
}

// Byte 0, the header length that Encode writes, is not read back.
TQORInternalFileHeader TQORInternalFileHeader::Decode(const std::uint8_t* data) {
    return {QORReadLE<std::int32_t>(data + 1), QORReadLE<std::int32_t>(data + 5), data[9]};
}
