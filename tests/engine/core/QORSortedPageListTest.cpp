/*
 * Tests the sorted page list, which owns pages in two orders at once: by page number for lookup
 * and listing, and by use, where adding or touching a page moves it to the most recent end.
 * Removing, destroying and taking pages out must keep both orders in step, and calls on absent
 * pages raise coded errors.
 */
#include <memory>
#include <vector>

#include "engine/core/QORSortedPageList.h"
#include "tests/QORExpectError.h"

namespace {

std::unique_ptr<TQORPage> MakePage(std::int32_t pageNo) {
    // The page has the given number and a page size of 64.
    return std::make_unique<TQORPage>(nullptr, pageNo, 64, 40);
}

TEST(SortedPageListTest, KeepsPageOrderAndUseOrder) {
    TQORSortedPageList list;
    for (const std::int32_t n : {7, 3, 9, 1})
        list.Add(MakePage(n));
    ASSERT_EQ(list.Count(), 4u);
    std::vector<std::int32_t> byNumber;
    for (const TQORPage* p : list.InPageOrder())
        byNumber.push_back(p->PageNo());
    EXPECT_EQ(byNumber, (std::vector<std::int32_t>{1, 3, 7, 9}));
    // Pages enter at the most recent end, so 7, the first one added, is least recently used.
    EXPECT_EQ(list.LeastRecentlyUsed()->PageNo(), 7);
    list.Touch(7);
    list.Touch(9);
    std::vector<std::int32_t> byUse;
    for (TQORPage* p = list.LeastRecentlyUsed(); p; p = TQORSortedPageList::NextByUse(p))
        byUse.push_back(p->PageNo());
    // Touching 7 and then 9 moves them to the end in that order, leaving 3 and 1 in front.
    EXPECT_EQ(byUse, (std::vector<std::int32_t>{3, 1, 7, 9}));
    EXPECT_EQ(list.Remove(3)->PageNo(), 3);
    // Once 3 is removed, 1 is the least recently used.
    EXPECT_EQ(list.LeastRecentlyUsed()->PageNo(), 1);
    EXPECT_EQ(list.Find(3), nullptr);
}

TEST(SortedPageListTest, DestroyTakesOutTheListedPages) {
    TQORSortedPageList list;
    for (const std::int32_t n : {4, 8, 2, 6, 10})
        list.Add(MakePage(n));
    TQORSortedPageList other;
    other.Add(MakePage(99));
    // Page numbers that are not listed are skipped without error.
    list.Destroy({10, 5, 2, 8}); // 5 is not listed
    std::vector<std::int32_t> byNumber, byUse;
    for (const TQORPage* p : list.InPageOrder())
        byNumber.push_back(p->PageNo());
    for (TQORPage* p = list.LeastRecentlyUsed(); p; p = TQORSortedPageList::NextByUse(p))
        byUse.push_back(p->PageNo());
    EXPECT_EQ(byNumber, (std::vector<std::int32_t>{4, 6}));
    EXPECT_EQ(byUse, (std::vector<std::int32_t>{4, 6}));
    EXPECT_TRUE(list.Holds(list.Find(6)));
    EXPECT_FALSE(list.Holds(other.Find(99)));
    list.Touch(list.Find(4));
    // Touching 4 moves it behind 6, which becomes the least recently used.
    EXPECT_EQ(list.LeastRecentlyUsed()->PageNo(), 6);
    // A page owned by another list is refused with 20167.
    EXPECT_QOR_ERROR(20167, list.Touch(other.Find(99)));

    // Taking every page out hands them over in page-number order and leaves nothing behind.
    list.Add(MakePage(1));
    std::vector<std::int32_t> taken;
    // TakeAll hands ownership out, so no returned page is still held by the list.
    for (const auto& p : list.TakeAll()) {
        EXPECT_FALSE(list.Holds(p.get()));
        taken.push_back(p->PageNo());
    }
    EXPECT_EQ(taken, (std::vector<std::int32_t>{1, 4, 6}));
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.LeastRecentlyUsed(), nullptr);
}

TEST(SortedPageListTest, MissingPagesAreReported) {
    TQORSortedPageList list;
    // An empty list reports 20165; a non-empty list that lacks the page reports 20166.
    EXPECT_QOR_ERROR(20165, list.Remove(1));
    list.Add(MakePage(1));
    EXPECT_QOR_ERROR(20166, list.Remove(2));
    EXPECT_QOR_ERROR(20167, list.Touch(2));
}

TEST(PageTest, ResizingNeverShrinksBelowThePageSize) {
    TQORPage page(nullptr, 5, 64, 40);
    page.Buffer()[63] = 0x7E;
    // Growing keeps the existing bytes and zero-fills the new ones; a resize to 100 is below the
    // current 128 and fails with 20039.
    page.Resize(128);
    EXPECT_EQ(page.PageSize(), 128);
    EXPECT_EQ(page.Buffer()[63], 0x7E);
    EXPECT_EQ(page.Buffer()[127], 0);
    EXPECT_QOR_ERROR(20039, page.Resize(100));
}
} // namespace
