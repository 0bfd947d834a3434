// Password-protected database files, end to end through the disk engine: every cipher number
// keeps a table of titles, memos and BLOBs readable with the password and out of the file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "engine/disk/QORDiskDatabaseData.h"
#include "platform/os/QORFaultInjection.h"
#include "tests/engine/disk/QORDiskTestCursor.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tools/qor/QORDatabaseChecker.h"
#include "tests/support/QORFilmTestSchema.h"

namespace {

// Field number of the title in the film schema. The memo and BLOB values use kFilmNotes and
// kFilmPoster.
constexpr std::int32_t kTitle = 0;
constexpr const char* kPassword = "correct horse";

std::string TitleOf(int i) {
    return "Secret Film " + std::to_string(i);
}
std::string NotesOf(int i) {
    // Dots are appended i % 300 times, so memo lengths vary by up to 299 bytes. For example, i =
    // 301 gets one dot.
    return "Private summary of film number " + std::to_string(i) + std::string(std::size_t(i % 300), '.');
}
// Every 40th poster needs pages of its own; the others share BLOB pages.
std::string PosterOf(int i) {
    std::string poster = "POSTER-" + std::to_string(i) + ":";
    // The padding repeats the letter 'A' + i % 26. For example, i = 40 gives "POSTER-40:" followed
    // by 'O's up to 9000 bytes.
    poster.resize(i % 40 == 0 ? 9000 : 150, static_cast<char>('A' + i % 26));
    return poster;
}

TQORDiskDatabaseOptions WithPassword(const std::string& password) {
    TQORDiskDatabaseOptions options;
    options.password.password = password;
    return options;
}

// A database object, a session and a cursor on "Films".
struct Connection {
    // If AddSession throws, as on the wrong passwords the tests expect, the destructor never runs.
    // The database object is therefore released here before the exception passes on.
    Connection(const std::string& path, const std::string& password)
        : database(new TQORDiskDatabaseData("films", path, WithPassword(password))) {
        try {
            database->AddSession(session);
        } catch (...) {
            database->FreeIfUnused();
            throw;
        }
        cursor = std::make_unique<TQORDiskTestCursor>(session, *database, "Films");
    }
    ~Connection() {
        // The cursor is destroyed before its session leaves the database, and the database object
        // is released last.
        cursor.reset();
        database->RemoveSession(session);
        database->FreeIfUnused();
    }
    void SetBlob(std::int32_t fieldNo, const std::string& value) {
        const TQORBLOBHeader header{0, std::int64_t(value.size()), std::int64_t(value.size())};
        cursor->TableData()->SetBLOBData(*cursor, fieldNo,
                                         reinterpret_cast<const std::uint8_t*>(value.data()), header,
                                         cursor->RecordBuffer.get());
    }
    std::string Blob(std::int32_t fieldNo) {
        TQORBuffer data;
        TQORBLOBHeader header;
        cursor->TableData()->GetBLOBData(*cursor, fieldNo, data, header, cursor->RecordBuffer.get());
        // The string length comes from UncompressedSize in the header that GetBLOBData filled.
        return std::string(reinterpret_cast<const char*>(data.get()), std::size_t(header.UncompressedSize));
    }
    void Insert(int i) {
        cursor->InitRecordBuffer(cursor->RecordBuffer.get(), true);
        SetFieldData(kTitle, cursor->FieldDefs, TitleOf(i).c_str(), cursor->RecordBuffer.get());
        SetBlob(kFilmPoster, PosterOf(i));
        SetBlob(kFilmNotes, NotesOf(i));
        // An ASSERT inside a void member only returns from Insert. Callers wrap Insert in
        // ASSERT_NO_FATAL_FAILURE so that the test stops.
        ASSERT_EQ(cursor->Post(true), 0);
    }

    TQORBaseSession session;
    TQORDiskDatabaseData* database;
    std::unique_ptr<TQORDiskTestCursor> cursor;
};

class EncryptedDatabaseTest : public TQORScratchFolderTest {
protected:
    void Create(int cipherID, int records) {
        TQORDiskDatabaseCreation creation;
        creation.connections = 4;
        // Replacing an existing file lets the cipher loop reuse one path for every cipher number.
        creation.existing = TQORExistingFile::Replace;
        creation.password = {kPassword, static_cast<std::uint8_t>(cipherID)};
        QORCreateDiskDatabaseFile(path_, creation);
        Connection c(path_, kPassword);
        c.cursor->CreateTable(FilmFields(), FilmIndexes(), {});
        c.cursor->OpenTable(nullptr, nullptr, nullptr);
        for (int i = 0; i < records; ++i)
            ASSERT_NO_FATAL_FAILURE(c.Insert(i));
    }
    // Records 0 .. records - 1, each once, with its memo and BLOB.
    void ExpectRecords(int records) {
        Connection c(path_, kPassword);
        c.cursor->OpenTable(nullptr, nullptr, nullptr);
        // seen marks each record number found, so a duplicate, a number outside 0 .. records - 1
        // or a missing record fails the check.
        std::vector<bool> seen(std::size_t(records), false);
        c.cursor->First();
        while (c.cursor->GetRecord(grmNext) == grrFound) {
            char title[41] = {};
            GetFieldData(kTitle, c.cursor->FieldDefs, title, c.cursor->RecordBuffer.get());
            // TitleOf(0) without its last character is "Secret Film ", the prefix that comes
            // before the number.
            const std::string prefix = TitleOf(0).substr(0, TitleOf(0).size() - 1);
            ASSERT_EQ(std::string(title).rfind(prefix, 0), 0u) << title;
            const int i = std::stoi(std::string(title).substr(prefix.size()));
            ASSERT_TRUE(i >= 0 && i < records && !seen[std::size_t(i)]) << title;
            seen[std::size_t(i)] = true;
            ASSERT_EQ(c.Blob(kFilmPoster), PosterOf(i));
            ASSERT_EQ(c.Blob(kFilmNotes), NotesOf(i));
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), records);
        EXPECT_EQ(c.cursor->GetRecordCount(), records);
    }
    // Flips one byte in the data area of the first record page: reading that page is an error that
    // names it. The map pages before it are stored plain, the pages after them enciphered.
    void ExpectDamagedPageFound() {
        auto bytes = ReadAll(path_);
        // Page n starts at byte 380 + n * 4096.
        const std::int64_t page0 = 380, pageSize = 4096;
        const auto headerOf = [&](std::int32_t n) { return std::size_t(page0 + n * pageSize); };
        // Pages 0 and 1 carry a zero nonce and page 2, the directory, a non-zero one, which marks
        // where plain pages end and enciphered ones begin.
        for (const std::int32_t mapPage : {0, 1})
            EXPECT_EQ(At<std::uint64_t>(bytes, headerOf(mapPage) + QORPageHeader::kCipherNonce), 0u);
        EXPECT_NE(At<std::uint64_t>(bytes, headerOf(2) + QORPageHeader::kCipherNonce), 0u); // the directory
        std::int32_t damaged = -1;
        for (std::int32_t n = 0; page0 + (n + 1) * pageSize <= std::int64_t(bytes.size()); ++n)
            if (At<std::uint16_t>(bytes, headerOf(n) + QORPageHeader::kType) == QOR_PAGE_TABLE_RECORD) {
                damaged = n;
                break;
            }
        ASSERT_GE(damaged, 0);
        const auto original = bytes;
        // Flips the low bit of the byte 100 bytes into the first record page. The saved image is
        // written back afterwards, so the file is left as it was.
        bytes[headerOf(damaged) + 100] ^= 0x01;
        WriteAll(path_, bytes);
        TQORDiskPageManager pm;
        TQOROpenDatabaseOptions options;
        pm.OpenDatabaseFile(path_, kPassword, options);
        try {
            // A separate page manager reads the damaged page. The check must fail with 30446, and
            // the message must carry the page number.
            pm.PutPage(pm.GetPage(0, damaged, true, QOR_PAGE_ANY));
            ADD_FAILURE() << "a damaged page was read";
        } catch (const EQORException& e) {
            EXPECT_EQ(e.Code(), 30446);
            EXPECT_NE(std::string(e.what()).find("PageNo: " + std::to_string(damaged)), std::string::npos)
                << e.what();
        }
        pm.CloseDatabaseFile();
        WriteAll(path_, original);
    }
    // Whether any file of the folder holds the text.
    bool FolderHolds(const std::string& text) const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const auto bytes = ReadAll(entry.path().string());
            // Searches the raw bytes of every file in the folder, so text in a journal or any
            // other side file also counts.
            if (std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end()) return true;
        }
        return false;
    }
    std::string path_ = "";
    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("films.QOR");
    }
};

TEST_F(EncryptedDatabaseTest, EveryCipherKeepsTheDataReadableWithThePasswordAndOutOfTheFile) {
    constexpr int kRecords = 2000;
    // Each cipher number gets a fresh file of 2000 records, and the trace names the cipher.
    for (int id = 0; id < kQORCipherCount; ++id) {
        SCOPED_TRACE(kQORCipherCatalogue[id].name);
        ASSERT_NO_FATAL_FAILURE(Create(id, kRecords));
        const auto bytes = ReadAll(path_);
        EXPECT_EQ(bytes[43], 0xFF);   // EncryptedFlag
        // Byte 43 and byte 76 + 2 are read straight from the file, as their trailing comments name
        // them.
        EXPECT_EQ(bytes[76 + 2], id); // CipherID of header part 2
        for (const std::string& text :
             {TitleOf(7), TitleOf(1999), std::string("Private summary"), std::string("POSTER-40:"),
              std::string("POSTER-3:"), std::string("Films")})
            EXPECT_FALSE(FolderHolds(text)) << text;
        ASSERT_NO_FATAL_FAILURE(ExpectRecords(kRecords));
        // A password differing only in the case of one letter and an empty password are both
        // refused with the same code.
        EXPECT_QOR_ERROR(30445, Connection(path_, "correct horsE"));
        EXPECT_QOR_ERROR(30445, Connection(path_, ""));
        {
            TQORDatabaseExplorer explorer(path_, kPassword);
            // The checker returns a list of problems, so an empty list means the enciphered file
            // passes all its checks.
            EXPECT_EQ(TQORDatabaseChecker(explorer).Run(), std::vector<std::string>{});
        }
        ExpectDamagedPageFound();
    }
}

TEST_F(EncryptedDatabaseTest, APlainFileIgnoresThePasswordAndStaysPlain) {
    // The file is created without a password. The password given at connect is ignored, the flag
    // byte stays 0, and the title can be found in the raw bytes.
    QORCreateDiskDatabaseFile(path_, {});
    {
        Connection c(path_, "any password");
        c.cursor->CreateTable(FilmFields(), FilmIndexes(), {});
        c.cursor->OpenTable(nullptr, nullptr, nullptr);
        ASSERT_NO_FATAL_FAILURE(c.Insert(1));
    }
    EXPECT_EQ(ReadAll(path_)[43], 0);
    EXPECT_TRUE(FolderHolds(TitleOf(1)));
    Connection c(path_, "");
    c.cursor->OpenTable(nullptr, nullptr, nullptr);
    EXPECT_EQ(c.cursor->GetRecordCount(), 1);
}

TEST_F(EncryptedDatabaseTest, ACachedPageThatFailsItsCheckOnRereadKeepsItsContent) {
    TQORDiskPageManager pm;
    // Creates a file with cipher number 1 and the test password. One table-record page holding
    // known text is committed and the file closed.
    pm.CreateDatabaseFile(path_, {kPassword, 1});
    TQORPage* page = pm.AddPage(0, QOR_PAGE_TABLE_RECORD);
    std::memcpy(page->Data(), "committed text", 14);
    const std::int32_t pageNo = page->PageNo();
    pm.PutPage(page);
    pm.ApplyChanges(0);
    pm.CloseDatabaseFile();

    TQOROpenDatabaseOptions options;
    options.multiUser = true; // cached pages are checked against the file
    pm.OpenDatabaseFile(path_, kPassword, options);
    page = pm.GetPage(0, pageNo, true, QOR_PAGE_TABLE_RECORD);
    pm.PutPage(page);
    // Another writer's copy of the page, damaged: a new stamp and a flipped bit of the nonce, which
    // turns all of the deciphered data to noise.
    auto bytes = ReadAll(path_);
    const std::size_t at = std::size_t(380 + std::int64_t(pageNo) * 4096);
    // Bumping the stamp makes the page look rewritten by another writer, so the next checked read
    // goes to the file rather than the cache.
    QORWriteLE<std::int32_t>(bytes.data() + at + QORPageHeader::kStamp, At<std::int32_t>(bytes, at + 4) + 1);
    bytes[at + QORPageHeader::kCipherNonce] ^= 0x80;
    WriteAll(path_, bytes);
    // That reread fails its check with 30446.
    EXPECT_QOR_ERROR(30446, pm.GetPage(0, pageNo, true, QOR_PAGE_TABLE_RECORD));
    // The cached copy is not left holding the damaged bytes deciphered.
    page = pm.GetPage(0, pageNo, false, QOR_PAGE_TABLE_RECORD);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page->Data()), 14), "committed text");
    pm.PutPage(page);
    pm.CloseDatabaseFile();
}

TEST_F(EncryptedDatabaseTest, AnInterruptedCommitIsRolledBackToEncipheredPages) {
    // Cipher number 5 and 300 committed records form the state that the journal must restore.
    ASSERT_NO_FATAL_FAILURE(Create(5, 300));
    {
        Connection c(path_, kPassword);
        c.cursor->OpenTable(nullptr, nullptr, nullptr);
        // A commit that rewrites pages that hold records, stopped half way: its journal stays.
        c.session.InTransaction = true;
        for (int i = 300; i < 400; ++i)
            ASSERT_NO_FATAL_FAILURE(c.Insert(i));
        c.cursor->First();
        ASSERT_EQ(c.cursor->GetRecord(grmNext), grrFound);
        // The injector stops writing 20 writes into the commit, so Commit throws and the rollback
        // journal stays beside the file.
        TQORFaultInjector::Instance().StopWritesAfter(20);
        EXPECT_THROW(c.database->Commit(c.session.SessionID, false), EQORException);
        TQORFaultInjector::Instance().Reset();
        ASSERT_TRUE(std::filesystem::exists(TQORRollbackJournal::NameFor(path_)));
        c.database->Rollback(c.session.SessionID);
        c.session.InTransaction = false;
    }
    // The next open plays the journal back: the file holds what it held before the commit.
    ASSERT_NO_FATAL_FAILURE(ExpectRecords(300));
    // Afterwards no file in the folder holds a title or memo text in plain form.
    EXPECT_FALSE(FolderHolds(TitleOf(7)));
    EXPECT_FALSE(FolderHolds("Private summary"));
}

} // namespace
