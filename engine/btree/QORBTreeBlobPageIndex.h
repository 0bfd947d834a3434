#pragma once
// The BLOB page index of a disk table: for every shared BLOB page, the bytes it uses. A page
// takes more bytes while what it uses plus what is needed stays below its data area less 2.
#include "engine/btree/QORBTreePageIndex.h"

class TQORBTreeBlobPageIndex : public TQORBTreePageIndex {
public:
    explicit TQORBTreeBlobPageIndex(TQORPageManager& pageManager, std::int32_t rootPageNo = -1)
        : TQORBTreePageIndex(pageManager, rootPageNo) {}

protected:
    bool Accepts(int value, int amount) const override {
        return value + amount < PageManager().DataSize() - 2;
    }
};
