/*
 * Compares the page set with std::set over 5000 random inserts and erases of page numbers below
 * 700. It checks each return value, the final count, the sorted listing, and membership of numbers
 * at and beyond both ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/core/QORPageSet.h"

// The set against std::set under random inserts and erases across word boundaries.
TEST(QORPageSetTest, BehavesAsASetOfPageNumbers) {
    // The fixed seed 7 makes every run replay the same sequence.
    std::mt19937 rng(7);
    TQORPageSet pages;
    std::set<std::int32_t> expected;
    for (int step = 0; step < 5000; ++step) {
        const auto pageNo = static_cast<std::int32_t>(rng() % 700);
        if (rng() % 3 == 0)
            EXPECT_EQ(pages.Erase(pageNo), expected.erase(pageNo) == 1) << pageNo;
        else
            EXPECT_EQ(pages.Insert(pageNo), expected.insert(pageNo).second) << pageNo;
    }
    EXPECT_EQ(pages.Count(), expected.size());
    EXPECT_EQ(pages.InOrder(), std::vector<std::int32_t>(expected.begin(), expected.end()));
    for (const std::int32_t pageNo : {-1, 0, 63, 64, 699, 700, 100000})
        EXPECT_EQ(pages.Contains(pageNo), expected.count(pageNo) == 1) << pageNo;
}
