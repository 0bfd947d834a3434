/*
 * Implements a B+ tree of fixed-size entries in pages from the page manager: leaf entries hold a
 * key and a value, node entries a key and a child page number, and entry 0 of a node has no key,
 * each other node key being the first key of its child's subtree. Every search starts at
 * rootPageNo_ and records its way down in a TQORKeyPath, which later calls such as Step, ReadEntry
 * and Remove read back, so a path holds only for the tree state it was taken on. Pages of one
 * level are chained by previous and next links, which GetPosition, splits and merges use. The root
 * keeps its page number through splits, collapses and Clear.
 */
#include "engine/btree/QORBTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/QORException.h"

namespace {
[[noreturn]] void RaiseCorrupted(std::int32_t pageNo) {
    throw EQORException(20352, pageNo);
}

[[noreturn]] void RaiseInvalidPath() {
    throw EQORException(20354);
}
} // namespace

TQORBTree::TQORBTree(TQORPageManager& pageManager, const TQORBTreeKeyRef& keyRef, std::int32_t rootPageNo)
    : pm_(pageManager), keyRef_(keyRef), rootPageNo_(rootPageNo) {
    // A split must leave at least one entry on each side and a new root needs two entries, so
    // two entries of either kind have to fit in one page.
    const int largest = keyRef.KeySize() + std::max(keyRef.ValueSize(), QOR_BTREE_CHILD_SIZE);
    if (keyRef.KeySize() <= 0 || keyRef.ValueSize() <= 0 ||
        TQORBTreePage::kHeaderSize + 2 * largest > pageManager.DataSize())
        throw EQORException(20350,
                            largest, pageManager.DataSize() - TQORBTreePage::kHeaderSize);
}

void TQORBTree::CheckRoot() const {
    // A negative root, as Drop leaves it, means there is no tree to work on.
    if (rootPageNo_ < 0) throw EQORException(20123);
}

TQORPinnedPage TQORBTree::Fetch(int session, std::int32_t pageNo) const {
    // Negative page numbers only come from chain ends or damaged links, so reaching one here
    // counts as corruption.
    if (pageNo < 0) RaiseCorrupted(pageNo);
    TQORPinnedPage pinned(pm_, pm_.GetPage(session, pageNo, true, QOR_PAGE_TABLE_INDEX));
    const TQORBTreePage page = View(pinned);
    page.Validate(keyRef_.KeySize());
    // Only the root carries the root flag, which also stops a child link that loops back to it.
    if (page.IsRoot() != (pageNo == rootPageNo_)) RaiseCorrupted(pageNo);
    return pinned;
}

TQORBuffer TQORBTree::CopyKey(const std::uint8_t* key) const {
    TQORBuffer copy = QORAllocateBuffer(static_cast<std::size_t>(keyRef_.KeySize()));
    std::memcpy(copy.get(), key, static_cast<std::size_t>(keyRef_.KeySize()));
    return copy;
}

int TQORBTree::CompareEntry(const TQORBTreeSearchKey& search, const std::uint8_t* key,
                            const std::uint8_t* value) const {
    // Order is the key first; on a tie only in truncated key parts, and when the search asks for
    // it, ResolveTruncatedTie decides; then the record ID if the search has one. Without a record
    // ID equal keys compare equal, and the bound chosen in BoundIndex decides whether a search
    // lands before or after them.
    bool truncatedTie = false;
    int result = keyRef_.CompareKeys(search.key, key, search.parts, truncatedTie);
    if (result != 0) return result;
    if (truncatedTie && search.resolveTruncation) {
        result = keyRef_.ResolveTruncatedTie(search, key, value);
        if (result != 0) return result;
    }
    return search.recordID ? QORCompareRecordIDs(search.recordID, value) : 0;
}

int TQORBTree::CompareSeparator(int session, const TQORBTreeSearchKey& search, const TQORBTreePage& node,
                                int i) const {
    bool truncatedTie = false;
    const int result = keyRef_.CompareKeys(search.key, node.Key(i), search.parts, truncatedTie);
    // Only when the keys tie and a record ID or a truncated tie must be resolved does the
    // comparison descend to the subtree's first leaf entry; otherwise the separator key alone
    // decides.
    if (result != 0 || !(search.recordID || (truncatedTie && search.resolveTruncation))) return result;
    // The separator is the first key of child i's subtree; its record ID (and full value) sit in
    // that subtree's first leaf entry.
    const TQORBuffer first = SubtreeFirstEntry(session, node.Child(i));
    return CompareEntry(search, first.get(), first.get() + keyRef_.KeySize());
}

int TQORBTree::BoundIndex(int session, const TQORBTreePage& page, const TQORBTreeSearchKey& search,
                          TBound bound) const {
    const bool leaf = page.IsLeaf();
    int low = leaf ? 0 : 1; // entry 0 of a node has no key
    int high = page.EntryCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const int c = leaf ? CompareEntry(search, page.Key(mid), page.Value(mid))
                           : CompareSeparator(session, search, page, mid);
        // AtLeast finds the first entry not below the search (c <= 0), Above the first one above
        // it (c < 0). Example: leaf keys 10, 20, 20, 30 and search 20 give 1 for AtLeast and 3 for
        // Above; when every entry is below, the result is EntryCount.
        if (bound == TBound::AtLeast ? c <= 0 : c < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

void TQORBTree::Descend(int session, const TQORBTreeSearchKey& search, TBound nodeBound, TBound leafBound,
                        TQORKeyPath& path) const {
    path.Clear();
    std::int32_t pageNo = rootPageNo_;
    for (;;) {
        const TQORPinnedPage pinned = Fetch(session, pageNo);
        const TQORBTreePage page = View(pinned);
        if (page.IsLeaf()) {
            // The leaf index may equal EntryCount, meaning past the leaf's last entry;
            // SettleForward moves such a path into the next leaf.
            path.Push(pageNo, BoundIndex(session, page, search, leafBound), page.EntryCount());
            return;
        }
        if (page.EntryCount() == 0) RaiseCorrupted(pageNo);
        // The child whose range holds the bound: the entry before the first separator past it.
        const int index = BoundIndex(session, page, search, nodeBound) - 1;
        // BoundIndex on a node starts at 1, so index is at least 0: a search below every separator
        // follows child 0.
        path.Push(pageNo, index, page.EntryCount());
        pageNo = page.Child(index);
    }
}

TQORBuffer TQORBTree::SubtreeFirstEntry(int session, std::int32_t pageNo) const {
    // The depth limit ends a child-link cycle that does not pass through the root, which Fetch's
    // root check would not catch.
    for (int depth = 0; depth < TQORKeyPath::kMaxLevels; ++depth) {
        const TQORPinnedPage pinned = Fetch(session, pageNo);
        const TQORBTreePage page = View(pinned);
        if (page.EntryCount() == 0) RaiseCorrupted(pageNo);
        if (page.IsLeaf()) {
            const auto size = static_cast<std::size_t>(page.EntrySize());
            TQORBuffer entry = QORAllocateBuffer(size);
            // The entry is copied because the page is only held for this pass of the loop, while
            // the caller needs it afterwards.
            std::memcpy(entry.get(), page.Entry(0), size);
            return entry;
        }
        pageNo = page.Child(0);
    }
    RaiseCorrupted(pageNo);
}

std::int32_t TQORBTree::Create(int session) {
    TQORPinnedPage pinned(pm_, pm_.AddPage(session, QOR_PAGE_TABLE_INDEX));
    // A new tree is a single empty leaf that is also the root.
    View(pinned).Initialise(true, true, keyRef_.KeySize());
    rootPageNo_ = pinned->PageNo();
    return rootPageNo_;
}

void TQORBTree::FreeSubtree(int session, std::int32_t pageNo, int depth) {
    // The depth limit stops a cyclic child link from recursing without end.
    if (depth >= TQORKeyPath::kMaxLevels) RaiseCorrupted(pageNo);
    std::vector<std::int32_t> children;
    {
        const TQORPinnedPage pinned = Fetch(session, pageNo);
        const TQORBTreePage page = View(pinned);
        if (!page.IsLeaf())
            for (int i = 0; i < page.EntryCount(); ++i)
                children.push_back(page.Child(i));
    }
    for (const std::int32_t child : children)
        FreeSubtree(session, child, depth + 1);
    pm_.RemovePage(session, pageNo);
}

void TQORBTree::Drop(int session) {
    CheckRoot();
    FreeSubtree(session, rootPageNo_, 0);
    rootPageNo_ = -1;
}

void TQORBTree::Clear(int session) {
    CheckRoot();
    std::vector<std::int32_t> children;
    {
        const TQORPinnedPage pinned = Fetch(session, rootPageNo_);
        const TQORBTreePage root = View(pinned);
        if (!root.IsLeaf())
            for (int i = 0; i < root.EntryCount(); ++i)
                children.push_back(root.Child(i));
    }
    for (const std::int32_t child : children)
        FreeSubtree(session, child, 1);
    // The root page is reset to an empty leaf rather than freed, so rootPageNo_ stays the same.
    const TQORPinnedPage pinned = Fetch(session, rootPageNo_);
    View(pinned).Initialise(true, true, keyRef_.KeySize());
}

bool TQORBTree::Find(int session, const TQORBTreeSearchKey& search, TQORKeyPath& path) const {
    CheckRoot();
    // The entry sits in the last subtree whose first key is not above it.
    Descend(session, search, TBound::Above, TBound::AtLeast, path);
    const TQORKeyPathLevel& leaf = path.Leaf();
    // The descent chose the last subtree whose first key is not above the search, so the next leaf
    // starts above it; an index past this leaf's end therefore means no equal entry exists.
    if (leaf.index < leaf.count) {
        const TQORPinnedPage pinned = Fetch(session, leaf.pageNo);
        const TQORBTreePage page = View(pinned);
        if (CompareEntry(search, page.Key(leaf.index), page.Value(leaf.index)) == 0) return true;
    }
    // A failed Find leaves the path empty, so passing it to Step or ReadEntry raises the
    // invalid-path error.
    path.Clear();
    return false;
}

bool TQORBTree::GotoEdge(int session, TQORKeyPath& path, bool first) const {
    CheckRoot();
    path.Clear();
    std::int32_t pageNo = rootPageNo_;
    for (;;) {
        const TQORPinnedPage pinned = Fetch(session, pageNo);
        const TQORBTreePage page = View(pinned);
        const int count = page.EntryCount();
        if (count == 0) {
            // Only an empty root leaf is allowed: any other page leaves the tree when its last
            // entry goes.
            if (pageNo != rootPageNo_ || !page.IsLeaf()) RaiseCorrupted(pageNo);
            path.Clear();
            return false; // an empty tree
        }
        const int index = first ? 0 : count - 1;
        path.Push(pageNo, index, count);
        if (page.IsLeaf()) return true;
        pageNo = page.Child(index);
    }
}

bool TQORBTree::GotoFirst(int session, TQORKeyPath& path) const {
    return GotoEdge(session, path, true);
}

bool TQORBTree::GotoLast(int session, TQORKeyPath& path) const {
    return GotoEdge(session, path, false);
}

const TQORKeyPathLevel& TQORBTree::CheckedLeaf(const TQORKeyPath& path) const {
    CheckRoot();
    // A path whose first page is not the current root cannot belong to this tree as it now stands.
    if (path.Empty() || path[0].pageNo != rootPageNo_) RaiseInvalidPath();
    return path.Leaf();
}

bool TQORBTree::Step(int session, TQORKeyPath& path, bool forward) const {
    CheckedLeaf(path);
    const int leafLevel = path.LevelCount() - 1;
    const int delta = forward ? 1 : -1;
    // Climb to the deepest level that can move, then go down the near edge of the new subtree.
    int level = leafLevel;
    for (; level >= 0; --level) {
        const TQORPinnedPage pinned = Fetch(session, path[level].pageNo);
        const TQORBTreePage page = View(pinned);
        TQORKeyPathLevel& l = path[level];
        if (page.IsLeaf() != (level == leafLevel) || l.index < 0 || l.index >= page.EntryCount())
            RaiseInvalidPath();
        // The stored count is refreshed from the page before it bounds the move.
        l.count = page.EntryCount();
        // Example: a leaf index on its last entry cannot move forward, so the parent level tries
        // its index + 1; if that entry exists the climb stops there.
        if (l.index + delta >= 0 && l.index + delta < l.count) break;
    }
    // No level can move: the path is at the tree's first or last entry, and its indices are left
    // as they were.
    if (level < 0) return false;
    path[level].index += delta;
    for (; level < leafLevel; ++level) {
        std::int32_t child;
        {
            const TQORPinnedPage pinned = Fetch(session, path[level].pageNo);
            child = View(pinned).Child(path[level].index);
        }
        const TQORPinnedPage pinned = Fetch(session, child);
        const TQORBTreePage page = View(pinned);
        const int count = page.EntryCount();
        if (count == 0 || page.IsLeaf() != (level + 1 == leafLevel)) RaiseCorrupted(child);
        // Below the level that moved, the path follows the near edge: index 0 going forward, the
        // last entry going back.
        path[level + 1] = {child, forward ? 0 : count - 1, count};
    }
    return true;
}

bool TQORBTree::Next(int session, TQORKeyPath& path) const {
    return Step(session, path, true);
}

bool TQORBTree::Prior(int session, TQORKeyPath& path) const {
    return Step(session, path, false);
}

bool TQORBTree::SettleForward(int session, TQORKeyPath& path) const {
    TQORKeyPathLevel& leaf = path.Leaf();
    if (leaf.index < leaf.count) return true;
    if (leaf.count == 0) return false;
    // Step needs a valid index, so a path past the leaf's end is set to its last entry and stepped
    // forward once.
    leaf.index = leaf.count - 1;
    return Step(session, path, true);
}

bool TQORBTree::SettleBackward(int session, TQORKeyPath& path) const {
    TQORKeyPathLevel& leaf = path.Leaf();
    if (leaf.index >= 0) return true;
    if (leaf.count == 0) return false;
    // An index of -1 is set to the first entry and stepped back once, into the previous leaf.
    leaf.index = 0;
    return Step(session, path, false);
}

bool TQORBTree::Satisfies(int session, const TQORKeyPath& path, const TQORBTreeSearchKey& search,
                          TQORBTreeOperation operation) const {
    const TQORKeyPathLevel& leaf = path.Leaf();
    const TQORPinnedPage pinned = Fetch(session, leaf.pageNo);
    const TQORBTreePage page = View(pinned);
    // The entry's relation to the condition's key.
    const int c = -CompareEntry(search, page.Key(leaf.index), page.Value(leaf.index));
    // Example: operation Less with entry 10 and key 20: CompareEntry gives a positive result, c is
    // negative, so the entry is below the key and Less holds.
    switch (operation) {
    case TQORBTreeOperation::Equal:
        return c == 0;
    case TQORBTreeOperation::Less:
        return c < 0;
    case TQORBTreeOperation::Greater:
        return c > 0;
    case TQORBTreeOperation::LessOrEqual:
        return c <= 0;
    case TQORBTreeOperation::GreaterOrEqual:
        return c >= 0;
    }
    return false;
}

bool TQORBTree::Seek(int session, const TQORBTreeCondition& condition, bool forward,
                     TQORKeyPath& path) const {
    CheckRoot();
    using Op = TQORBTreeOperation;
    const TQORBTreeSearchKey search{condition.key, condition.parts, nullptr, condition.resolveTruncation,
                                    condition.context};
    const Op op = condition.operation;
    bool found;
    if (forward) {
        // Entries below a bound come first, so "<" and "<=" are met by the first entry or none.
        if (op == Op::Less || op == Op::LessOrEqual) {
            found = GotoFirst(session, path);
        } else {
            // Forward, '>' starts at the first entry above the key, '>=' and '=' at the first one
            // not below it; an '=' with no equal entry is then caught by Satisfies.
            const TBound bound = op == Op::Greater ? TBound::Above : TBound::AtLeast;
            Descend(session, search, bound, bound, path);
            found = SettleForward(session, path);
        }
    } else {
        if (op == Op::Greater || op == Op::GreaterOrEqual) {
            found = GotoLast(session, path);
        } else {
            // The entry before the first one past the bound ("<=", "=") or at it ("<").
            const TBound bound = op == Op::Less ? TBound::AtLeast : TBound::Above;
            Descend(session, search, bound, bound, path);
            // Example: leaf keys 10, 20, 30 and '<=' 20: Above gives index 2, minus one is 1, the
            // 20; for '<' AtLeast gives 1, minus one is 0, the 10. An index of -1 is carried into
            // the previous leaf by SettleBackward.
            --path.Leaf().index;
            found = SettleBackward(session, path);
        }
    }
    // Satisfies tests the one entry reached: it rejects an '=' landing on a neighbour, and an edge
    // entry that does not meet a '<', '<=', '>' or '>=' bound, which means no entry does.
    if (!found || !Satisfies(session, path, search, op)) {
        path.Clear();
        return false;
    }
    return true;
}

bool TQORBTree::SeekBeyond(int session, const TQORBTreeSearchKey& search, bool forward,
                           TQORKeyPath& path) const {
    CheckRoot();
    bool found;
    if (forward) {
        // Entries equal to the key are skipped: forward the path starts after the last of them,
        // backward before the first.
        Descend(session, search, TBound::Above, TBound::Above, path);
        found = SettleForward(session, path);
    } else {
        Descend(session, search, TBound::AtLeast, TBound::AtLeast, path);
        --path.Leaf().index;
        found = SettleBackward(session, path);
    }
    if (!found) path.Clear();
    return found;
}

void TQORBTree::ReadEntry(int session, const TQORKeyPath& path, std::uint8_t* key,
                          std::uint8_t* value) const {
    const TQORKeyPathLevel& leaf = CheckedLeaf(path);
    const TQORPinnedPage pinned = Fetch(session, leaf.pageNo);
    const TQORBTreePage page = View(pinned);
    if (!page.IsLeaf() || leaf.index < 0 || leaf.index >= page.EntryCount()) RaiseInvalidPath();
    if (key) std::memcpy(key, page.Key(leaf.index), static_cast<std::size_t>(keyRef_.KeySize()));
    if (value) std::memcpy(value, page.Value(leaf.index), static_cast<std::size_t>(keyRef_.ValueSize()));
}

bool TQORBTree::ScanLeaf(int session, const TQORKeyPath& path, bool forward,
                         const std::function<bool(const std::uint8_t*, const std::uint8_t*)>& visit) const {
    const TQORKeyPathLevel& leaf = CheckedLeaf(path);
    const TQORPinnedPage pinned = Fetch(session, leaf.pageNo);
    const TQORBTreePage page = View(pinned);
    const int count = page.EntryCount();
    if (!page.IsLeaf() || leaf.index < 0 || leaf.index >= count) RaiseInvalidPath();
    // The scan stays within this one leaf; true means visit asked to stop, false that the leaf's
    // edge was reached.
    for (int i = leaf.index; i >= 0 && i < count; i += forward ? 1 : -1)
        if (visit(page.Key(i), page.Value(i))) return true;
    return false;
}

void TQORBTree::WriteValue(int session, const TQORKeyPath& path, const std::uint8_t* value) {
    const TQORKeyPathLevel& leaf = CheckedLeaf(path);
    const TQORPinnedPage pinned = Fetch(session, leaf.pageNo);
    TQORBTreePage page = View(pinned);
    if (!page.IsLeaf() || leaf.index < 0 || leaf.index >= page.EntryCount()) RaiseInvalidPath();
    // Only the value changes, so the key order and the separators above stay valid.
    page.SetValue(leaf.index, value);
}

std::int64_t TQORBTree::GetPosition(int session, const TQORKeyPath& path) const {
    const TQORKeyPathLevel& leaf = CheckedLeaf(path);
    // Positions count from 1: the entries up to the index in this leaf plus every entry of the
    // leaves chained before it; e.g. index 2 after two leaves of 50 entries gives 3 + 100 = 103.
    std::int64_t position = leaf.index + 1;
    std::int32_t pageNo;
    {
        const TQORPinnedPage pinned = Fetch(session, leaf.pageNo);
        pageNo = View(pinned).PrevPage();
    }
    // A damaged chain may run in a circle: remember a page at every power-of-two step and stop
    // when it comes round again (Brent's method, no extra page reads).
    std::int32_t mark = leaf.pageNo;
    for (std::int64_t steps = 1, span = 1; pageNo != -1; ++steps) {
        if (pageNo == mark) RaiseCorrupted(pageNo);
        const TQORPinnedPage pinned = Fetch(session, pageNo);
        const TQORBTreePage page = View(pinned);
        if (!page.IsLeaf()) RaiseCorrupted(pageNo);
        position += page.EntryCount();
        // The mark moves after 1, 2, 4, 8 and more steps, so once the walk is inside a cycle the
        // mark eventually lands in it and is met again within one more span.
        if (steps == span) {
            mark = pageNo;
            span *= 2;
            steps = 0;
        }
        pageNo = page.PrevPage();
    }
    return position;
}

void TQORBTree::SetPosition(int session, std::int64_t n, TQORKeyPath& path) const {
    if (!GotoFirst(session, path)) throw EQORException(20074);
    // n below 1 counts as 1. Example: n 120 with leaves of 50 entries: remaining goes 120, 70, 20,
    // ending at index 19 of the third leaf.
    std::int64_t remaining = std::max<std::int64_t>(n, 1);
    while (remaining > path.Leaf().count) {
        remaining -= path.Leaf().count;
        path.Leaf().index = path.Leaf().count - 1;
        // Running out of leaves means n is beyond the last entry.
        if (!Step(session, path, true)) {
            path.Clear();
            throw EQORException(20075);
        }
    }
    path.Leaf().index = static_cast<int>(remaining - 1);
}

std::int64_t TQORBTree::EstimateRange(int session, const TQORBTreeCondition* lower,
                                      const TQORBTreeCondition* upper, std::int64_t recordCount) const {
    CheckRoot();
    TQORKeyPath first;
    TQORKeyPath last;
    const bool hasFirst = lower ? Seek(session, *lower, true, first) : GotoFirst(session, first);
    const bool hasLast = upper ? Seek(session, *upper, false, last) : GotoLast(session, last);
    if (!hasFirst || !hasLast || recordCount <= 0) return 0;
    // The record count is scaled by the difference of the two paths' Fraction values, rounded, and
    // clamped to 0..recordCount, so bounds that cross give 0; e.g. 0.25 and 0.75 with 1000 records
    // give 500.
    const double estimate =
        std::round((last.Fraction() - first.Fraction()) * static_cast<double>(recordCount));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(estimate), 0, recordCount);
}

void TQORBTree::Insert(int session, const TQORBTreeSearchKey& position, const std::uint8_t* value) {
    CheckRoot();
    TQORKeyPath path;
    // The same descent as Find: the new entry goes before the first leaf entry not below it, in
    // the last subtree whose first key is not above it.
    Descend(session, position, TBound::Above, TBound::AtLeast, path);
    // Checked before any page changes, so a tree at the level limit refuses the insert without a
    // partial split.
    CheckLevelLimit(session, path);
    InsertAt(session, path, path.LevelCount() - 1, path.Leaf().index, position.key, value);
}

void TQORBTree::CheckLevelLimit(int session, const TQORKeyPath& path) const {
    if (path.LevelCount() < TQORKeyPath::kMaxLevels) return;
    // The tree grows a level only when every page on the path splits.
    for (int level = path.LevelCount() - 1; level >= 0; --level) {
        const TQORPinnedPage pinned = Fetch(session, path[level].pageNo);
        const TQORBTreePage page = View(pinned);
        // Any page on the path with room stops the chain of splits there, so the tree does not
        // gain a level.
        if (page.HasRoomFor(page.EntryCount() + 1)) return;
    }
    throw EQORException(20351,
                        TQORKeyPath::kMaxLevels);
}

void TQORBTree::InsertAt(int session, TQORKeyPath& path, int level, int index, const std::uint8_t* key,
                         const std::uint8_t* value) {
    const int keySize = keyRef_.KeySize();
    TQORBuffer separator; // the key carried up to the parent after a split
    std::uint8_t child[QOR_BTREE_CHILD_SIZE];
    for (;;) {
        const std::int32_t pageNo = path[level].pageNo;
        const TQORPinnedPage pinned = Fetch(session, pageNo);
        TQORBTreePage page = View(pinned);
        const int count = page.EntryCount();
        // An insert at index 0 changes the page's first key, which FixSeparator copies into the
        // ancestor that holds it.
        if (page.HasRoomFor(count + 1)) {
            page.InsertEntry(index, key, value);
            ++path[level].count;
            if (index == 0) FixSeparator(session, path, level, key);
            return;
        }

        // Split: the page's entries with the new one, in order; the first half stays.
        const bool leaf = page.IsLeaf();
        const int size = page.EntrySize();
        const int total = count + 1;
        // Example: 9 entries plus the new one give total 10, so 5 stay and 5 move right; 10 plus
        // one give 11, so 5 stay and 6 move.
        const int leftCount = total / 2;
        // All entries pass through one buffer so both halves can be written in order with the new
        // entry already at its index.
        TQORBuffer entries = QORAllocateBuffer(static_cast<std::size_t>(total * size));
        std::uint8_t* e = entries.get();
        std::memcpy(e, page.Entry(0), static_cast<std::size_t>(index * size));
        std::memcpy(e + index * size, key, static_cast<std::size_t>(keySize));
        std::memcpy(e + index * size + keySize, value, static_cast<std::size_t>(size - keySize));
        std::memcpy(e + (index + 1) * size, page.Entry(index),
                    static_cast<std::size_t>((count - index) * size));

        if (level == 0) {
            // The root keeps its page number: its entries move into two new pages below it.
            const TQORPinnedPage leftPinned(pm_, pm_.AddPage(session, QOR_PAGE_TABLE_INDEX));
            const TQORPinnedPage rightPinned(pm_, pm_.AddPage(session, QOR_PAGE_TABLE_INDEX));
            TQORBTreePage left = View(leftPinned);
            TQORBTreePage right = View(rightPinned);
            left.Initialise(false, leaf, keySize);
            right.Initialise(false, leaf, keySize);
            left.SetEntries(e, leftCount);
            right.SetEntries(e + leftCount * size, total - leftCount);
            left.SetNextPage(rightPinned->PageNo());
            right.SetPrevPage(leftPinned->PageNo());
            // The right page's first key becomes the root's separator; on a node that entry's key
            // is then cleared, as entry 0 of a node has none.
            separator = CopyKey(right.Key(0));
            if (!leaf) right.ClearKey(0);

            // The root gets two node entries: the left page under the keyless entry 0, then the
            // separator with the right page.
            const int nodeSize = keySize + QOR_BTREE_CHILD_SIZE;
            TQORBuffer rootEntries = QORAllocateBuffer(static_cast<std::size_t>(2 * nodeSize), true);
            QORWriteLE(rootEntries.get() + keySize, leftPinned->PageNo());
            std::memcpy(rootEntries.get() + nodeSize, separator.get(), static_cast<std::size_t>(keySize));
            QORWriteLE(rootEntries.get() + nodeSize + keySize, rightPinned->PageNo());
            // The old root page becomes a node over the two new pages, so the tree grows one level
            // while the root keeps its page number.
            page.SetIsLeaf(false);
            page.SetEntries(rootEntries.get(), 2);
            return;
        }

        const TQORPinnedPage rightPinned(pm_, pm_.AddPage(session, QOR_PAGE_TABLE_INDEX));
        const std::int32_t rightNo = rightPinned->PageNo();
        TQORBTreePage right = View(rightPinned);
        right.Initialise(false, leaf, keySize);
        right.SetEntries(e + leftCount * size, total - leftCount);
        page.SetEntries(e, leftCount);
        // The right page joins the chain between this page and its old next page, whose back link
        // is updated to point at it.
        const std::int32_t nextNo = page.NextPage();
        right.SetPrevPage(pageNo);
        right.SetNextPage(nextNo);
        if (nextNo != -1) {
            const TQORPinnedPage nextPinned = Fetch(session, nextNo);
            View(nextPinned).SetPrevPage(rightNo);
        }
        page.SetNextPage(rightNo);
        // A new entry at index 0 always stays on the left, so this page's first key changed and
        // its separator is fixed as in the case without a split.
        if (index == 0) FixSeparator(session, path, level, page.Key(0));
        separator = CopyKey(right.Key(0));
        if (!leaf) right.ClearKey(0);

        // The separator and the right page's number become an entry for the parent, placed just
        // after this page's own entry; the loop repeats one level up.
        QORWriteLE(child, rightNo);
        key = separator.get();
        value = child;
        --level;
        index = path[level].index + 1;
    }
}

void TQORBTree::FixSeparator(int session, const TQORKeyPath& path, int level, const std::uint8_t* key) {
    // The separator sits in the nearest ancestor where the subtree is not the first child.
    for (int l = level - 1; l >= 0; --l) {
        // Example: path indices 2, 0, 0 from the root: a new first key of the leaf belongs in the
        // root's entry 2. When every ancestor is at index 0 the subtree starts the whole tree and
        // no separator exists.
        if (path[l].index > 0) {
            const TQORPinnedPage pinned = Fetch(session, path[l].pageNo);
            View(pinned).SetKey(path[l].index, key);
            return;
        }
    }
}

bool TQORBTree::Delete(int session, const TQORBTreeSearchKey& search) {
    TQORKeyPath path;
    if (!Find(session, search, path)) return false;
    Remove(session, path);
    return true;
}

void TQORBTree::Remove(int session, TQORKeyPath& path) {
    const TQORKeyPathLevel& leaf = CheckedLeaf(path);
    RemoveAt(session, path, path.LevelCount() - 1, leaf.index);
    // Removal can leave the root a node with a single child, which CollapseRoot folds in; the path
    // no longer matches the tree and is cleared.
    CollapseRoot(session);
    path.Clear();
}

void TQORBTree::RemoveAt(int session, TQORKeyPath& path, int level, int index) {
    const std::int32_t pageNo = path[level].pageNo;
    TQORPinnedPage pinned = Fetch(session, pageNo);
    TQORBTreePage page = View(pinned);
    const int count = page.EntryCount();
    if (count == 0) throw EQORException(20025);
    if (index < 0 || index >= count || page.IsLeaf() != (level == path.LevelCount() - 1)) RaiseInvalidPath();
    TQORBuffer newFirst;
    // The second key is saved before the removal, since it becomes the page's first key and so its
    // new separator.
    if (index == 0 && count > 1) newFirst = CopyKey(page.Key(1));
    page.RemoveEntry(index);
    path[level].count = count - 1;
    // Removing a node's entry 0 makes entry 1 first, and its key is cleared like the key of every
    // node's entry 0.
    if (index == 0 && count > 1 && !page.IsLeaf()) page.ClearKey(0);
    if (level == 0) return; // the root never merges; CollapseRoot handles a root node left with one child

    // With its last entry gone the page leaves its chain and is freed, and its entry in the parent
    // is removed in turn, which can cascade upward.
    if (count == 1) {
        // An empty page leaves the tree whatever its neighbours hold.
        Unlink(session, page);
        pinned.Release();
        pm_.RemovePage(session, pageNo);
        RemoveAt(session, path, level - 1, path[level - 1].index);
        return;
    }
    if (index == 0) FixSeparator(session, path, level, newFirst.get());
    // The pin is released before MergeIfPossible fetches the page again and may free it.
    if (page.LessThanHalfFull()) {
        pinned.Release();
        MergeIfPossible(session, path, level);
    }
}

void TQORBTree::Unlink(int session, const TQORBTreePage& page) {
    const std::int32_t prevNo = page.PrevPage();
    const std::int32_t nextNo = page.NextPage();
    if (prevNo != -1) {
        const TQORPinnedPage pinned = Fetch(session, prevNo);
        View(pinned).SetNextPage(nextNo);
    }
    if (nextNo != -1) {
        const TQORPinnedPage pinned = Fetch(session, nextNo);
        View(pinned).SetPrevPage(prevNo);
    }
}

void TQORBTree::MergeIfPossible(int session, TQORKeyPath& path, int level) {
    const std::int32_t pageNo = path[level].pageNo;
    TQORPinnedPage pinned = Fetch(session, pageNo);
    const TQORBTreePage page = View(pinned);
    const int count = page.EntryCount();
    const int size = page.EntrySize();
    const auto takesAll = [&](const TQORBTreePage& sibling, std::int32_t siblingNo) {
        // Siblings on one level must be of the same kind; a leaf beside a node means the chain is
        // damaged.
        if (sibling.IsLeaf() != page.IsLeaf()) RaiseCorrupted(siblingNo);
        return sibling.EntriesOffset() + (sibling.EntryCount() + count) * size < pm_.DataSize();
    };

    // The entries move into the previous page when they fit there, else into the next page; the
    // page then leaves its level and its entry leaves its parent.
    if (const std::int32_t prevNo = page.PrevPage(); prevNo != -1) {
        TQORPinnedPage prevPinned = Fetch(session, prevNo);
        TQORBTreePage prev = View(prevPinned);
        if (takesAll(prev, prevNo)) {
            const int at = prev.EntryCount();
            prev.AppendEntries(page.Entry(0), count);
            // A node's entry 0 carries no key; moved behind others it needs its subtree's first key.
            if (!page.IsLeaf()) prev.SetKey(at, SubtreeFirstEntry(session, page.Child(0)).get());
            prevPinned.Release();
            Unlink(session, page);
            pinned.Release();
            pm_.RemovePage(session, pageNo);
            // The page's own entry in its parent goes next; the parent may then shrink, merge or
            // leave in turn.
            RemoveAt(session, path, level - 1, path[level - 1].index);
            return;
        }
    }
    // Tried only when the previous page cannot take the entries; if neither sibling can, the page
    // stays less than half full.
    if (const std::int32_t nextNo = page.NextPage(); nextNo != -1) {
        TQORPinnedPage nextPinned = Fetch(session, nextNo);
        TQORBTreePage next = View(nextPinned);
        if (takesAll(next, nextNo)) {
            // This page's first key is taken before its entries move, because it becomes the next
            // page's new first key.
            const TQORBuffer first =
                page.IsLeaf() ? CopyKey(page.Key(0)) : SubtreeFirstEntry(session, page.Child(0));
            // The next page's entry 0 gets its real key back, since after the prepend it is no
            // longer first.
            if (!next.IsLeaf()) next.SetKey(0, SubtreeFirstEntry(session, next.Child(0)).get());
            next.PrependEntries(page.Entry(0), count);
            nextPinned.Release();
            // The next page's subtree now starts with this page's first key. Its separator sits
            // where the two paths part: the deepest ancestor where this path is not on the last entry.
            int l = level - 1;
            while (l >= 0 && path[l].index + 1 >= path[l].count)
                --l;
            // Without such an ancestor the next page would not start a later subtree, so the tree
            // is damaged.
            if (l < 0) RaiseCorrupted(nextNo);
            {
                const TQORPinnedPage ancestor = Fetch(session, path[l].pageNo);
                View(ancestor).SetKey(path[l].index + 1, first.get());
            }
            Unlink(session, page);
            pinned.Release();
            pm_.RemovePage(session, pageNo);
            RemoveAt(session, path, level - 1, path[level - 1].index);
        }
    }
}

void TQORBTree::CollapseRoot(int session) {
    for (int levels = 0; levels < TQORKeyPath::kMaxLevels; ++levels) {
        const TQORPinnedPage rootPinned = Fetch(session, rootPageNo_);
        TQORBTreePage root = View(rootPinned);
        // Stops at a leaf root or a root with two or more children; the loop bound keeps a damaged
        // tree from collapsing without end.
        if (root.IsLeaf() || root.EntryCount() != 1) return;
        // A root node with a single child takes over the child's content: one level less.
        const std::int32_t childNo = root.Child(0);
        if (childNo == rootPageNo_) RaiseCorrupted(childNo);
        {
            const TQORPinnedPage childPinned = Fetch(session, childNo);
            const TQORBTreePage child = View(childPinned);
            root.SetIsLeaf(child.IsLeaf());
            // The child's entries are copied into the root page, which keeps its page number,
            // before the child page is freed.
            root.SetEntries(child.Entry(0), child.EntryCount());
        }
        pm_.RemovePage(session, childNo);
    }
}
