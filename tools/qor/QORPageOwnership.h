#pragma once
// Who uses each page of a database file. The walk starts at the system directory and the table
// list and follows every table's structures: its metadata, most-updated and locks files, its
// record page index and the record pages it lists, its BLOB page index and the shared BLOB pages
// it lists, the large BLOBs its records reference, and every index B-tree. Each page reached is
// claimed for exactly one owner; a page reached twice, beyond the end of the file, of the wrong
// type or unreadable is a problem, and the walk goes on with the rest. Page header owner fields
// are not trusted to find pages: only record pages carry one.
//
// What the walk reads on its way (record counts of record pages, bytes used on shared BLOB
// pages, which trees could be walked) is kept for the check command to judge. Nothing is written.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/disk/QORDiskTableFiles.h"
#include "tools/qor/QORDatabaseExplorer.h"

class TQORBTreePage;

// What a page is used for.
enum class TQORPageUse : std::uint8_t {
    Database,    // free-space maps, system directory, active sessions file, table list
    Record,      // a table's record pages
    Index,       // a table's record page index, BLOB page index and index B-trees
    Blob,        // a table's shared and large BLOB pages
    TableSystem, // a table's metadata, most-updated and locks files
};
inline constexpr int kQORPageUseCount = 5;

// A page listed in a page index, with the index's value and what the page itself holds.
struct TQORListedPage {
    std::int32_t pageNo = 0;
    int indexed = 0;
    int stored = -1;              // records on a record page, bytes used on a BLOB page; -1 unreadable
    std::int32_t ownerField = -1; // a record page's header owner field
};

// One table as the walk found it; valid parts depend on how far the walk got.
struct TQOROwnedTable {
    std::string metadataError; // empty when the metadata was read
    TQORTableMetadata metadata;
    bool recordIndexWalked = false;
    bool blobIndexWalked = false;
    std::vector<bool> indexWalked;                      // per index of metadata.indexes
    std::vector<TQORListedPage> recordPages;            // in page index order
    std::vector<TQORListedPage> sharedBlobPages;        // in page index order
    std::vector<std::int32_t> referencedSharedPages;    // shared BLOB pages records name, ascending
    std::array<std::int64_t, kQORPageUseCount> pages{}; // by TQORPageUse; never Database
    std::int64_t problems = 0;                          // problems the walk found in the table
    std::string firstProblem;

    std::int64_t PageCount(TQORPageUse use) const { return pages[static_cast<std::size_t>(use)]; }
    std::int64_t TotalPages() const;
};

class TQORPageOwnership {
public:
    // Walks the whole file.
    explicit TQORPageOwnership(TQORDatabaseExplorer& db);

    const std::vector<std::string>& Problems() const { return problems_; }
    // Parallel to the explorer's tables.
    const std::vector<TQOROwnedTable>& Tables() const { return tables_; }
    // The name of the page's owner; empty when nothing references the page.
    const std::string& OwnerName(std::int32_t pageNo) const;
    // A page the free-space maps mark used although nothing references it (a leak); the check
    // command, which looks at both directions, asks the maps itself.
    bool UsedButUnreferenced(std::int32_t pageNo) const;
    // Pages claimed by the database itself rather than a table.
    std::int64_t DatabasePages() const { return databasePages_; }

private:
    struct TOwner {
        std::string name;
        int table; // -1 for the database itself
        TQORPageUse use;
    };
    using LeafVisitor = std::function<void(const TQORBTreePage&)>;

    int NewOwner(std::string name, TQORPageUse use);
    // Claims a page for an owner; false for a page out of range or claimed before.
    bool Claim(std::int32_t pageNo, int owner);
    // Claims a page chain linked through the page headers' next-page field.
    void ClaimChain(std::int32_t firstPageNo, int pageType, int owner);
    // Claims and validates the pages of a B-tree level by level, handing each leaf to the visitor
    // in key order; false when the tree cannot be walked whole.
    bool ClaimTree(std::int32_t rootPageNo, int owner, int leafValueSize, const LeafVisitor& leaf);
    // Claims a page index and lists its entries.
    bool ClaimPageIndex(std::int32_t rootPageNo, int owner, std::vector<TQORListedPage>& entries);
    void ClaimBlob(const std::string& where, const std::uint8_t* address);
    void WalkTable(const TQORExploredTable& table);
    void WalkRecords(const TQORExploredTable& table);
    void WalkSharedBlobs(const TQORExploredTable& table);
    void Problem(const std::string& text);

    TQORDatabaseExplorer& db_;
    TQORDiskPageManager& pm_;
    std::vector<TOwner> owners_;
    std::vector<std::int32_t> pageOwners_; // per page: index into owners_, -1 when unclaimed
    std::vector<std::string> problems_;
    std::vector<TQOROwnedTable> tables_;
    int currentTable_ = -1;
    std::int64_t databasePages_ = 0;
};
