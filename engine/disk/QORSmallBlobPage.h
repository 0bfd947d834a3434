#pragma once
// The view of a BLOB page shared by small BLOBs (type 11). Its data area starts with a uint16
// entry count; the entries follow from offset 2 without gaps, each a 22-byte BLOB header
// (carrying the entry's slot identifier) and then its stored bytes. Removing an entry moves the
// later ones down, so slot identifiers, not positions, name the BLOBs.
//
// The page comes from the file: the walk over the entries checks every header against the data
// area and fails with 20300 on a damaged page instead of reading beyond it.
#include <cstdint>

#include "engine/disk/QORBlobHeader.h"
#include "engine/core/QORPage.h"

class TQORSmallBlobPage : public TQORPageController {
public:
    static constexpr int kEntriesOffset = 2;

    explicit TQORSmallBlobPage(TQORPage* page) : TQORPageController(page) {}

    int EntryCount() const;
    // Bytes of the data area in use: the count and every entry.
    int UsedBytes() const;
    // The data offset of the entry with that slot identifier, -1 when there is none.
    int FindEntry(std::int16_t slot) const;
    // The header of the entry at a data offset returned by FindEntry, and its stored bytes.
    TQORBlobHeader EntryHeader(int offset) const;
    const std::uint8_t* EntryBytes(int offset) const {
        return page_->Data() + offset + TQORBlobHeader::kSize;
    }

    // Appends an entry for the stored bytes under a free slot identifier and returns it.
    // indexedSize is what the BLOB page index believes the page uses (for the message of 20290).
    std::int16_t Append(const TQORBlobHeader& header, const std::uint8_t* bytes, int indexedSize);
    // Removes the entry and returns its length (header + stored bytes); 20171 when missing.
    int Remove(std::int16_t slot);

private:
    // Calls f(offset, header) for each entry in order until it returns true; checks each entry.
    template <typename F> int Walk(F f) const;
    [[noreturn]] void Damaged(int offset) const;
};
