/*
 * Holds the system directory's entries in memory and moves them to and from its transacted file as
 * a whole. CreateFile or OpenFile comes first. Read replaces the entries with the file's content,
 * Find and Set change only memory, and Write puts every entry back in the session. Each 5-byte
 * record is the kind byte followed by the little-endian first page number.
 */
#include "engine/disk/QORSystemDirectory.h"

#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPageTypes.h"

TQORSystemDirectory::TQORSystemDirectory(TQORPageManager& pageManager)
    : file_(pageManager, QOR_PAGE_DIRECTORY) {}

void TQORSystemDirectory::CreateFile(int session) {
    file_.CreateFile(session);
    // OpenFile always looks for the directory at kFirstPageNo, so a directory created at any other
    // page could not be opened again.
    if (file_.FirstPageNo() != kFirstPageNo)
        throw EQORException(30392,
                            file_.FirstPageNo(), kFirstPageNo);
    entries_.clear();
}

void TQORSystemDirectory::CloseFile() {
    file_.CloseFile();
    entries_.clear();
}

void TQORSystemDirectory::Read(int session, bool validate) {
    const TQORCodecBuffer content = file_.ReadContent(session, validate);
    const std::size_t size = content.Size();
    if (size % kEntrySize != 0) throw EQORException(20237);
    entries_.clear();
    // Example: 15 bytes of content give three entries, read at offsets 0, 5 and 10.
    for (std::size_t at = 0; at < size; at += kEntrySize)
        entries_.push_back({content.Data()[at], QORReadLE<std::int32_t>(content.Data() + at + 1)});
}

void TQORSystemDirectory::Write(int session) {
    const auto size = static_cast<std::int32_t>(entries_.size() * kEntrySize);
    // An empty directory allocates nothing and writes zero bytes.
    TQORBuffer bytes = size ? QORAllocateBuffer(static_cast<std::size_t>(size)) : nullptr;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        bytes[i * kEntrySize] = entries_[i].kind;
        QORWriteLE(bytes.get() + i * kEntrySize + 1, entries_[i].firstPageNo);
    }
    file_.WriteFile(session, bytes.get(), 0, 0, size);
}

std::int32_t TQORSystemDirectory::Find(std::uint8_t kind) const {
    for (const Entry& entry : entries_)
        if (entry.kind == kind) return entry.firstPageNo;
    return -1;
}

void TQORSystemDirectory::Set(std::uint8_t kind, std::int32_t firstPageNo) {
    for (Entry& entry : entries_)
        if (entry.kind == kind) {
            entry.firstPageNo = firstPageNo;
            return;
        }
    // A kind not yet listed is appended; Set does not write, so only a later Write puts the change
    // in the file.
    entries_.push_back({kind, firstPageNo});
}
