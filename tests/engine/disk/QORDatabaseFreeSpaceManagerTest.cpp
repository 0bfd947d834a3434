#include <set>

#include "engine/core/QORException.h"
#include "engine/disk/QORDiskPageManager.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

class FreeSpaceTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("space.QOR");
        pm_.CreateDatabaseFile(path_);
    }
    TQORDatabaseFreeSpaceManager& fs() { return pm_.FreeSpace(); }
    std::int32_t Total() const { return pm_.Header().totalPageCount; }
    std::int32_t LastUsed() const { return pm_.Header().lastUsedPageNo; }
    std::int64_t FileSize() const { return static_cast<std::int64_t>(ReadAll(path_).size()); }

    std::string path_;
    TQORDiskPageManager pm_;
};

TEST_F(FreeSpaceTest, MapPositionsFollowThePageGeometry) {
    // 4096-byte pages and 8-page extents: G = 4P, so every EAM page follows a PFS page.
    EXPECT_EQ(fs().PagesPerPFS(), 32448);
    EXPECT_EQ(fs().PagesPerEAM(), 129792);
    EXPECT_EQ(fs().EAMPageNo(0), 1);
    EXPECT_EQ(fs().EAMPageNo(1), 129793);
    const std::pair<std::int64_t, bool> cases[] = {{0, true},      {1, true},      {2, false},
                                                   {32448, true},  {32449, false}, {129792, true},
                                                   {129793, true}, {129794, false}};
    for (const auto& [page, isMap] : cases)
        EXPECT_EQ(fs().IsSystemPage(page), isMap) << page;

    // 48-byte pages and 3-page extents: P = 64, G = 96, EAM page 1 stands alone and EAM page 2 follows PFS
    // page 3.
    TQORDiskPageManager small;
    small.CreateDatabaseFile(PathOf("geometry.QOR"), {}, 3, 48);
    auto& geometry = small.FreeSpace();
    EXPECT_EQ(geometry.EAMPageNo(1), 96);
    EXPECT_EQ(geometry.EAMPageNo(2), 193); // 192 is also PFS page 3
    const std::pair<std::int64_t, bool> smallCases[] = {{64, true},  {65, false}, {96, true},  {97, false},
                                                        {192, true}, {193, true}, {194, false}};
    for (const auto& [page, isMap] : smallCases)
        EXPECT_EQ(geometry.IsSystemPage(page), isMap) << page;
}

TEST_F(FreeSpaceTest, FirstAllocationGrowsToSixPagesAndFreeingPageTwoKeepsThem) {
    EXPECT_EQ(fs().AllocatePageNo(), 2);
    EXPECT_EQ(Total(), 6);
    EXPECT_EQ(LastUsed(), 2);
    EXPECT_EQ(FileSize(), 380 + 6 * 4096);
    EXPECT_TRUE(fs().IsPageUsed(0));
    EXPECT_TRUE(fs().IsPageUsed(1));
    EXPECT_EQ(fs().ExtentState(0), 1);

    fs().FreePageNo(2);
    EXPECT_EQ(LastUsed(), -1);
    EXPECT_EQ(Total(), 6); // 6 trailing free pages are fewer than the step of 8
    EXPECT_EQ(FileSize(), 380 + 6 * 4096);
}

TEST_F(FreeSpaceTest, GrowsByATenthAndShrinksInWholeSteps) {
    for (int expected = 2; expected <= 93; ++expected)
        ASSERT_EQ(fs().AllocatePageNo(), expected);
    EXPECT_EQ(Total(), 94); // 6, then steps of 8 while a tenth is smaller
    EXPECT_EQ(fs().AllocatePageNo(), 94);
    EXPECT_EQ(Total(), 103); // 94 + 94 div 10
    EXPECT_EQ(FileSize(), 380 + 103 * 4096);

    fs().FreePageNo(94); // 8 trailing free pages: fewer than the step of 10
    EXPECT_EQ(LastUsed(), 93);
    EXPECT_EQ(Total(), 103);
    fs().FreePageNo(93); // 10 trailing: one whole step goes
    EXPECT_EQ(LastUsed(), 92);
    EXPECT_EQ(Total(), 93);
    EXPECT_EQ(FileSize(), 380 + 93 * 4096);

    // Freed pages in the middle are found again before the file grows.
    fs().FreePageNo(40);
    EXPECT_EQ(fs().AllocatePageNo(), 40);
    EXPECT_EQ(Total(), 93);
}

TEST_F(FreeSpaceTest, ExtentStatesFollowTheirPages) {
    for (int n = 2; n <= 15; ++n)
        fs().AllocatePageNo();
    EXPECT_EQ(fs().ExtentState(0), 3);
    EXPECT_EQ(fs().ExtentState(1), 3);
    fs().FreePageNo(9);
    EXPECT_EQ(fs().ExtentState(1), 1);
    for (int n = 8; n <= 15; ++n)
        if (n != 9) fs().FreePageNo(n);
    EXPECT_EQ(fs().ExtentState(1), 0);
    EXPECT_EQ(fs().ExtentState(0), 3);
}

TEST_F(FreeSpaceTest, DoubleFreeAndUnaddressablePagesAreRefusedWithoutChanges) {
    fs().AllocatePageNo();
    fs().AllocatePageNo();
    fs().FreePageNo(3);
    const auto before = ReadAll(path_);
    EXPECT_QOR_ERROR(30427, fs().FreePageNo(3));
    EXPECT_QOR_ERROR(30430, fs().FreePageNo(500));
    EXPECT_EQ(ReadAll(path_), before);
    // The lock was released on the way out: the next allocation works.
    EXPECT_EQ(fs().AllocatePageNo(), 3);
}

TEST_F(FreeSpaceTest, DamagedMapPagesGiveWrongPageTypeErrors) {
    fs().AllocatePageNo();
    fs().AllocatePageNo();
    pm_.WriteDeferredMaps();
    auto bytes = ReadAll(path_);
    QORWriteLE<std::uint16_t>(bytes.data() + 380 + 1 * 4096 + 8, QOR_PAGE_TABLE_RECORD); // EAM page 1
    WriteAll(path_, bytes);
    // The only writer keeps the maps it read; the damage is seen once they are read again, as
    // the next open of the file does.
    fs().ForgetMaps();
    try {
        fs().AllocatePageNo();
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30423);
        EXPECT_EQ(e.Text(), "Wrong page type. Found 'TableRecord Page', but wanted: 'EAM Page'");
    }
}

TEST_F(FreeSpaceTest, CrossesIntoASecondPFSPage) {
    pm_.CloseDatabaseFile();
    TQORDiskPageManager small;
    // 48-byte pages: 8 data bytes, so one PFS page maps 64 pages and one EAM page 32 extents.
    small.CreateDatabaseFile(PathOf("small.QOR"), {}, 2, 48);
    auto& fs = small.FreeSpace();
    ASSERT_EQ(fs.PagesPerPFS(), 64);
    std::vector<std::int32_t> got;
    for (int i = 0; i < 80; ++i)
        got.push_back(fs.AllocatePageNo());
    for (const auto n : got) {
        EXPECT_FALSE(fs.IsSystemPage(n)) << n;
        EXPECT_TRUE(fs.IsPageUsed(n)) << n;
    }
    EXPECT_TRUE(fs.IsPageUsed(64)); // the second PFS page is marked as used by itself
    EXPECT_EQ(std::set<std::int32_t>(got.begin(), got.end()).size(), got.size());
    for (const auto n : got)
        fs.FreePageNo(n);
    EXPECT_EQ(small.Header().lastUsedPageNo, -1);
}
} // namespace

namespace {
TEST_F(FreeSpaceTest, GrowsAgainAfterAShrinkCutOffAMapPage) {
    // 512-byte pages and 3-page extents: one EAM page maps G = 5664 pages, so growing to 6000 pages
    // writes EAM page 1 at 5664; freeing the last 1500 cuts it off again, and growing once more
    // must write it anew before anything reads it.
    pm_.CloseDatabaseFile();
    TQORDiskPageManager pm;
    pm.CreateDatabaseFile(PathOf("regrow.QOR"), {}, 3, 512);
    auto& fs = pm.FreeSpace();
    ASSERT_EQ(fs.PagesPerEAM(), 5664);
    std::vector<std::int32_t> got;
    while (got.empty() || got.back() < 6000)
        got.push_back(fs.AllocatePageNo());
    for (std::size_t i = got.size() - 1500; i < got.size(); ++i)
        fs.FreePageNo(got[i]);
    ASSERT_LT(pm.Header().totalPageCount, 5664);
    for (int i = 0; i < 1500; ++i) {
        const std::int32_t pageNo = fs.AllocatePageNo();
        ASSERT_FALSE(fs.IsSystemPage(pageNo)) << pageNo;
        ASSERT_TRUE(fs.IsPageUsed(pageNo)) << pageNo;
    }
    EXPECT_TRUE(fs.IsPageUsed(5664));
    // Every extent's entry agrees with its pages' bits.
    const std::int32_t total = pm.Header().totalPageCount;
    for (std::int32_t extent = 0; extent < total / 3; ++extent) {
        int used = 0;
        for (std::int32_t pageNo = extent * 3; pageNo < extent * 3 + 3; ++pageNo)
            used += fs.IsPageUsed(pageNo);
        ASSERT_EQ(fs.ExtentState(extent), used == 0 ? 0 : used == 3 ? 3 : 1) << extent;
    }
}
} // namespace
