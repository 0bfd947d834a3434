/*
 * Wraps a BLOB's stored bytes in a compressed BLOB stream over a temporary backing stream. The
 * constructor copies the stored bytes into the backing stream and describes them to the compressed
 * stream. Reads, seeks and size queries pass straight through, while SetSize and any write that
 * stores bytes set the modified flag. Header reports the block count, uncompressed size and stored
 * byte count that go back with the bytes.
 */
#include "engine/compression/QORDetachedBLOBStream.h"

#include "engine/core/QORException.h"

TQORDetachedBLOBStream::TQORDetachedBLOBStream(bool memoryOnly, std::uint8_t algorithm, std::uint8_t level,
                                               std::int32_t blockSize, const std::uint8_t* data,
                                               const TQORBLOBHeader& header)
    : backing_(memoryOnly) {
    // A null data pointer or a zero stored size both start an empty value, with block count and
    // original size taken as 0 whatever the header holds.
    const bool isNew = data == nullptr || header.StoredSize == 0;
    if (!isNew) {
        // A short copy raises, so the stream never wraps partial bytes; the rewind lets the
        // compressed stream read from the start.
        if (backing_.Write(data, header.StoredSize) != header.StoredSize)
            throw EQORException(10125);
        backing_.SetPosition(0);
    }
    TQORCompressedBLOBStreamDescriptor descriptor;
    descriptor.BlockSize = blockSize;
    descriptor.NumBlocks = isNew ? 0 : header.NumBlocks;
    descriptor.OriginalSize = isNew ? 0 : header.UncompressedSize;
    descriptor.StartPosition = 0;
    descriptor.Algorithm = algorithm;
    descriptor.Level = level;
    blob_ = std::make_unique<TQORCompressedBLOBStream>(backing_, false, isNew, descriptor);
}

void TQORDetachedBLOBStream::SetSize(std::int64_t newSize) {
    blob_->SetSize(newSize);
    modified_ = true;
}

std::int64_t TQORDetachedBLOBStream::Write(const void* buffer, std::int64_t count) {
    const std::int64_t written = blob_->Write(buffer, count);
    if (written > 0) modified_ = true;
    return written;
}

TQORBLOBHeader TQORDetachedBLOBStream::Header() {
    TQORBLOBHeader header;
    header.NumBlocks = static_cast<std::int32_t>(blob_->BlockCount());
    header.UncompressedSize = blob_->Size();
    header.StoredSize = backing_.Size();
    return header;
}
