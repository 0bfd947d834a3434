#pragma once
// Read-only access to a database file for the qor tool: opens it without ever writing, reads the
// system files and each table's system files, and reads pages straight from the file so that a
// damaged page is seen as it is stored.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/disk/QORDiskPageManager.h"
#include "engine/disk/QORDiskSystemFiles.h"

struct TQORExploredTable {
    TQORTableListEntry entry;
    // From the most-updated file; valid when mostUpdatedError is empty.
    std::int32_t modificationCounter = 0;
    std::int32_t recordCount = 0;
    std::string mostUpdatedError;
};

class TQORDatabaseExplorer {
public:
    // Opens the file read-only and reads its system files; raises EQORException on failure (30445
    // when the file is encrypted and the password does not open it).
    explicit TQORDatabaseExplorer(const std::string& fileName, const std::string& password = {});
    ~TQORDatabaseExplorer();

    TQORDiskPageManager& PageManager() { return pm_; }
    TQORDiskSystemFiles& SystemFiles() { return files_; }
    std::int32_t TotalPageCount() const { return totalPages_; }
    std::int64_t FileSize() const { return fileSize_; }
    const std::vector<TQORExploredTable>& Tables() const { return tables_; }

    // The type and owner fields of a page as stored; false when the page cannot be read.
    bool ReadPageHeader(std::int32_t pageNo, std::uint16_t& type, std::int32_t& owner, std::int32_t& next);

private:
    TQORDiskPageManager pm_;
    TQORDiskSystemFiles files_;
    std::int32_t totalPages_ = 0;
    std::int64_t fileSize_ = 0;
    std::vector<TQORExploredTable> tables_;
};
