#pragma once
// Page types, their names (used in messages) and the layout of the 40-byte page header.
#include <cstdint>
#include <string>

enum : std::uint16_t {
    QOR_PAGE_UNKNOWN = 0,
    QOR_PAGE_EMPTY = 1,
    QOR_PAGE_EAM = 2,
    QOR_PAGE_PFS = 3,
    QOR_PAGE_DIRECTORY = 4,
    QOR_PAGE_ACTIVE_SESSIONS = 5,
    QOR_PAGE_TABLE_LIST = 6,
    QOR_PAGE_TABLE_LOCKS = 7,
    QOR_PAGE_TABLE_METADATA = 8,
    QOR_PAGE_TABLE_MOST_UPDATED = 9,
    QOR_PAGE_TABLE_RECORD = 10,
    QOR_PAGE_TABLE_BLOB = 11,
    QOR_PAGE_TABLE_INDEX = 12,
    // Asked for by a caller that accepts a page of any type.
    QOR_PAGE_ANY = 255,
};

// Page header fields: offsets inside a page and their values.
namespace QORPageHeader {
constexpr int kSize = 40;
constexpr int kSignature = 0; // "QORP"
constexpr int kStamp = 4;
constexpr int kType = 8;
constexpr int kNextPage = 10;
constexpr int kDataCRC = 14;
constexpr int kCipherID = 20;
constexpr int kOwner = 22;
constexpr int kReservedMinusOne = 26;
// Enciphered pages only: 8 bytes drawn afresh for every write (see engine/disk/QORPageCipher.h).
constexpr int kCipherNonce = 32;

// Written stamps stay in 0 .. kMaxWrittenStamp; kFreedStamp marks a freed or unreadable page.
constexpr std::int32_t kMaxWrittenStamp = 0x7FFFFFFC;
constexpr std::int32_t kFreedStamp = 0x7FFFFFFF;
// New pages draw their first stamp in 0 .. kMaxInitialStamp.
constexpr std::int32_t kMaxInitialStamp = 0x3FFFFFFE;
} // namespace QORPageHeader

// The name of a page type; a type above 12 fails with 30382.
std::string QORPageTypeName(int pageType);

// Raises "Wrong page type. Found '%s', but wanted: '%s'" with the caller's code.
[[noreturn]] void QORRaiseWrongPageType(int code, int foundType, int wantedType);
