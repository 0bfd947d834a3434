/*
 * Drives TQORBTree through splits, collapses, size limits, deliberate damage and estimates on the
 * small pages of BTreeTestBase. Results are checked both through the tree's own navigation and by
 * reading raw page bytes. The fixture helpers build every entry from one group number. The key
 * holds the group and a zero name, the record ID is (group, 0), and the full name is registered
 * with the key description before the insert. A TQORBTreeChecker report (problems, levels, pages,
 * entries) is the main oracle; fixed byte offsets are read where the page layout itself is under
 * test.
 */
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "engine/btree/QORBTree.h"
#include "engine/btree/QORBTreePage.h"
#include "tests/engine/btree/QORBTreeTestSupport.h"

namespace {
// Key and record ID are always derived from the same group, so Delete finds exactly the entry that
// Insert made for that group.
class BTreeStructureTest : public BTreeTestBase {
protected:
    // Inserts (group, name) with record ID (group, 0); groups are unique here.
    void Insert(TQORBTree& tree, TTestKeyRef& keyRef, std::int32_t group) {
        const auto key = keyRef.MakeKey(group, 0);
        const TTestRID rid = MakeRID(group, 0);
        // The name must be registered before inserting. A tie on the truncated part makes the key
        // description look the name up by record ID, and names_.at throws for an unknown ID.
        keyRef.SetName(rid, 0);
        tree.Insert(0, {key.data(), 2, rid.data(), true}, rid.data());
    }
    bool Delete(TQORBTree& tree, TTestKeyRef& keyRef, std::int32_t group) {
        const auto key = keyRef.MakeKey(group, 0);
        const TTestRID rid = MakeRID(group, 0);
        // Returns false when no entry matches, as the end of
        // DeletingDownToOneLeafCollapsesIntoTheRoot shows.
        return tree.Delete(0, {key.data(), 2, rid.data(), true});
    }
    TQORBTreeChecker::TReport Check(const TQORBTree& tree, const TTestKeyRef& keyRef) {
        // A fresh checker is built on every call, so the report reflects the pages as they stand
        // now, including damage written straight into them.
        return TQORBTreeChecker(pm_, keyRef).Check(0, tree.RootPageNo());
    }
    // The data area of a page, read through the page manager.
    std::vector<std::uint8_t> DataOf(std::int32_t pageNo) {
        // The page stays pinned only for the copy; the returned vector is a snapshot and does not
        // follow later changes to the page.
        const TQORPinnedPage pinned(pm_, pm_.GetPage(0, pageNo, true, QOR_PAGE_TABLE_INDEX));
        return {pinned->Data(), pinned->Data() + pinned->DataSize()};
    }
};

TEST_F(BTreeStructureTest, FullRootLeafSplitsIntoTwoLevelsKeepingItsPageNumber) {
    TTestKeyRef keyRef; // leaf entries of 22 bytes: (472 - 18) / 22 = 20 per page
    TQORBTree tree(pm_, keyRef);
    // Create returns the root's page number, which later checks expect to stay the same through
    // splits, merges and Clear.
    const std::int32_t root = tree.Create(0);
    for (int g = 1; g <= 20; ++g)
        Insert(tree, keyRef, g * 10);
    auto d = DataOf(root);
    EXPECT_EQ(d[1], 1); // still one leaf
    // Offset 14 is the entry count (see the root checks below). Twenty entries take 440 of 454
    // bytes, and the 14 left over cannot hold a 22-byte 21st entry.
    EXPECT_EQ(QORReadLE<std::uint16_t>(d.data() + 14), 20);

    Insert(tree, keyRef, 5); // the 21st entry, before all others
    // The split keeps the root on its page and moves the entries into two child pages, so anything
    // holding the root number stays valid.
    EXPECT_EQ(tree.RootPageNo(), root);
    d = DataOf(root);
    EXPECT_EQ(d[0], 1);                                   // IsRoot
    EXPECT_EQ(d[1], 0);                                   // IsLeaf
    EXPECT_EQ(QORReadLE<std::int32_t>(d.data() + 2), -1); // PrevPage
    EXPECT_EQ(QORReadLE<std::int32_t>(d.data() + 6), -1); // NextPage
    EXPECT_EQ(d[10], 1);                                  // created as root
    EXPECT_EQ(d[11], 0);
    EXPECT_EQ(QORReadLE<std::uint16_t>(d.data() + 12), 16); // KeySize
    EXPECT_EQ(QORReadLE<std::uint16_t>(d.data() + 14), 2);  // EntryCount
    EXPECT_EQ(QORReadLE<std::uint16_t>(d.data() + 16), 0);  // ExtraHeaderSize
    // Node entries of 16 + 4 bytes from offset 18: (zero key, left), (first key of right, right).
    const std::uint8_t* e0 = d.data() + 18;
    const std::uint8_t* e1 = e0 + 20;
    // Entry 0 of a node carries an all-zero key and only its child is used; a key there is
    // reported as damage in CheckerReportsDamage.
    EXPECT_TRUE(std::all_of(e0, e0 + 16, [](std::uint8_t b) { return b == 0; }));
    const std::int32_t left = QORReadLE<std::int32_t>(e0 + 16);
    const std::int32_t right = QORReadLE<std::int32_t>(e1 + 16);

    const auto l = DataOf(left);
    const auto r = DataOf(right);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(l[1], 1);
    EXPECT_EQ(l[10], 0);
    EXPECT_EQ(QORReadLE<std::int32_t>(l.data() + 2), -1);
    EXPECT_EQ(QORReadLE<std::int32_t>(l.data() + 6), right);
    EXPECT_EQ(QORReadLE<std::int32_t>(r.data() + 2), left);
    EXPECT_EQ(QORReadLE<std::int32_t>(r.data() + 6), -1);
    EXPECT_EQ(QORReadLE<std::uint16_t>(l.data() + 14), 10); // floor(21 / 2) stay on the left
    EXPECT_EQ(QORReadLE<std::uint16_t>(r.data() + 14), 11);
    // Key order is 5, 10, 20, ..., 200, so the left leaf holds 5 to 90 and the right leaf starts
    // at 100, the separator checked next.
    EXPECT_EQ(QORReadLE<std::int32_t>(l.data() + 18), 5); // the new entry, first in key order
    EXPECT_EQ(QORReadLE<std::int32_t>(e1), 100);          // separator: first key of the right leaf
    EXPECT_EQ(std::memcmp(e1, r.data() + 18, 16), 0);
    // Leaf entry: key then the 6-byte record ID.
    EXPECT_EQ(QORReadLE<std::int32_t>(l.data() + 18 + 16), 5);
    // Twenty bytes past the key start is the low 16-bit half of the record ID, which Insert always
    // sets to 0.
    EXPECT_EQ(QORReadLE<std::int16_t>(l.data() + 18 + 20), 0);

    const auto report = Check(tree, keyRef);
    EXPECT_TRUE(report.Ok()) << ProblemsOf(report);
    // Two levels: the root node and its two leaves, together holding all 21 entries.
    EXPECT_EQ(report.levels, 2);
    EXPECT_EQ(report.entries, 21);
}

TEST_F(BTreeStructureTest, DeletingDownToOneLeafCollapsesIntoTheRoot) {
    TTestKeyRef keyRef;
    TQORBTree tree(pm_, keyRef);
    const std::int32_t root = tree.Create(0);
    std::vector<std::int32_t> groups;
    for (int g = 0; g < 2000; ++g)
        groups.push_back(g);
    // A fixed seed makes the insert and delete orders the same on every run.
    std::mt19937 rng(7);
    std::shuffle(groups.begin(), groups.end(), rng);
    for (const auto g : groups)
        Insert(tree, keyRef, g);
    auto report = Check(tree, keyRef);
    ASSERT_TRUE(report.Ok()) << ProblemsOf(report);
    // 2000 entries at up to 20 per leaf need at least 100 leaves. A node holds at most 22 entries
    // of 20 bytes (454 / 20), so one node level cannot reference them all.
    EXPECT_GE(report.levels, 3);

    std::shuffle(groups.begin(), groups.end(), rng);
    // Deletes 1995 entries in a second random order, leaving the last five groups of the shuffled
    // vector.
    for (std::size_t i = 0; i + 5 < groups.size(); ++i)
        ASSERT_TRUE(Delete(tree, keyRef, groups[i]));
    report = Check(tree, keyRef);
    EXPECT_TRUE(report.Ok()) << ProblemsOf(report);
    // Merging down to one leaf leaves that leaf's entries in the original root page rather than in
    // a new root.
    EXPECT_EQ(tree.RootPageNo(), root);
    EXPECT_EQ(report.levels, 1);
    EXPECT_EQ(report.pages, 1);
    EXPECT_EQ(report.entries, 5);

    // What is left survives a commit and a reopen, read back in order.
    Reopen();
    std::vector<std::int32_t> rest(groups.end() - 5, groups.end());
    // Sorted because traversal returns keys in ascending group order.
    std::sort(rest.begin(), rest.end());
    TQORKeyPath path;
    std::vector<std::int32_t> read;
    // GotoFirst and Next return false once there is no further entry, which ends the walk.
    for (bool ok = tree.GotoFirst(0, path); ok; ok = tree.Next(0, path)) {
        std::uint8_t key[16];
        tree.ReadEntry(0, path, key, nullptr);
        // The first four key bytes are the group, written little-endian by MakeKey.
        read.push_back(QORReadLE<std::int32_t>(key));
    }
    EXPECT_EQ(read, rest);
    for (const auto g : rest)
        EXPECT_TRUE(Delete(tree, keyRef, g));
    // With every entry gone, there is no first entry, and deleting an already removed group
    // returns false rather than throwing.
    EXPECT_FALSE(tree.GotoFirst(0, path));
    EXPECT_FALSE(Delete(tree, keyRef, rest[0]));
}

TEST_F(BTreeStructureTest, KeysWithoutRoomForTwoEntriesPerPageAreRefused) {
    // Leaf entries are the key and a 6-byte record ID, node entries the key and 4 bytes; the data
    // area of a 512-byte page has 472 - 18 = 454 bytes for entries.
    struct Case {
        int keySize;
        bool accepted;
    };
    // Key 221 gives leaf entries of 227 bytes, and two fill 454 exactly. Key 222 needs 456 bytes
    // for two, which is too many. The refusal is error 20350 from the tree's constructor.
    for (const Case c : {Case{221, true}, Case{222, false}, Case{4000, false}}) {
        SCOPED_TRACE(c.keySize);
        TTestKeyRef keyRef(c.keySize);
        if (c.accepted) {
            TQORBTree tree(pm_, keyRef);
            EXPECT_GE(tree.Create(0), 0);
        } else {
            EXPECT_QOR_ERROR(20350, TQORBTree(pm_, keyRef));
        }
    }
}

TEST_F(BTreeStructureTest, AnInsertThatWouldPassTheLevelLimitIsRefusedAndChangesNothing) {
    // Two entries per page: ascending keys split every page on the path on every insert, so the
    // tree grows one level per insert.
    TTestKeyRef keyRef(221);
    TQORBTree tree(pm_, keyRef);
    tree.Create(0);
    int inserted = 0;
    bool refused = false;
    // The loop's own increment still runs after the refused insert, so inserted ends one past it.
    for (; inserted < 200 && !refused; ++inserted) {
        try {
            Insert(tree, keyRef, inserted);
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), 20351) << e.what();
            refused = true;
        }
    }
    ASSERT_TRUE(refused);
    // The successful inserts were groups 0 to stored - 1.
    const int stored = inserted - 1;
    const auto report = Check(tree, keyRef);
    EXPECT_TRUE(report.Ok()) << ProblemsOf(report);
    EXPECT_EQ(report.levels, TQORKeyPath::kMaxLevels);
    EXPECT_EQ(report.entries, stored);
    TQORKeyPath path;
    // The refused insert left nothing behind: the largest key is still the last one accepted.
    ASSERT_TRUE(tree.GotoLast(0, path));
    std::uint8_t key[221];
    tree.ReadEntry(0, path, key, nullptr);
    EXPECT_EQ(QORReadLE<std::int32_t>(key), stored - 1);
    // Keys that land on pages with room still go in.
    EXPECT_TRUE(Delete(tree, keyRef, 0));
    // Deleting group 0 frees a slot in the leftmost leaf, so group -1, which sorts first, fits
    // there without a split.
    Insert(tree, keyRef, -1);
    EXPECT_TRUE(Check(tree, keyRef).Ok());
}

TEST_F(BTreeStructureTest, CheckerReportsDamage) {
    struct Case {
        const char* name;
        // Each case receives the pinned root and its second child and writes damage straight into
        // their bytes.
        std::function<void(TQORBTreePage& root, TQORBTreePage& leaf)> damage;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"swapped leaf keys",
         [](TQORBTreePage&, TQORBTreePage& leaf) {
             // Key 0 is copied before being overwritten, because Key returns a pointer into the
             // page.
             std::vector<std::uint8_t> k0(leaf.Key(0), leaf.Key(0) + 16);
             leaf.SetKey(0, leaf.Key(1));
             leaf.SetKey(1, k0.data());
         },
         "is not above"},
        {"broken next link", [](TQORBTreePage&, TQORBTreePage& leaf) { leaf.SetNextPage(-1); },
         "links on to"},
        {"broken prev link", [](TQORBTreePage&, TQORBTreePage& leaf) { leaf.SetPrevPage(12345); },
         "links back to"},
        {"stale separator",
         [](TQORBTreePage& root, TQORBTreePage&) {
             std::vector<std::uint8_t> key(root.Key(1), root.Key(1) + 16);
             // Changing one byte makes the root's separator differ from the first key of the leaf
             // it points to.
             ++key[0];
             root.SetKey(1, key.data());
         },
         "separator differs"},
        {"key in entry 0", [](TQORBTreePage& root, TQORBTreePage&) { root.SetKey(0, root.Key(1)); },
         "entry 0 has a key"},
        {"leaf marked as node", [](TQORBTreePage&, TQORBTreePage& leaf) { leaf.SetIsLeaf(false); },
         "not of the same kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestKeyRef keyRef;
        TQORBTree tree(pm_, keyRef);
        tree.Create(0);
        // Sixty entries overflow a 20-entry leaf, so the root becomes a node and Child(1) exists.
        for (int g = 0; g < 60; ++g)
            Insert(tree, keyRef, g);
        ASSERT_TRUE(Check(tree, keyRef).Ok());
        {
            const TQORPinnedPage rootPinned(pm_,
                                            pm_.GetPage(0, tree.RootPageNo(), true, QOR_PAGE_TABLE_INDEX));
            TQORBTreePage root(rootPinned.Get(), QOR_RECORD_ID_SIZE);
            const TQORPinnedPage leafPinned(pm_, pm_.GetPage(0, root.Child(1), true, QOR_PAGE_TABLE_INDEX));
            TQORBTreePage leaf(leafPinned.Get(), QOR_RECORD_ID_SIZE);
            c.damage(root, leaf);
        }
        const auto report = Check(tree, keyRef);
        // Only a substring of the problem text is matched, so other problems reported alongside do
        // not fail the case.
        EXPECT_NE(ProblemsOf(report).find(c.problem), std::string::npos) << ProblemsOf(report);
    }
}

TEST_F(BTreeStructureTest, PositionsStopAtACircularLeafChain) {
    TTestKeyRef keyRef;
    TQORBTree tree(pm_, keyRef);
    tree.Create(0);
    for (int g = 0; g < 200; ++g)
        Insert(tree, keyRef, g);
    TQORKeyPath first, last;
    ASSERT_TRUE(tree.GotoFirst(0, first));
    ASSERT_TRUE(tree.GotoLast(0, last));
    // Positions count from 1 here: the last of 200 entries is at 200.
    EXPECT_EQ(tree.GetPosition(0, last), 200);
    {
        // The first leaf points back to the last one: walking back from the last never ends.
        const TQORPinnedPage pinned(pm_, pm_.GetPage(0, first.Leaf().pageNo, true, QOR_PAGE_TABLE_INDEX));
        TQORBTreePage(pinned.Get(), QOR_RECORD_ID_SIZE).SetPrevPage(last.Leaf().pageNo);
    }
    // Walking back from the last leaf now revisits pages; GetPosition throws 20352 instead of
    // counting forever.
    EXPECT_QOR_ERROR(20352, tree.GetPosition(0, last));
}

TEST_F(BTreeStructureTest, ClearDropAndTheMissingRoot) {
    TTestKeyRef keyRef;
    TQORBTree tree(pm_, keyRef);
    TQORKeyPath path;
    // Before Create there is no root, and navigation throws 20123.
    EXPECT_QOR_ERROR(20123, tree.GotoFirst(0, path));
    const std::int32_t root = tree.Create(0);
    for (int g = 0; g < 300; ++g)
        Insert(tree, keyRef, g);
    // Clear empties the tree into its root page, which stays in use: one page with no entries.
    tree.Clear(0);
    EXPECT_EQ(tree.RootPageNo(), root);
    auto report = Check(tree, keyRef);
    EXPECT_TRUE(report.Ok()) << ProblemsOf(report);
    EXPECT_EQ(report.pages, 1);
    EXPECT_EQ(report.entries, 0);
    // Refilling with 300 entries makes the root a node again. Its first child is read before Drop,
    // because afterwards the tree has no root to reach it from.
    for (int g = 0; g < 300; ++g)
        Insert(tree, keyRef, g);
    std::int32_t child;
    {
        const TQORPinnedPage pinned(pm_, pm_.GetPage(0, root, true, QOR_PAGE_TABLE_INDEX));
        child = TQORBTreePage(pinned.Get(), QOR_RECORD_ID_SIZE).Child(0);
    }
    tree.Drop(0);
    EXPECT_EQ(tree.RootPageNo(), -1);
    EXPECT_QOR_ERROR(20123, Insert(tree, keyRef, 2));
    // Changes are applied before the free-space map is queried; both the dropped root and one of
    // its children are then unused.
    pm_.ApplyChanges(0);
    EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(root));
    EXPECT_FALSE(pm_.FreeSpace().IsPageUsed(child));
}

TEST_F(BTreeStructureTest, EstimatesInASingleLeafFollowEntryIndexes) {
    TTestKeyRef keyRef;
    TQORBTree tree(pm_, keyRef);
    tree.Create(0);
    for (int g = 0; g < 10; ++g)
        Insert(tree, keyRef, g);
    const auto k2 = keyRef.MakeKey(2, 0);
    const auto k7 = keyRef.MakeKey(7, 0);
    using Op = TQORBTreeOperation;
    const TQORBTreeCondition from2{Op::GreaterOrEqual, k2.data(), 1};
    const TQORBTreeCondition to7{Op::LessOrEqual, k7.data(), 1};
    // Entries 2 and 7 of 10 sit at 0.2 and 0.7 of the leaf: round(0.5 * 10).
    EXPECT_EQ(tree.EstimateRange(0, &from2, &to7, 10), 5);
    const TQORBTreeCondition from7{Op::GreaterOrEqual, k7.data(), 1};
    const TQORBTreeCondition to2{Op::LessOrEqual, k2.data(), 1};
    EXPECT_EQ(tree.EstimateRange(0, &from7, &to2, 10), 0); // crossed bounds clamp to 0
    // With no bounds, the span runs from entry 0 at 0.0 to entry 9 at 0.9, giving 0.9 * 1000 = 900
    // of the total passed in.
    EXPECT_EQ(tree.EstimateRange(0, nullptr, nullptr, 1000), 900);
}

TEST_F(BTreeStructureTest, PathComparisonAndFraction) {
    TQORKeyPath a, b;
    a.Push(7, 0, 2);
    a.Push(9, 1, 4);
    b.Push(7, 1, 2);
    b.Push(11, 0, 3);
    // The paths are compared level by level from the top: both start on page 7, and a's index 0
    // comes before b's index 1.
    EXPECT_EQ(TQORKeyPath::Compare(a, b), -1);
    EXPECT_EQ(TQORKeyPath::Compare(b, a), 1);
    EXPECT_EQ(TQORKeyPath::Compare(a, a), 0);
    // Each level adds its index divided by the product of counts down to it. For a that is 0/2 +
    // 1/(2*4) = 0.125; for b it is 1/2 + 0/(2*3) = 0.5.
    EXPECT_DOUBLE_EQ(a.Fraction(), 0.0 / 2 + 1.0 / 8);
    EXPECT_DOUBLE_EQ(b.Fraction(), 1.0 / 2);
    TQORKeyPath c;
    c.Push(7, 0, 2);
    // Paths of different depth give 20051. Paths with the same index at the top but different
    // pages below (9 against 10) give 20052.
    EXPECT_QOR_ERROR(20051, TQORKeyPath::Compare(a, c));
    TQORKeyPath d;
    d.Push(7, 0, 2);
    d.Push(10, 1, 4);
    EXPECT_QOR_ERROR(20052, TQORKeyPath::Compare(a, d));
    // c already has one level, so this fills it to kMaxLevels, and one more Push is refused with
    // 20353.
    for (int i = 1; i < TQORKeyPath::kMaxLevels; ++i)
        c.Push(i, 0, 1);
    EXPECT_QOR_ERROR(20353, c.Push(99, 0, 1));
}
} // namespace
