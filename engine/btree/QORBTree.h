#pragma once
// A B+-tree of fixed-size keys kept in pages of type 12 of a page manager, generic over its key
// description. Leaves hold (key, value) entries, nodes hold (key, child page) entries; the pages
// of every level form a doubly linked chain in key order.
//
// Invariants kept by every operation:
// - the root page number never changes: a full root moves its entries into two new pages and
//   becomes their parent; a root node left with one child takes over that child's content;
// - entries are in key order within a page and along each level's chain; equal keys are ordered
//   by record ID;
// - entry i >= 1 of a node carries the first key of child i's subtree; entry 0's key is zero;
// - every page except a root leaf holds at least one entry, and a root node at least two;
// - the tree never has more than TQORKeyPath::kMaxLevels levels.
//
// Pages are pinned only for the duration of one step and always handed back, also when an
// operation fails. A failing operation may leave the session's pages half changed; the session's
// rollback discards them.
#include <cstdint>
#include <functional>

#include "engine/btree/QORBTreeKeyRef.h"
#include "engine/btree/QORBTreePage.h"
#include "engine/btree/QORKeyPath.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORPageManager.h"

enum class TQORBTreeOperation { Equal, Less, Greater, LessOrEqual, GreaterOrEqual };

// A key condition: entries whose key, compared over the first `parts` parts, stands in the
// given relation to `key`. With resolveTruncation, truncated ties are ordered by the full values
// (context as for a search key), so the condition holds for exactly the entries whose full values
// satisfy it; without, a tie counts as equal.
struct TQORBTreeCondition {
    TQORBTreeOperation operation = TQORBTreeOperation::Equal;
    const std::uint8_t* key = nullptr;
    int parts = 0;
    bool resolveTruncation = false;
    const void* context = nullptr;
};

class TQORBTree {
public:
    // Fails with 20350 when two entries of the key description do not fit in one page.
    TQORBTree(TQORPageManager& pageManager, const TQORBTreeKeyRef& keyRef, std::int32_t rootPageNo = -1);

    std::int32_t RootPageNo() const { return rootPageNo_; }
    void SetRootPageNo(std::int32_t rootPageNo) { rootPageNo_ = rootPageNo; }
    const TQORBTreeKeyRef& KeyRef() const { return keyRef_; }
    TQORPageManager& PageManager() const { return pm_; }
    // Entries a node page holds at most.
    int MaxNodeEntries() const { return pm_.DataSize() / (keyRef_.KeySize() + QOR_BTREE_CHILD_SIZE); }

    // Allocates an empty root leaf and returns its page number.
    std::int32_t Create(int session);
    // Frees every page of the tree; the root page number becomes -1.
    void Drop(int session);
    // Removes every entry: frees every page but the root, which becomes an empty leaf.
    void Clear(int session);

    // Inserts (position.key, value) at its place in key order (record ID and truncation
    // resolution as the search key asks). Fails with 20351 when the tree would outgrow its
    // level limit; nothing is changed then.
    void Insert(int session, const TQORBTreeSearchKey& position, const std::uint8_t* value);
    // Removes the entry the search key names; false when there is none.
    bool Delete(int session, const TQORBTreeSearchKey& search);
    // Removes the leaf entry the path names (found by Find or a seek); the path is cleared.
    void Remove(int session, TQORKeyPath& path);

    // Path of an entry equal to the search key (the one with its record ID when it names one).
    bool Find(int session, const TQORBTreeSearchKey& search, TQORKeyPath& path) const;
    // Path of the first (forward) or last (backward) entry that satisfies the condition.
    bool Seek(int session, const TQORBTreeCondition& condition, bool forward, TQORKeyPath& path) const;
    // Path of the first entry after (forward) or the last entry before (backward) the place of
    // the search key in the tree's order, whether or not an entry sits there.
    bool SeekBeyond(int session, const TQORBTreeSearchKey& search, bool forward, TQORKeyPath& path) const;
    bool GotoFirst(int session, TQORKeyPath& path) const;
    bool GotoLast(int session, TQORKeyPath& path) const;
    // Step to the next or prior entry; false, with the path unchanged, at the end.
    bool Next(int session, TQORKeyPath& path) const;
    bool Prior(int session, TQORKeyPath& path) const;

    // Copies the key (KeySize bytes) and value (ValueSize bytes) of the entry the path names;
    // either may be null.
    void ReadEntry(int session, const TQORKeyPath& path, std::uint8_t* key, std::uint8_t* value) const;
    void WriteValue(int session, const TQORKeyPath& path, const std::uint8_t* value);
    // Visits the entries of the path's leaf from the one it names towards the leaf's end
    // (forward) or start, with one fetch of the leaf, until visit(key, value) returns true; false
    // when it never does.
    bool ScanLeaf(int session, const TQORKeyPath& path, bool forward,
                  const std::function<bool(const std::uint8_t* key, const std::uint8_t* value)>& visit) const;

    // 1-based position of the entry in key order: the entries of every leaf before its leaf plus
    // its index in its leaf, + 1.
    std::int64_t GetPosition(int session, const TQORKeyPath& path) const;
    // Path of the n-th entry (1-based), walking the leaves from the first. An empty tree fails
    // with 20074, n beyond the last entry with 20075; n below 1 names the first entry.
    void SetPosition(int session, std::int64_t n, TQORKeyPath& path) const;
    // Estimated number of entries from the first entry satisfying `lower` to the last satisfying
    // `upper` (either may be null for an open end), from the fractional positions of their
    // paths, clamped to 0..recordCount; 0 when a bound is satisfied by no entry.
    std::int64_t EstimateRange(int session, const TQORBTreeCondition* lower, const TQORBTreeCondition* upper,
                               std::int64_t recordCount) const;

private:
    enum class TBound { AtLeast, Above }; // first entry >= the search key, first entry > it

    void CheckRoot() const;
    TQORPinnedPage Fetch(int session, std::int32_t pageNo) const;
    TQORBTreePage View(const TQORPinnedPage& pinned) const {
        return TQORBTreePage(pinned.Get(), keyRef_.ValueSize());
    }
    TQORBuffer CopyKey(const std::uint8_t* key) const;

    int CompareEntry(const TQORBTreeSearchKey& search, const std::uint8_t* key,
                     const std::uint8_t* value) const;
    int CompareSeparator(int session, const TQORBTreeSearchKey& search, const TQORBTreePage& node,
                         int i) const;
    int BoundIndex(int session, const TQORBTreePage& page, const TQORBTreeSearchKey& search,
                   TBound bound) const;
    void Descend(int session, const TQORBTreeSearchKey& search, TBound nodeBound, TBound leafBound,
                 TQORKeyPath& path) const;
    // Key and value of the first leaf entry below a page.
    TQORBuffer SubtreeFirstEntry(int session, std::int32_t pageNo) const;
    bool GotoEdge(int session, TQORKeyPath& path, bool first) const;
    bool Step(int session, TQORKeyPath& path, bool forward) const;
    // Moves a leaf position just past the leaf's ends onto the neighbouring leaf.
    bool SettleForward(int session, TQORKeyPath& path) const;
    bool SettleBackward(int session, TQORKeyPath& path) const;
    bool Satisfies(int session, const TQORKeyPath& path, const TQORBTreeSearchKey& search,
                   TQORBTreeOperation operation) const;
    const TQORKeyPathLevel& CheckedLeaf(const TQORKeyPath& path) const;

    void CheckLevelLimit(int session, const TQORKeyPath& path) const;
    void InsertAt(int session, TQORKeyPath& path, int level, int index, const std::uint8_t* key,
                  const std::uint8_t* value);
    void RemoveAt(int session, TQORKeyPath& path, int level, int index);
    void Unlink(int session, const TQORBTreePage& page);
    void MergeIfPossible(int session, TQORKeyPath& path, int level);
    // Sets the separator of the subtree whose leftmost page is at path[level] to key.
    void FixSeparator(int session, const TQORKeyPath& path, int level, const std::uint8_t* key);
    void CollapseRoot(int session);
    void FreeSubtree(int session, std::int32_t pageNo, int depth);

    TQORPageManager& pm_;
    const TQORBTreeKeyRef& keyRef_;
    std::int32_t rootPageNo_;
};
