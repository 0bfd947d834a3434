#pragma once
// The system directory: a transacted internal file (page type 4) that always starts at page 2.
// Its content is an array of 5-byte entries {uint8 kind, int32 first page of that internal
// file}, read and written whole.
#include <cstdint>
#include <vector>

#include "engine/disk/QORInternalDBTransactedAccessFile.h"

enum : std::uint8_t { QOR_SYSTEM_FILE_TABLE_LIST = 1, QOR_SYSTEM_FILE_ACTIVE_SESSIONS = 2 };

class TQORSystemDirectory {
public:
    static constexpr std::int32_t kFirstPageNo = 2;
    static constexpr int kEntrySize = 5;

    explicit TQORSystemDirectory(TQORPageManager& pageManager);

    // Creates the file in the session; it must come out at page 2 (30392).
    void CreateFile(int session);
    void OpenFile() { file_.OpenFile(kFirstPageNo); }
    void CloseFile();

    // Reads the whole directory; a size that is not a whole number of entries is damage (20237).
    void Read(int session, bool validate);
    void Write(int session);
    // The first page of the file of that kind, -1 when not listed.
    std::int32_t Find(std::uint8_t kind) const;
    void Set(std::uint8_t kind, std::int32_t firstPageNo);

private:
    struct Entry {
        std::uint8_t kind;
        std::int32_t firstPageNo;
    };

    TQORInternalDBTransactedAccessFile file_;
    std::vector<Entry> entries_;
};
