#pragma once
// The cipher of a password-protected database: one keyed block cipher of the catalogue run in
// counter mode, so that enciphering keeps the length of what it enciphers.
//
// Format of an enciphered page (every page of an encrypted file but the free-space maps, the
// pages of direct internal files and pages never written):
//   header offset 14  the CRC-32 of the plain data area;
//   header offset 20  the cipher number;
//   header offset 32  8 bytes drawn at random for every write of the page (the write nonce);
//   data area         the plain data XOR the key stream of the page's counter block.
// The counter block, one cipher block that the key stream enciphers and then counts up as a
// big-endian number for each further block:
//   16-byte blocks (Rijndael, Twofish, Square): nonce (8) | page number (4, little-endian) |
//                  block index (4, big-endian, from 0);
//   8-byte blocks (DES, Triple DES, Blowfish): nonce bytes 0..5, the first 4 of them XOR the page
//                  number (little-endian) | block index (2, big-endian).
// Either way a page's bytes decipher only at their own page number.
// A key stream is used again only when one page draws the same nonce twice (16-byte blocks) or
// two page writes draw the same 6 bytes (8-byte blocks); the page number and the stamp would not
// do alone, as a rolled-back commit or a reused page number writes the same stamp again. The
// 8-byte block ciphers carry the birthday limit of their block size: some 2^24 page writes under
// one password make a repeat likely, so they are for old files, not for new large ones.
// The password check block in header part 2 is enciphered as the data of page -1 with the nonce
// of all one bits, which no page uses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/disk/QORCipherCatalogue.h"

class TQORPageCipher {
public:
    // Keyed with the hash of the password that the cipher's entry names (30455 for a number
    // outside the catalogue). The digest is wiped once the key schedule is made.
    TQORPageCipher(int cipherID, std::string_view password);
    // Keyed with the bytes given (a length the cipher takes), for known-answer checks.
    static std::unique_ptr<TQORPageCipher> WithKey(int cipherID, const std::uint8_t* key,
                                                   std::size_t keySize);
    // Wipes the key schedule.
    ~TQORPageCipher();
    TQORPageCipher(const TQORPageCipher&) = delete;
    TQORPageCipher& operator=(const TQORPageCipher&) = delete;

    std::uint8_t CipherID() const { return cipherID_; }
    int BlockSize() const;

    // XORs into data the key stream that starts at the counter block (BlockSize() bytes):
    // enciphers plain text and deciphers cipher text alike.
    void ApplyKeyStream(std::uint8_t* data, std::size_t size, const std::uint8_t* counterBlock) const;
    // The same with the counter block of a page's data area (see above).
    void ApplyToPageData(std::uint8_t* data, std::size_t size, std::int32_t pageNo,
                         const std::uint8_t* nonce) const;

    // Stores the cipher number, the data's CRC and a fresh nonce in the header of a whole page
    // buffer, then enciphers its data area in place.
    void EncipherPage(std::uint8_t* page, int pageSize, int headerSize, std::int32_t pageNo);
    // Deciphers the data area of a whole page buffer in place; false when the page names another
    // cipher or the deciphered data does not match its CRC.
    bool DecipherPage(std::uint8_t* page, int pageSize, int headerSize, std::int32_t pageNo) const;

    // Bytes from the generator the nonces come from (seeded by the operating system).
    void RandomBytes(std::uint8_t* out, std::size_t size);

    // The password check block of header part 2, enciphered or deciphered in place.
    void ApplyToCheckBlock(std::uint8_t* block, std::size_t size) const;

    // The digest of the password under the hash (16 or 32 bytes into digest), for the key-hash
    // checks; returns its length.
    static std::size_t KeyHash(TQORKeyHash hash, std::string_view password, std::uint8_t (&digest)[32]);

private:
    struct TKeyed;
    TQORPageCipher(int cipherID, const std::uint8_t* key, std::size_t keySize);

    std::uint8_t cipherID_;
    std::unique_ptr<TKeyed> keyed_;
};
