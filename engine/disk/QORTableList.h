#pragma once
// The table list: a transacted internal file (page type 6) holding one 272-byte entry per table,
// read and written whole and uncompressed. An entry is the table name (length byte and up to 255
// characters), the table's object number and the first pages of its metadata, most-updated and
// locks files (int32 each). Names compare case-insensitively.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/disk/QORInternalDBTransactedAccessFile.h"

struct TQORTableListEntry {
    std::string name;
    std::int32_t objectID = -1;
    std::int32_t metadataPageNo = -1;
    std::int32_t mostUpdatedPageNo = -1;
    std::int32_t locksPageNo = -1;
};

class TQORTableList {
public:
    static constexpr int kEntrySize = 272;
    static constexpr int kMaxNameLength = 255;

    explicit TQORTableList(TQORPageManager& pageManager);

    void CreateFile(int session);
    // 30393 when a table list is already open.
    void OpenFile(std::int32_t firstPageNo);
    void CloseFile();
    bool IsOpen() const { return file_.IsOpen(); }
    std::int32_t FirstPageNo() const { return file_.FirstPageNo(); }

    // Re-reads the entries; a size that is not a whole number of entries is damage (20237).
    void Read(int session, bool validate);
    void Write(int session);

    const std::vector<TQORTableListEntry>& Entries() const { return entries_; }
    // Null when the table is not listed.
    const TQORTableListEntry* Find(std::string_view name) const;
    // 30395 when the name is listed already; each change rewrites the list in the session.
    void Add(int session, const TQORTableListEntry& entry);
    void Remove(int session, std::string_view name);                           // 30405
    void Rename(int session, std::string_view name, std::string_view newName); // 30397

private:
    std::vector<TQORTableListEntry>::iterator Locate(std::string_view name);

    TQORInternalDBTransactedAccessFile file_;
    std::vector<TQORTableListEntry> entries_;
};
