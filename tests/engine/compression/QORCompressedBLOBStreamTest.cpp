/*
 * Tests TQORCompressedBLOBStream, which stores a value in an underlying stream as separately
 * compressed blocks. The blocks sit back to back from a start position, each behind a 20-byte
 * header. A writing stream hands back a descriptor, and readers reopen the image from it. The
 * fixture keeps seven unrelated bytes in front of every image, so every block and descriptor
 * position is offset from the underlying start. The tests damage headers, payloads, sizes or
 * descriptor fields directly in memory, then check which error code opening or reading raises and
 * what a tolerant open still keeps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/core/QORCRC32.h"
#include "engine/core/QORException.h"
#include "engine/compression/QORCompression.h"
#include "engine/core/QORMemoryStream.h"
#include "engine/core/QORTemporaryStream.h"
#include "tests/QORExpectError.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Text-like bytes: compressible, but not a single repeated value.
Bytes SampleData(std::size_t size, unsigned seed = 1) {
    // Eight short words drawn by a seeded generator give repeated, compressible text that is the
    // same on every run; the last word is cut to hit the exact size.
    static const char* words[] = {"quorum ", "page ",      "block ", "stream ",
                                  "video ",  "catalogue ", "\n",     "42 "};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        const char* w = words[rng() % 8];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

// Pseudo-random bytes that compression barely shrinks; the fixed seed makes them repeatable.
Bytes RandomData(std::size_t size, unsigned seed = 7) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

Bytes ReadAll(TQORStream& s) {
    // Reads from position 0 whatever the current position is, and expects the whole size in one
    // call.
    Bytes out(static_cast<std::size_t>(s.Size()));
    s.SetPosition(0);
    EXPECT_EQ(s.Read(out.data(), s.Size()), s.Size());
    return out;
}

// A compressed image in a memory stream that starts after a few unrelated bytes, so that every
// position is checked relative to the start.
class CompressedStreamTest : public ::testing::Test {
protected:
    // The length of the prefix written in SetUp; every descriptor starts the image here.
    static constexpr std::int64_t kStart = 7;

    TQORMemoryStream underlying;

    void SetUp() override {
        const std::uint8_t prefix[kStart] = {1, 2, 3, 4, 5, 6, 7};
        underlying.Write(prefix, kStart);
    }

    // Block size 0 lets a new stream choose one from the level (see
    // NewStreamsTakeABlockSizeFromTheLevel); blocks and size default to an empty value.
    static TQORCompressedBLOBStreamDescriptor Desc(std::uint8_t algorithm, std::uint8_t level,
                                                   std::int32_t blockSize, std::int64_t blocks = 0,
                                                   std::int64_t size = 0) {
        TQORCompressedBLOBStreamDescriptor d;
        d.BlockSize = blockSize;
        d.NumBlocks = blocks;
        d.OriginalSize = size;
        d.StartPosition = kStart;
        d.Algorithm = algorithm;
        d.Level = level;
        return d;
    }

    // Writes data as a new zlib stream of block size 100 and returns the descriptor to reopen it.
    TQORCompressedBLOBStreamDescriptor WriteImage(const Bytes& data, std::uint8_t algorithm = 1) {
        TQORCompressedBLOBStream s(underlying, false, true, Desc(algorithm, 6, 100));
        EXPECT_EQ(s.Write(data.data(), std::int64_t(data.size())), std::int64_t(data.size()));
        // The descriptor is read after the writes, so it carries the final block count and size.
        return s.Descriptor();
    }

    // Copies the whole underlying stream, prefix included, so byte comparisons also cover block
    // positions.
    Bytes Image() { return Bytes(underlying.Memory(), underlying.Memory() + underlying.Size()); }

    void CorruptByte(std::int64_t position) {
        std::uint8_t b;
        underlying.SetPosition(position);
        underlying.Read(&b, 1);
        // XOR with a nonzero constant always changes the byte.
        b ^= 0x5A;
        underlying.SetPosition(position);
        underlying.Write(&b, 1);
    }

    // Overwrites raw bytes at an absolute position, whatever header field they land in.
    void PutHeaderField(std::int64_t position, const void* value, int size) {
        underlying.SetPosition(position);
        underlying.Write(value, size);
    }
};
} // namespace

TEST_F(CompressedStreamTest, AppendingRewritesOnlyThePartialLastBlock) {
    const Bytes data = SampleData(260);
    TQORCompressedBLOBStream s(underlying, false, true, Desc(1, 6, 100));
    // 250 bytes at block size 100 give blocks of 100, 100 and 50; only the last is partial.
    ASSERT_EQ(s.Write(data.data(), 250), 250);
    ASSERT_EQ(s.BlockCount(), 3);
    EXPECT_EQ(s.Blocks()[0].Header.UncompSize, 100);
    EXPECT_EQ(s.Blocks()[1].Header.UncompSize, 100);
    EXPECT_EQ(s.Blocks()[2].Header.UncompSize, 50);
    EXPECT_EQ(s.Blocks()[0].Position, kStart);
    for (int i = 0; i < 3; ++i) {
        const auto& b = s.Blocks()[i];
        // Each block is its 20-byte header plus compressed payload, and the next block starts
        // exactly where the previous one ends.
        EXPECT_EQ(b.Header.TotalLength, b.Header.CompSize + 20);
        if (i > 0) {
            EXPECT_EQ(b.Position, s.Blocks()[i - 1].End());
        }
    }
    const Bytes before = Image();
    const std::int64_t thirdStart = s.Blocks()[2].Position;

    // Appending 10 bytes refills the partial third block to 60 bytes at its old position; its CRC
    // covers uncompressed bytes 200 to 259.
    ASSERT_EQ(s.Write(data.data() + 250, 10), 10);
    EXPECT_EQ(s.BlockCount(), 3);
    EXPECT_EQ(s.Blocks()[2].Header.UncompSize, 60);
    EXPECT_EQ(s.Blocks()[2].Position, thirdStart);
    EXPECT_EQ(s.Blocks()[2].Header.Crc32, QORCRC32(data.data() + 200, 60));
    const Bytes after = Image();
    // The prefix and blocks 0 and 1, everything before the third block, are untouched by the
    // append.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + thirdStart, after.begin()))
        << "blocks 0 and 1 changed";
    // The underlying stream ends exactly at the rewritten block.
    EXPECT_EQ(underlying.Size(), s.Blocks()[2].End());
    EXPECT_EQ(s.Size(), 260);
    EXPECT_EQ(s.Descriptor().NumBlocks, 3);
    EXPECT_EQ(s.Descriptor().OriginalSize, 260);
    EXPECT_EQ(ReadAll(s), data);
}

TEST_F(CompressedStreamTest, WritesBelowTheEndAreRefusedAndWritesBeyondItFillWithZeros) {
    TQORCompressedBLOBStream s(underlying, false, true, Desc(1, 6, 100));
    const Bytes data = SampleData(30);
    s.Write(data.data(), 30);
    s.SetPosition(10);
    // Position 10 lies inside stored data, so the write is refused: it returns 0 and the size
    // stays 30.
    EXPECT_EQ(s.Write(data.data(), 5), 0);
    EXPECT_EQ(s.Size(), 30);

    s.Seek(215, TQORSeekOrigin::Beginning);
    // Writing at 215 first fills bytes 30 to 214 with zeros: 220 bytes in blocks of 100, 100 and
    // 20.
    ASSERT_EQ(s.Write(data.data(), 5), 5);
    EXPECT_EQ(s.Size(), 220);
    EXPECT_EQ(s.Position(), 220);
    EXPECT_EQ(s.BlockCount(), 3);
    Bytes expected = data;
    expected.resize(215, 0);
    expected.insert(expected.end(), data.begin(), data.begin() + 5);
    EXPECT_EQ(ReadAll(s), expected);
}

TEST_F(CompressedStreamTest, ReadingAcrossABoundaryDecompressesOnlyTheBlocksTouched) {
    const Bytes data = SampleData(250);
    auto d = WriteImage(data);
    // The probe is opened only to learn where block 2 starts.
    TQORCompressedBLOBStream probe(underlying, false, false, d);
    // Spoil the checksum of block 2: only a read that reaches it may notice.
    CorruptByte(probe.Blocks()[2].Position + 8);

    TQORCompressedBLOBStream s(underlying, false, false, d);
    Bytes part(10);
    s.SetPosition(95);
    // Bytes 95 to 104 span blocks 0 and 1, so the damaged block 2 is never decompressed.
    ASSERT_EQ(s.Read(part.data(), 10), 10);
    EXPECT_EQ(part, Bytes(data.begin() + 95, data.begin() + 105));
    EXPECT_EQ(s.Position(), 105);

    s.SetPosition(195);
    // Reading from 195 reaches byte 200, the start of block 2, and fails with 10089.
    EXPECT_EQ(QORErrorCode([&] { s.Read(part.data(), 10); }), 10089);
    s.SetPosition(0);
    EXPECT_EQ(s.Read(part.data(), 10), 10) << "earlier blocks stay readable";
}

TEST_F(CompressedStreamTest, TruncationKeepsWholeBlocksAndRewritesTheOneCut) {
    const Bytes data = SampleData(250);
    auto d = WriteImage(data);
    const Bytes before = Image();
    TQORCompressedBLOBStream s(underlying, false, false, d);
    const std::int64_t secondStart = s.Blocks()[1].Position;
    s.SetPosition(200);

    s.SetSize(120);
    EXPECT_EQ(s.Size(), 120);
    // The old position of 200 lies past the new end and is pulled back to 120.
    EXPECT_EQ(s.Position(), 120);
    ASSERT_EQ(s.BlockCount(), 2);
    // 120 bytes keep block 0 whole and cut block 1 to 20 bytes. That block is recompressed while
    // block 0's bytes stay the same.
    EXPECT_EQ(s.Blocks()[1].Header.UncompSize, 20);
    EXPECT_EQ(underlying.Size(), s.Blocks()[1].End());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + secondStart, Image().begin()));

    // Reopening from the updated descriptor shows that it records the shorter value.
    TQORCompressedBLOBStream reopened(underlying, false, false, s.Descriptor());
    EXPECT_EQ(ReadAll(reopened), Bytes(data.begin(), data.begin() + 120));

    // Cutting on a block boundary drops the rest; growing again appends zeros.
    reopened.SetSize(100);
    EXPECT_EQ(reopened.BlockCount(), 1);
    EXPECT_EQ(underlying.Size(), reopened.Blocks()[0].End());
    reopened.SetSize(130);
    Bytes expected(data.begin(), data.begin() + 100);
    expected.resize(130, 0);
    EXPECT_EQ(ReadAll(reopened), expected);
    // Size 0 leaves no blocks and trims the underlying stream back to the prefix.
    reopened.SetSize(0);
    EXPECT_EQ(reopened.BlockCount(), 0);
    EXPECT_EQ(underlying.Size(), kStart);
}

TEST_F(CompressedStreamTest, ABadChecksumFailsOnlyItsOwnBlock) {
    const Bytes data = SampleData(250);
    auto d = WriteImage(data);
    {
        TQORCompressedBLOBStream probe(underlying, false, false, d);
        // Byte 9 of block 2's header lies in the checksum field, so only reads that reach byte 200
        // fail.
        CorruptByte(probe.Blocks()[2].Position + 9);
    }
    TQORCompressedBLOBStream s(underlying, false, false, d);
    Bytes head(200);
    ASSERT_EQ(s.Read(head.data(), 200), 200);
    EXPECT_EQ(head, Bytes(data.begin(), data.begin() + 200));
    Bytes tail(50);
    try {
        s.Read(tail.data(), 50);
        FAIL() << "the damaged block was read";
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 10089);
        // The message text is checked as well as the code.
        EXPECT_NE(e.Text().find("Decompress buffer failed. CheckSum = "), std::string::npos) << e.Text();
    }
}

TEST_F(CompressedStreamTest, AnImageCutInsideAHeaderFailsUnlessTolerant) {
    const Bytes data = SampleData(250);
    auto d = WriteImage(data);
    std::int64_t cut;
    {
        TQORCompressedBLOBStream probe(underlying, false, false, d);
        // The cut keeps 10 of block 2's 20 header bytes.
        cut = probe.Blocks()[2].Position + 10;
    }
    underlying.SetSize(cut);
    try {
        TQORCompressedBLOBStream s(underlying, false, false, d);
        FAIL() << "opened a short image";
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 10082);
        // The required size is block 2's start plus a full header: (cut - 10) + 20.
        EXPECT_EQ(e.Text(), "Stream size = " + std::to_string(cut) +
                                " too small. Should be at least = " + std::to_string(cut - 10 + 20));
    }
    // Tolerant opening drops the incomplete block and keeps the 200 bytes before it.
    TQORCompressedBLOBStream s(underlying, true, false, d);
    EXPECT_EQ(s.BlockCount(), 2);
    EXPECT_EQ(ReadAll(s), Bytes(data.begin(), data.begin() + 200));
}

TEST_F(CompressedStreamTest, DamagedHeadersAreReportedBeforeTheirSizesAreUsed) {
    const Bytes data = SampleData(250);
    const auto d = WriteImage(data);
    const Bytes good = Image();
    std::int64_t second;
    {
        TQORCompressedBLOBStream probe(underlying, false, false, d);
        second = probe.Blocks()[1].Position;
    }
    struct Case {
        const char* what;
        // Header offsets used here are 0 for the compressed size (4 bytes), 4 for the original
        // size (4 bytes) and 12 for the total length (8 bytes).
        int offset; // within block 1's header
        std::int64_t value;
        int size;
        int code;
    };
    // Each value breaks one header rule: a compressed size out of range, an original size of 0 or
    // above the block size of 100, a short block that is not the last, or a total length that is
    // not the compressed size plus 20.
    const Case cases[] = {
        {"huge compressed size", 0, 0x7FFFFFFF, 4, 10084},
        {"negative compressed size", 0, -5, 4, 10084},
        {"original size above the block size", 4, 101, 4, 10084},
        {"original size 0", 4, 0, 4, 10084},
        {"block before the last not full", 4, 99, 4, 10084},
        {"length disagrees with the compressed size", 12, 1000, 8, 10084},
        {"huge length", 12, std::int64_t(1) << 60, 8, 10084},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the intact image, so only one field is damaged at a time.
        underlying.SetSize(0);
        underlying.Write(good.data(), std::int64_t(good.size()));
        // Copies the first c.size bytes of the 64-bit value, which are its low bytes on a
        // little-endian host.
        PutHeaderField(second + c.offset, &c.value, c.size);
        // Opening reads the headers, so the damage is reported with 10084 before any data is read.
        EXPECT_EQ(QORErrorCode([&] { TQORCompressedBLOBStream s(underlying, false, false, d); }), c.code);
        // Tolerant opening keeps what lies before the damage.
        TQORCompressedBLOBStream s(underlying, true, false, d);
        // Block 1 and everything after it are dropped, so at most block 0 survives, and its bytes
        // match the start of the data.
        ASSERT_LE(s.BlockCount(), 1);
        EXPECT_EQ(ReadAll(s), Bytes(data.begin(), data.begin() + s.Size()));
    }
}

TEST_F(CompressedStreamTest, DamagedBlockContentFailsWithABlockError) {
    const Bytes data = SampleData(250);
    for (std::uint8_t algorithm : {1, 2, 3}) {
        SCOPED_TRACE(int(algorithm));
        // Each algorithm writes a fresh image right after the prefix.
        underlying.SetSize(kStart);
        const auto d = WriteImage(data, algorithm);
        std::int64_t first, compSize;
        {
            TQORCompressedBLOBStream probe(underlying, false, false, d);
            // Block 1's payload starts right after its 20-byte header.
            first = probe.Blocks()[1].Position + 20;
            compSize = probe.Blocks()[1].Header.CompSize;
        }
        for (std::int64_t i = 0; i < compSize; i += 3)
            CorruptByte(first + i);
        TQORCompressedBLOBStream s(underlying, false, false, d);
        Bytes out(250);
        s.SetPosition(100);
        const int code = QORErrorCode([&] { s.Read(out.data(), 100); });
        // The test accepts 10087, 10088 or 10089 for damaged block content rather than requiring
        // one of them.
        EXPECT_TRUE(code == 10087 || code == 10088 || code == 10089) << code;
        s.SetPosition(0);
        // Block 0 is unaffected and still reads.
        EXPECT_EQ(s.Read(out.data(), 100), 100);
    }
}

TEST_F(CompressedStreamTest, OpeningChecksTheDescriptor) {
    const auto d = WriteImage(SampleData(250));
    // Opens with a copy of the good descriptor altered by change and returns the error code, or 0
    // when opening succeeds.
    auto with = [&](auto change) {
        auto copy = d;
        change(copy);
        return QORErrorCode([&] { TQORCompressedBLOBStream s(underlying, false, false, copy); });
    };
    // Four blocks are claimed but only three are stored, so the image is too short (10082).
    EXPECT_EQ(with([](auto& x) { x.NumBlocks = 4; }), 10082);
    EXPECT_EQ(with([](auto& x) { x.NumBlocks = -1; }), 10091);
    EXPECT_EQ(with([](auto& x) { x.BlockSize = 0; }), 10080);
    EXPECT_EQ(with([](auto& x) { x.BlockSize = TQORCompressedBLOBStream::kMaxBlockSize + 1; }), 10080);
    EXPECT_EQ(with([](auto& x) { x.StartPosition = -1; }), 10103);
    EXPECT_EQ(with([&](auto& x) { x.StartPosition = underlying.Size() + 1; }), 10079);
    EXPECT_EQ(with([](auto& x) { x.NumBlocks = 2; }), 0) << "fewer blocks than stored is a shorter value";
}

TEST_F(CompressedStreamTest, NewStreamsTakeABlockSizeFromTheLevel) {
    // Block sizes chosen when the descriptor gives 0 are 100 KiB at level 0, 512 KiB at 1 and 3, 1
    // MiB at 4 and 6, and 1.5 MiB at 7 and 9.
    const std::pair<int, std::int32_t> table[] = {{0, 102400},  {1, 524288},  {3, 524288}, {4, 1048576},
                                                  {6, 1048576}, {7, 1572864}, {9, 1572864}};
    for (auto [level, blockSize] : table) {
        // A new stream picks its block size at construction, before anything is written.
        TQORCompressedBLOBStream s(underlying, false, true, Desc(1, std::uint8_t(level), 0));
        EXPECT_EQ(s.Descriptor().BlockSize, blockSize) << level;
    }
}

TEST_F(CompressedStreamTest, AllAlgorithmsRoundTripAcrossBlocksAndLevels) {
    struct Case {
        std::uint8_t algorithm;
        std::uint8_t level;
    };
    const Case cases[] = {{1, 0}, {1, 1}, {1, 6}, {1, 9}, {2, 1}, {2, 9}, {3, 1}, {3, 4}, {3, 9}};
    const Bytes text = SampleData(5000);
    const Bytes noise = RandomData(2500);
    Bytes data = text;
    // 5000 text bytes followed by 2500 random bytes make 7500 bytes: eight blocks of 1000, the
    // last holding 500.
    data.insert(data.end(), noise.begin(), noise.end());
    const std::int64_t chunks[] = {1, 999, 1000, 37, 2003, 3460}; // sums to the data size
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "algorithm " << int(c.algorithm) << " level " << int(c.level));
        underlying.SetSize(kStart);
        TQORCompressedBLOBStreamDescriptor d;
        {
            TQORCompressedBLOBStream s(underlying, false, true, Desc(c.algorithm, c.level, 1000));
            std::int64_t at = 0;
            // Odd chunk sizes make writes start and end inside blocks, and some chunks span
            // several blocks in one call.
            for (auto n : chunks) {
                ASSERT_EQ(s.Write(data.data() + at, n), n);
                at += n;
            }
            ASSERT_EQ(at, std::int64_t(data.size()));
            d = s.Descriptor();
            EXPECT_EQ(d.NumBlocks, 8);
            // At level 0 the payload need not shrink, so a positive ratio is expected only above
            // it.
            if (c.level > 0) {
                EXPECT_GT(s.CompressionRatio(), 0.0);
            }
            // The ratio is the share of the original size saved, in percent.
            EXPECT_DOUBLE_EQ(s.CompressionRatio(),
                             (1.0 - double(s.CompressedSize()) / double(data.size())) * 100);
        }
        TQORCompressedBLOBStream s(underlying, false, false, d);
        EXPECT_EQ(s.Size(), std::int64_t(data.size()));
        // Reads of odd sizes that straddle block boundaries.
        Bytes back;
        Bytes piece(333);
        // Read returns 0 at the end; the 7500 bytes come back as 22 pieces of 333 and one of 174.
        for (std::int64_t n; (n = s.Read(piece.data(), 333)) > 0;)
            back.insert(back.end(), piece.begin(), piece.begin() + n);
        EXPECT_EQ(back, data);
        // Bytes 6990 to 7009 cross the boundary at 7000 between blocks 6 and 7.
        s.SetPosition(6990);
        ASSERT_EQ(s.Read(piece.data(), 20), 20);
        EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + 20, data.begin() + 6990));
    }
}

TEST_F(CompressedStreamTest, UncompressedImagesAreTheBytesThemselves) {
    const Bytes data = SampleData(300);
    // With algorithm 0 the image is the raw 300 bytes right after the prefix.
    underlying.Write(data.data(), 300);
    try {
        // Claiming 301 bytes needs 7 + 301 = 308 underlying bytes, one more than the 307 present.
        TQORCompressedBLOBStream s(underlying, false, false, Desc(0, 0, 100, 0, 301));
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 10081);
        EXPECT_EQ(e.Text(), "Stream size = 307 too small. Should be at least = 308");
    }
    // A negative original size is refused with 20248.
    EXPECT_EQ(
        QORErrorCode([&] { TQORCompressedBLOBStream s(underlying, false, false, Desc(0, 0, 100, 0, -1)); }),
        20248);
    {
        // Tolerant opening clamps the claimed 400 bytes to the 300 present.
        TQORCompressedBLOBStream tolerant(underlying, true, false, Desc(0, 0, 100, 0, 400));
        EXPECT_EQ(tolerant.Size(), 300);
    }
    TQORCompressedBLOBStream s(underlying, false, false, Desc(0, 0, 100, 0, 300));
    EXPECT_EQ(ReadAll(s), data);
    s.SetPosition(10);
    ASSERT_EQ(s.Write("abc", 3), 3) << "uncompressed streams write in place";
    EXPECT_EQ(s.Size(), 300);
    s.SetSize(50);
    // Truncation cuts the underlying stream to the prefix plus 50 bytes.
    EXPECT_EQ(underlying.Size(), kStart + 50);
    Bytes expected(data.begin(), data.begin() + 50);
    std::memcpy(expected.data() + 10, "abc", 3);
    EXPECT_EQ(ReadAll(s), expected);
    // Nothing is compressed, so the ratio is 0.
    EXPECT_EQ(s.CompressionRatio(), 0.0);
}

TEST(CompressedTemporaryStreamTest, LargeValuesSpillTheirImageToAFile) {
    TQORTemporaryStream underlying(false);
    const Bytes data = RandomData(1200000);
    TQORCompressedBLOBStreamDescriptor d;
    {
        TQORCompressedBLOBStream s(underlying, false, true, {0, 0, 0, 0, 1, 0});
        ASSERT_EQ(s.Write(data.data(), std::int64_t(data.size())), std::int64_t(data.size()));
        d = s.Descriptor();
    }
    // After the 1,200,000-byte value is written, the temporary stream keeps its contents in a
    // file.
    EXPECT_TRUE(underlying.InFile());
    EXPECT_EQ(d.NumBlocks, 12);
    TQORCompressedBLOBStream s(underlying, false, false, d);
    // Reading back through the file-backed image returns every byte that was written.
    EXPECT_EQ(ReadAll(s), data);
}
