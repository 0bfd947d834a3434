#pragma once
// An index of pages kept as a B-tree: for every listed page (key: its page number) a 16-bit
// value, such as the records a record page holds or the bytes a BLOB page uses. Derived indexes
// decide when a page's value leaves room for more.
//
// The index keeps one current position for GotoFirst/GotoLast/Next/Prior/Find; changes that add
// or remove entries clear it.
#include <cstdint>

#include "engine/btree/QORBTree.h"
#include "engine/btree/QORPageKeyRef.h"

class TQORBTreePageIndex {
public:
    // The root page number is -1 until Create.
    explicit TQORBTreePageIndex(TQORPageManager& pageManager, std::int32_t rootPageNo = -1);
    virtual ~TQORBTreePageIndex() = default;

    std::int32_t RootPageNo() const { return tree_.RootPageNo(); }
    void SetRootPageNo(std::int32_t rootPageNo);
    const TQORBTreeKeyRef& KeyRef() const { return keyRef_; }
    TQORPageManager& PageManager() const { return tree_.PageManager(); }

    void Create(int session);
    void Drop(int session);
    void Clear(int session);

    // Position on the first or last listed page; false when none is listed. An index that was
    // never created fails with 20099 / 20100.
    bool GotoFirst(int session);
    bool GotoLast(int session);
    // Step in page order; false at the end. Without a current position: 20101 / 20102.
    bool Next(int session);
    bool Prior(int session);
    // Position on a page; false when it is not listed.
    bool Find(int session, std::int32_t pageNo);
    // The current page and its value; without a current position: 20103.
    std::int32_t CurrentPage(int session) const;
    int GetValue(int session) const;
    void SetValue(int session, int value);

    // The first listed page whose value accepts `needed` more, looking only at the last leaf
    // (from its last entry backwards) and then the first leaf (from its first entry forwards);
    // -1 when none there does, and the caller allocates a new page.
    std::int32_t FindPageWithRoom(int session, int needed);
    // Lists the page with the amount, or adds the amount to its value; 20106 when the value does
    // not accept the amount.
    void AddAmount(int session, std::int32_t pageNo, int amount);
    // Sets the page's value to newValue, or with newValue -1 subtracts amount from it (20112
    // when the value is smaller than the amount); a page whose value becomes 0 leaves the index.
    // An unlisted page fails with 20111.
    void SetOrSubtract(int session, std::int32_t pageNo, int newValue, int amount);

protected:
    // Whether a page holding `value` takes `amount` more.
    virtual bool Accepts(int value, int amount) const = 0;

    // Calls f(pageNo, value) for every entry in page order until it returns true.
    template <typename F> void ForEachEntry(int session, F f) const;

private:
    const TQORKeyPath& CurrentPath() const;
    // Fails with 20106 unless the value accepts the amount and the sum stays a 16-bit value.
    void CheckRoom(int value, int amount) const;

    TQORPageKeyRef keyRef_;
    TQORBTree tree_;
    TQORKeyPath current_;
};

template <typename F> void TQORBTreePageIndex::ForEachEntry(int session, F f) const {
    TQORKeyPath path;
    if (!tree_.GotoFirst(session, path)) return;
    do {
        std::uint8_t key[TQORPageKeyRef::kKeySize];
        std::uint8_t value[TQORPageKeyRef::kValueSize];
        tree_.ReadEntry(session, path, key, value);
        if (f(QORReadLE<std::int32_t>(key), static_cast<int>(QORReadLE<std::uint16_t>(value)))) return;
    } while (tree_.Next(session, path));
}
