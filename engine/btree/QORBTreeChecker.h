#pragma once
// Checks the structure of a B-tree and lists every problem found instead of stopping at the
// first: key order within pages and along the leaves, the sibling chains of every level in both
// directions, separators equal to the first key of their child's subtree, zero keys in entry 0 of
// nodes, page kinds and root flags, entries that fit their page, no empty page but a root leaf,
// a root node with at least two children, and the level limit. Reading a page that fails, or
// meeting a page twice, ends the walk with that problem.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/btree/QORBTreeKeyRef.h"
#include "engine/core/QORPageManager.h"

class TQORBTreeChecker {
public:
    struct TReport {
        std::vector<std::string> problems;
        int levels = 0;
        std::int64_t pages = 0;
        std::int64_t entries = 0;
        bool Ok() const { return problems.empty(); }
    };

    TQORBTreeChecker(TQORPageManager& pageManager, const TQORBTreeKeyRef& keyRef)
        : pm_(pageManager), keyRef_(keyRef) {}

    TReport Check(int session, std::int32_t rootPageNo) const;

private:
    // Negative when leaf entry a comes before leaf entry b in the tree's order.
    int CompareEntries(const std::uint8_t* a, const std::uint8_t* b) const;

    TQORPageManager& pm_;
    const TQORBTreeKeyRef& keyRef_;
};
