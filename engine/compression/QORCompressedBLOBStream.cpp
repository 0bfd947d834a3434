/*
 * Presents a BLOB as a seekable byte stream over a region of another stream, stored either raw or
 * as a chain of separately compressed blocks. Opening a new stream truncates the region; opening a
 * compressed one walks and checks the block headers; opening a raw one sizes the region from the
 * descriptor. Reads map a position to a block, decompress it through ReadBlock and copy out.
 * Writes append through PutBlock, then cut the underlying stream at the image end. ReadBlock and
 * PutBlock share a one-block cache, so an append need not decompress the last block again.
 */
#include "engine/compression/QORCompressedBLOBStream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORCRC32.h"
#include "engine/core/QORException.h"
#include "engine/compression/QORCompressionCodec.h"

namespace {
constexpr int kHeaderSize = TQORCompressedStreamBlockHeader::kSize;
} // namespace

// Example: a new stream at level 5 with BlockSize 0 in its descriptor gets 1048576-byte blocks.
std::int32_t TQORCompressedBLOBStream::DefaultBlockSize(int level) {
    if (level <= 0) return 102400;
    if (level <= 3) return 524288;
    if (level <= 6) return 1048576;
    return 1572864;
}

TQORCompressedBLOBStream::TQORCompressedBLOBStream(TQORStream& underlying, bool tolerant, bool isNew,
                                                   const TQORCompressedBLOBStreamDescriptor& descriptor)
    : underlying_(underlying), blockSize_(descriptor.BlockSize), start_(descriptor.StartPosition),
      algorithm_(descriptor.Algorithm), level_(descriptor.Level), tolerant_(tolerant) {
    // Only a new stream picks a default. An existing compressed image with block size 0 fails the
    // range check below.
    if (isNew && blockSize_ == 0) blockSize_ = DefaultBlockSize(level_);
    if (Compressed() && (blockSize_ <= 0 || blockSize_ > kMaxBlockSize))
        throw EQORException(10080, blockSize_);

    const std::int64_t underlyingSize = underlying_.Size();
    // The seek doubles as the check on start_: a seek that lands anywhere else means the
    // underlying stream cannot reach that position.
    if (start_ < 0 || underlying_.Seek(start_, TQORSeekOrigin::Beginning) != start_)
        throw EQORException(10103, QORErrorTexts::kCannotSetStreamPositionToD, start_, underlying_.Position(), underlyingSize);
    if (start_ > underlyingSize)
        throw EQORException(10079, QORErrorTexts::kCannotSetStreamPositionToD, start_, underlying_.Position(), underlyingSize);

    if (isNew) {
        // A new image starts empty, so old bytes behind the start are removed.
        if (underlyingSize > start_) CutUnderlying(start_);
    } else if (Compressed()) {
        LoadBlockHeaders(descriptor.NumBlocks);
    } else {
        if (descriptor.OriginalSize < 0) throw EQORException(20248);
        const std::int64_t available = underlyingSize - start_;
        if (!tolerant && available < descriptor.OriginalSize)
            throw EQORException(10081, QORErrorTexts::kStreamSizeTooSmall, underlyingSize, start_ + descriptor.OriginalSize);
        // A tolerant stream takes what is present: OriginalSize 500 with only 300 bytes after the
        // start gives size 300.
        size_ = std::min(descriptor.OriginalSize, available);
    }
}

bool TQORCompressedBLOBStream::ValidHeader(const TQORCompressedStreamBlockHeader& h) const {
    // With blockSize_ 102400 a header passes only if UncompSize is 1..102400, CompSize is
    // 1..208896 and TotalLength equals CompSize + 20.
    return h.UncompSize >= 1 && h.UncompSize <= blockSize_ && h.CompSize >= 1 &&
           h.CompSize <= MaxCompressedSize(blockSize_) &&
           h.TotalLength == std::int64_t(h.CompSize) + kHeaderSize;
}

// Every header is checked before its sizes are trusted: a header that cannot be right (sizes
// out of range, a length that disagrees with the compressed size, a block before the last that
// is not full, a block running past the end of the stream) ends the image. A tolerant stream
// keeps the blocks before it; any other stream fails, so that a damaged header is reported
// rather than mapping positions onto the wrong blocks.
void TQORCompressedBLOBStream::LoadBlockHeaders(std::int64_t numBlocks) {
    if (numBlocks < 0) {
        if (tolerant_) return;
        throw EQORException(10091, numBlocks);
    }
    const std::int64_t underlyingSize = underlying_.Size();
    std::int64_t position = start_;
    // Every block takes at least 21 bytes, which bounds the reservation by the stream's size.
    blocks_.Reserve(std::min(numBlocks, (underlyingSize - start_) / (kHeaderSize + 1) + 1));
    std::uint8_t raw[kHeaderSize];
    for (std::int64_t i = 0; i < numBlocks; ++i) {
        if (underlyingSize - position < kHeaderSize) {
            if (tolerant_) return;
            throw EQORException(10082, QORErrorTexts::kStreamSizeTooSmall, underlyingSize, position + kHeaderSize);
        }
        const std::int64_t read = underlying_.Read(raw, kHeaderSize);
        if (read != kHeaderSize)
            throw EQORException(10094, QORErrorTexts::kCannotReadFromStreamPositionD, position, underlyingSize, kHeaderSize, read);
        const auto header = TQORCompressedStreamBlockHeader::Decode(raw);
        // Only the last block may be partial, so a block after a short one shows that the earlier
        // header is the faulty one.
        const bool previousFull = i == 0 || blocks_.Last().Header.UncompSize == blockSize_;
        if (!ValidHeader(header) || !previousFull) {
            if (tolerant_) {
                // A partial block before this one is still a sound last block.
                return;
            }
            // When the fault is the short previous block, the error names that block and its
            // position rather than the current one.
            const std::int64_t bad = previousFull ? i : i - 1;
            const auto& h = previousFull ? header : blocks_.Last().Header;
            throw EQORException(10084,
                bad, previousFull ? position : blocks_.Last().Position, h.CompSize, h.UncompSize,
                h.TotalLength);
        }
        const std::int64_t next = position + header.TotalLength;
        if (next > underlyingSize) {
            if (tolerant_) return;
            throw EQORException(10082, QORErrorTexts::kStreamSizeTooSmall, underlyingSize, next);
        }
        blocks_.Add(header, position);
        size_ += header.UncompSize;
        compressedSize_ += header.CompSize;
        // Skipping past the compressed bytes leaves the underlying stream at the next header for
        // the following Read.
        if (underlying_.Seek(next, TQORSeekOrigin::Beginning) != next)
            throw EQORException(10083, QORErrorTexts::kCannotSetStreamPositionToD, next, underlying_.Position(), underlyingSize);
        position = next;
    }
}

double TQORCompressedBLOBStream::CompressionRatio() const {
    if (!Compressed() || size_ == 0) return 0;
    // Example: 250 compressed bytes for 1000 original bytes give 75. Output larger than its input
    // gives a negative ratio.
    return (1.0 - static_cast<double>(compressedSize_) / static_cast<double>(size_)) * 100.0;
}

TQORCompressedBLOBStreamDescriptor TQORCompressedBLOBStream::Descriptor() const {
    TQORCompressedBLOBStreamDescriptor d;
    d.BlockSize = blockSize_;
    d.NumBlocks = blocks_.Count();
    d.OriginalSize = size_;
    d.StartPosition = start_;
    d.Algorithm = algorithm_;
    d.Level = level_;
    return d;
}

const std::uint8_t* TQORCompressedBLOBStream::ReadBlock(std::int64_t index, std::int64_t readSize) {
    // A hit skips the range check, the read and the CRC. cachedBlock_ is -1 whenever the cache
    // holds nothing valid.
    if (index == cachedBlock_) return cache_.get();
    if (index < 0 || index >= blocks_.Count())
        throw EQORException(10090, readSize);
    const auto& entry = blocks_[index];
    const auto& h = entry.Header; // sizes checked when loaded, or written by this stream
    TQORBuffer compressed = QORAllocateBuffer(static_cast<std::size_t>(h.CompSize));
    const std::int64_t dataPosition = entry.Position + kHeaderSize;
    underlying_.Seek(dataPosition, TQORSeekOrigin::Beginning);
    const std::int64_t read = underlying_.Read(compressed.get(), h.CompSize);
    if (read != h.CompSize)
        throw EQORException(10086, QORErrorTexts::kCannotReadFromStreamPositionD, dataPosition, underlying_.Size(), h.CompSize, read);
    auto original =
        QORDecompressBuffer(algorithm_, compressed.get(), static_cast<std::size_t>(h.CompSize),
                            static_cast<std::size_t>(h.UncompSize), static_cast<std::size_t>(blockSize_));
    if (!original)
        throw EQORException(10087,
                            algorithm_, h.CompSize, h.UncompSize);
    // The codec may stop at any size up to blockSize_, so the length is compared with the header
    // before the CRC is taken.
    if (original->Size() != static_cast<std::size_t>(h.UncompSize))
        throw EQORException(10088,
                            original->Size(), h.UncompSize);
    const std::uint32_t crc = QORCRC32(original->Data(), original->Size());
    if (crc != h.Crc32)
        throw EQORException(10089, crc,
                            h.Crc32);
    // The cache is allocated once at full block size, so any block fits it later.
    if (!cache_) cache_ = QORAllocateBuffer(static_cast<std::size_t>(blockSize_));
    std::memcpy(cache_.get(), original->Data(), original->Size());
    cachedBlock_ = index;
    return cache_.get();
}

void TQORCompressedBLOBStream::PutBlock(std::int64_t index, const std::uint8_t* data, std::int32_t size) {
    TQORCompressedStreamBlockHeader h;
    h.UncompSize = size;
    h.Crc32 = QORCRC32(data, static_cast<std::size_t>(size));
    auto compressed = QORCompressBuffer(algorithm_, level_, data, static_cast<std::size_t>(size));
    // A block over MaxCompressedSize would fail ValidHeader when the image is reopened, so it is
    // refused here.
    if (!compressed || compressed->Size() > static_cast<std::size_t>(MaxCompressedSize(blockSize_)))
        throw EQORException(10085,
                            algorithm_, level_, size, compressed ? compressed->Size() : 0);
    h.CompSize = static_cast<std::int32_t>(compressed->Size());
    h.TotalLength = std::int64_t(h.CompSize) + kHeaderSize;

    const bool rewrite = index < blocks_.Count();
    // A rewrite reuses the block's old place. Write only rewrites the last block, and Shrink drops
    // the blocks behind the one it rewrites, so no kept block is overwritten.
    const std::int64_t position = rewrite ? blocks_[index].Position : ImageEnd();
    std::uint8_t raw[kHeaderSize];
    h.Encode(raw);
    underlying_.Seek(position, TQORSeekOrigin::Beginning);
    std::int64_t written = underlying_.Write(raw, kHeaderSize);
    if (written != kHeaderSize)
        throw EQORException(10100, QORErrorTexts::kCannotWriteToStreamPositionD, underlying_.Position(), underlying_.Size(), kHeaderSize,
                            written);
    written = underlying_.Write(compressed->Data(), h.CompSize);
    if (written != h.CompSize)
        throw EQORException(10101, QORErrorTexts::kCannotWriteToStreamPositionD, underlying_.Position(), underlying_.Size(), h.CompSize,
                            written);

    if (rewrite) {
        // The total is adjusted by the size difference, using the old header before it is
        // replaced.
        compressedSize_ += h.CompSize - blocks_[index].Header.CompSize;
        blocks_[index].Header = h;
    } else {
        blocks_.Add(h, position);
        compressedSize_ += h.CompSize;
    }
    // Keep a partial block's bytes at hand: the next append starts by refilling it.
    if (data == cache_.get()) {
        cachedBlock_ = index;
    } else if (size < blockSize_) {
        if (!cache_) cache_ = QORAllocateBuffer(static_cast<std::size_t>(blockSize_));
        std::memcpy(cache_.get(), data, static_cast<std::size_t>(size));
        cachedBlock_ = index;
    } else if (cachedBlock_ == index) {
        cachedBlock_ = -1;
    }
}

void TQORCompressedBLOBStream::CutUnderlying(std::int64_t end) {
    underlying_.SetSize(end);
    const std::int64_t size = underlying_.Size();
    // The size is read back, so a SetSize that leaves a different length raises an error instead
    // of leaving stale bytes.
    if (size != end) throw EQORException(10093, size, end);
}

std::int64_t TQORCompressedBLOBStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!Compressed()) {
        underlying_.Seek(start_ + position_, TQORSeekOrigin::Beginning);
        const std::int64_t read = underlying_.Read(out, std::min(count, size_ - position_));
        if (read > 0) position_ += read;
        // A negative result from the underlying stream is reported as 0 bytes read.
        return std::max<std::int64_t>(read, 0);
    }
    std::int64_t done = 0;
    while (done < count && position_ < size_) {
        // Example: blockSize_ 102400 and position_ 250000 give block 2 and offset 45200, with up
        // to 57200 bytes available in that block.
        const std::int64_t index = position_ / blockSize_;
        const std::int64_t offset = position_ % blockSize_;
        const std::uint8_t* block = ReadBlock(index, count);
        const std::int64_t available = blocks_[index].Header.UncompSize - offset;
        // A non-positive count means the headers do not cover this position, and copying would
        // read outside the block.
        if (available <= 0) throw EQORException(10090, count);
        const std::int64_t n = std::min(count - done, available);
        std::memcpy(out + done, block + offset, static_cast<std::size_t>(n));
        done += n;
        position_ += n;
    }
    return done;
}

std::int64_t TQORCompressedBLOBStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    if (!Compressed()) {
        underlying_.Seek(start_ + position_, TQORSeekOrigin::Beginning);
        const std::int64_t written = std::max<std::int64_t>(underlying_.Write(in, count), 0);
        position_ += written;
        // Writing past the old end grows the raw region, so size_ follows the underlying stream.
        size_ = underlying_.Size() - start_;
        return written;
    }
    // Compressed blocks cannot be patched in the middle, so a write before the end reports 0
    // bytes.
    if (position_ < size_) return 0; // only appending is possible
    // A gap beyond the end is first filled with zeros, so the new bytes start exactly at size_.
    if (position_ > size_) Extend(position_);

    std::int64_t remaining = count;
    // Example: size_ 150000 with 102400-byte blocks leaves 47600 bytes in the last block, so up to
    // 54800 new bytes go into it first.
    const std::int64_t filled = size_ % blockSize_;
    if (filled > 0) {
        const std::int64_t last = blocks_.Count() - 1;
        // This leaves the last block's bytes in cache_, decompressing only when they are not
        // already cached.
        ReadBlock(last, count);
        const std::int64_t take = std::min<std::int64_t>(blockSize_ - filled, remaining);
        cachedBlock_ = -1; // the cache holds unsaved bytes until the block is written
        std::memcpy(cache_.get() + filled, in, static_cast<std::size_t>(take));
        PutBlock(last, cache_.get(), static_cast<std::int32_t>(filled + take));
        in += take;
        remaining -= take;
        size_ += take;
    }
    while (remaining > 0) {
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(blockSize_, remaining));
        // Each further chunk becomes a new block at the image end. Only the final chunk can be
        // partial.
        PutBlock(blocks_.Count(), in, chunk);
        in += chunk;
        remaining -= chunk;
        size_ += chunk;
    }
    position_ += count;
    // A rewritten last block may have shrunk: drop the stale bytes behind the image.
    if (underlying_.Size() > ImageEnd()) CutUnderlying(ImageEnd());
    return count;
}

void TQORCompressedBLOBStream::Extend(std::int64_t newSize) {
    if (newSize <= size_)
        throw EQORException(10098,
                            newSize, size_, newSize - size_);
    const std::int64_t saved = position_;
    // Example: growing by 300000 with 102400-byte blocks allocates one 102400-byte buffer of zeros
    // and writes it in pieces.
    const std::int64_t chunkLimit = std::min<std::int64_t>(blockSize_, newSize - size_);
    TQORBuffer zeros = QORAllocateBuffer(static_cast<std::size_t>(chunkLimit), true);
    // Write appends only when position_ equals size_, so the position is moved there and restored
    // afterwards.
    position_ = size_;
    while (size_ < newSize)
        Write(zeros.get(), std::min(chunkLimit, newSize - size_));
    position_ = saved;
}

void TQORCompressedBLOBStream::Shrink(std::int64_t newSize) {
    // Example: newSize 250000 with 102400-byte blocks keeps blocks 0 and 1 and rewrites block 2
    // with its first 45200 bytes.
    const std::int64_t keep = newSize / blockSize_;
    const auto tail = static_cast<std::int32_t>(newSize % blockSize_);
    if (tail > 0) {
        const std::uint8_t* block = ReadBlock(keep, tail);
        // ReadBlock returns the cache, so PutBlock sees data == cache_ and keeps the shortened
        // block cached.
        PutBlock(keep, block, tail);
        blocks_.Truncate(keep + 1);
    } else {
        blocks_.Truncate(keep);
    }
    if (cachedBlock_ >= blocks_.Count()) cachedBlock_ = -1;
    // The total is recounted from the remaining headers, since any number of blocks may have been
    // dropped.
    compressedSize_ = 0;
    for (std::int64_t i = 0; i < blocks_.Count(); ++i)
        compressedSize_ += blocks_[i].Header.CompSize;
    size_ = newSize;
    // Cutting at the end of the last kept block removes the bytes of the dropped blocks.
    CutUnderlying(ImageEnd());
}

void TQORCompressedBLOBStream::SetSize(std::int64_t newSize) {
    if (newSize < 0 || newSize == size_) return;
    if (!Compressed()) {
        underlying_.SetSize(start_ + newSize);
        // Clamped at 0 in case the underlying stream ends up shorter than the start.
        size_ = std::max<std::int64_t>(underlying_.Size() - start_, 0);
    } else if (newSize > size_) {
        Extend(newSize);
    } else {
        Shrink(newSize);
    }
    // A shrink can leave the position past the new end, so it is pulled back to size_.
    position_ = std::min(position_, size_);
}

std::int64_t TQORCompressedBLOBStream::Seek(std::int64_t offset, TQORSeekOrigin origin) {
    // A negative target is returned as is and leaves the position unchanged.
    const std::int64_t target = ResolveSeek(offset, origin, position_, size_);
    if (target >= 0) position_ = target;
    return target;
}
