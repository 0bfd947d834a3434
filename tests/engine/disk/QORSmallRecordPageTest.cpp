/*
 * Checks how many fixed-size records fit on a page, and how slots behave once they are filled and
 * freed. The page keeps a bitmap of occupied slots, one bit per slot, rounded up to whole bytes,
 * and the records follow it. Each slot takes its place in slot order. The tests fill and empty
 * slots, then walk them by bit, count them and map between slot numbers and record ordinals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/disk/QORSmallRecordPage.h"
#include "tests/QORExpectError.h"

namespace {

constexpr int kPageSize = 4096;
// The space that RecordsPerPage divides: the page size less the 40 given to each TQORPage below.
constexpr int kD = kPageSize - 40;

TEST(SmallRecordPageTest, SlotCountIsTheLargestThatLeavesOneByte) {
    // {record size, expected N}; 100-byte records on 4096-byte pages give 40.
    const std::pair<int, int> cases[] = {{100, 40}, {1, 3604}, {8, 499}, {4054, 1}, {4055, 0}, {2027, 2}};
    // Worked case: 100-byte records give 40 slots, because 40 * 100 + 5 bitmap bytes = 4005 fits
    // in 4055, while 41 slots need 4100 + 6 = 4106.
    for (const auto& [r, n] : cases) {
        EXPECT_EQ(TQORSmallRecordPage::RecordsPerPage(kD, r), n) << r;
        if (n > 0) {
            // Record bytes plus the bitmap rounded up to whole bytes must leave at least one byte
            // free.
            EXPECT_LE(n * r + (n + 7) / 8, kD - 1) << r;
        }
        // One more slot must overflow, which proves n is the largest count that fits.
        EXPECT_GT((n + 1) * r + (n + 8) / 8, kD - 1) << r;
    }
    TQORPage page(nullptr, 1, kPageSize, 40);
    // A slot count above RecordsPerPage (40 here), or zero, is refused when the view is built.
    EXPECT_QOR_ERROR(20140, TQORSmallRecordPage(&page, 100, 41));
    EXPECT_QOR_ERROR(20140, TQORSmallRecordPage(&page, 100, 0));
}

TEST(SmallRecordPageTest, SlotsFillLowestFirstAndNavigateByTheBitmap) {
    TQORPage page(nullptr, 7, kPageSize, 40);
    const int n = TQORSmallRecordPage::RecordsPerPage(kD, 100);
    TQORSmallRecordPage view(&page, 100, n);
    std::vector<std::uint8_t> record(100);
    for (int i = 0; i < n; ++i) {
        record[0] = static_cast<std::uint8_t>(i);
        EXPECT_EQ(view.AddRecord(record.data()), i);
    }
    EXPECT_TRUE(page.Dirty());
    EXPECT_QOR_ERROR(20141, view.AddRecord(record.data()));
    // Slot i sits after the 5-byte bitmap at i * R.
    EXPECT_EQ(page.Data()[5 + 17 * 100], 17);

    for (const int slot : {0, 3, 9, 10, 39})
        EXPECT_TRUE(view.DeleteRecord(slot));
    EXPECT_FALSE(view.DeleteRecord(3));
    EXPECT_EQ(view.RecordCount(), n - 5);
    EXPECT_EQ(view.First(), 1);
    EXPECT_EQ(view.Last(), 38);
    EXPECT_EQ(view.NextAfter(8), 11);
    EXPECT_EQ(view.NextAfter(38), -1);
    EXPECT_EQ(view.PriorBefore(11), 8);
    EXPECT_EQ(view.PriorBefore(1), -1);
    EXPECT_EQ(view.RecordsBefore(11), 7); // slots 1, 2, 4 .. 8
    EXPECT_EQ(view.SlotOfRecord(0), 1);
    // SlotOfRecord takes a zero-based ordinal among occupied slots: ordinals 0 to 6 are slots 1, 2
    // and 4 to 8, so ordinal 7 lands on slot 11.
    EXPECT_EQ(view.SlotOfRecord(7), 11);
    EXPECT_EQ(view.SlotOfRecord(n - 5), -1);
    // Freed slots are refilled lowest first.
    EXPECT_EQ(view.AddRecord(record.data()), 0);
    EXPECT_EQ(view.AddRecord(record.data()), 3);

    std::vector<std::uint8_t> back(100);
    EXPECT_TRUE(view.ReadRecord(17, back.data()));
    EXPECT_EQ(back[0], 17);
    record[0] = 99;
    EXPECT_TRUE(view.UpdateRecord(17, record.data()));
    // Slot 9 was freed above, and updating an empty slot fails rather than filling it.
    EXPECT_FALSE(view.UpdateRecord(9, record.data()));
    // Slot numbers from damaged record IDs are empty slots, never reads outside the page.
    for (const int slot : {-1, n, 32767, -32768}) {
        EXPECT_FALSE(view.IsOccupied(slot));
        EXPECT_FALSE(view.ReadRecord(slot, back.data()));
        EXPECT_FALSE(view.DeleteRecord(slot));
    }
}

TEST(SmallRecordPageTest, BitsBeyondTheLastSlotAreIgnored) {
    TQORPage page(nullptr, 7, kPageSize, 40);
    TQORSmallRecordPage view(&page, 100, 40); // 5 bitmap bytes, all 40 bits used
    TQORPage odd(nullptr, 8, kPageSize, 40);
    TQORSmallRecordPage narrow(&odd, 2000, 2); // 1 bitmap byte, 2 bits used
    odd.Data()[0] = 0xFC;                      // stray bits of slots 2 .. 7
    EXPECT_EQ(narrow.RecordCount(), 0);
    EXPECT_EQ(narrow.First(), -1);
    EXPECT_EQ(narrow.Last(), -1);
    std::vector<std::uint8_t> record(2000);
    // 2 records of 2000 bytes plus one bitmap byte take 4001 of 4056 bytes, so the stray bits must
    // not stop both slots from filling.
    EXPECT_EQ(narrow.AddRecord(record.data()), 0);
    EXPECT_EQ(narrow.AddRecord(record.data()), 1);
    EXPECT_QOR_ERROR(20141, narrow.AddRecord(record.data()));
    // The other page was never written to, so it still reads as empty.
    EXPECT_EQ(view.RecordCount(), 0);
}

} // namespace
