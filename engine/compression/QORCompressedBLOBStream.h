#pragma once
// A BLOB value as a plain byte stream, kept in an underlying stream from a start position.
//
// Compressed (algorithm 1 or above): the image is a run of independent blocks, each a 20-byte
// header and the compressed bytes of exactly BlockSize original bytes (the last block may hold
// fewer). Position p lies in block p / BlockSize, so reading decompresses only the blocks it
// touches. Writing only appends: it refills the last partial block (compressing it anew in
// place) and adds new blocks behind it. Every header read from the underlying stream is checked
// before its sizes are used, and every block's CRC-32 is checked when it is decompressed.
//
// Uncompressed (algorithm 0): the image is the original bytes themselves, read and written in
// place.
//
// The underlying stream must outlive this stream.
#include <cstdint>

#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORStream.h"
#include "engine/compression/QORCompressedStreamBlockHeadersArray.h"

struct TQORCompressedBLOBStreamDescriptor {
    std::int32_t BlockSize = 0; // original bytes per block
    std::int64_t NumBlocks = 0;
    std::int64_t OriginalSize = 0;
    std::int64_t StartPosition = 0;
    std::uint8_t Algorithm = 0;
    std::uint8_t Level = 0;
};

class TQORCompressedBLOBStream : public TQORStream {
public:
    // Largest block size accepted, so that a damaged definition cannot drive huge allocations.
    static constexpr std::int32_t kMaxBlockSize = 64 * 1024 * 1024;

    // tolerant: keep the complete blocks of an image that ends early instead of failing.
    // isNew: start empty; a block size of 0 is then chosen from the level.
    TQORCompressedBLOBStream(TQORStream& underlying, bool tolerant, bool isNew,
                             const TQORCompressedBLOBStreamDescriptor& descriptor);

    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) override;
    std::int64_t Size() override { return size_; }

    bool Compressed() const { return algorithm_ != 0; }
    std::int64_t BlockCount() const { return blocks_.Count(); }
    std::int64_t CompressedSize() const { return compressedSize_; }
    // (1 - compressed size / original size) * 100; 0 when not compressed or empty.
    double CompressionRatio() const;
    // The descriptor as it stands now: block count and original size follow the writes.
    TQORCompressedBLOBStreamDescriptor Descriptor() const;
    const TQORCompressedStreamBlockHeadersArray& Blocks() const { return blocks_; }

    // The block size a new stream takes by level when its descriptor gives 0.
    static std::int32_t DefaultBlockSize(int level);
    // The largest compressed size a block of blockSize original bytes may have.
    static std::int64_t MaxCompressedSize(std::int32_t blockSize) {
        return 2 * std::int64_t(blockSize) + 4096;
    }

private:
    void LoadBlockHeaders(std::int64_t numBlocks);
    bool ValidHeader(const TQORCompressedStreamBlockHeader& header) const;

    // The original bytes of a block, decompressed and checked (the last one is cached).
    const std::uint8_t* ReadBlock(std::int64_t index, std::int64_t readSize);
    // Compresses size bytes as block index (the last block is rewritten in place, index ==
    // count appends one), writes it and updates the headers.
    void PutBlock(std::int64_t index, const std::uint8_t* data, std::int32_t size);
    void CutUnderlying(std::int64_t end);
    void Extend(std::int64_t newSize);
    void Shrink(std::int64_t newSize);
    std::int64_t ImageEnd() const { return blocks_.Count() == 0 ? start_ : blocks_.Last().End(); }

    TQORStream& underlying_;
    std::int32_t blockSize_;
    std::int64_t start_;
    std::uint8_t algorithm_;
    std::uint8_t level_;
    bool tolerant_;
    TQORCompressedStreamBlockHeadersArray blocks_;
    std::int64_t size_ = 0;
    std::int64_t compressedSize_ = 0;
    std::int64_t position_ = 0;
    // The original bytes of block cachedBlock_ (-1: none), blockSize_ bytes of room.
    TQORBuffer cache_;
    std::int64_t cachedBlock_ = -1;
};
