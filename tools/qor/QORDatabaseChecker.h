#pragma once
// The check command: reads every structure of a database file and reports what is wrong. Every
// page reached from the system directory is claimed by exactly one owner; the free-space maps
// must mark exactly the claimed pages used. B-trees are checked with the invariant checker,
// record counts against the record pages and the page index, BLOB references against their
// pages. Nothing is written.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/QORException.h"
#include "tools/qor/QORDatabaseExplorer.h"
#include "tools/qor/QORToolCommandLine.h"

struct TQORTableMetadata;
class TQORBTreeKeyRef;

class TQORDatabaseChecker {
public:
    explicit TQORDatabaseChecker(TQORDatabaseExplorer& db);

    // The problems found, one line each.
    std::vector<std::string> Run();

private:
    // Claims a page for an owner; reports a page out of range or claimed twice.
    bool Claim(std::int32_t pageNo, const std::string& owner);
    // Claims a page chain linked through the page headers' next-page field.
    void ClaimChain(std::int32_t firstPageNo, int pageType, const std::string& owner);
    // Claims the pages of a B-tree, checks its invariants; false when it cannot be walked.
    bool CheckTree(std::int32_t rootPageNo, const std::string& owner, const TQORBTreeKeyRef* keyRef,
                   int leafValueSize);
    void CheckTable(const TQORExploredTable& table);
    void CheckRecords(const TQORExploredTable& table, const TQORTableMetadata& metadata);
    void CheckBlob(const std::string& owner, const std::uint8_t* address,
                   std::vector<std::int32_t>& sharedPages);
    void CheckFreeSpace();
    void Problem(const std::string& text) { problems_.push_back(text); }

    TQORDatabaseExplorer& db_;
    TQORDiskPageManager& pm_;
    std::vector<std::string> owners_; // per page: who references it, empty when nobody
    std::vector<std::string> problems_;
};

// 0 when the file is clean, 1 when damage was found.
int QORCheckDatabase(const TQORToolCommandLine& line, std::ostream& out);
