#pragma once
// The key order of a table index in a file opened by the explorer: the engine's record key
// description, over the table's records read from the file by the engine's record manager.
// Two keys that tie on a truncated part are ordered by the full values of the records their
// entries name; a record that cannot be read there is remembered and the keys count as tied, so
// that a tree check goes on past it and reports it with the rest.
#include <cstdint>
#include <memory>
#include <set>

#include "engine/btree/QORRecordKeyRef.h"
#include "engine/disk/QORDiskRecordManager.h"
#include "engine/disk/QORDiskTableFiles.h"

class TQORIndexDef;

class TQORStoredIndexKeyRef : public TQORBTreeKeyRef {
public:
    // Fails with 20295 or 20043 for an index the fields cannot describe, 20174 for records that
    // do not fit a page. metadata must outlive the object.
    TQORStoredIndexKeyRef(TQORDiskPageManager& pageManager, const TQORTableMetadata& metadata,
                          const TQORIndexDef& index, std::int32_t objectID, std::int64_t recordCount);

    int CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2, int parts,
                    bool& truncatedTie) const override {
        return keys_->CompareKeys(key1, key2, parts, truncatedTie);
    }
    int ResolveTruncatedTie(const TQORBTreeSearchKey& search, const std::uint8_t* entryKey,
                            const std::uint8_t* entryRecordID) const override;

    const TQORRecordKeyRef& Keys() const { return *keys_; }
    // Reads the record a record ID names into a record buffer; false when the table has no such
    // record or its page cannot be read.
    bool ReadRecord(const TQORRecordID& recordID, std::uint8_t* buffer) const;
    // The records ties needed but could not be read.
    const std::set<TQORRecordID>& Unreadable() const { return unreadable_; }

private:
    TQORStoredIndexKeyRef(std::unique_ptr<TQORRecordKeyRef> keys, TQORDiskPageManager& pageManager,
                          const TQORTableMetadata& metadata, std::int32_t objectID, std::int64_t recordCount);

    std::unique_ptr<TQORRecordKeyRef> keys_;
    // Reading moves the manager's work buffer; reads never change the file.
    mutable TQORDiskRecordManager records_;
    mutable std::set<TQORRecordID> unreadable_;
};
