#include <gtest/gtest.h>

#include "engine/core/QORKeyConditionMerge.h"

namespace {
bool Holds(TQORKeyOperation op, int x, int key) {
    return QORKeyOperationHolds(op, (x > key) - (x < key));
}

// Every cell of the merge table, for one-field keys, against the meaning of the two conditions:
// whatever a merge keeps must select exactly the values that satisfy both, and an empty outcome
// must mean that no value does.
TEST(KeyConditionMerge, EveryCellKeepsExactlyTheValuesThatSatisfyBoth) {
    const TQORKeyOperation ops[] = {kopEqual, kopLess, kopGreater, kopLessEqual, kopGreaterEqual};
    for (const TQORKeyOperation kept : ops)
        for (const TQORKeyOperation added : ops)
            for (const int keptKey : {4, 5, 6}) {
                const int addedKey = 5;
                const int r = keptKey < addedKey ? -1 : keptKey > addedKey ? 1 : 0;
                SCOPED_TRACE(testing::Message()
                             << "kept " << int(kept) << " new " << int(added) << " r " << r);
                const TQORMergeOutcome outcome = QORMergeKeyConditions(kept, added, r, 1, 1);
                for (int x = 0; x <= 10; ++x) {
                    const bool both = Holds(kept, x, keptKey) && Holds(added, x, addedKey);
                    switch (outcome) {
                    case TQORMergeOutcome::Empty:
                        EXPECT_FALSE(both) << x;
                        break;
                    case TQORMergeOutcome::KeepKept:
                    case TQORMergeOutcome::TakeFewer:
                    case TQORMergeOutcome::TakeMore:
                        EXPECT_EQ(Holds(kept, x, keptKey), both) << x;
                        break;
                    case TQORMergeOutcome::TakeNew:
                        EXPECT_EQ(Holds(added, x, addedKey), both) << x;
                        break;
                    case TQORMergeOutcome::TakeMoreEqual:
                        EXPECT_EQ(x == keptKey, both) << x;
                        break;
                    case TQORMergeOutcome::KeepBoth:
                        break;
                    }
                }
            }
}

TEST(KeyConditionMerge, FieldCountsDecideTiesAndCompatibility) {
    // Year >= 2000 and Year < 1990 on the same index: nothing passes.
    EXPECT_EQ(QORMergeKeyConditions(kopGreaterEqual, kopLess, 1, 1, 1), TQORMergeOutcome::Empty);
    // ">= (a, b)" and "< a" exclude each other; ">= a" and "< (a, b)" leave the records (a, < b).
    EXPECT_EQ(QORMergeKeyConditions(kopGreaterEqual, kopLess, 0, 2, 1), TQORMergeOutcome::Empty);
    EXPECT_EQ(QORMergeKeyConditions(kopGreaterEqual, kopLess, 0, 1, 2), TQORMergeOutcome::KeepBoth);
    EXPECT_EQ(QORMergeKeyConditions(kopLessEqual, kopGreaterEqual, 0, 1, 2), TQORMergeOutcome::KeepBoth);
    EXPECT_EQ(QORMergeKeyConditions(kopEqual, kopLessEqual, 0, 1, 2), TQORMergeOutcome::KeepBoth);
    EXPECT_FALSE(QORKeyConditionsCompatible(kopEqual, 1, kopLess, 2));
    EXPECT_TRUE(QORKeyConditionsCompatible(kopEqual, 2, kopLess, 1));
    EXPECT_TRUE(QORKeyConditionsCompatible(kopLessEqual, 1, kopGreaterEqual, 3));
}
} // namespace
