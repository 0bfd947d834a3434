/*
 * Tests for two page-index B-trees. The record index counts records per page up to a per-page
 * maximum. The blob index tracks used bytes per page and finds a page with room. Each test builds
 * an index through the fixture's page manager, drives it by page number, then reads it back by
 * walking from GotoFirst with Next or checks it with TQORBTreeChecker. Changes clear the current
 * position, so any read after a change must first navigate with Find, GotoFirst or GotoLast. A
 * last test checks that page-number keys compare as signed integers.
 */
#include <vector>

#include "engine/btree/QORBTreeBlobPageIndex.h"
#include "engine/btree/QORBTreeRecordPageIndex.h"
#include "tests/engine/btree/QORBTreeTestSupport.h"

namespace {
class PageIndexTest : public BTreeTestBase {
protected:
    // Collects (page, value) pairs in ascending page order by stepping from the first entry until
    // Next returns false; an empty index gives an empty vector.
    static std::vector<std::pair<std::int32_t, int>> Entries(TQORBTreePageIndex& index) {
        std::vector<std::pair<std::int32_t, int>> entries;
        for (bool ok = index.GotoFirst(0); ok; ok = index.Next(0))
            entries.emplace_back(index.CurrentPage(0), index.GetValue(0));
        return entries;
    }
    // Runs the structural checker from the index's root with the index's own key comparer, and
    // prints every problem found if it fails.
    void ExpectSound(const TQORBTreePageIndex& index) {
        const auto report = TQORBTreeChecker(pm_, index.KeyRef()).Check(0, index.RootPageNo());
        EXPECT_TRUE(report.Ok()) << ProblemsOf(report);
    }
};

TEST_F(PageIndexTest, RecordCountsAreAddedSetSubtractedAndRemovedAtZero) {
    TQORBTreeRecordPageIndex index(pm_, 3);
    index.Create(0);
    // Adding to a page already present sums the amounts: page 40 gets 1 and then 2, ending at 3.
    // Entries come back sorted by page whatever the insert order.
    index.AddAmount(0, 40, 1);
    index.AddAmount(0, 7, 2);
    index.AddAmount(0, 40, 2);
    index.AddAmount(0, 19, 1);
    using Entries = std::vector<std::pair<std::int32_t, int>>;
    EXPECT_EQ(this->Entries(index), (Entries{{7, 2}, {19, 1}, {40, 3}}));

    EXPECT_QOR_ERROR(20106, index.AddAmount(0, 40, 1)); // 3 records per page at most
    EXPECT_QOR_ERROR(20106, index.AddAmount(0, 50, 4));
    // SetOrSubtract subtracts its last argument when the value argument is -1, so page 7 goes from
    // 2 to 1. Otherwise it sets that value, so page 19 becomes 3.
    index.SetOrSubtract(0, 7, -1, 1);
    index.SetOrSubtract(0, 19, 3, 0);
    EXPECT_EQ(this->Entries(index), (Entries{{7, 1}, {19, 3}, {40, 3}}));
    index.SetOrSubtract(0, 7, -1, 1); // down to 0: the page leaves the index
    // Setting 0 removes the page just as subtracting down to 0 does, which leaves only page 19.
    index.SetOrSubtract(0, 40, 0, 0);
    EXPECT_EQ(this->Entries(index), (Entries{{19, 3}}));
    EXPECT_FALSE(index.Find(0, 7));
    // Subtracting from a page no longer in the index fails, and so does subtracting more than a
    // page holds (4 from 3), each with its own code.
    EXPECT_QOR_ERROR(20111, index.SetOrSubtract(0, 7, -1, 1));
    EXPECT_QOR_ERROR(20112, index.SetOrSubtract(0, 19, -1, 4));
    ASSERT_TRUE(index.Find(0, 19));
    // SetValue writes through the current position without removing the entry. Page 19 stays with
    // 0, so the next subtraction fails as too large rather than as a missing page.
    index.SetValue(0, 0);
    EXPECT_QOR_ERROR(20112, index.SetOrSubtract(0, 19, -1, 0)); // subtracting from 0
}

TEST_F(PageIndexTest, NavigationAndPositionErrors) {
    TQORBTreeRecordPageIndex index(pm_, 10);
    // Before Create there is no root, so both ends are refused, each with its own code.
    EXPECT_QOR_ERROR(20099, index.GotoFirst(0));
    EXPECT_QOR_ERROR(20100, index.GotoLast(0));
    index.Create(0);
    // A created but empty tree answers false instead. Stepping or reading without a position is an
    // error.
    EXPECT_FALSE(index.GotoFirst(0));
    EXPECT_QOR_ERROR(20101, index.Next(0));
    EXPECT_QOR_ERROR(20102, index.Prior(0));
    EXPECT_QOR_ERROR(20103, index.GetValue(0));
    // Adds 100 pages, from 300 down to 3 in steps of 3, each holding 1 + page % 10 records.
    for (std::int32_t page = 300; page > 0; page -= 3)
        index.AddAmount(0, page, 1 + page % 10);
    EXPECT_QOR_ERROR(20103, index.CurrentPage(0)); // changes clear the position
    ASSERT_TRUE(index.GotoLast(0));
    EXPECT_EQ(index.CurrentPage(0), 300);
    ASSERT_TRUE(index.Prior(0));
    EXPECT_EQ(index.CurrentPage(0), 297);
    ASSERT_TRUE(index.Find(0, 150));
    // Next after finding 150 lands on 153, whose value is 1 + 153 % 10 = 4.
    ASSERT_TRUE(index.Next(0));
    EXPECT_EQ(index.CurrentPage(0), 153);
    EXPECT_EQ(index.GetValue(0), 4);
    // SetValue is stored: finding 153 again reads 9.
    index.SetValue(0, 9);
    ASSERT_TRUE(index.Find(0, 153));
    EXPECT_EQ(index.GetValue(0), 9);
    ASSERT_TRUE(index.GotoFirst(0));
    EXPECT_EQ(index.CurrentPage(0), 3);
    // Prior at the first entry returns false rather than failing.
    EXPECT_FALSE(index.Prior(0));
    ExpectSound(index);
    // Drop sets the root to -1, so navigation fails again as it did before Create.
    index.Drop(0);
    EXPECT_EQ(index.RootPageNo(), -1);
    EXPECT_QOR_ERROR(20099, index.GotoFirst(0));
}

TEST_F(PageIndexTest, RecordPositionsAndTotal) {
    // A per-page maximum of 100 leaves room for the largest count used here, 7.
    TQORBTreeRecordPageIndex index(pm_, 100);
    index.Create(0);
    std::int64_t total = 0;
    for (std::int32_t page = 1; page <= 400; ++page) {
        index.AddAmount(0, page, page % 7 + 1);
        total += page % 7 + 1;
    }
    // Record positions are 0-based: page 1 holds 2 records (0, 1), page 2 three (2..4), ...
    struct Case {
        std::int64_t n;
        std::int32_t page;
        int offset;
    };
    // Page 1 covers positions 0-1 and page 2 covers 2-4. So n=4 is page 2 at offset 2, and n=5
    // starts page 3 at offset 0.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{2, 2, 0}, Case{4, 2, 2}, Case{5, 3, 0}}) {
        int offset = -1;
        EXPECT_EQ(index.RecordPositionToPage(0, c.n, offset), c.page) << c.n;
        EXPECT_EQ(offset, c.offset) << c.n;
    }
    int offset = -1;
    EXPECT_EQ(index.RecordPositionToPage(0, total - 1, offset), 400);
    EXPECT_EQ(offset, 400 % 7); // page 400 holds 400 % 7 + 1 records
    // Position total is one past the last record.
    EXPECT_QOR_ERROR(20113, index.RecordPositionToPage(0, total, offset));
    // CheckTotal is silent when the summed counts match. A mismatch throws with the index's count
    // first and the passed count second.
    index.CheckTotal(0, total);
    try {
        index.CheckTotal(0, total + 1);
        ADD_FAILURE() << "no error";
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 20292);
        EXPECT_EQ(e.Text(), "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=" +
                                std::to_string(total) +
                                ", MostUpdated.RecordCount=" + std::to_string(total + 1));
    }
}

TEST_F(PageIndexTest, BlobPagesAcceptWhileUsedPlusNeededStaysBelowTheDataAreaLessTwo) {
    // A blob page accepts an amount only while used bytes plus that amount stay below limit.
    TQORBTreeBlobPageIndex index(pm_);
    index.Create(0);
    const int limit = pm_.DataSize() - 2; // 470 with 512-byte pages
    // Page 5 ends at limit - 1, so adding even one byte would reach limit and is refused. A fresh
    // page cannot take limit either.
    index.AddAmount(0, 5, limit - 1);
    EXPECT_QOR_ERROR(20106, index.AddAmount(0, 5, 1));
    EXPECT_QOR_ERROR(20106, index.AddAmount(0, 6, limit));
    // Page 6 holds limit - 11. Ten more bytes give limit - 1 and fit; 11 more reach limit, so no
    // page has room.
    index.AddAmount(0, 6, limit - 11);
    EXPECT_EQ(index.FindPageWithRoom(0, 10), 6);
    EXPECT_EQ(index.FindPageWithRoom(0, 11), -1);
}

TEST_F(PageIndexTest, FindPageWithRoomLooksOnlyAtTheLastAndTheFirstLeaf) {
    TQORBTreeBlobPageIndex index(pm_);
    index.Create(0);
    // DataSize - 3 is one below the DataSize - 2 limit, so each page added with it is full.
    const int full = pm_.DataSize() - 3; // takes no further byte
    // 75 entries of 6 bytes fit in a leaf: 600 pages make leaves well beyond the first and last.
    for (std::int32_t page = 1000; page < 1600; ++page)
        index.AddAmount(0, page, full);
    const auto report = TQORBTreeChecker(pm_, index.KeyRef()).Check(0, index.RootPageNo());
    ASSERT_TRUE(report.Ok()) << ProblemsOf(report);
    // At least 9 pages show that several leaves lie between the first leaf and the last.
    ASSERT_GE(report.pages, 9);
    EXPECT_EQ(index.FindPageWithRoom(0, 1), -1);

    // Freeing 100 bytes on a page in a middle leaf makes room that FindPageWithRoom never sees.
    index.SetOrSubtract(0, 1300, -1, 100); // a middle leaf
    EXPECT_EQ(index.FindPageWithRoom(0, 50), -1);

    index.SetOrSubtract(0, 1004, -1, 100); // first leaf, searched from its start
    index.SetOrSubtract(0, 1002, -1, 100);
    // Both 1002 and 1004 now have room. The first leaf is scanned from its start, so the lower
    // page wins.
    EXPECT_EQ(index.FindPageWithRoom(0, 50), 1002);

    index.SetOrSubtract(0, 1590, -1, 100); // last leaf, searched from its end, comes first
    index.SetOrSubtract(0, 1595, -1, 100);
    // With room in both end leaves, the last leaf is checked first and from its end, so 1595 wins
    // over 1590 and 1002.
    EXPECT_EQ(index.FindPageWithRoom(0, 50), 1595);
    // Each freed page holds full - 100 bytes. An amount n fits only while full - 100 + n <
    // DataSize - 2, that is n <= 100, so 101 fits nowhere.
    EXPECT_EQ(index.FindPageWithRoom(0, 101), -1);
}

TEST_F(PageIndexTest, ManyPagesInAndOutKeepTheTreeSound) {
    TQORBTreeRecordPageIndex index(pm_, 50);
    index.Create(0);
    // The root page number is kept to show that the tree shrinks back into the same page.
    const std::int32_t root = index.RootPageNo();
    // 7919 is not a multiple of the prime 3001, so page * 7919 % 3001 gives 3000 distinct page
    // numbers in scattered order, each counted once.
    for (std::int32_t page = 0; page < 3000; ++page)
        index.AddAmount(0, (page * 7919) % 3001, 1);
    ExpectSound(index);
    // Each page holds one record, so the total is 3000.
    index.CheckTotal(0, 3000);
    for (std::int32_t page = 0; page < 3000; ++page)
        index.SetOrSubtract(0, (page * 7919) % 3001, -1, 1);
    // Checked from the saved root after every page is removed: one empty page remains and the root
    // number has not moved.
    const auto report = TQORBTreeChecker(pm_, index.KeyRef()).Check(0, root);
    EXPECT_TRUE(report.Ok()) << ProblemsOf(report);
    EXPECT_EQ(report.pages, 1);
    EXPECT_EQ(report.entries, 0);
    EXPECT_EQ(index.RootPageNo(), root);
}

TEST_F(PageIndexTest, AnIndexOpenedByItsRootReadsItsPagesFromTheFile) {
    std::int32_t root;
    std::vector<std::pair<std::int32_t, int>> written;
    {
        // The index lives only inside this scope. Its root number and entries are kept for use
        // after the reopen.
        TQORBTreeRecordPageIndex index(pm_, 40);
        index.Create(0);
        for (std::int32_t page = 2; page < 600; page += 2)
            index.AddAmount(0, page, page % 40 + 1);
        root = index.RootPageNo();
        written = Entries(index);
    }
    Reopen();
    // After Reopen the second index is given only the root number, so its entries can come only
    // from pages read back from the file.
    TQORBTreeRecordPageIndex index(pm_, 40, root);
    EXPECT_EQ(Entries(index), written);
    // Pages 2, 4, ..., 598 make (598 - 2) / 2 + 1 = 299 entries.
    EXPECT_EQ(written.size(), 299u);
    ExpectSound(index);
}

TEST(PageKeyRefTest, PageNumbersCompareSigned) {
    TQORPageKeyRef keyRef;
    std::uint8_t minus[4], plus[4];
    // Written little-endian as in a key. -2 is stored with its top bit set, so a byte-wise
    // unsigned comparison would put it after 1.
    QORWriteLE<std::int32_t>(minus, -2);
    QORWriteLE<std::int32_t>(plus, 1);
    bool tie = true;
    EXPECT_LT(keyRef.CompareKeys(minus, plus, 1, tie), 0);
    // Distinct keys leave the tie flag false.
    EXPECT_FALSE(tie);
    EXPECT_GT(keyRef.CompareKeys(plus, minus, 1, tie), 0);
    EXPECT_EQ(keyRef.CompareKeys(plus, plus, 1, tie), 0);
}
} // namespace
