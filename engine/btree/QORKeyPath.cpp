/*
 * Builds, measures and orders key paths: levels are appended root first, Fraction turns a path
 * into an estimated place in the tree, and Compare orders two paths of the same tree level by
 * level from the root.
 */
#include "engine/btree/QORKeyPath.h"

#include "engine/core/QORException.h"

void TQORKeyPath::Push(std::int32_t pageNo, int index, int count) {
    if (levelCount_ == kMaxLevels)
        throw EQORException(20353, kMaxLevels);
    levels_[static_cast<std::size_t>(levelCount_++)] = {pageNo, index, count};
}

double TQORKeyPath::Fraction() const {
    double fraction = 0;
    double span = 1;
    for (int level = 0; level < levelCount_; ++level) {
        const TQORKeyPathLevel& l = levels_[static_cast<std::size_t>(level)];
        // A level with no entry count ends the sum rather than dividing by zero. Example: index 1
        // of 4 at the root, then 2 of 5: 1/4 + 2/20 = 0.35.
        if (l.count <= 0) break;
        span *= l.count;
        fraction += l.index / span;
    }
    return fraction;
}

int TQORKeyPath::Compare(const TQORKeyPath& path1, const TQORKeyPath& path2) {
    if (path1.levelCount_ != path2.levelCount_) throw EQORException(20051);
    for (int level = 0; level < path1.levelCount_; ++level) {
        const TQORKeyPathLevel& l1 = path1[level];
        const TQORKeyPathLevel& l2 = path2[level];
        if (l1.pageNo != l2.pageNo) throw EQORException(20052);
        // The first level where the indexes differ decides, because deeper levels then lie in
        // different subtrees.
        if (l1.index != l2.index) return l1.index < l2.index ? -1 : 1;
    }
    return 0;
}
