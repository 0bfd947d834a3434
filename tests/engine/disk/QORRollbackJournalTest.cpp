#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/core/QORCRC32.h"
#include "engine/core/QORException.h"
#include "engine/disk/QORDiskPageManager.h"
#include "platform/os/QORFaultInjection.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

namespace {

std::string Text(char version, int n) {
    return std::string(1, version) + std::to_string(n);
}

class RollbackJournalTest : public TQORScratchFolderTest {
protected:
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("journal.QOR");
        TQORDiskPageManager pm;
        pm.CreateDatabaseFile(path_, {}, QORDatabaseHeader::kDefaultExtentPageCount, pageSize_);
        for (int i = 0; i < pageCount_; ++i) {
            TQORPage* page = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
            pages_.push_back(page->PageNo());
            Put(page, Text('A', i));
            pm.PutPage(page);
        }
        pm.ApplyChanges(0);
        pm.CloseDatabaseFile();
        initial_ = ReadAll(path_);
    }
    void TearDown() override {
        TQORFaultInjector::Instance().Reset();
        TQORScratchFolderTest::TearDown();
    }

    static void Put(TQORPage* page, const std::string& text) {
        std::memcpy(page->Data(), text.data(), text.size() + 1);
    }
    static std::string Get(TQORPage* page) { return reinterpret_cast<const char*>(page->Data()); }

    // Rewrites every page, frees the last ones and adds new pages, all in one transaction.
    void StageTransaction(TQORDiskPageManager& pm) {
        for (int i = 0; i < pageCount_; ++i) {
            TQORPage* page = pm.GetPage(0, pages_[i], true, QOR_PAGE_TABLE_RECORD);
            Put(page, Text('B', i));
            page->SetDirty(true);
            pm.PutPage(page);
        }
        for (int i = pageCount_ - freedCount_; i < pageCount_; ++i)
            pm.RemovePage(0, pages_[i]);
        for (int i = 0; i < 3; ++i) {
            TQORPage* page = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
            Put(page, "C");
            pm.PutPage(page);
        }
    }

    // Opens the file afresh and tells which state it holds: 'A' before the commit, 'B' after it.
    char StateOnDisk() {
        TQORDiskPageManager pm;
        TQOROpenDatabaseOptions options;
        pm.OpenDatabaseFile(path_, "", options);
        EXPECT_FALSE(TQORRollbackJournal::MayBeHot(path_));
        EXPECT_FALSE(options.needsRepair);
        TQORPage* first = pm.GetPage(0, pages_[0], true, QOR_PAGE_TABLE_RECORD);
        const char state = Get(first)[0];
        pm.PutPage(first);
        for (int i = 0; i < pageCount_; ++i) {
            const bool freed = state == 'B' && i >= pageCount_ - freedCount_;
            EXPECT_EQ(pm.FreeSpace().IsPageUsed(pages_[i]), !freed) << "page " << pages_[i];
            if (freed) continue;
            TQORPage* page = pm.GetPage(0, pages_[i], true, QOR_PAGE_TABLE_RECORD);
            EXPECT_EQ(Get(page), Text(state, i));
            pm.PutPage(page);
        }
        EXPECT_EQ(pm.Header().commitCounter, state == 'A' ? 1 : 2);
        return state;
    }

    // Commits once per number of writes allowed, from none to all, with the journal per commit
    // and kept open; each must leave the old state or the new one.
    void StopAtEveryWrite();

    // Runs the transaction and lets only `allowed` file changes of its commit happen. An exclusive
    // open keeps the journal open between commits, emptied rather than removed.
    bool CommitWithFault(std::int64_t allowed, bool flush, bool losePower, bool exclusive) {
        WriteAll(path_, initial_);
        auto& faults = TQORFaultInjector::Instance();
        const std::string journal = TQORRollbackJournal::NameFor(path_);
        bool committed = false;
        std::vector<std::uint8_t> database;
        std::optional<std::vector<std::uint8_t>> journalLeft;
        {
            TQORDiskPageManager pm;
            TQOROpenDatabaseOptions options;
            options.exclusive = exclusive;
            pm.OpenDatabaseFile(path_, "", options);
            pm.SetFlushCommits(flush);
            StageTransaction(pm);
            faults.Reset();
            if (losePower) faults.TrackUnsyncedWrites();
            if (allowed >= 0) faults.StopWritesAfter(allowed);
            try {
                pm.ApplyChanges(0);
                committed = true;
            } catch (const EQORException&) {
            }
            if (losePower) faults.LosePower();
            faults.Reset();
            // The process is gone here: what it left is what the next opener finds, whatever
            // closing would have tidied up.
            database = ReadAll(path_);
            if (std::filesystem::exists(journal)) journalLeft = ReadAll(journal);
        }
        WriteAll(path_, database);
        if (journalLeft)
            WriteAll(journal, *journalLeft);
        else
            std::filesystem::remove(journal);
        return committed;
    }

    // The pages a transaction rewrites, and how many of the last of them it frees (which shrinks
    // the file during the commit).
    int pageCount_ = 24;
    int freedCount_ = 8;
    int pageSize_ = QORDatabaseHeader::kDefaultPageSize;
    std::string path_;
    std::vector<std::int32_t> pages_;
    std::vector<std::uint8_t> initial_;
};

// A commit whose before-images exceed what the journal holds in memory, so that its journal is
// written in several pieces.
class RollbackJournalLargeCommitTest : public RollbackJournalTest {
protected:
    RollbackJournalLargeCommitTest() {
        pageCount_ = 48;
        pageSize_ = 32000;
    }
};

void RollbackJournalTest::StopAtEveryWrite() {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "journal kept open" : "journal per commit");
        CommitWithFault(-1, false, false, exclusive);
        ASSERT_EQ(StateOnDisk(), 'B');
        WriteAll(path_, initial_);
        {
            TQORDiskPageManager pm;
            TQOROpenDatabaseOptions options;
            options.exclusive = exclusive;
            pm.OpenDatabaseFile(path_, "", options);
            StageTransaction(pm);
            TQORFaultInjector::Instance().Reset();
            TQORFaultInjector::Instance().StopWritesAfter(1 << 30);
            pm.ApplyChanges(0);
        }
        const std::int64_t writes = TQORFaultInjector::Instance().OperationCount();
        ASSERT_GT(writes, pageCount_);
        for (std::int64_t n = 0; n <= writes; ++n) {
            SCOPED_TRACE("writes allowed: " + std::to_string(n));
            const bool committed = CommitWithFault(n, false, false, exclusive);
            EXPECT_EQ(StateOnDisk(), committed ? 'B' : 'A');
        }
    }
}

TEST_F(RollbackJournalTest, ACommitStoppedAtAnyWriteLeavesTheOldOrTheNewState) {
    StopAtEveryWrite();
}

TEST_F(RollbackJournalLargeCommitTest, ACommitWithAJournalInPiecesStoppedAtAnyWriteLeavesOneState) {
    ASSERT_GT(std::int64_t(pageCount_) * pageSize_, std::int64_t(1) << 20);
    StopAtEveryWrite();
}

TEST_F(RollbackJournalTest, WithFlushingACommitSurvivesLosingUnsyncedWrites) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "journal kept open" : "journal per commit");
        for (std::int64_t n = 0; n <= 80; n += 3) {
            SCOPED_TRACE("writes allowed: " + std::to_string(n));
            const bool committed = CommitWithFault(n, true, true, exclusive);
            EXPECT_EQ(StateOnDisk(), committed ? 'B' : 'A');
        }
    }
}

TEST_F(RollbackJournalTest, AKeptJournalIsEmptyBetweenCommitsAndGoesWithTheFile) {
    const std::string journal = TQORRollbackJournal::NameFor(path_);
    TQORDiskPageManager pm;
    TQOROpenDatabaseOptions options;
    options.exclusive = true;
    pm.OpenDatabaseFile(path_, "", options);
    StageTransaction(pm);
    pm.ApplyChanges(0);
    ASSERT_TRUE(std::filesystem::exists(journal));
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);
    EXPECT_FALSE(TQORRollbackJournal::MayBeHot(path_));
    pm.CloseDatabaseFile();
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(StateOnDisk(), 'B');
}

TEST_F(RollbackJournalTest, AnEmptyJournalIsLeftAloneAndAHotOneIsPlayedBack) {
    // An empty journal may be the kept journal of a live writer: opening beside it changes
    // nothing and leaves it. One with records is played back whatever its size was before.
    const std::string journal = TQORRollbackJournal::NameFor(path_);
    WriteAll(journal, {});
    EXPECT_EQ(StateOnDisk(), 'A');
    EXPECT_TRUE(std::filesystem::exists(journal));
    std::filesystem::remove(journal);
    CommitWithFault(12, false, false, true);
    ASSERT_TRUE(TQORRollbackJournal::MayBeHot(path_));
    EXPECT_EQ(StateOnDisk(), 'A');
    EXPECT_FALSE(std::filesystem::exists(journal));
}

TEST_F(RollbackJournalTest, AFailedCommitIsUndoneAtOnceAndCanBeRetried) {
    TQORDiskPageManager pm;
    TQOROpenDatabaseOptions options;
    pm.OpenDatabaseFile(path_, "", options);
    StageTransaction(pm);
    // A write fails after the journal and some pages were written (twice: the write is retried
    // once); the journal is played back in this process at once.
    const auto beforeCommit = ReadAll(path_);
    auto& faults = TQORFaultInjector::Instance();
    faults.StopWritesAfter(6, 2);
    EXPECT_THROW(pm.ApplyChanges(0), EQORException);
    EXPECT_FALSE(std::filesystem::exists(TQORRollbackJournal::NameFor(path_)));
    faults.Reset();
    EXPECT_EQ(ReadAll(path_), beforeCommit);
    pm.ApplyChanges(0);
    pm.CloseDatabaseFile();
    EXPECT_EQ(StateOnDisk(), 'B');
}

TEST_F(RollbackJournalTest, AHotJournalOfTheEarlierFormatIsStillPlayedBack) {
    // A commit interrupted under a build that wrote "QORJRNL2" journals (checked with the engine's
    // CRC-32) must be undone by this build too: the same journal, rewritten in that format.
    const std::string journal = TQORRollbackJournal::NameFor(path_);
    std::int64_t firstPage = 0;
    {
        TQORDiskPageManager pm;
        TQOROpenDatabaseOptions options;
        pm.OpenDatabaseFile(path_, "", options);
        firstPage = pm.PageOffset(pages_[0]);
    }
    // Stopped once the commit has rewritten the first page: only playing the journal back
    // brings its old content back.
    const auto firstPageOf = [&](const std::vector<std::uint8_t>& file) {
        return std::vector<std::uint8_t>(file.begin() + firstPage, file.begin() + firstPage + pageSize_);
    };
    std::int64_t allowed = 1;
    for (; allowed < 40; ++allowed) {
        CommitWithFault(allowed, false, false, false);
        if (std::filesystem::exists(journal) && firstPageOf(ReadAll(path_)) != firstPageOf(initial_)) break;
    }
    ASSERT_LT(allowed, 40);
    std::vector<std::uint8_t> earlier = ReadAll(journal);
    ASSERT_EQ(earlier[7], '3');
    earlier[7] = '2';
    const auto putCRC = [&](std::size_t at, std::uint32_t crc) { std::memcpy(&earlier[at], &crc, 4); };
    putCRC(44, QORCRC32(earlier.data(), 44));
    std::int32_t records = 0;
    std::memcpy(&records, &earlier[12], 4);
    std::size_t at = 48;
    for (std::int32_t n = 0; n < records; ++n) {
        std::int32_t length = 0;
        std::memcpy(&length, &earlier[at + 8], 4);
        ASSERT_LE(at + 16 + static_cast<std::size_t>(length), earlier.size());
        putCRC(at + 12, QORCRC32(&earlier[at + 16], static_cast<std::size_t>(length), QORCRC32(&earlier[at], 12)));
        at += 16 + static_cast<std::size_t>(length);
    }
    WriteAll(journal, earlier);
    EXPECT_EQ(StateOnDisk(), 'A');
    EXPECT_FALSE(std::filesystem::exists(journal));
}

TEST_F(RollbackJournalTest, ATornJournalIsIgnoredAndRemoved) {
    std::vector<std::uint8_t> junk(100, 0x5A);
    WriteAll(TQORRollbackJournal::NameFor(path_), junk);
    EXPECT_EQ(StateOnDisk(), 'A');
    EXPECT_FALSE(std::filesystem::exists(TQORRollbackJournal::NameFor(path_)));
}

TEST_F(RollbackJournalTest, AJournalWhoseRecordsAreNotAllThereOrSoundIsKeptAndTheFileNeedsRepair) {
    // A commit stopped after its journal and some of its page writes: the journal must be played
    // back whole. Each way of spoiling it leaves a database that can only be read and repaired.
    const std::string journal = TQORRollbackJournal::NameFor(path_);
    std::int64_t allowed = 1;
    for (; allowed < 40; ++allowed) {
        CommitWithFault(allowed, false, false, false);
        if (std::filesystem::exists(journal) && ReadAll(path_) != initial_) break;
    }
    ASSERT_LT(allowed, 40);
    const auto database = ReadAll(path_);
    const auto whole = ReadAll(journal);
    constexpr std::size_t kFirstRecordEnd = 48 + 16 + 76; // the header area comes first
    ASSERT_GT(whole.size(), kFirstRecordEnd + 16);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> journal;
    };
    std::vector<std::uint8_t> flipped = whole;
    flipped[kFirstRecordEnd + 16 + 100] ^= 0x40; // inside the second record's data
    const Case cases[] = {
        {"cut after its first record", {whole.begin(), whole.begin() + kFirstRecordEnd}},
        {"cut inside its last record", {whole.begin(), whole.end() - 1}},
        {"a record that fails its CRC", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path_, database);
        WriteAll(journal, c.journal);
        for (int open = 0; open < 2; ++open) {
            TQORDiskPageManager pm;
            TQOROpenDatabaseOptions options;
            pm.OpenDatabaseFile(path_, "", options);
            EXPECT_TRUE(options.needsRepair);
            EXPECT_TRUE(options.readOnly);
            EXPECT_FALSE(pm.JournalDamage().empty());
        }
        EXPECT_EQ(ReadAll(journal), c.journal);
        EXPECT_EQ(ReadAll(path_), database);
        // A writer already open when the journal turns up cannot commit past it either.
        WriteAll(journal, {});
        TQORDiskPageManager writer;
        TQOROpenDatabaseOptions options;
        writer.OpenDatabaseFile(path_, "", options);
        TQORPage* page = writer.AddPage(0, QOR_PAGE_TABLE_RECORD);
        writer.PutPage(page);
        WriteAll(journal, c.journal);
        EXPECT_QOR_ERROR(30509, writer.ApplyChanges(0));
        EXPECT_EQ(ReadAll(journal), c.journal);
    }
}

TEST_F(RollbackJournalTest, AJournalWithoutAWholeHeaderWasNeverReliedOnAndIsRemoved) {
    // The header goes to the file after the records it counts: records behind a header that never
    // got written protect writes that never happened.
    CommitWithFault(-1, false, false, false);
    const auto after = ReadAll(path_);
    const std::string journal = TQORRollbackJournal::NameFor(path_);
    std::vector<std::uint8_t> headless(48 + 16 + 76, 0);
    WriteAll(journal, headless);
    EXPECT_EQ(StateOnDisk(), 'B');
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(ReadAll(path_), after);
}
} // namespace
