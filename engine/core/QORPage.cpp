/*
 * Allocates page buffers through the engine allocator, reads and writes header fields inside them,
 * and keeps per-session version stamps in a vector indexed by session number plus two.
 */
#include "engine/core/QORPage.h"

#include <cstring>

#include "engine/core/QORException.h"

TQORPage::TQORPage(TQORPageManager* manager, std::int32_t pageNo, int pageSize, int headerSize,
                   TContent content)
    : manager_(manager), pageNo_(pageNo), pageSize_(pageSize), headerSize_(headerSize),
      buffer_(QORAllocateBuffer(static_cast<std::size_t>(pageSize), content == Initialised)) {
    // Initialised pages come zero-filled from calloc and then get a header; ReadFollows pages keep
    // whatever malloc returned.
    if (content == Initialised) InitHeader();
}

void TQORPage::InitHeader() {
    // Page managers with no header, or a header shorter than the standard one, get nothing
    // written.
    if (headerSize_ < QORPageHeader::kSize) return;
    std::uint8_t* b = buffer_.get();
    std::memset(b, 0, QORPageHeader::kSize);
    std::memcpy(b + QORPageHeader::kSignature, "QORP", 4);
    QORWriteLE<std::int32_t>(b + QORPageHeader::kNextPage, -1);
    QORWriteLE<std::int32_t>(b + QORPageHeader::kOwner, -1);
    QORWriteLE<std::int32_t>(b + QORPageHeader::kReservedMinusOne, -1);
}

void TQORPage::Resize(int newSize) {
    if (!buffer_) throw EQORException(20038);
    if (newSize < pageSize_) throw EQORException(20039);
    auto* grown =
        TQORMemoryManager::Instance().Reallocate(buffer_.release(), static_cast<std::size_t>(newSize));
    buffer_.reset(static_cast<std::uint8_t*>(grown));
    // Reallocate keeps the bytes up to the old size; the added tail is zeroed so that it reads as
    // zero.
    std::memset(buffer_.get() + pageSize_, 0, static_cast<std::size_t>(newSize - pageSize_));
    pageSize_ = newSize;
}

void TQORPage::AdvanceStamp() {
    const std::int32_t stamp = Stamp();
    // A negative stamp, or one at the largest written value, restarts at 0; any other stamp goes
    // up by one.
    SetStamp(stamp >= QORPageHeader::kMaxWrittenStamp || stamp < 0 ? 0 : stamp + 1);
}

bool TQORPage::SessionVersion(int session, std::int32_t& version) const {
    const auto index = static_cast<std::size_t>(session + 2);
    // Sessions from -2 upward map to slots 0 upward. A session below -2, beyond the vector, or
    // never set reports false and leaves version untouched.
    if (session < -2 || index >= sessionVersions_.size() || !sessionVersions_[index].valid) return false;
    version = sessionVersions_[index].version;
    return true;
}

void TQORPage::SetSessionVersion(int session, std::int32_t version) {
    if (session < -2) return;
    const auto index = static_cast<std::size_t>(session + 2);
    // The vector grows just enough to reach the slot, and any slots in between stay invalid.
    if (index >= sessionVersions_.size()) sessionVersions_.resize(index + 1);
    sessionVersions_[index] = {version, true};
}
