#pragma once
// The system files of one disk table: the metadata file (transacted, page type 8, written
// compressed with zlib at level 1), the most-updated file (transacted, page type 9) and the
// locks file (direct, page type 7).
//
// Metadata content: field definitions, index definitions, constraint definitions, then the root
// pages of the record page index and of the BLOB page index (int32 each).
// Most-updated content: the field manager's auto-increment state (an int32 count and that many
// int64 values), the int32 modification counter and the int32 record count; at most
// 4 x (8 x field count + 8) bytes.
#include <cstdint>

#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"
#include "engine/disk/QORInternalDBTransactedAccessFile.h"
#include "engine/disk/QORTableList.h"
#include "engine/disk/QORTableLocksFile.h"

class TQORBaseFieldManager;
class TQORDiskPageManager;

struct TQORTableMetadata {
    TQORFieldDefs fields;
    TQORIndexDefs indexes;
    TQORConstraintDefs constraints;
    std::int32_t recordPageIndexRoot = -1;
    std::int32_t blobPageIndexRoot = -1;
};

struct TQORTableCounters {
    std::int32_t modificationCounter = 0;
    std::int32_t recordCount = 0;
};

class TQORDiskTableFiles {
public:
    TQORDiskTableFiles(TQORDiskPageManager& pageManager, int connections);

    // Creates the three files in the system session; the caller commits.
    void Create();
    // Opens the files named by a table-list entry.
    void Open(const TQORTableListEntry& entry);
    void Close();
    // Frees the pages of all three at the system session's commit.
    void Delete();
    // The entry's file pages of an open table (name and object number left to the caller).
    void FillEntry(TQORTableListEntry& entry) const;

    TQORTableLocksFile& Locks() { return locks_; }

    void WriteMetadata(int session, const TQORFieldDefs& fields, const TQORIndexDefs& indexes,
                       const TQORConstraintDefs& constraints, std::int32_t recordPageIndexRoot,
                       std::int32_t blobPageIndexRoot);
    // 20189 when the content cannot be decompressed, the definitions' own codes when damaged.
    void ReadMetadata(int session, TQORTableMetadata& metadata);

    // 20164 when the content would exceed its limit.
    void WriteMostUpdated(int session, const TQORBaseFieldManager& fields, const TQORTableCounters& counters);
    // 20164 when the stored content exceeds its limit or does not hold its parts.
    TQORTableCounters ReadMostUpdated(int session, TQORBaseFieldManager& fields, bool validate);
    // The counters alone, for readers that have no field manager.
    TQORTableCounters ReadCounters(int session, bool validate);

private:
    std::int32_t MostUpdatedLimit(const TQORBaseFieldManager& fields) const;

    TQORDiskPageManager& pm_;
    TQORInternalDBTransactedAccessFile metadata_;
    TQORInternalDBTransactedAccessFile mostUpdated_;
    TQORTableLocksFile locks_;
};
