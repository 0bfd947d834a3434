/*
 * Holds the table list's entries in memory and rewrites its transacted file as a whole after every
 * change. Read fills the entries from the file content. Find finds a name by comparing upper-cased
 * forms, and Add, Remove and Rename each change one entry and call Write in the given session.
 * Each 272-byte record holds a length byte and the name bytes in its first 256 bytes, then four
 * little-endian int32 fields at offsets 256, 260, 264 and 268.
 */
#include "engine/disk/QORTableList.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPageTypes.h"
#include "platform/os/QORCaseMapping.h"

namespace {
// One length byte plus 255 name bytes, so the integer fields start at offset 256.
constexpr int kNameField = 256;

void CheckName(std::string_view name) {
    // A longer name would not fit in the length byte or the 255-byte name area.
    if (name.size() > TQORTableList::kMaxNameLength) throw EQORException(20237);
}
} // namespace

TQORTableList::TQORTableList(TQORPageManager& pageManager) : file_(pageManager, QOR_PAGE_TABLE_LIST) {}

void TQORTableList::CreateFile(int session) {
    file_.CreateFile(session);
    entries_.clear();
}

void TQORTableList::OpenFile(std::int32_t firstPageNo) {
    // A second open is refused rather than switching files while one is open.
    if (file_.IsOpen()) throw EQORException(30393);
    file_.OpenFile(firstPageNo);
}

void TQORTableList::CloseFile() {
    file_.CloseFile();
    entries_.clear();
}

void TQORTableList::Read(int session, bool validate) {
    const TQORCodecBuffer content = file_.ReadContent(session, validate);
    const std::size_t size = content.Size();
    if (size % kEntrySize != 0) throw EQORException(20237);
    // The entries are built in a local vector, so a read that throws leaves entries_ as they were.
    std::vector<TQORTableListEntry> entries;
    for (std::size_t at = 0; at < size; at += kEntrySize) {
        const std::uint8_t* p = content.Data() + at;
        TQORTableListEntry entry;
        // The length byte limits the copy; any bytes after the name inside the 255-byte area are
        // ignored.
        entry.name.assign(reinterpret_cast<const char*>(p + 1), p[0]);
        entry.objectID = QORReadLE<std::int32_t>(p + 256);
        entry.metadataPageNo = QORReadLE<std::int32_t>(p + 260);
        entry.mostUpdatedPageNo = QORReadLE<std::int32_t>(p + 264);
        entry.locksPageNo = QORReadLE<std::int32_t>(p + 268);
        entries.push_back(std::move(entry));
    }
    entries_ = std::move(entries);
}

void TQORTableList::Write(int session) {
    const auto size = static_cast<std::int32_t>(entries_.size() * kEntrySize);
    // An empty list allocates nothing and writes zero bytes.
    TQORBuffer bytes = size ? QORAllocateBuffer(static_cast<std::size_t>(size), true) : nullptr;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint8_t* p = bytes.get() + i * kEntrySize;
        const TQORTableListEntry& entry = entries_[i];
        // The length fits in one byte because Add and Rename check names against 255, and names
        // that were read came from a length byte.
        p[0] = static_cast<std::uint8_t>(entry.name.size());
        std::memcpy(p + 1, entry.name.data(), entry.name.size());
        QORWriteLE(p + kNameField, entry.objectID);
        QORWriteLE(p + 260, entry.metadataPageNo);
        QORWriteLE(p + 264, entry.mostUpdatedPageNo);
        QORWriteLE(p + 268, entry.locksPageNo);
    }
    file_.WriteFile(session, bytes.get(), 0, 0, size);
}

std::vector<TQORTableListEntry>::iterator TQORTableList::Locate(std::string_view name) {
    // The searched name is upper-cased once, but every listed name is upper-cased again on each
    // call, so a lookup is linear in the entry count.
    const std::string upper = TQORCaseMapping::Upper(name);
    return std::find_if(entries_.begin(), entries_.end(), [&](const TQORTableListEntry& entry) {
        return TQORCaseMapping::Upper(entry.name) == upper;
    });
}

const TQORTableListEntry* TQORTableList::Find(std::string_view name) const {
    // Locate only searches; the const_cast lets the const Find reuse it.
    const auto it = const_cast<TQORTableList*>(this)->Locate(name);
    return it == entries_.end() ? nullptr : &*it;
}

void TQORTableList::Add(int session, const TQORTableListEntry& entry) {
    CheckName(entry.name);
    // The duplicate test ignores case, so "Orders" and "ORDERS" cannot both be listed.
    if (Locate(entry.name) != entries_.end())
        throw EQORException(30395, entry.name);
    entries_.push_back(entry);
    Write(session);
}

void TQORTableList::Remove(int session, std::string_view name) {
    const auto it = Locate(name);
    if (it == entries_.end()) throw EQORException(30405, std::string(name));
    entries_.erase(it);
    Write(session);
}

void TQORTableList::Rename(int session, std::string_view name, std::string_view newName) {
    CheckName(newName);
    const auto it = Locate(name);
    if (it == entries_.end()) throw EQORException(30397, std::string(name));
    // The entry keeps its object number and page numbers; only its name changes before the whole
    // list is rewritten.
    it->name = newName;
    Write(session);
}
