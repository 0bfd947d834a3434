#pragma once
// The cipher numbers a database file names in its header and on each enciphered page: which block
// cipher enciphers the pages and which hash turns the password into the key.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

enum class TQORKeyHash : std::uint8_t { RIPEMD128, RIPEMD256 };
enum class TQORBlockCipher : std::uint8_t { Rijndael, DES, TripleDES, Blowfish, Twofish, Square };

struct TQORCipherEntry {
    std::uint8_t cipherID;
    TQORBlockCipher cipher;
    TQORKeyHash keyHash;
    std::string_view name;
};

// Indexed by cipher number. The key is the whole digest, except for DES, which takes the first 8
// bytes of its 16, and Triple DES, whose 16 bytes are its two keys (first, second, first again).
inline constexpr TQORCipherEntry kQORCipherCatalogue[] = {
    {0, TQORBlockCipher::Rijndael, TQORKeyHash::RIPEMD128, "Rijndael (AES) with RIPEMD-128"},
    {1, TQORBlockCipher::Rijndael, TQORKeyHash::RIPEMD256, "Rijndael (AES) with RIPEMD-256"},
    {2, TQORBlockCipher::DES, TQORKeyHash::RIPEMD128, "DES with RIPEMD-128"},
    {3, TQORBlockCipher::TripleDES, TQORKeyHash::RIPEMD128, "Triple DES with RIPEMD-128"},
    {4, TQORBlockCipher::Blowfish, TQORKeyHash::RIPEMD256, "Blowfish with RIPEMD-256"},
    {5, TQORBlockCipher::Twofish, TQORKeyHash::RIPEMD128, "Twofish with RIPEMD-128"},
    {6, TQORBlockCipher::Twofish, TQORKeyHash::RIPEMD256, "Twofish with RIPEMD-256"},
    {7, TQORBlockCipher::Square, TQORKeyHash::RIPEMD128, "Square with RIPEMD-128"},
};
inline constexpr int kQORCipherCount = static_cast<int>(std::size(kQORCipherCatalogue));

// The entry of a cipher number; 30455 for a number that names none.
const TQORCipherEntry& QORCipherEntry(int cipherID);

// Overwrites memory that held a secret, in a way the compiler may not leave out.
void QORWipe(void* data, std::size_t size);

// What a database file is opened or created with: its password (empty for none) and, for a new
// file, the cipher number. The text is wiped when the record goes.
struct TQORDatabasePassword {
    std::string password;
    std::uint8_t cipherID = 0;

    ~TQORDatabasePassword();
};
