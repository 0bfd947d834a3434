#pragma once
// The key description a B-tree is generic over. The tree never interprets key bytes itself: it
// stores fixed-size keys and asks its key description to order them.
//
// A leaf entry is a key followed by a value of ValueSize() bytes; a node entry is a key followed
// by a 4-byte child page number. Entries with equal keys are ordered by their value read as a
// record ID (a signed 32-bit number, then a signed 16-bit number), so a search that names a
// record ID finds exactly one entry.
//
// Keys may hold truncated parts (a prefix of a longer value). Two keys whose truncated parts tie
// may still belong to different full values; a description whose keys can tie that way says so
// through CompareKeys and orders the full values in ResolveTruncatedTie, typically by reading the
// records named by the record IDs. The record index plugs its record key layout in here.
#include <cstdint>

// Size of a record ID value and of a node's child page number.
constexpr int QOR_RECORD_ID_SIZE = 6;
constexpr int QOR_BTREE_CHILD_SIZE = 4;

// Orders two 6-byte record IDs: the signed 32-bit part first, then the signed 16-bit part.
int QORCompareRecordIDs(const std::uint8_t* id1, const std::uint8_t* id2);

// What a search looks for.
struct TQORBTreeSearchKey {
    const std::uint8_t* key = nullptr; // KeySize() bytes in the stored layout
    int parts = 0;                     // leading key parts that take part in comparisons
    // The record ID of the wanted entry; null when any entry with an equal key will do.
    const std::uint8_t* recordID = nullptr;
    // Ask the key description to order truncated ties by the full values.
    bool resolveTruncation = false;
    // Whatever the key description needs to resolve a tie for this key (for example its full,
    // untruncated key); null when the description has to find it from recordID.
    const void* context = nullptr;
};

class TQORBTreeKeyRef {
public:
    TQORBTreeKeyRef(int keySize, int valueSize, int partCount)
        : keySize_(keySize), valueSize_(valueSize), partCount_(partCount), compareCount_(partCount) {}
    virtual ~TQORBTreeKeyRef() = default;

    int KeySize() const { return keySize_; }
    // Bytes behind the key in a leaf entry.
    int ValueSize() const { return valueSize_; }
    int PartCount() const { return partCount_; }
    // Parts that whole-key comparisons use; normally all of them.
    int CompareCount() const { return compareCount_; }
    void SetCompareCount(int count) { compareCount_ = count; }

    // True when leaf values are record IDs that order entries with equal keys; false for trees
    // whose keys are unique and whose values are plain data.
    virtual bool ValuesAreRecordIDs() const { return true; }

    // Compares two stored keys over their first `parts` parts: negative, 0 or positive.
    // A non-zero result is the order of the full values. truncatedTie is set when the result is
    // 0 because a truncated part's stored prefixes cannot order the full values, which may
    // still differ either way.
    virtual int CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2, int parts,
                            bool& truncatedTie) const = 0;

    // Orders the full value behind `search` against that of the entry (its key and its record
    // ID) after their keys tied on a truncated part. 0 when the full values are equal too.
    virtual int ResolveTruncatedTie(const TQORBTreeSearchKey& search, const std::uint8_t* entryKey,
                                    const std::uint8_t* entryRecordID) const {
        return 0;
    }

private:
    int keySize_;
    int valueSize_;
    int partCount_;
    int compareCount_;
};
