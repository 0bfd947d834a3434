#pragma once
// The page manager of a database file: the file and its header (parts 1-3 and the object
// counter), the free-space maps, the header byte locks, and the commit protocol that marks a
// commit in progress in the header (FileState 1) while pages are written.
#include <cstdint>
#include <memory>
#include <string>

#include <map>

#include "engine/core/QORPageManager.h"
#include "engine/disk/QORAllocationLog.h"
#include "engine/disk/QORDatabaseFile.h"
#include "engine/disk/QORDatabaseFreeSpaceManager.h"
#include "engine/disk/QORDatabaseHeader.h"
#include "engine/disk/QORDiskTablePagesCacheManager.h"
#include "engine/disk/QORPageCipher.h"
#include "engine/disk/QORRollbackJournal.h"

struct TQOROpenDatabaseOptions {
    bool multiUser = false; // in/out: switched off for exclusive or read-only use
    bool exclusive = false;
    bool readOnly = false;    // in/out: set when the file cannot be written
    bool needsRepair = false; // out: the file was not closed cleanly or has an old format
};

class TQORDiskPageManager : public TQORPageManager {
public:
    TQORDiskPageManager();
    ~TQORDiskPageManager() override;

    // A password makes an encrypted database with the record's cipher (30455 for a number outside
    // the catalogue). A file of that name is replaced only when the caller asks for it; otherwise
    // creation fails (30361).
    void CreateDatabaseFile(const std::string& fileName, const TQORDatabasePassword& password = {},
                            int extentPageCount = QORDatabaseHeader::kDefaultExtentPageCount,
                            int pageSize = QORDatabaseHeader::kDefaultPageSize,
                            TQORExistingFile existing = TQORExistingFile::Keep);
    // An encrypted file needs its password (30445 otherwise); a plain file ignores the password.
    void OpenDatabaseFile(const std::string& fileName, const std::string& password,
                          TQOROpenDatabaseOptions& options);
    // Closes the file, drops the free-space manager and wipes the key; writes nothing.
    void CloseDatabaseFile();
    bool IsOpen() const { return file_.IsOpen(); }
    // Why the commit journal beside the file cannot be played back; empty when it can or there is
    // none. Such a file is opened read-only and needs repair.
    const std::string& JournalDamage() const { return journalDamage_; }

    // Reads header part 1; when this process holds totals the file lacks (deferred, see
    // StoreTotals), it writes them and what the maps hold back instead: nothing newer can be there.
    void ReadHeader();
    // Reads header part 1 unless the copy in memory is known to be the file's: nobody else changes
    // the file of a sole writer, unless a failed write or a played-back journal left it behind.
    void RefreshHeader();
    void WriteHeader();
    const TQORHeaderPart1& Header() const { return header_; }
    // Whether the pages are enciphered, and with which cipher number.
    bool Encrypted() const { return cipher_ != nullptr; }
    int CipherID() const { return cipher_ ? cipher_->CipherID() : -1; }
    // Stores new totals in header part 1 and writes it when they differ from what it holds; with
    // defer (the only writer's allocations), the write waits for WriteDeferredMaps.
    void StoreTotals(std::int32_t totalPageCount, std::int32_t lastUsedPageNo, bool defer = false);
    // Writes the map pages and totals that allocations left in memory, maps first.
    void WriteDeferredMaps();
    std::int32_t GetNextObjectID();
    std::int64_t PageOffset(std::int32_t pageNo) const;
    // Cuts free pages after the last used page off the file.
    void TruncateUnusedPages();

    std::int64_t DatabaseBase() const { return databaseBase_; }
    std::int64_t Part3Position() const { return part3Position_; }
    std::int64_t CounterPosition() const { return counterPosition_; }
    bool ReadOnly() const { return file_.AccessMode() == QOR_ACCESS_READ; }
    bool Exclusive() const { return exclusive_; }
    // No other process can write the file while this holds (it holds every connection slot, or
    // opened the file exclusively): the commit journal then stays open between commits, and the
    // header in memory is taken for the file's. It must be switched off before another writer may
    // come in.
    void SetSoleWriter(bool soleWriter);
    bool SoleWriter() const { return soleWriter_ || exclusive_; }

    // The database lock nests within the process: only the first acquisition takes the byte and
    // only the matching last release frees it.
    bool LockDatabase();
    void UnlockDatabase();
    // Plays back the journal of a commit that a dead writer left, if there is one (20307 when the
    // database lock cannot be had).
    void SettleInterruptedCommit();
    void LockTableList();   // 20210 when it cannot be had
    void UnlockTableList(); // 20211 when the release fails

    // Partial page access straight to and from the file.
    void ReadPageBytes(std::int32_t pageNo, int offset, int count, void* buffer);
    void WritePageBytes(std::int32_t pageNo, int offset, int count, const void* buffer);
    bool LockPageByte(std::int32_t pageNo, int offset);
    bool UnlockPageByte(std::int32_t pageNo, int offset);
    bool LockPageRegion(std::int32_t pageNo, int offset, int length);
    bool UnlockPageRegion(std::int32_t pageNo, int offset, int length);
    bool IsPageByteLocked(std::int32_t pageNo, int offset);
    bool IsPageRegionLocked(std::int32_t pageNo, int offset, int length);

    // With flushing, a commit syncs its journal before the first page write and the file before
    // the journal goes, so it survives a power loss; without, it survives a killed process.
    bool FlushCommits() const { return flushCommits_; }
    void SetFlushCommits(bool flush) { flushCommits_ = flush; }

    // Every write to the database file goes through these two, so that during a commit the
    // journal holds the before-image of whatever is overwritten.
    void WriteFileBytes(const void* buffer, int errorCode, std::int64_t position, std::int64_t count);
    void SetFileSize(std::int64_t size);

    TQORDatabaseFile& File() { return file_; }
    TQORDatabaseFreeSpaceManager& FreeSpace();
    TQORDiskTablePagesCacheManager& TablePagesCache() { return tablePagesCache_; }

    std::int32_t GetTotalPageCount() override;
    bool IsCachedPageValid(int session, TQORPage& page) override;
    void MarkCachedPageValid(int session, TQORPage& page) override;
    void AllocatePage(TQORPage& page) override;
    void DeallocatePage(std::int32_t pageNo) override;
    bool ReadPage(TQORPage& page) override;
    void WritePage(TQORPage& page) override;
    void RemovePage(int session, std::int32_t pageNo) override;
    TQORPage* GetPage(int session, std::int32_t pageNo, bool validate, int pageType) override;
    void ApplyChanges(int session) override;

protected:
    void RevalidateCachedPage(TQORPage& page) override;
    // Parking changed pages would put them into a temporary file as plain text: the transactions
    // of an encrypted file stay in memory.
    bool CanSpillPages() const override { return !cipher_; }
    void BeforeEarlyWrites(int session) override;
    void TransactionEnded(int session) override;

private:
    void ResetPositions();
    void SetPositionsFromPart3Position(std::int64_t part3Position, std::int16_t part3Size);
    void LocateHeader();
    bool ProbeWritable(const std::string& fileName, bool multiUser);
    void CheckPageOffset(int offset, int count, int code) const;
    // Sets up the cipher of an encrypted file from header part 2 and the password: 30445 when
    // the password check block does not decipher to its CRC.
    void UnlockCipher(const TQORHeaderPart2& part2, const std::string& password);
    // Whether a page of this type is stored enciphered in an encrypted file: every type but the
    // free-space maps, the direct internal files (read and written in pieces straight from the
    // file) and the unknown type of space never written.
    static bool EncipheredPageType(int pageType);
    void ProtectForWrite(std::int64_t position, std::int64_t count);
    void ProtectPage(std::int32_t pageNo);
    // Plays back a journal left by a commit that never finished (the database lock is held). A
    // damaged one is remembered: a writable file then fails with 30509 at every acquisition of
    // the lock, a read-only one may still be read.
    void RecoverInterruptedCommit();
    // After the journal of that commit was played back: the allocation logs that name it, this
    // process's and dead processes', say it was undone.
    void MarkCommitUndone(std::uint64_t commitID);
    // Gives back the pages that transactions of dead processes allocated.
    void RecoverAbandonedPages();
    // Whether the page on disk holds anything but the freed stamp or the zeros of new file space.
    bool PageEverWritten(std::int32_t pageNo);

    TQORDatabaseFile file_;
    std::unique_ptr<TQORDatabaseFreeSpaceManager> freeSpace_;
    std::unique_ptr<TQORPageCipher> cipher_;  // encrypted files only
    TQORDiskTablePagesCacheManager tablePagesCache_;
    TQORHeaderPart1 header_;
    std::int64_t databaseBase_ = 0;
    std::int64_t part2Position_ = 0;
    std::int64_t part3Position_ = 0;
    std::int64_t counterPosition_ = 0;
    std::int64_t page0Position_ = 0;
    bool exclusive_ = false;
    bool soleWriter_ = false;
    bool headerUnwritten_ = false; // header_ holds totals the file lacks
    bool headerCurrent_ = false; // header_ matched the file's header part 1 when last read or written
    // Whether header_ may stand for the file's header without reading it.
    bool HeaderKnown() const { return SoleWriter() && headerCurrent_; }
    int databaseLockCount_ = 0;
    std::int64_t databaseLockPosition_ = 0; // the byte the outermost acquisition took
    bool flushCommits_ = false;
    std::unique_ptr<TQORRollbackJournal> journal_;
    std::string journalDamage_;
    // Pages the committing session allocated: they were free before, so their old content is
    // worthless and they need no before-image.
    std::vector<std::int32_t> freshPages_;
    std::map<int, std::unique_ptr<TQORAllocationLog>> allocationLogs_; // by session
};

// Holds the database lock for a scope; failing to get it raises "Database is locked" with the
// caller's code.
class TQORDatabaseLockGuard {
public:
    TQORDatabaseLockGuard(TQORDiskPageManager& pm, int code);
    ~TQORDatabaseLockGuard() { pm_.UnlockDatabase(); }
    TQORDatabaseLockGuard(const TQORDatabaseLockGuard&) = delete;
    TQORDatabaseLockGuard& operator=(const TQORDatabaseLockGuard&) = delete;

private:
    TQORDiskPageManager& pm_;
};
