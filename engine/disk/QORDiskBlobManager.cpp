/*
 * Stores the BLOB field values of a disk table. A value goes either as an entry on a shared BLOB
 * page, which is found through the BLOB page index, or into a large BLOB with pages of its own. A
 * record buffer field holds the stored address followed by a reference into descriptors_, a cache
 * of loaded or assigned values whose freed slots are reused through freeReferences_. AssignBlob
 * creates a modified descriptor, and StoreModifiedBlobs later writes it through WriteStored and
 * frees it. ReadBlob and ValueOf load values through ReadStored, and DeleteStored and
 * EmptyTableBlobs free stored pages. Every descriptor must be freed through FreeBlobCache before
 * CheckReleased passes.
 */
#include "engine/disk/QORDiskBlobManager.h"

#include <cstring>

#include "engine/core/QORDataTypes.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORDiskRecordManager.h"
#include "engine/disk/QORLargeBlob.h"
#include "engine/disk/QORSmallBlobPage.h"

namespace {

// Rejects a page that is not a BLOB page with 20153, so a stale or wrong address fails rather than
// having another page's bytes parsed as BLOB entries. The pinned page is returned by value, so the
// pin goes to the caller.
TQORPinnedPage SharedBlobPage(TQORPageManager& pm, int session, std::int32_t pageNo) {
    TQORPinnedPage page(pm, pm.GetPage(session, pageNo, true, QOR_PAGE_TABLE_BLOB));
    if (page->PageType() != QOR_PAGE_TABLE_BLOB)
        throw EQORException(20153,
                            QOR_PAGE_TABLE_BLOB, page->PageType());
    return page;
}

} // namespace

TQORDiskBlobManager::TQORDiskBlobManager(TQORDiskPageManager& pageManager, const TQORFieldDefs& fields)
    : pm_(pageManager), fields_(fields), index_(std::make_unique<TQORBTreeBlobPageIndex>(pageManager)) {}

void TQORDiskBlobManager::CreatePageIndex(int session) {
    index_->Create(session);
}

const TQORFieldDef& TQORDiskBlobManager::BlobField(std::int32_t fieldNo) const {
    const TQORFieldDef& field = fields_.Field(fieldNo);
    if (!QORIsBlobType(field.BaseType)) throw EQORException(20161);
    return field;
}

// In a record buffer the field begins with the encoded address, TQORBlobAddress::kSize bytes long,
// and ReferenceOf reads the 4-byte little-endian reference stored right after it.
TQORBlobAddress TQORDiskBlobManager::AddressOf(const std::uint8_t* recordBuffer, const TQORFieldDef& field) {
    return TQORBlobAddress::Decode(recordBuffer + field.MemoryOffset);
}

void TQORDiskBlobManager::SetAddress(std::uint8_t* recordBuffer, const TQORFieldDef& field,
                                     const TQORBlobAddress& address) {
    address.Encode(recordBuffer + field.MemoryOffset);
}

// A reference of 0 means no descriptor is cached for the field.
std::uint32_t TQORDiskBlobManager::ReferenceOf(const std::uint8_t* recordBuffer, const TQORFieldDef& field) {
    return QORReadLE<std::uint32_t>(recordBuffer + field.MemoryOffset + TQORBlobAddress::kSize);
}

void TQORDiskBlobManager::SetReference(std::uint8_t* recordBuffer, const TQORFieldDef& field,
                                       std::uint32_t reference) {
    QORWriteLE(recordBuffer + field.MemoryOffset + TQORBlobAddress::kSize, reference);
}

// Reuses the most recently freed reference before growing the vector. References are position + 1,
// so 0 never names a descriptor. Example: with references 1, 2 and 3 taken and 2 freed, the next
// call fills position 1 and returns 2.
std::uint32_t TQORDiskBlobManager::NewDescriptor(TQORBlobDescriptor descriptor) {
    auto owned = std::make_unique<TQORBlobDescriptor>(std::move(descriptor));
    if (!freeReferences_.empty()) {
        const std::uint32_t reference = freeReferences_.back();
        freeReferences_.pop_back();
        descriptors_[reference - 1] = std::move(owned);
        return reference;
    }
    descriptors_.push_back(std::move(owned));
    return static_cast<std::uint32_t>(descriptors_.size());
}

TQORBlobDescriptor* TQORDiskBlobManager::Descriptor(std::uint32_t reference) {
    // Returns null for reference 0 or one past the end. A freed reference still in range also
    // gives null, because FreeBlobCache reset its slot.
    if (reference == 0 || reference > descriptors_.size()) return nullptr;
    return descriptors_[reference - 1].get();
}

TQORBlobAddress TQORDiskBlobManager::WriteSmall(int session, const TQORBlobHeader& header,
                                                const std::uint8_t* bytes) {
    // The space an entry takes is its header plus its stored bytes. That length is both the room
    // asked of the index and the amount recorded for the page afterwards.
    const int length = TQORBlobHeader::kSize + static_cast<int>(header.storedSize);
    const std::int32_t withRoom = index_->FindPageWithRoom(session, length);
    // A result of -1 means no indexed page has room, so a new BLOB page is added. For a new page,
    // indexed stays 0 when it is passed to Append.
    TQORPinnedPage page = withRoom == -1 ? TQORPinnedPage(pm_, pm_.AddPage(session, QOR_PAGE_TABLE_BLOB))
                                         : SharedBlobPage(pm_, session, withRoom);
    int indexed = 0;
    if (withRoom != -1 && index_->Find(session, withRoom)) indexed = index_->GetValue(session);
    const std::int16_t slot = TQORSmallBlobPage(page.Get()).Append(header, bytes, indexed);
    index_->AddAmount(session, page->PageNo(), length);
    return {page->PageNo(), slot};
}

TQORBlobAddress TQORDiskBlobManager::WriteStored(int session, const TQORBlobHeader& header,
                                                 const std::uint8_t* bytes) {
    if (QORBlobLayout::IsSmall(header.storedSize, pm_.DataSize())) return WriteSmall(session, header, bytes);
    return {TQORLargeBlob(pm_, session).Write(header, bytes), TQORBlobAddress::kLargeSlot};
}

// Tries both readings of the address and swallows each one's EQORException. The large reading
// holds when the whole page list inspects cleanly; the small reading holds when the page is a BLOB
// page with an entry at the slot.
bool TQORDiskBlobManager::AmbiguousIsLarge(int session, const TQORBlobAddress& address) {
    bool large = false, small = false;
    try {
        TQORLargeBlob(pm_, session).Inspect(address.pageNo);
        large = true;
    } catch (const EQORException&) {
    }
    try {
        TQORPinnedPage page = SharedBlobPage(pm_, session, address.pageNo);
        small = TQORSmallBlobPage(page.Get()).FindEntry(address.slot) != -1;
    } catch (const EQORException&) {
    }
    // Both readings consistent, or neither, is refused with 20305 rather than picking one. Acting
    // on the wrong reading could read or free pages this value does not own.
    if (large == small)
        throw EQORException(20305, address.pageNo,
                            address.slot);
    return large;
}

TQORBlobDescriptor TQORDiskBlobManager::ReadStored(int session, const TQORBlobAddress& address) {
    TQORBlobDescriptor descriptor;
    // Large when the slot is the large marker, or when it is the ambiguous marker and only the
    // large reading checks out.
    const bool large =
        address.slot == TQORBlobAddress::kLargeSlot ||
        (address.slot == TQORBlobAddress::kAmbiguousSlot && AmbiguousIsLarge(session, address));
    if (large) {
        TQORLargeBlob blob(pm_, session);
        const TQORLargeBlob::Pages pages = blob.Inspect(address.pageNo);
        descriptor.blockCount = pages.header.blockCount;
        descriptor.originalSize = pages.header.originalSize;
        descriptor.storedSize = pages.header.storedSize;
        descriptor.bytes = blob.ReadBytes(pages);
        return descriptor;
    }
    TQORPinnedPage page = SharedBlobPage(pm_, session, address.pageNo);
    const TQORSmallBlobPage view(page.Get());
    const int offset = view.FindEntry(address.slot);
    // A missing entry gives 20171.
    if (offset == -1) throw EQORException(20171);
    const TQORBlobHeader header = view.EntryHeader(offset);
    descriptor.blockCount = header.blockCount;
    descriptor.originalSize = header.originalSize;
    descriptor.storedSize = header.storedSize;
    // The bytes are copied into a buffer of their own because the page pin ends on return. A
    // stored size of 0 leaves bytes empty, as the descriptor requires.
    if (header.storedSize > 0) {
        descriptor.bytes = QORAllocateBuffer(static_cast<std::size_t>(header.storedSize));
        std::memcpy(descriptor.bytes.get(), view.EntryBytes(offset),
                    static_cast<std::size_t>(header.storedSize));
    }
    return descriptor;
}

void TQORDiskBlobManager::DeleteSmall(int session, const TQORBlobAddress& address) {
    TQORPinnedPage page = SharedBlobPage(pm_, session, address.pageNo);
    TQORSmallBlobPage view(page.Get());
    // Remove returns the length the entry took. A page left with no entries is removed, and the
    // index is then updated for that page with the freed length.
    const int length = view.Remove(address.slot);
    if (view.EntryCount() == 0) pm_.RemovePage(session, address.pageNo);
    index_->SetOrSubtract(session, address.pageNo, -1, length);
}

void TQORDiskBlobManager::DeleteStored(int session, const TQORBlobAddress& address) {
    // An invalid address, such as a deleted one, is a no-op.
    if (!address.IsValid()) return;
    const bool large =
        address.slot == TQORBlobAddress::kLargeSlot ||
        (address.slot == TQORBlobAddress::kAmbiguousSlot && AmbiguousIsLarge(session, address));
    if (!large) return DeleteSmall(session, address);
    TQORLargeBlob blob(pm_, session);
    // Inspect checks the whole page list before Remove frees any page of it.
    blob.Remove(blob.Inspect(address.pageNo));
}

const TQORBlobDescriptor* TQORDiskBlobManager::ReadBlob(int session, std::uint8_t* recordBuffer,
                                                        std::int32_t fieldNo) {
    const TQORFieldDef& field = BlobField(fieldNo);
    // The order matters: a NULL field gives null before the reference is looked at, then a cached
    // descriptor wins over the stored value.
    if (IsFieldNull(fieldNo, recordBuffer)) return nullptr;
    if (const TQORBlobDescriptor* cached = Descriptor(ReferenceOf(recordBuffer, field))) return cached;
    const TQORBlobAddress address = AddressOf(recordBuffer, field);
    // A non-NULL field without a valid address gives 20291.
    if (!address.IsValid()) throw EQORException(20291);
    const std::uint32_t reference = NewDescriptor(ReadStored(session, address));
    // Writes the new reference into the buffer, so the next call for this field returns the cached
    // descriptor instead of reading the file again.
    SetReference(recordBuffer, field, reference);
    return Descriptor(reference);
}

TQORBlobDescriptor TQORDiskBlobManager::ValueOf(int session, const std::uint8_t* recordBuffer,
                                                std::int32_t fieldNo) {
    const TQORFieldDef& field = BlobField(fieldNo);
    if (IsFieldNull(fieldNo, recordBuffer)) return {};
    // Makes a deep copy of the cached descriptor; the modified flag is not copied and stays false.
    // Nothing is cached when the value is loaded from the file, since the buffer is const here.
    if (const TQORBlobDescriptor* cached = Descriptor(ReferenceOf(recordBuffer, field))) {
        TQORBlobDescriptor copy;
        copy.blockCount = cached->blockCount;
        copy.originalSize = cached->originalSize;
        copy.storedSize = cached->storedSize;
        if (cached->storedSize > 0) {
            copy.bytes = QORAllocateBuffer(static_cast<std::size_t>(cached->storedSize));
            std::memcpy(copy.bytes.get(), cached->bytes.get(), static_cast<std::size_t>(cached->storedSize));
        }
        return copy;
    }
    const TQORBlobAddress address = AddressOf(recordBuffer, field);
    if (!address.IsValid()) throw EQORException(20291);
    return ReadStored(session, address);
}

void TQORDiskBlobManager::AssignBlob(std::uint8_t* recordBuffer, std::int32_t fieldNo,
                                     std::int32_t blockCount, std::int64_t originalSize,
                                     const std::uint8_t* bytes, std::int64_t storedSize) {
    const TQORFieldDef& field = BlobField(fieldNo);
    // Negative sizes or block counts give 20248. bytes must point to storedSize readable bytes
    // whenever storedSize > 0.
    if (storedSize < 0 || originalSize < 0 || blockCount < 0)
        throw EQORException(20248);
    TQORBlobDescriptor descriptor;
    descriptor.blockCount = blockCount;
    descriptor.originalSize = originalSize;
    descriptor.storedSize = storedSize;
    descriptor.modified = true;
    if (storedSize > 0) {
        descriptor.bytes = QORAllocateBuffer(static_cast<std::size_t>(storedSize));
        std::memcpy(descriptor.bytes.get(), bytes, static_cast<std::size_t>(storedSize));
    }
    // An existing descriptor is overwritten in place, so the reference already in the buffer stays
    // valid.
    if (TQORBlobDescriptor* existing = Descriptor(ReferenceOf(recordBuffer, field)))
        *existing = std::move(descriptor);
    else
        SetReference(recordBuffer, field, NewDescriptor(std::move(descriptor)));
    // Either size being 0 makes the field NULL. For example, originalSize 100 with storedSize 0 is
    // NULL.
    SetFieldNull(originalSize == 0 || storedSize == 0, fieldNo, recordBuffer);
}

void TQORDiskBlobManager::StoreModifiedBlobs(int session, std::uint8_t* recordBuffer,
                                             std::vector<TQORBlobAddress>& oldAddresses,
                                             std::vector<TQORBlobAddress>& newAddresses) {
    for (std::int32_t fieldNo = 0; fieldNo < fields_.Count(); ++fieldNo) {
        const TQORFieldDef& field = fields_.Field(fieldNo);
        if (!QORIsBlobType(field.BaseType)) continue;
        TQORBlobDescriptor* descriptor = Descriptor(ReferenceOf(recordBuffer, field));
        // Only fields with a modified descriptor are written. Unloaded and merely read values keep
        // their address untouched.
        if (!descriptor || !descriptor->modified) continue;
        const TQORBlobAddress old = AddressOf(recordBuffer, field);
        // The replaced address is recorded before it is overwritten, so the caller can still
        // delete the old value.
        if (old.IsValid()) oldAddresses.push_back(old);
        TQORBlobAddress address = TQORBlobAddress::Deleted();
        // A value with either size 0 is not written: the field gets the Deleted address and
        // becomes NULL.
        if (descriptor->originalSize > 0 && descriptor->storedSize > 0) {
            address = WriteStored(
                session, {0, descriptor->blockCount, descriptor->storedSize, descriptor->originalSize},
                descriptor->bytes.get());
            newAddresses.push_back(address);
        }
        SetAddress(recordBuffer, field, address);
        SetFieldNull(!address.IsValid(), fieldNo, recordBuffer);
        // Passes alsoModified = true so the now-written descriptor is released and its reference
        // reset to 0.
        FreeBlobCache(recordBuffer, fieldNo, true);
    }
}

std::vector<TQORBlobAddress> TQORDiskBlobManager::StoredAddresses(const std::uint8_t* recordBuffer) const {
    std::vector<TQORBlobAddress> addresses;
    for (std::int32_t fieldNo = 0; fieldNo < fields_.Count(); ++fieldNo) {
        const TQORFieldDef& field = fields_.Field(fieldNo);
        // NULL fields are skipped even when their address bytes would decode as valid.
        if (!QORIsBlobType(field.BaseType) || IsFieldNull(fieldNo, recordBuffer)) continue;
        const TQORBlobAddress address = AddressOf(recordBuffer, field);
        if (address.IsValid()) addresses.push_back(address);
    }
    return addresses;
}

void TQORDiskBlobManager::FreeBlobCache(std::uint8_t* recordBuffer, std::int32_t fieldNo, bool alsoModified) {
    const TQORFieldDef& field = BlobField(fieldNo);
    const std::uint32_t reference = ReferenceOf(recordBuffer, field);
    TQORBlobDescriptor* descriptor = Descriptor(reference);
    // A modified descriptor is kept unless alsoModified is set, so an assignment not yet stored
    // survives a plain cache flush.
    if (!descriptor || (descriptor->modified && !alsoModified)) return;
    descriptors_[reference - 1].reset();
    freeReferences_.push_back(reference);
    SetReference(recordBuffer, field, 0);
}

void TQORDiskBlobManager::FreeRecordBlobCache(std::uint8_t* recordBuffer, bool alsoModified) {
    for (std::int32_t fieldNo = 0; fieldNo < fields_.Count(); ++fieldNo)
        if (QORIsBlobType(fields_.Field(fieldNo).BaseType))
            FreeBlobCache(recordBuffer, fieldNo, alsoModified);
}

void TQORDiskBlobManager::EmptyTableBlobs(int session, TQORDiskRecordManager& records) {
    // Large BLOBs are found through the records; shared pages all go through the index at once
    // rather than entry by entry.
    TQORBuffer buffer = QORAllocateBuffer(static_cast<std::size_t>(records.RecordBufferSize()), true);
    TQORRecordRequest request;
    request.Mode = grmNext;
    request.BeforeFirst = true;
    request.RecordBuffer = buffer.get();
    // Scans every record from before the first. Only large values are removed here; entries on
    // shared pages are left, because all shared pages go below in one pass.
    for (records.GetRecord(session, request); request.Result == grrFound; records.GetRecord(session, request))
        for (const TQORBlobAddress& address : StoredAddresses(buffer.get()))
            if (address.slot == TQORBlobAddress::kLargeSlot ||
                (address.slot == TQORBlobAddress::kAmbiguousSlot && AmbiguousIsLarge(session, address))) {
                TQORLargeBlob blob(pm_, session);
                blob.Remove(blob.Inspect(address.pageNo));
            }
    // Collects every indexed page number before removing any, so the index is not walked while its
    // pages are being freed. The index is cleared afterwards.
    std::vector<std::int32_t> shared;
    if (index_->GotoFirst(session)) do
            shared.push_back(index_->CurrentPage(session));
        while (index_->Next(session));
    for (const std::int32_t pageNo : shared)
        pm_.RemovePage(session, pageNo);
    index_->Clear(session);
}

std::size_t TQORDiskBlobManager::LiveDescriptors() const {
    // Freed slots stay in the vector, so the live count is the vector size minus the free list
    // size.
    return descriptors_.size() - freeReferences_.size();
}

void TQORDiskBlobManager::CheckReleased() const {
    // 20150 while any descriptor is still held in the cache.
    if (LiveDescriptors() != 0) throw EQORException(20150);
}
