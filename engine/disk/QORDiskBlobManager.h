#pragma once
// The BLOB values of a disk table. A stored record keeps a 6-byte BLOB address per BLOB field;
// in a record buffer the field's 10 bytes are that address and a 4-byte reference to a cache
// descriptor {block count, original size, modified flag, stored bytes} once the value has been
// loaded or assigned. Stored BLOBs whose image (+ 24) is smaller than the page data size share
// BLOB pages found through the BLOB page index; larger ones get pages of their own.
//
// Deleting a stored BLOB is certain of what it frees: a large BLOB is freed only after its whole
// page list checked out, and an address with the ambiguous slot 255 is deleted one way only when
// exactly one reading of it is consistent (20305 otherwise).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/btree/QORBTreeBlobPageIndex.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/disk/QORBlobHeader.h"

class TQORDiskPageManager;
class TQORDiskRecordManager;

struct TQORBlobDescriptor {
    std::int32_t blockCount = 0;
    std::int64_t originalSize = 0;
    std::int64_t storedSize = 0;
    bool modified = false;
    TQORBuffer bytes; // storedSize bytes, none when 0
};

class TQORDiskBlobManager {
public:
    TQORDiskBlobManager(TQORDiskPageManager& pageManager, const TQORFieldDefs& fields);

    // The BLOB page index: a new one, or an existing one by its root page.
    void CreatePageIndex(int session);
    void OpenPageIndex(std::int32_t rootPageNo) { index_->SetRootPageNo(rootPageNo); }
    std::int32_t PageIndexRoot() const { return index_->RootPageNo(); }
    TQORBTreeBlobPageIndex& PageIndex() { return *index_; }

    // Stored BLOBs by address.
    TQORBlobAddress WriteStored(int session, const TQORBlobHeader& header, const std::uint8_t* bytes);
    // The header and stored bytes; 20301 / 20300 / 20171 when they cannot be read.
    TQORBlobDescriptor ReadStored(int session, const TQORBlobAddress& address);
    void DeleteStored(int session, const TQORBlobAddress& address);

    // The descriptor of a field of a record buffer, loaded from its address when needed; null
    // for a NULL field.
    const TQORBlobDescriptor* ReadBlob(int session, std::uint8_t* recordBuffer, std::int32_t fieldNo);
    // A copy of a field's value, from its descriptor or else from the file, leaving the buffer
    // as it is; an empty descriptor for a NULL field.
    TQORBlobDescriptor ValueOf(int session, const std::uint8_t* recordBuffer, std::int32_t fieldNo);
    // A new modified value; an original size of 0 makes the field NULL.
    void AssignBlob(std::uint8_t* recordBuffer, std::int32_t fieldNo, std::int32_t blockCount,
                    std::int64_t originalSize, const std::uint8_t* bytes, std::int64_t storedSize);
    // On post: every modified field's new value is written and its address put into the buffer.
    // The replaced addresses are appended to oldAddresses and the new ones to newAddresses: the
    // caller deletes the old values once the record is written, or the new ones when it fails.
    void StoreModifiedBlobs(int session, std::uint8_t* recordBuffer,
                            std::vector<TQORBlobAddress>& oldAddresses,
                            std::vector<TQORBlobAddress>& newAddresses);
    // The addresses of every stored value of a record buffer.
    std::vector<TQORBlobAddress> StoredAddresses(const std::uint8_t* recordBuffer) const;
    void FreeBlobCache(std::uint8_t* recordBuffer, std::int32_t fieldNo, bool alsoModified);
    void FreeRecordBlobCache(std::uint8_t* recordBuffer, bool alsoModified);
    // Deletes the BLOBs of every record of the table and clears the BLOB page index.
    void EmptyTableBlobs(int session, TQORDiskRecordManager& records);
    // 20150 while descriptors are live.
    void CheckReleased() const;
    std::size_t LiveDescriptors() const;

private:
    const TQORFieldDef& BlobField(std::int32_t fieldNo) const;
    static TQORBlobAddress AddressOf(const std::uint8_t* recordBuffer, const TQORFieldDef& field);
    static void SetAddress(std::uint8_t* recordBuffer, const TQORFieldDef& field,
                           const TQORBlobAddress& address);
    static std::uint32_t ReferenceOf(const std::uint8_t* recordBuffer, const TQORFieldDef& field);
    static void SetReference(std::uint8_t* recordBuffer, const TQORFieldDef& field, std::uint32_t reference);
    std::uint32_t NewDescriptor(TQORBlobDescriptor descriptor);
    TQORBlobDescriptor* Descriptor(std::uint32_t reference);
    TQORBlobAddress WriteSmall(int session, const TQORBlobHeader& header, const std::uint8_t* bytes);
    void DeleteSmall(int session, const TQORBlobAddress& address);
    // The reading of an ambiguous address that is consistent: true large, false small.
    bool AmbiguousIsLarge(int session, const TQORBlobAddress& address);

    TQORDiskPageManager& pm_;
    const TQORFieldDefs& fields_;
    std::unique_ptr<TQORBTreeBlobPageIndex> index_;
    std::vector<std::unique_ptr<TQORBlobDescriptor>> descriptors_; // reference = position + 1
    std::vector<std::uint32_t> freeReferences_;
};
