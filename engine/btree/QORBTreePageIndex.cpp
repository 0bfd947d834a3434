/*
 * Keeps a 16-bit amount for each page number in a B-tree whose 4-byte keys are page numbers. It
 * has one current position for navigation, and the calls that may add or remove entries clear that
 * position. Every new amount passes CheckRoom, which keeps it within 0..0xFFFF and asks the
 * derived class's Accepts before anything is added. SetOrSubtract removes a page once its amount
 * reaches 0. FindPageWithRoom, AddAmount and SetOrSubtract work on local paths.
 */
#include "engine/btree/QORBTreePageIndex.h"

#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"

namespace {
// Search key for one page number: one part and no record ID, so the page's entry matches on its
// key alone.
struct TPageKey {
    explicit TPageKey(std::int32_t pageNo) { QORWriteLE(bytes, pageNo); }
    TQORBTreeSearchKey Search() const { return {bytes, 1}; }
    std::uint8_t bytes[TQORPageKeyRef::kKeySize];
};

// Stores the amount as 2 little-endian bytes. Callers pass it through CheckRoom first, so the cast
// keeps its value.
struct TPageValue {
    explicit TPageValue(int value) { QORWriteLE(bytes, static_cast<std::uint16_t>(value)); }
    std::uint8_t bytes[TQORPageKeyRef::kValueSize];
};
} // namespace

// keyRef_ is declared before tree_, so it is already constructed when tree_ receives it.
TQORBTreePageIndex::TQORBTreePageIndex(TQORPageManager& pageManager, std::int32_t rootPageNo)
    : tree_(pageManager, keyRef_, rootPageNo) {}

// current_ is cleared because its path was taken in the tree of the old root.
void TQORBTreePageIndex::SetRootPageNo(std::int32_t rootPageNo) {
    tree_.SetRootPageNo(rootPageNo);
    current_.Clear();
}

void TQORBTreePageIndex::Create(int session) {
    current_.Clear();
    tree_.Create(session);
}

void TQORBTreePageIndex::Drop(int session) {
    current_.Clear();
    tree_.Drop(session);
}

void TQORBTreePageIndex::Clear(int session) {
    current_.Clear();
    tree_.Clear(session);
}

bool TQORBTreePageIndex::GotoFirst(int session) {
    // A negative root page number means Create has not run.
    if (tree_.RootPageNo() < 0) throw EQORException(20099);
    return tree_.GotoFirst(session, current_);
}

bool TQORBTreePageIndex::GotoLast(int session) {
    if (tree_.RootPageNo() < 0) throw EQORException(20100);
    return tree_.GotoLast(session, current_);
}

bool TQORBTreePageIndex::Next(int session) {
    if (current_.Empty()) throw EQORException(20101);
    return tree_.Next(session, current_);
}

bool TQORBTreePageIndex::Prior(int session) {
    if (current_.Empty()) throw EQORException(20102);
    return tree_.Prior(session, current_);
}

bool TQORBTreePageIndex::Find(int session, std::int32_t pageNo) {
    const TPageKey key(pageNo);
    return tree_.Find(session, key.Search(), current_);
}

const TQORKeyPath& TQORBTreePageIndex::CurrentPath() const {
    if (current_.Empty()) throw EQORException(20103);
    return current_;
}

std::int32_t TQORBTreePageIndex::CurrentPage(int session) const {
    std::uint8_t key[TQORPageKeyRef::kKeySize];
    tree_.ReadEntry(session, CurrentPath(), key, nullptr);
    return QORReadLE<std::int32_t>(key);
}

int TQORBTreePageIndex::GetValue(int session) const {
    std::uint8_t value[TQORPageKeyRef::kValueSize];
    tree_.ReadEntry(session, CurrentPath(), nullptr, value);
    return QORReadLE<std::uint16_t>(value);
}

// With amount 0, CheckRoom only checks the 0..0xFFFF range and never asks Accepts. A value of 0
// stays listed here, and the current position stays valid because no entry moves.
void TQORBTreePageIndex::SetValue(int session, int value) {
    const TQORKeyPath& path = CurrentPath();
    CheckRoom(value, 0);
    tree_.WriteValue(session, path, TPageValue(value).bytes);
}

// Example: value 65000 plus amount 600 is 65600, above 0xFFFF, so this fails with 20106 whatever
// Accepts would say.
void TQORBTreePageIndex::CheckRoom(int value, int amount) const {
    if (value < 0 || amount < 0 || value + amount > 0xFFFF || (amount > 0 && !Accepts(value, amount)))
        throw EQORException(20106);
}

std::int32_t TQORBTreePageIndex::FindPageWithRoom(int session, int needed) {
    std::int32_t pageNo = -1;
    // Records the key of the first entry whose value accepts needed; returning true stops the scan
    // there.
    const auto withRoom = [&](const std::uint8_t* key, const std::uint8_t* value) {
        if (!Accepts(QORReadLE<std::uint16_t>(value), needed)) return false;
        pageNo = QORReadLE<std::int32_t>(key);
        return true;
    };
    TQORKeyPath path;
    if (!tree_.GotoLast(session, path)) return -1;
    const std::int32_t lastLeaf = path.Leaf().pageNo;
    if (tree_.ScanLeaf(session, path, false, withRoom)) return pageNo;
    // When the first leaf is also the last, the tree has a single leaf that has already been
    // scanned, so the result is -1.
    if (!tree_.GotoFirst(session, path) || path.Leaf().pageNo == lastLeaf) return -1;
    return tree_.ScanLeaf(session, path, true, withRoom) ? pageNo : -1;
}

// current_ is cleared because a new entry may be inserted. An unlisted page enters with the amount
// itself, checked as if it were added to 0.
void TQORBTreePageIndex::AddAmount(int session, std::int32_t pageNo, int amount) {
    current_.Clear();
    const TPageKey key(pageNo);
    TQORKeyPath path;
    if (!tree_.Find(session, key.Search(), path)) {
        CheckRoom(0, amount);
        tree_.Insert(session, key.Search(), TPageValue(amount).bytes);
        return;
    }
    std::uint8_t value[TQORPageKeyRef::kValueSize];
    tree_.ReadEntry(session, path, nullptr, value);
    const int oldValue = QORReadLE<std::uint16_t>(value);
    CheckRoom(oldValue, amount);
    tree_.WriteValue(session, path, TPageValue(oldValue + amount).bytes);
}

// Example: a value of 5 minus amount 5 gives 0 and the entry is removed; amount 6, a negative
// amount or a value already at 0 fails with 20112. A newValue of 0 also removes the entry.
void TQORBTreePageIndex::SetOrSubtract(int session, std::int32_t pageNo, int newValue, int amount) {
    current_.Clear();
    const TPageKey key(pageNo);
    TQORKeyPath path;
    if (!tree_.Find(session, key.Search(), path)) throw EQORException(20111);
    int result = newValue;
    if (newValue < 0) {
        std::uint8_t value[TQORPageKeyRef::kValueSize];
        tree_.ReadEntry(session, path, nullptr, value);
        const int oldValue = QORReadLE<std::uint16_t>(value);
        if (oldValue == 0 || oldValue < amount || amount < 0)
            throw EQORException(20112);
        result = oldValue - amount;
    } else {
        CheckRoom(newValue, 0);
    }
    if (result == 0)
        tree_.Remove(session, path);
    else
        tree_.WriteValue(session, path, TPageValue(result).bytes);
}
