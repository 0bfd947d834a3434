/*
 * Builds the catalogue's Crypto++ block cipher and keys it from a RIPEMD digest of the password,
 * or from raw bytes through WithKey. It then runs the cipher in counter mode over page data areas.
 * EncipherPage writes the plain data's CRC, the cipher number and a fresh nonce into the page
 * header before XORing the data; DecipherPage checks the number, XORs back and compares the CRC.
 * Every nonce comes from the random pool held in TKeyed.
 */
#include "engine/disk/QORPageCipher.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/square.h>
#include <cryptopp/twofish.h>

#include <cstring>
#include <mutex>
#include <string.h>

#include "engine/core/QORAssert.h"
#include "engine/core/QORCRC32.h"
#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORPageTypes.h"

namespace {
// Both counter layouts take their nonce from here: all 8 bytes for 16-byte blocks, the first 6 for
// 8-byte blocks.
constexpr int kNonceSize = 8;

// Only the enciphering direction is built, because counter mode enciphers the counter block
// whichever way the data goes.
std::unique_ptr<CryptoPP::BlockCipher> MakeBlockCipher(TQORBlockCipher cipher) {
    switch (cipher) {
    case TQORBlockCipher::Rijndael:
        return std::make_unique<CryptoPP::Rijndael::Encryption>();
    case TQORBlockCipher::DES:
        return std::make_unique<CryptoPP::DES::Encryption>();
    case TQORBlockCipher::TripleDES:
        return std::make_unique<CryptoPP::DES_EDE2::Encryption>();
    case TQORBlockCipher::Blowfish:
        return std::make_unique<CryptoPP::Blowfish::Encryption>();
    case TQORBlockCipher::Twofish:
        return std::make_unique<CryptoPP::Twofish::Encryption>();
    case TQORBlockCipher::Square:
        return std::make_unique<CryptoPP::Square::Encryption>();
    }
    QOR_ASSERT(false);
    return nullptr;
}

// How many bytes of the password's digest key the cipher.
std::size_t KeySizeFromDigest(TQORBlockCipher cipher, std::size_t digestSize) {
    // DES takes exactly 8 key bytes, so it uses the first 8 of the digest; every other cipher gets
    // the whole digest.
    return cipher == TQORBlockCipher::DES ? std::size_t{CryptoPP::DES::KEYLENGTH} : digestSize;
}
} // namespace

void QORWipe(void* data, std::size_t size) {
    // explicit_bzero is not dropped as a dead store, so the wipe happens even on memory about to
    // be freed.
    explicit_bzero(data, size);
}

TQORDatabasePassword::~TQORDatabasePassword() {
    QORWipe(password.data(), password.size());
}

const TQORCipherEntry& QORCipherEntry(int cipherID) {
    // Valid numbers are 0 to kQORCipherCount - 1; any other throws 30455 carrying the number.
    if (cipherID < 0 || cipherID >= kQORCipherCount) throw EQORException(30455, cipherID);
    return kQORCipherCatalogue[cipherID];
}

struct TQORPageCipher::TKeyed {
    // Holds the key schedule; Crypto++ wipes it when the object goes.
    std::unique_ptr<CryptoPP::BlockCipher> cipher;
    // Not safe for threads by itself.
    CryptoPP::AutoSeededRandomPool nonces;
    std::mutex noncesLock;
};

std::size_t TQORPageCipher::KeyHash(TQORKeyHash hash, std::string_view password, std::uint8_t (&digest)[32]) {
    const auto* text = reinterpret_cast<const CryptoPP::byte*>(password.data());
    // Any hash other than RIPEMD128 takes RIPEMD256, whose 32-byte digest fills the array.
    if (hash == TQORKeyHash::RIPEMD128) {
        CryptoPP::RIPEMD128().CalculateDigest(digest, text, password.size());
        return CryptoPP::RIPEMD128::DIGESTSIZE;
    }
    CryptoPP::RIPEMD256().CalculateDigest(digest, text, password.size());
    return CryptoPP::RIPEMD256::DIGESTSIZE;
}

TQORPageCipher::TQORPageCipher(int cipherID, std::string_view password)
    : cipherID_(static_cast<std::uint8_t>(cipherID)), keyed_(std::make_unique<TKeyed>()) {
    const TQORCipherEntry& entry = QORCipherEntry(cipherID);
    std::uint8_t digest[32];
    const std::size_t digestSize = KeyHash(entry.keyHash, password, digest);
    keyed_->cipher = MakeBlockCipher(entry.cipher);
    keyed_->cipher->SetKey(digest, KeySizeFromDigest(entry.cipher, digestSize));
    QORWipe(digest, sizeof digest);
}

TQORPageCipher::TQORPageCipher(int cipherID, const std::uint8_t* key, std::size_t keySize)
    : cipherID_(static_cast<std::uint8_t>(cipherID)), keyed_(std::make_unique<TKeyed>()) {
    keyed_->cipher = MakeBlockCipher(QORCipherEntry(cipherID).cipher);
    keyed_->cipher->SetKey(key, keySize);
}

std::unique_ptr<TQORPageCipher> TQORPageCipher::WithKey(int cipherID, const std::uint8_t* key,
                                                        std::size_t keySize) {
    // Plain new, because make_unique cannot reach the private constructor.
    return std::unique_ptr<TQORPageCipher>(new TQORPageCipher(cipherID, key, keySize));
}

TQORPageCipher::~TQORPageCipher() = default;

int TQORPageCipher::BlockSize() const {
    return static_cast<int>(keyed_->cipher->BlockSize());
}

void TQORPageCipher::ApplyKeyStream(std::uint8_t* data, std::size_t size,
                                    const std::uint8_t* counterBlock) const {
    // A fresh mode object is made per call, so the key stream always starts at counterBlock and no
    // state carries between pages; the same call enciphers or deciphers.
    CryptoPP::CTR_Mode_ExternalCipher::Encryption ctr(*keyed_->cipher, counterBlock,
                                                      keyed_->cipher->BlockSize());
    ctr.ProcessData(data, data, size);
}

void TQORPageCipher::ApplyToPageData(std::uint8_t* data, std::size_t size, std::int32_t pageNo,
                                     const std::uint8_t* nonce) const {
    std::uint8_t counter[16] = {};
    if (BlockSize() == 16) {
        // The block index takes the last 4 bytes: a page's data is far below 2^32 blocks.
        QOR_ASSERT(size / 16 < (std::size_t(1) << 32));
        std::memcpy(counter, nonce, kNonceSize);
        QORWriteLE<std::int32_t>(counter + kNonceSize, pageNo);
    } else {
        // The block index takes the last 2 bytes: page data is below 32768 bytes, 4096 blocks.
        QOR_ASSERT(BlockSize() == 8 && size / 8 < (std::size_t(1) << 16));
        // Example for page 5: the little-endian bytes are 05 00 00 00, so counter byte 0 is nonce
        // byte 0 XOR 5, bytes 1 to 5 are nonce bytes, and bytes 6 and 7 stay 0 for the block
        // index.
        std::memcpy(counter, nonce, 6);
        std::uint8_t page[4];
        QORWriteLE<std::int32_t>(page, pageNo);
        for (int i = 0; i < 4; ++i)
            counter[i] ^= page[i];
    }
    ApplyKeyStream(data, size, counter);
}

void TQORPageCipher::EncipherPage(std::uint8_t* page, int pageSize, int headerSize, std::int32_t pageNo) {
    std::uint8_t* data = page + headerSize;
    const auto size = static_cast<std::size_t>(pageSize - headerSize);
    // The CRC covers the plain data, so DecipherPage can check it after undoing the XOR.
    QORWriteLE<std::uint32_t>(page + QORPageHeader::kDataCRC, QORCRC32(data, size));
    page[QORPageHeader::kCipherID] = cipherID_;
    // The nonce is stored first and then read back from the page, so the bytes in the header are
    // the ones that made the key stream.
    RandomBytes(page + QORPageHeader::kCipherNonce, kNonceSize);
    ApplyToPageData(data, size, pageNo, page + QORPageHeader::kCipherNonce);
}

bool TQORPageCipher::DecipherPage(std::uint8_t* page, int pageSize, int headerSize,
                                  std::int32_t pageNo) const {
    // A page naming another cipher is left untouched.
    if (page[QORPageHeader::kCipherID] != cipherID_) return false;
    std::uint8_t* data = page + headerSize;
    const auto size = static_cast<std::size_t>(pageSize - headerSize);
    // On a CRC mismatch the data area stays XORed and so altered; false is the only signal.
    ApplyToPageData(data, size, pageNo, page + QORPageHeader::kCipherNonce);
    return QORCRC32(data, size) == QORReadLE<std::uint32_t>(page + QORPageHeader::kDataCRC);
}

void TQORPageCipher::RandomBytes(std::uint8_t* out, std::size_t size) {
    std::lock_guard lock(keyed_->noncesLock);
    keyed_->nonces.GenerateBlock(out, size);
}

void TQORPageCipher::ApplyToCheckBlock(std::uint8_t* block, std::size_t size) const {
    std::uint8_t nonce[kNonceSize];
    std::memset(nonce, 0xFF, sizeof nonce);
    // With 16-byte blocks the counter is 12 bytes of 0xFF, then a zero index. With 8-byte blocks,
    // 0xFF XOR the little-endian -1 clears bytes 0 to 3, giving 00 00 00 00 FF FF, then the index.
    ApplyToPageData(block, size, -1, nonce);
}
