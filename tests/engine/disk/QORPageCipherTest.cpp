// The ciphers and key hashes of encrypted files, checked through the page cipher against
// published answers, so that a wrong library call, key length or counter layout shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/QORCRC32.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORPageTypes.h"
#include "engine/disk/QORPageCipher.h"
#include "tests/QORExpectError.h"

namespace {

std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The key stream of a counter block is the block enciphered, then the next block enciphered: over
// zeros, the first block of output is the cipher's answer for the counter block as plain text.
std::vector<std::uint8_t> KeyStream(const TQORPageCipher& cipher, const std::vector<std::uint8_t>& counter,
                                    std::size_t size) {
    std::vector<std::uint8_t> stream(size, 0);
    cipher.ApplyKeyStream(stream.data(), stream.size(), counter.data());
    return stream;
}

struct KnownAnswer {
    int cipherID;
    const char* source;
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(PageCipherTest, EveryCipherGivesThePublishedAnswers) {
    const KnownAnswer answers[] = {
        // FIPS-197, appendix C.1 (AES-128) and C.3 (AES-256).
        {0, "FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {1, "FIPS-197 C.3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        // FIPS 81, appendix B: "Now is t" under 0123456789abcdef.
        {2, "FIPS 81 appendix B", "0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
        // NIST SP 800-20, variable plain text test (all three keys 0101010101010101), and the
        // two-key "Now is t" answer of the DES validation literature, which tells the keys apart.
        {3, "NIST SP 800-20 table A.1", "01010101010101010101010101010101", "8000000000000000",
         "95f8a5e5dd31d900"},
        {3, "two-key EDE, 'Now is t'", "0123456789abcdeffedcba9876543210", "4e6f772069732074",
         "d80a0d8b2bae5e4e"},
        // Schneier's published Blowfish vectors (Eric Young's set), first and last of the table.
        {4, "Blowfish vectors.txt", "0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {4, "Blowfish vectors.txt", "fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        // The Twofish paper's ECB_TBL.TXT, first entries for 128- and 256-bit keys.
        {5, "Twofish ECB_TBL 128", "00000000000000000000000000000000", "00000000000000000000000000000000",
         "9f589f5cf6122c32b6bfec2f2ae8c35a"},
        {6, "Twofish ECB_TBL 256", "0000000000000000000000000000000000000000000000000000000000000000",
         "00000000000000000000000000000000", "57ff739d4dc92c1bd7fc01700cc8216f"},
        // The Square reference validation set, first single-bit key.
        {7, "Square reference", "80000000000000000000000000000000", "0f1e2d3c4b5a69788796a5b4c3d2e1f0",
         "ffd90e8a92a1b025108168714f7923f7"},
    };
    for (const KnownAnswer& a : answers) {
        SCOPED_TRACE(a.source);
        const auto key = Hex(a.key);
        const auto cipher = TQORPageCipher::WithKey(a.cipherID, key.data(), key.size());
        const auto plain = Hex(a.plain);
        ASSERT_EQ(static_cast<std::size_t>(cipher->BlockSize()), plain.size());
        EXPECT_EQ(KeyStream(*cipher, plain, plain.size()), Hex(a.cipher));
    }
}

TEST(PageCipherTest, KeyHashesGiveThePublishedDigests) {
    // The RIPEMD-128 and RIPEMD-256 pages of Dobbertin, Bosselaers and Preneel.
    const struct {
        TQORKeyHash hash;
        const char* text;
        const char* digest;
    } digests[] = {
        {TQORKeyHash::RIPEMD128, "", "cdf26213a150dc3ecb610f18f6b38b46"},
        {TQORKeyHash::RIPEMD128, "abc", "c14a12199c66e4ba84636b0f69144c77"},
        {TQORKeyHash::RIPEMD256, "", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
        {TQORKeyHash::RIPEMD256, "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    };
    for (const auto& d : digests) {
        SCOPED_TRACE(d.text);
        std::uint8_t digest[32];
        const std::size_t size = TQORPageCipher::KeyHash(d.hash, d.text, digest);
        EXPECT_EQ(std::vector<std::uint8_t>(digest, digest + size), Hex(d.digest));
    }
}

TEST(PageCipherTest, EachCipherNumberIsKeyedWithTheDigestOfItsRow) {
    // "abc" under the digests above: RIPEMD-128 rows take 16 bytes (DES the first 8), RIPEMD-256
    // rows 32.
    const std::string r128 = "c14a12199c66e4ba84636b0f69144c77";
    const std::string r256 = "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65";
    const std::string keys[kQORCipherCount] = {r128, r256, r128.substr(0, 16), r128, r256, r128, r256, r128};
    for (int id = 0; id < kQORCipherCount; ++id) {
        SCOPED_TRACE(id);
        const TQORPageCipher fromPassword(id, "abc");
        const auto key = Hex(keys[id]);
        const auto fromKey = TQORPageCipher::WithKey(id, key.data(), key.size());
        const std::vector<std::uint8_t> counter(static_cast<std::size_t>(fromKey->BlockSize()), 0x5A);
        EXPECT_EQ(KeyStream(fromPassword, counter, 64), KeyStream(*fromKey, counter, 64));
    }
    EXPECT_QOR_ERROR(30455, TQORPageCipher(8, "abc"));
    EXPECT_QOR_ERROR(30455, TQORPageCipher(-1, "abc"));
}

TEST(PageCipherTest, PagesRoundTripAndNeverRepeatAKeyStream) {
    constexpr int kPageSize = 4096, kHeader = QORPageHeader::kSize;
    for (int id = 0; id < kQORCipherCount; ++id) {
        SCOPED_TRACE(id);
        TQORPageCipher cipher(id, "secret");
        std::vector<std::uint8_t> plain(kPageSize);
        for (int i = 0; i < kPageSize; ++i)
            plain[i] = static_cast<std::uint8_t>(i * 7);
        auto first = plain, second = plain;
        cipher.EncipherPage(first.data(), kPageSize, kHeader, 9);
        cipher.EncipherPage(second.data(), kPageSize, kHeader, 9);
        EXPECT_EQ(first[QORPageHeader::kCipherID], id);
        EXPECT_EQ(QORReadLE<std::uint32_t>(first.data() + QORPageHeader::kDataCRC),
                  QORCRC32(plain.data() + kHeader, kPageSize - kHeader));
        // The same content written twice is enciphered differently, in every block.
        for (int at = kHeader; at < kPageSize; at += cipher.BlockSize()) {
            const auto size = std::size_t(std::min(cipher.BlockSize(), kPageSize - at));
            ASSERT_NE(std::memcmp(first.data() + at, second.data() + at, size), 0) << "block at " << at;
        }
        auto copy = first;
        ASSERT_TRUE(cipher.DecipherPage(copy.data(), kPageSize, kHeader, 9));
        EXPECT_TRUE(std::equal(copy.begin() + kHeader, copy.end(), plain.begin() + kHeader));
        // Another page number, a flipped bit or another password do not decipher.
        copy = first;
        EXPECT_FALSE(cipher.DecipherPage(copy.data(), kPageSize, kHeader, 10));
        copy = first;
        copy[kPageSize - 1] ^= 1;
        EXPECT_FALSE(cipher.DecipherPage(copy.data(), kPageSize, kHeader, 9));
        copy = first;
        EXPECT_FALSE(TQORPageCipher(id, "Secret").DecipherPage(copy.data(), kPageSize, kHeader, 9));
    }
}

} // namespace
