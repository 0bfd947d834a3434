#pragma once
// A path from the root of a B-tree down to one leaf entry: for every level the page number, the
// entry index taken on that page and the page's entry count when the path was made. A path is
// the unit of navigation; it stays meaningful only while the tree is not changed.
#include <array>
#include <cstdint>

#include "engine/core/QORAssert.h"

struct TQORKeyPathLevel {
    std::int32_t pageNo = -1;
    int index = 0;
    int count = 0;
};

class TQORKeyPath {
public:
    static constexpr int kMaxLevels = 32;

    int LevelCount() const { return levelCount_; }
    bool Empty() const { return levelCount_ == 0; }
    void Clear() { levelCount_ = 0; }
    // Appends a level below the last one; a 33rd level fails with 20353.
    void Push(std::int32_t pageNo, int index, int count);

    // Levels are read only within the path made so far.
    TQORKeyPathLevel& operator[](int level) {
        QOR_ASSERT(level >= 0 && level < levelCount_);
        return levels_[static_cast<std::size_t>(level)];
    }
    const TQORKeyPathLevel& operator[](int level) const {
        QOR_ASSERT(level >= 0 && level < levelCount_);
        return levels_[static_cast<std::size_t>(level)];
    }
    TQORKeyPathLevel& Leaf() { return (*this)[levelCount_ - 1]; }
    const TQORKeyPathLevel& Leaf() const { return (*this)[levelCount_ - 1]; }

    // The position of the entry as a fraction of the tree in [0, 1): the sum over the levels of
    // index / (product of the entry counts of that level and all levels above it).
    double Fraction() const;

    // -1, 0 or +1 in key order. Paths of different length fail with 20051; paths whose page
    // numbers differ where their indexes have agreed so far fail with 20052.
    static int Compare(const TQORKeyPath& path1, const TQORKeyPath& path2);

private:
    std::array<TQORKeyPathLevel, kMaxLevels> levels_{};
    int levelCount_ = 0;
};
