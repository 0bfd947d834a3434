#pragma once
// The key description of the page indexes: a single key part, a page number stored as a signed
// 32-bit integer, and a 16-bit unsigned value per page. Keys are unique.
#include "engine/btree/QORBTreeKeyRef.h"

class TQORPageKeyRef : public TQORBTreeKeyRef {
public:
    static constexpr int kKeySize = 4;
    static constexpr int kValueSize = 2;

    TQORPageKeyRef() : TQORBTreeKeyRef(kKeySize, kValueSize, 1) {}

    bool ValuesAreRecordIDs() const override { return false; }
    int CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2, int parts,
                    bool& truncatedTie) const override;
};
