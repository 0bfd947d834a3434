// Damaged database files: sizes and page links read from a file that do not fit it are refused
// as damage, never trusted with an allocation or a walk that does not end.
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/btree/QORBTreeRecordPageIndex.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/disk/QORDiskDatabaseData.h"
#include "engine/disk/QORDiskTableData.h"
#include "tests/engine/disk/QORCatalogueTestTable.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/support/QORTestProcess.h"

namespace {

constexpr std::size_t kFirstPage = 380; // the file offset of page 0
constexpr int kPageSize = 4096;
constexpr int kPageHeader = 40;

class DamagedFileTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("videos.QOR");
        TQORDiskDatabaseData::CreateDatabaseFile(path_, {});
        Connection c(path_);
        c.cursor->CreateTable(CatalogueFields(), CatalogueIndexes(), {});
        c.Open();
        for (int i = 0; i < 300; ++i)
            c.Post("Film " + std::to_string(i));
        auto* table = static_cast<TQORDiskTableData*>(c.cursor->TableData());
        tableListPage_ = c.database->SystemFiles().Directory().Find(1);
        metadataPage_ = c.database->FindTable("Details")->metadataPageNo;
        recordIndexRoot_ = table->DiskRecords()->PageIndex().RootPageNo();
    }

    // The file offset of a page's data area.
    static std::size_t DataOf(std::int32_t pageNo) {
        return kFirstPage + static_cast<std::size_t>(pageNo) * kPageSize + kPageHeader;
    }
    void Patch(std::size_t offset, std::int32_t value) {
        auto bytes = ReadAll(path_);
        QORWriteLE(bytes.data() + offset, value);
        WriteAll(path_, bytes);
    }

    // Opens the file and reads every record: 0 when that works, 1 when it fails with the damage
    // code, 2 when an allocation ran into the memory limit, 3 for any other error. A child process
    // does it, so that a walk that never ends is cut off (255) rather than hanging the suite.
    int ReadEverything(int damageCode = 20237) {
        return QORRunInChild([&] {
            ::alarm(20);
            TQORMemoryManager::Instance().SetLimit(std::size_t(256) << 20);
            try {
                Connection c(path_);
                std::vector<std::string> names;
                c.database->GetTableNames(names);
                c.Open();
                c.Titles();
                c.cursor->GetRecordCount();
            } catch (const EQORException& e) {
                return e.Code() == damageCode ? 1 : e.Code() == 30004 ? 2 : 3;
            }
            return 0;
        });
    }

    std::string path_;
    std::int32_t tableListPage_ = -1;
    std::int32_t metadataPage_ = -1;
    std::int32_t recordIndexRoot_ = -1;
};

TEST_F(DamagedFileTest, InternalFileSizesBeyondTheFileAreRefusedBeforeAnyAllocation) {
    ASSERT_EQ(ReadEverything(), 0);
    const auto image = ReadAll(path_);
    struct Case {
        const char* file;
        std::int32_t pageNo;
        int field; // offset in the internal-file header: 1 stored size, 5 original size
        std::int32_t value;
        int code;
    };
    // A compressed file (the metadata) whose original size is wrong fails as it decompresses,
    // which produces only what the stored bytes restore.
    const std::vector<Case> cases = {
        {"system directory", 2, 5, 0x7FFFFFF0, 20237},
        {"system directory", 2, 1, 0x7FFFFFF0, 20237},
        {"table list", tableListPage_, 5, 272 * 7000000, 20237},
        {"table list", tableListPage_, 1, 0x40000000, 20237},
        {"metadata", metadataPage_, 5, 0x7FFFFFF0, 20189},
        {"metadata", metadataPage_, 1, 0x7FFFFFF0, 20237},
        {"metadata", metadataPage_, 1, -5, 20237},
    };
    for (const Case& c : cases) {
        WriteAll(path_, image);
        Patch(DataOf(c.pageNo) + c.field, c.value);
        EXPECT_EQ(ReadEverything(c.code), 1) << c.file << " field " << c.field << " = " << c.value;
    }
}

TEST_F(DamagedFileTest, ARecordIndexThatReachesALeafTwiceIsDamageNotAnEndlessWalk) {
    // Small pages and records: the record page index needs two levels.
    path_ = PathOf("small.QOR");
    TQORDiskDatabaseData::CreateDatabaseFile(path_, {512, 4, 2});
    std::int32_t root = -1;
    {
        Connection c(path_);
        TQORFieldDefs fields;
        fields.AddField("Title", fdtString, 20);
        c.cursor->CreateTable(fields, {}, {});
        c.Open();
        c.session.InTransaction = true;
        for (int i = 0; i < 3000; ++i)
            c.Post(std::to_string(i));
        c.session.InTransaction = false;
        c.database->Commit(c.session.SessionID, false);
        root =
            static_cast<TQORDiskTableData*>(c.cursor->TableData())->DiskRecords()->PageIndex().RootPageNo();
    }
    ASSERT_EQ(ReadEverything(), 0);
    const std::size_t rootData = kFirstPage + static_cast<std::size_t>(root) * 512 + kPageHeader;
    const auto bytes = ReadAll(path_);
    ASSERT_EQ(bytes[rootData + 1], 0) << "the root is a node";
    ASSERT_GE(At<std::uint16_t>(bytes, rootData + 14), 2);
    // The node's second entry {i32 key, i32 child} names the first entry's child again.
    Patch(rootData + 18 + 8 + 4, At<std::int32_t>(bytes, rootData + 18 + 4));
    EXPECT_EQ(ReadEverything(20352), 1);
}

TEST_F(DamagedFileTest, ARepairWalkPassesOverDamagedRecordPagesAndCountsTheirRecordsAsLost) {
    // The record pages in index order with the record count the index gives each.
    std::vector<std::pair<std::int32_t, int>> pages;
    {
        Connection c(path_);
        c.Open();
        auto& index = static_cast<TQORDiskTableData*>(c.cursor->TableData())->DiskRecords()->PageIndex();
        if (index.GotoFirst(c.session.SessionID)) do
                pages.emplace_back(index.CurrentPage(c.session.SessionID),
                                   index.GetValue(c.session.SessionID));
            while (index.Next(c.session.SessionID));
    }
    ASSERT_GE(pages.size(), 3u);
    std::vector<std::string> expected;
    {
        Connection c(path_);
        c.Open();
        expected = c.Titles();
    }
    // The first and the middle page stop being record pages of the table (another type, another
    // owner); what they held is what a repair can no longer read.
    const auto bytes = ReadAll(path_);
    const std::size_t firstHeader = kFirstPage + static_cast<std::size_t>(pages[0].first) * kPageSize;
    const std::size_t middleHeader = kFirstPage + static_cast<std::size_t>(pages[1].first) * kPageSize;
    auto damaged = bytes;
    damaged[firstHeader + QORPageHeader::kType] = 0x5A;
    QORWriteLE<std::int32_t>(damaged.data() + middleHeader + QORPageHeader::kOwner, 4242);
    WriteAll(path_, damaged);
    const int lost = pages[0].second + pages[1].second;
    expected.erase(expected.begin(), expected.begin() + lost);

    // Outside a repair the damage is reported.
    EXPECT_NE(ReadEverything(), 0);
    Connection c(path_);
    c.database->SetRepairMode(true);
    c.Open();
    // Forwards, then backwards over the same pages: every readable record once, the lost ones
    // counted once.
    EXPECT_EQ(c.Titles(), expected);
    std::vector<std::string> backwards;
    c.cursor->Last();
    while (c.cursor->GetRecord(grmPrior) == grrFound) {
        char title[64] = {};
        GetFieldData(0, c.cursor->FieldDefs, title, c.cursor->RecordBuffer.get());
        backwards.emplace_back(title);
    }
    EXPECT_EQ(backwards, std::vector<std::string>(expected.rbegin(), expected.rend()));
    EXPECT_EQ(c.cursor->TableData()->RecordsLostInRepair(), lost);
}

} // namespace
