#pragma once
// The check command: reads every structure of a database file and reports what is wrong. The
// page ownership walk claims every page reached from the system directory for exactly one owner;
// the free-space maps must mark exactly the claimed pages used. Every B-tree is checked with the
// invariant checker, table indexes in their key order with every entry naming a record whose key
// it holds; record counts are checked against the record pages and the page index, shared BLOB
// pages against the BLOB page index. Nothing is written.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/qor/QORPageOwnership.h"
#include "tools/qor/QORToolCommandLine.h"

class TQORBTreeKeyRef;
class TQORIndexDef;

class TQORDatabaseChecker {
public:
    explicit TQORDatabaseChecker(TQORDatabaseExplorer& db);

    // The problems found, one line each.
    std::vector<std::string> Run();

private:
    // Checks the invariants of a tree the walk could read whole; false when it has problems.
    bool CheckTree(std::int32_t rootPageNo, const std::string& owner, const TQORBTreeKeyRef& keyRef);
    // Key order, and every entry against the record it names.
    void CheckIndex(const TQORExploredTable& table, const TQOROwnedTable& owned, const TQORIndexDef& index);
    void CheckTable(const TQORExploredTable& table, const TQOROwnedTable& owned);
    void CheckRecords(const TQORExploredTable& table, const TQOROwnedTable& owned);
    void CheckSharedBlobs(const TQORExploredTable& table, const TQOROwnedTable& owned);
    void CheckFreeSpace();
    void Problem(const std::string& text) { problems_.push_back(text); }

    TQORDatabaseExplorer& db_;
    TQORDiskPageManager& pm_;
    TQORPageOwnership ownership_;
    std::vector<std::string> problems_;
};

// 0 when the file is clean, 1 when damage was found.
int QORCheckDatabase(const TQORToolCommandLine& line, std::ostream& out);
