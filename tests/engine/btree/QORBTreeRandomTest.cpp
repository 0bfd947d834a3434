// Random inserts and deletes with duplicate keys and truncated ties, checked against a
// brute-force ordered model: structure, seeks, ranges, positions and estimates.
#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "engine/btree/QORBTree.h"
#include "tests/engine/btree/QORBTreeTestSupport.h"

namespace {
// One tree entry as the model sees it. The full name and the split record ID both take part in
// ordering, so the std::set order by Tie must equal the tree's order of duplicate keys and
// truncated ties.
struct TModelEntry {
    std::int32_t group;
    std::uint64_t name;
    std::int32_t ridHigh;
    std::int16_t ridLow;
    auto Tie() const { return std::tie(group, name, ridHigh, ridLow); }
    bool operator<(const TModelEntry& o) const { return Tie() < o.Tie(); }
    TTestRID RID() const { return MakeRID(ridHigh, ridLow); }
};

using Op = TQORBTreeOperation;

// The parameter is the key size: 16-byte keys give 20 leaf entries per 512-byte page, 100-byte
// keys only 4, for deeper trees with more splits and merges per operation.
class BTreeRandomTest : public BTreeTestBase, public testing::WithParamInterface<int> {
protected:
    TTestKeyRef keyRef_{GetParam()};
    // A fixed seed makes every run repeat the same sequence of operations.
    std::mt19937 rng_{20240601};
    std::set<TModelEntry> model_;
    std::vector<TModelEntry> live_; // the model's entries in no order, for picking one at random
    // Every record ID handed out is kept, so NewEntry never repeats one and no two model entries
    // are ever equal.
    std::set<std::pair<std::int32_t, std::int16_t>> usedRIDs_;

    TModelEntry NewEntry() {
        // Few groups make many duplicate keys; names share their stored (truncated) prefix in
        // groups of three and differ beyond it.
        static constexpr std::uint32_t kPrefixes[] = {0, 1, 0x7FFFFFFF, 0x80000000};
        TModelEntry e;
        // Groups fall in -100..299.
        e.group = static_cast<std::int32_t>(rng_() % 400) - 100;
        e.name = (static_cast<std::uint64_t>(kPrefixes[rng_() % 4]) << 32) | (rng_() % 3);
        // Draws again until the (high, low) pair is new; insert reports a repeat by returning
        // false as its second member.
        do {
            e.ridHigh = static_cast<std::int32_t>(rng_());
            e.ridLow = static_cast<std::int16_t>(rng_());
        } while (!usedRIDs_.insert({e.ridHigh, e.ridLow}).second);
        return e;
    }

    void Insert(TQORBTree& tree, const TModelEntry& e) {
        const auto key = keyRef_.MakeKey(e.group, e.name);
        const TTestRID rid = e.RID();
        // Registers the full name under the record ID. The key comparer can then settle ties
        // between keys whose stored parts are equal; keyRef_.resolutions counts these.
        keyRef_.SetName(rid, e.name);
        tree.Insert(0, {key.data(), 2, rid.data(), true}, rid.data());
        // The tree, the ordered model and the unordered list of live entries are updated together
        // so they stay in step.
        model_.insert(e);
        live_.push_back(e);
    }

    // Searches by full name from the caller (context) or from the record ID.
    bool Delete(TQORBTree& tree, const TModelEntry& e, bool withContext) {
        const auto key = keyRef_.MakeKey(e.group, e.name);
        const TTestRID rid = e.RID();
        // Returns whether the tree found and removed the entry.
        return tree.Delete(0, {key.data(), 2, rid.data(), true, withContext ? &e.name : nullptr});
    }

    // Compares only what a condition key can see: the group, then with two parts the name's upper
    // 32 bits. For example, names 0x100000000 and 0x100000002 compare 0.
    static int CompareProjection(const TModelEntry& e, std::int32_t group, std::uint64_t name, int parts) {
        if (e.group != group) return e.group < group ? -1 : 1;
        if (parts < 2) return 0;
        const auto a = static_cast<std::uint32_t>(e.name >> 32);
        const auto b = static_cast<std::uint32_t>(name >> 32);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    // Turns a three-way comparison result into whether the seek operation holds.
    static bool Holds(int c, Op op) {
        switch (op) {
        case Op::Equal:
            return c == 0;
        case Op::Less:
            return c < 0;
        case Op::Greater:
            return c > 0;
        case Op::LessOrEqual:
            return c <= 0;
        case Op::GreaterOrEqual:
            return c >= 0;
        }
        return false;
    }

    std::int64_t RIDAt(const TQORBTree& tree, const TQORKeyPath& path) const {
        std::uint8_t rid[QOR_RECORD_ID_SIZE];
        // Reads only the record ID at the path; the key buffer is passed as null.
        tree.ReadEntry(0, path, nullptr, rid);
        return RIDNumber(rid);
    }

    void CheckStructure(const TQORBTree& tree) {
        const auto report = TQORBTreeChecker(pm_, keyRef_).Check(0, tree.RootPageNo());
        ASSERT_TRUE(report.Ok()) << ProblemsOf(report);
        // The entry count must equal the model's size at every checkpoint.
        ASSERT_EQ(report.entries, static_cast<std::int64_t>(model_.size()));
    }

    // Random seeks in both directions, each compared with a scan of the model, and a step on
    // from every hit.
    void CheckSeeks(const TQORBTree& tree, int count) {
        const std::vector<TModelEntry> ordered(model_.begin(), model_.end());
        for (int i = 0; i < count; ++i) {
            const Op op = static_cast<Op>(rng_() % 5);
            const int parts = 1 + static_cast<int>(rng_() % 2);
            const bool forward = rng_() % 2 == 0;
            // NewEntry also reserves a record ID, which no later insert can reuse.
            const TModelEntry probe = NewEntry();
            SCOPED_TRACE(testing::Message()
                         << "op " << static_cast<int>(op) << " parts " << parts << " forward " << forward
                         << " group " << probe.group << " name " << probe.name);
            // -1 means no model entry satisfies the condition. Forward keeps the first match;
            // backward runs to the end and keeps the last match.
            long expected = -1;
            for (std::size_t k = 0; k < ordered.size(); ++k) {
                if (!Holds(CompareProjection(ordered[k], probe.group, probe.name, parts), op)) continue;
                expected = static_cast<long>(k);
                if (forward) break;
            }
            const auto key = keyRef_.MakeKey(probe.group, probe.name);
            TQORKeyPath path;
            const bool found = tree.Seek(0, {op, key.data(), parts}, forward, path);
            // The tree must find a match exactly when the model has one, and at the same record
            // ID.
            ASSERT_EQ(found, expected >= 0);
            if (!found) continue;
            const auto& want = ordered[static_cast<std::size_t>(expected)];
            ASSERT_EQ(RIDAt(tree, path), RIDNumber(want.RID().data()));
            // Stepping on from the hit must succeed unless the hit was already the last entry in
            // that direction.
            const long next = expected + (forward ? 1 : -1);
            const bool stepped = forward ? tree.Next(0, path) : tree.Prior(0, path);
            ASSERT_EQ(stepped, next >= 0 && next < static_cast<long>(ordered.size()));
            if (stepped) {
                ASSERT_EQ(RIDAt(tree, path), RIDNumber(ordered[static_cast<std::size_t>(next)].RID().data()));
            }
        }
    }

    void CheckPositions(const TQORBTree& tree, int count) {
        const std::vector<TModelEntry> ordered(model_.begin(), model_.end());
        if (ordered.empty()) return;
        for (int i = 0; i < count; ++i) {
            const std::size_t k = rng_() % ordered.size();
            TQORKeyPath path;
            // Positions are 1-based: model index k is position k + 1.
            tree.SetPosition(0, static_cast<std::int64_t>(k) + 1, path);
            ASSERT_EQ(RIDAt(tree, path), RIDNumber(ordered[k].RID().data()));
            const auto key = keyRef_.MakeKey(ordered[k].group, ordered[k].name);
            const TTestRID rid = ordered[k].RID();
            TQORKeyPath found;
            // Find by full key and record ID must land on the same path as SetPosition, and
            // GetPosition must return the position again.
            ASSERT_TRUE(tree.Find(0, {key.data(), 2, rid.data(), true}, found));
            ASSERT_EQ(TQORKeyPath::Compare(path, found), 0);
            ASSERT_EQ(tree.GetPosition(0, found), static_cast<std::int64_t>(k) + 1);
        }
        TQORKeyPath path;
        // One past the last position is refused.
        EXPECT_QOR_ERROR(20075, tree.SetPosition(0, static_cast<std::int64_t>(ordered.size()) + 1, path));
    }

    // Estimates over group ranges stay in the region of the true counts (fractional positions
    // assume evenly filled pages); a bound no entry meets gives 0.
    void CheckEstimates(const TQORBTree& tree) {
        const auto n = static_cast<std::int64_t>(model_.size());
        for (int i = 0; i < 20; ++i) {
            std::int32_t low = static_cast<std::int32_t>(rng_() % 400) - 100;
            std::int32_t high = static_cast<std::int32_t>(rng_() % 400) - 100;
            // Orders the bounds so that low <= high.
            if (low > high) std::swap(low, high);
            // A one-part condition compares groups only, so the name 0 has no effect.
            const auto lowKey = keyRef_.MakeKey(low, 0);
            const auto highKey = keyRef_.MakeKey(high, 0);
            const TQORBTreeCondition lower{Op::GreaterOrEqual, lowKey.data(), 1};
            const TQORBTreeCondition upper{Op::LessOrEqual, highKey.data(), 1};
            const auto actual = std::count_if(model_.begin(), model_.end(), [&](const TModelEntry& e) {
                return e.group >= low && e.group <= high;
            });
            const std::int64_t estimate = tree.EstimateRange(0, &lower, &upper, n);
            // The tolerance is a third of the entries plus 2. With 900 entries, any estimate
            // within 302 of the true count passes.
            EXPECT_LE(std::abs(estimate - actual), n / 3 + 2) << low << ".." << high;
        }
        // Group 1000 is above every group NewEntry can draw (at most 299), so the estimate must be
        // 0.
        const auto beyond = keyRef_.MakeKey(1000, 0);
        const TQORBTreeCondition none{Op::GreaterOrEqual, beyond.data(), 1};
        EXPECT_EQ(tree.EstimateRange(0, &none, nullptr, n), 0);
    }
};

TEST_P(BTreeRandomTest, HundredThousandInsertsAndDeletesMatchTheModel) {
    TQORBTree tree(pm_, keyRef_);
    const std::int32_t root = tree.Create(0);
    constexpr int kOperations = 100000;
    for (int op = 1; op <= kOperations; ++op) {
        // An empty list forces an insert. Otherwise 56 in 100 steps insert and the rest delete, so
        // the tree grows over the run.
        if (live_.empty() || rng_() % 100 < 56) {
            Insert(tree, NewEntry());
        } else {
            // Removes by moving the last live entry into the chosen slot, so removal takes
            // constant time.
            const std::size_t k = rng_() % live_.size();
            const TModelEntry e = live_[k];
            live_[k] = live_.back();
            live_.pop_back();
            model_.erase(e);
            // Even steps delete with the caller's full name; odd steps resolve the name from the
            // record ID.
            ASSERT_TRUE(Delete(tree, e, op % 2 == 0)) << "op " << op;
        }
        if (op % 1000 == 0) {
            // A fresh entry carries a record ID that was never inserted, so its delete must report
            // nothing found.
            ASSERT_FALSE(Delete(tree, NewEntry(), true));
        }
        if (op % 5000 == 0) {
            SCOPED_TRACE(testing::Message() << "after " << op << " operations");
            ASSERT_NO_FATAL_FAILURE(CheckStructure(tree));
            ASSERT_NO_FATAL_FAILURE(CheckSeeks(tree, 100));
            ASSERT_NO_FATAL_FAILURE(CheckPositions(tree, 10));
            CheckEstimates(tree);
            // Halfway through, the file is reopened so the second half works on pages read back.
            // Every other checkpoint calls ApplyChanges instead.
            if (op == kOperations / 2)
                Reopen();
            else
                pm_.ApplyChanges(0);
        }
    }
    // Ties were settled through the registered names at least once.
    EXPECT_GT(keyRef_.resolutions, 0);
    const auto report = TQORBTreeChecker(pm_, keyRef_).Check(0, root);
    // At least 4 levels show that the run built a deep tree before emptying it.
    EXPECT_GE(report.levels, 4);

    // Everything out again, in random order: the tree shrinks back into its root.
    std::shuffle(live_.begin(), live_.end(), rng_);
    while (!live_.empty()) {
        const TModelEntry e = live_.back();
        live_.pop_back();
        model_.erase(e);
        ASSERT_TRUE(Delete(tree, e, false));
        // Checks the structure each time the remaining count is a multiple of 2000.
        if (live_.size() % 2000 == 0) {
            ASSERT_NO_FATAL_FAILURE(CheckStructure(tree));
        }
    }
    const auto empty = TQORBTreeChecker(pm_, keyRef_).Check(0, root);
    EXPECT_TRUE(empty.Ok()) << ProblemsOf(empty);
    // One page remains at the original root number: the tree shrank back into its root.
    EXPECT_EQ(empty.pages, 1);
    EXPECT_EQ(tree.RootPageNo(), root);
    TQORKeyPath path;
    EXPECT_FALSE(tree.GotoFirst(0, path));
    // Position 1 in an empty tree is refused with a code of its own, different from the
    // past-the-end code.
    EXPECT_QOR_ERROR(20074, tree.SetPosition(0, 1, path));
}

// Runs the whole test once for each key size.
INSTANTIATE_TEST_SUITE_P(KeySizes, BTreeRandomTest, testing::Values(16, 100));
} // namespace
