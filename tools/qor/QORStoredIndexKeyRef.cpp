/*
 * Gives the tree check the key order of a table index, backed by the table's records in the file.
 * The public constructor builds the engine's record key description with a reader lambda and
 * passes it to the private constructor. The private constructor sizes the base from that
 * description and opens a disk record manager over the table's record pages. Key comparisons go
 * straight to the description. A truncated tie is settled by reading the records the entries name,
 * and any record that cannot be read ends up in the unreadable set.
 */
#include "tools/qor/QORStoredIndexKeyRef.h"

#include <utility>

#include "engine/core/QORException.h"

TQORStoredIndexKeyRef::TQORStoredIndexKeyRef(TQORDiskPageManager& pageManager,
                                             const TQORTableMetadata& metadata, const TQORIndexDef& index,
                                             std::int32_t objectID, std::int64_t recordCount)
    // The reader is called only once the object is built.
    : TQORStoredIndexKeyRef(
          std::make_unique<TQORRecordKeyRef>(metadata.fields, index,
                                             [this](int, const TQORRecordID& id, std::uint8_t* buffer) {
                                                 // A failed read adds the record ID to the set the
                                                 // tree check lists later, then tells the key
                                                 // description that the record is missing.
                                                 if (ReadRecord(id, buffer)) return true;
                                                 unreadable_.insert(id);
                                                 return false;
                                             }),
          pageManager, metadata, objectID, recordCount) {}

TQORStoredIndexKeyRef::TQORStoredIndexKeyRef(std::unique_ptr<TQORRecordKeyRef> keys,
                                             TQORDiskPageManager& pageManager,
                                             const TQORTableMetadata& metadata, std::int32_t objectID,
                                             std::int64_t recordCount)
    : TQORBTreeKeyRef(keys->KeySize(), keys->ValueSize(), keys->PartCount()), keys_(std::move(keys)),
      records_(pageManager, metadata.fields, objectID) {
    // The record size, the page index root and the record count must all be set before ReadRecord
    // can run; they are set here, before the reader lambda can be called.
    records_.SetRecordSize();
    records_.OpenPageIndex(metadata.recordPageIndexRoot);
    records_.SetCounters(recordCount, 0);
}

bool TQORStoredIndexKeyRef::ReadRecord(const TQORRecordID& recordID, std::uint8_t* buffer) const {
    TQORRecordRequest request;
    request.Mode = grmCurrent;
    request.RecordID = recordID;
    request.RecordBuffer = buffer;
    try {
        // A thrown engine error, such as a page that cannot be read, becomes false instead of
        // leaving this method.
        records_.GetRecord(QOR_SYSTEM_SESSION, request);
    } catch (const EQORException&) {
        return false;
    }
    return request.Result == grrFound;
}

int TQORStoredIndexKeyRef::ResolveTruncatedTie(const TQORBTreeSearchKey& search, const std::uint8_t* entryKey,
                                               const std::uint8_t* entryRecordID) const {
    try {
        // The key description can throw when its reader returns false, so the catch below keeps
        // one bad record from ending the whole check.
        return keys_->ResolveTruncatedTie(search, entryKey, entryRecordID);
    } catch (const EQORException&) {
        return 0; // the reader has noted the record
    }
}
