/*
 * Tests the buffer compression API by round trips and refusals: algorithm names, compressing and
 * then decompressing at every level, invalid arguments, bounded decompression of damaged input,
 * and the PPM header word and model restart. Each test passes the Data and Size of
 * QORCompressBuffer's result straight back into QORDecompressBuffer, so the packed buffer must
 * stay alive across that call. Text and Noise supply compressible and incompressible inputs of any
 * length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/compression/QORCompression.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Repeats one sentence until at least size bytes exist, then cuts to exactly size, so Text(1) is
// the single byte 'T' and long inputs are highly repetitive.
Bytes Text(std::size_t size) {
    const char* line = "The quick brown fox jumps over the lazy dog; the lazy dog sleeps. ";
    Bytes out;
    while (out.size() < size)
        out.insert(out.end(), line, line + std::strlen(line));
    out.resize(size);
    return out;
}

// Takes the low byte of each mt19937 draw; a fixed seed gives the same bytes on every run, so a
// failure reproduces.
Bytes Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}
} // namespace

// Case is ignored but the whole name must match: an unknown name such as LZMA, or a known name
// with a suffix, maps to QOR_COMPRESSION_NONE rather than failing.
TEST(CompressionCodecTest, AlgorithmNamesAreMatchedInAnyCase) {
    EXPECT_EQ(QORCompressionAlgorithmByName("zlib"), QOR_COMPRESSION_ZLIB);
    EXPECT_EQ(QORCompressionAlgorithmByName("ZLib"), QOR_COMPRESSION_ZLIB);
    EXPECT_EQ(QORCompressionAlgorithmByName("BZIP"), QOR_COMPRESSION_BZIP);
    EXPECT_EQ(QORCompressionAlgorithmByName("ppm"), QOR_COMPRESSION_PPM);
    EXPECT_EQ(QORCompressionAlgorithmByName("none"), QOR_COMPRESSION_NONE);
    EXPECT_EQ(QORCompressionAlgorithmByName("LZMA"), QOR_COMPRESSION_NONE);
    EXPECT_EQ(QORCompressionAlgorithmByName("ZLIB2"), QOR_COMPRESSION_NONE);
}

TEST(CompressionCodecTest, EveryAlgorithmAndLevelRoundTrips) {
    // One byte, 70000 repetitive bytes and 5000 bytes of noise cover the smallest input, data that
    // shrinks well and data that cannot shrink.
    const Bytes inputs[] = {Text(1), Text(70000), Noise(5000, 3)};
    for (int algorithm : {1, 2, 3}) {
        // Only algorithm 1 starts at level 0; RefusesWhatItCannotDo shows algorithm 2 refusing
        // level 0, and 9 is the top level for all three.
        for (int level = algorithm == 1 ? 0 : 1; level <= 9; ++level) {
            for (const Bytes& in : inputs) {
                SCOPED_TRACE(testing::Message() << algorithm << "/" << level << "/" << in.size());
                auto packed = QORCompressBuffer(algorithm, level, in.data(), in.size());
                ASSERT_TRUE(packed);
                auto back =
                    QORDecompressBuffer(algorithm, packed->Data(), packed->Size(), in.size(), in.size());
                ASSERT_TRUE(back);
                ASSERT_EQ(Bytes(back->Data(), back->Data() + back->Size()), in);
            }
        }
    }
}

// Refusal shows as an empty result: algorithm 0 does not compress, zero-length input is refused
// even with a valid pointer, and levels outside each algorithm's range fail.
TEST(CompressionCodecTest, RefusesWhatItCannotDo) {
    const Bytes in = Text(100);
    EXPECT_FALSE(QORCompressBuffer(0, 0, in.data(), in.size())) << "algorithm 0 stores, it does not compress";
    EXPECT_FALSE(QORCompressBuffer(1, 6, in.data(), 0)) << "empty input";
    EXPECT_FALSE(QORCompressBuffer(7, 6, in.data(), in.size())) << "unknown algorithm";
    EXPECT_FALSE(QORCompressBuffer(1, 10, in.data(), in.size()));
    EXPECT_FALSE(QORCompressBuffer(2, 0, in.data(), in.size()));
}

TEST(CompressionCodecTest, DecompressionIsBoundedAndRejectsDamage) {
    const Bytes in = Text(20000);
    for (int algorithm : {1, 2, 3}) {
        SCOPED_TRACE(algorithm);
        auto packed = QORCompressBuffer(algorithm, 9, in.data(), in.size());
        ASSERT_TRUE(packed);
        const std::size_t n = packed->Size();
        // Never more than the bound, even when the data is sound.
        EXPECT_FALSE(QORDecompressBuffer(algorithm, packed->Data(), n, 0, in.size() - 1));
        EXPECT_TRUE(QORDecompressBuffer(algorithm, packed->Data(), n, 0, in.size()));
        // Cut short, and overwritten with noise: refused or restored wrongly (the block checksum
        // catches that), never a crash or more than the bound.
        auto never = [&](const std::uint8_t* data, std::size_t size) {
            auto back = QORDecompressBuffer(algorithm, data, size, in.size(), in.size());
            return !back ||
                   (back->Size() <= in.size() && Bytes(back->Data(), back->Data() + back->Size()) != in);
        };
        // Half the packed bytes stand for a stream cut short.
        EXPECT_TRUE(never(packed->Data(), n / 2));
        Bytes damaged(packed->Data(), packed->Data() + n);
        const Bytes noise = Noise(n, 9);
        // The first four bytes stay as written, so any leading header still reads and the noise
        // reaches the body.
        for (std::size_t i = 4; i < n; ++i)
            damaged[i] = noise[i];
        EXPECT_TRUE(never(damaged.data(), n));
    }
}

TEST(CompressionCodecTest, PPMWordCarriesOrderAndMemoryOfTheLevel) {
    // The expected words are taken as given; each must match both HeaderWord and the first four
    // bytes the compressor writes.
    const std::pair<int, std::uint32_t> words[] = {{1, 0x6011}, {4, 0x60F4}, {5, 0x6156}, {9, 0x663F}};
    const Bytes in = Text(300);
    for (auto [level, word] : words) {
        SCOPED_TRACE(level);
        EXPECT_EQ(TQORPPMCodec::HeaderWord(*TQORPPMCodec::Level(level)), word);
        auto packed = QORCompressBuffer(QOR_COMPRESSION_PPM, level, in.data(), in.size());
        ASSERT_TRUE(packed);
        // The bytes are read little-endian; the top byte is widened to uint32_t before the 24-bit
        // shift so it cannot land in the sign bit of int.
        const std::uint32_t stored = packed->Data()[0] | packed->Data()[1] << 8 | packed->Data()[2] << 16 |
                                     std::uint32_t(packed->Data()[3]) << 24;
        EXPECT_EQ(stored, word);
    }
    // Levels outside 1 to 9 give no parameters.
    EXPECT_FALSE(TQORPPMCodec::Level(0));
    EXPECT_FALSE(TQORPPMCodec::Level(10));

    auto packed = QORCompressBuffer(QOR_COMPRESSION_PPM, 4, in.data(), in.size());
    ASSERT_TRUE(packed);
    // Level 4 must at least halve the 300 repetitive bytes.
    EXPECT_LT(packed->Size(), in.size() / 2);
    Bytes other(packed->Data(), packed->Data() + packed->Size());
    other[1] = 0x70; // variant 7
    // A changed second header byte must make decoding refuse the stream outright instead of
    // returning any output.
    EXPECT_FALSE(QORDecompressBuffer(QOR_COMPRESSION_PPM, other.data(), other.size(), in.size(), in.size()));
}

TEST(CompressionCodecTest, PPMModelRestartsWhenItsMemoryIsFull) {
    // Level 1 models in 2 MB, which 200 kB of noise fills many times over: encoder and decoder
    // must restart their models at the same byte.
    Bytes in = Noise(200000, 5);
    // Repetitive text after the noise checks that the restarted models still agree byte for byte
    // on the tail.
    const Bytes text = Text(50000);
    in.insert(in.end(), text.begin(), text.end());
    auto packed = QORCompressBuffer(QOR_COMPRESSION_PPM, 1, in.data(), in.size());
    ASSERT_TRUE(packed);
    auto back =
        QORDecompressBuffer(QOR_COMPRESSION_PPM, packed->Data(), packed->Size(), in.size(), in.size());
    ASSERT_TRUE(back);
    EXPECT_TRUE(Bytes(back->Data(), back->Data() + back->Size()) == in);
}
