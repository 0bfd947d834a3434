#include "engine/disk/QORDiskPageManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/QORCRC32.h"
#include "engine/core/QORException.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORLockRetry.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORFileSystem.h"
#include "platform/os/QORRandom.h"

using namespace QORDatabaseHeader;

namespace {
// A commit's identity in its journal and in the allocation log: drawn afresh for every commit, so
// that no other commit, of this process or another, has it.
std::uint64_t NewCommitID() {
    static std::random_device source;
    std::uint64_t id = 0;
    while (id == 0) // 0 means "no commit" in the logs
        id = (std::uint64_t(source()) << 32) | source();
    return id;
}

std::string PrintableSignature(const std::array<char, 16>& bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c == '\0') break;
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}
} // namespace

TQORDatabaseLockGuard::TQORDatabaseLockGuard(TQORDiskPageManager& pm, int code) : pm_(pm) {
    if (!pm_.LockDatabase()) throw EQORException(code, QORErrorTexts::kDatabaseIsLocked);
}

TQORDiskPageManager::TQORDiskPageManager() : TQORPageManager(kDefaultPageSize, kPageHeaderSize) {
    header_ = TQORHeaderPart1::ForNewFile(kDefaultPageSize, kDefaultExtentPageCount);
    ResetPositions();
}

// Destroying a manager with uncommitted pages loses them; the file stays as committed.
TQORDiskPageManager::~TQORDiskPageManager() {
    ReleaseAllPages(true);
}

void TQORDiskPageManager::ResetPositions() {
    databaseBase_ = 0;
    part2Position_ = kPart1Size;
    SetPositionsFromPart3Position(part2Position_ + kPart2Size, kPart3Size);
}

void TQORDiskPageManager::SetPositionsFromPart3Position(std::int64_t part3Position, std::int16_t part3Size) {
    part3Position_ = part3Position;
    counterPosition_ = part3Position_ + part3Size;
    page0Position_ = counterPosition_ + kCounterSize;
}

TQORDatabaseFreeSpaceManager& TQORDiskPageManager::FreeSpace() {
    if (!freeSpace_) throw EQORException(10459);
    return *freeSpace_;
}

void TQORDiskPageManager::CreateDatabaseFile(const std::string& fileName,
                                             const TQORDatabasePassword& password, int extentPageCount,
                                             int pageSize, TQORExistingFile existing) {
    if (file_.IsOpen()) throw EQORException(10461, file_.FileName());
    if (pageSize <= kPageHeaderSize || pageSize > INT16_MAX)
        throw EQORException(20237);
    if (extentPageCount < 1 || extentPageCount > UINT16_MAX)
        throw EQORException(20237);
    std::unique_ptr<TQORPageCipher> cipher;
    if (!password.password.empty())
        cipher = std::make_unique<TQORPageCipher>(password.cipherID, password.password);

    SetPageSize(pageSize, kPageHeaderSize);
    ResetPositions();
    file_.CreateFile(fileName, existing);
    // A file that is not made whole is not kept open.
    const TQORUndoGuard close([&] {
        journal_.reset();
        cipher_.reset();
        file_.CloseFile();
    });
    // A journal left beside an earlier file of this name must never be played into this one.
    QORDeleteFile(TQORRollbackJournal::NameFor(fileName));
    header_ = TQORHeaderPart1::ForNewFile(pageSize, extentPageCount);
    TQORHeaderPart2 part2Fields;
    if (cipher) {
        header_.encryptedFlag = 0xFF;
        part2Fields.cipherID = cipher->CipherID();
        cipher->RandomBytes(part2Fields.passwordCheckBlock.data(), part2Fields.passwordCheckBlock.size());
        part2Fields.passwordCheckCRC =
            QORCRC32(part2Fields.passwordCheckBlock.data(), part2Fields.passwordCheckBlock.size());
        cipher->ApplyToCheckBlock(part2Fields.passwordCheckBlock.data(),
                                  part2Fields.passwordCheckBlock.size());
        cipher_ = std::move(cipher);
    }
    journal_ = std::make_unique<TQORRollbackJournal>(fileName);
    WriteHeader();
    std::uint8_t part2[kPart2Size];
    part2Fields.Encode(part2);
    WriteFileBytes(part2, 30438, part2Position_, kPart2Size);
    std::uint8_t part3[kPart3Size] = {};
    QORWriteLE<std::int16_t>(part3, kPart3Size);
    WriteFileBytes(part3, 30444, part3Position_, kPart3Size);
    if (!QORLockRetry([&] { return file_.LockByte(counterPosition_); }))
        throw EQORException(30401);
    const std::int32_t zero = 0;
    {
        const TQORUndoGuard unlock([&] { file_.UnlockByte(counterPosition_); });
        WriteFileBytes(&zero, 30406, counterPosition_, kCounterSize);
    }
    file_.UnlockByte(counterPosition_);
    freeSpace_ = std::make_unique<TQORDatabaseFreeSpaceManager>(*this, extentPageCount);
    exclusive_ = true;
    journal_->SetKeepOpen(true);
}

bool TQORDiskPageManager::ProbeWritable(const std::string& fileName, bool multiUser) {
    if (QORIsReadOnlyFile(fileName)) return false;
    TQORDatabaseFile probe;
    try {
        probe.OpenFile(fileName, QOR_ACCESS_READWRITE, multiUser ? QOR_SHARE_READWRITE : QOR_SHARE_NONE);
        std::uint8_t first = 0;
        if (!probe.TryReadBuffer(&first, 0, 1)) return false;
        probe.WriteBuffer(&first, 30364, 0, 1);
        return true;
    } catch (const EQORException&) {
        return false;
    }
}

void TQORDiskPageManager::LocateHeader() {
    auto isHeaderAt = [](const std::uint8_t* p) {
        return std::memcmp(p, kSignature, kSignatureSize) == 0 &&
               QORReadLE<std::int16_t>(p + 16) == kPart1Size;
    };
    std::uint8_t start[92];
    if (file_.TryReadBuffer(start, 0, sizeof start) && isHeaderAt(start)) {
        databaseBase_ = 0;
        return;
    }
    // Chunks overlap by one byte less than a signature with its size field, so every candidate
    // lies whole inside some chunk.
    constexpr int kCandidate = kSignatureSize + 2;
    const std::int64_t size = file_.GetSize();
    std::vector<std::uint8_t> chunk(kScanChunk);
    const std::boyer_moore_horspool_searcher searcher(kSignature, kSignature + kSignatureSize);
    for (std::int64_t at = 0; at + kCandidate <= size; at += kScanChunk - (kCandidate - 1)) {
        const std::int64_t count = std::min<std::int64_t>(kScanChunk, size - at);
        file_.ReadBuffer(chunk.data(), 10464, at, count);
        const auto end = chunk.begin() + count;
        for (auto it = chunk.begin(); (it = std::search(it, end, searcher)) != end; ++it) {
            if (end - it >= kCandidate && isHeaderAt(&*it)) {
                databaseBase_ = at + (it - chunk.begin());
                return;
            }
        }
    }
    databaseBase_ = 0;
}

void TQORDiskPageManager::OpenDatabaseFile(const std::string& fileName, const std::string& password,
                                           TQOROpenDatabaseOptions& options) {
    if (file_.IsOpen()) throw EQORException(10462, file_.FileName());
    if (!options.readOnly && QORFileExists(fileName) && !ProbeWritable(fileName, options.multiUser))
        options.readOnly = true;
    int access = QOR_ACCESS_READWRITE;
    int share = QOR_SHARE_READWRITE;
    if (options.readOnly) {
        access = QOR_ACCESS_READ;
        options.multiUser = false;
    } else if (options.exclusive) {
        share = QOR_SHARE_NONE;
        options.multiUser = false;
    }
    ResetPositions();
    file_.OpenFile(fileName, access, share);
    journal_ = std::make_unique<TQORRollbackJournal>(fileName);
    // A file that fails to open leaves nothing behind: the next open starts afresh.
    const TQORUndoGuard close([&] {
        freeSpace_.reset();
        journal_.reset();
        cipher_.reset();
        if (file_.IsOpen()) file_.CloseFile();
        ResetPositions();
        exclusive_ = false;
        headerCurrent_ = false;
        journalDamage_.clear();
    });
    const auto readPart1 = [&] {
        TQORDatabaseLockGuard lock(*this, 20230);
        LocateHeader();
        part2Position_ = databaseBase_ + kPart1Size;
        SetPositionsFromPart3Position(part2Position_ + kPart2Size, kPart3Size);
        std::uint8_t part1[kPart1Size] = {};
        file_.TryReadBuffer(part1, databaseBase_, kPart1Size);
        header_ = TQORHeaderPart1::Decode(part1);
    };
    try {
        readPart1();
    } catch (const EQORException& e) {
        if (e.Code() != 30509) throw;
        // A commit journal that cannot be played back stays, and so does what the commit
        // wrote: the file may be read (to repair it), never written.
        file_.CloseFile();
        file_.OpenFile(fileName, QOR_ACCESS_READ, QOR_SHARE_READWRITE);
        options.readOnly = true;
        options.multiUser = false;
        readPart1();
    }
    options.needsRepair = header_.fileState != kFileStateClean ||
                          header_.formatVersion < kMinimumCurrentFormat || !journalDamage_.empty();
    if (!header_.HasSignature())
        throw EQORException(10470,
                            PrintableSignature(header_.signature), kSignature);
    if (header_.pageSize <= kPageHeaderSize || header_.extentPageCount == 0 ||
        header_.totalPageCount < 0 || header_.lastUsedPageNo < -1 ||
        header_.lastUsedPageNo >= header_.totalPageCount)
        throw EQORException(20237);
    SetPageSize(header_.pageSize, kPageHeaderSize);

    part2Position_ = databaseBase_ + header_.headerSize;
    std::uint8_t part2Bytes[kPart2Size];
    file_.ReadBuffer(part2Bytes, 30439, part2Position_, kPart2Size);
    const TQORHeaderPart2 part2 = TQORHeaderPart2::Decode(part2Bytes);
    // The size first: the password check block of a part 2 of another size is not where it is read.
    if (part2.size != kPart2Size) throw EQORException(20237);
    if (header_.encryptedFlag != 0) UnlockCipher(part2, password);

    std::uint8_t part3Size[2];
    file_.ReadBuffer(part3Size, 30442, part2Position_ + part2.size, 2);
    const std::int16_t part3 = QORReadLE<std::int16_t>(part3Size);
    if (part3 < 2) throw EQORException(20237);
    SetPositionsFromPart3Position(part2Position_ + part2.size, part3);

    freeSpace_ = std::make_unique<TQORDatabaseFreeSpaceManager>(*this, header_.extentPageCount);
    exclusive_ = options.exclusive && !options.readOnly;
    journal_->SetKeepOpen(exclusive_);
    SetMultiUser(options.multiUser);
    if (!options.readOnly) RecoverAbandonedPages();
}

void TQORDiskPageManager::UnlockCipher(const TQORHeaderPart2& part2, const std::string& password) {
    auto cipher = std::make_unique<TQORPageCipher>(part2.cipherID, password);
    std::array<std::uint8_t, 256> check = part2.passwordCheckBlock;
    cipher->ApplyToCheckBlock(check.data(), check.size());
    const bool matches = QORCRC32(check.data(), check.size()) == part2.passwordCheckCRC;
    QORWipe(check.data(), check.size());
    if (!matches) throw EQORException(30445);
    cipher_ = std::move(cipher);
}

void TQORDiskPageManager::SetSoleWriter(bool soleWriter) {
    if (file_.IsOpen()) WriteDeferredMaps();
    soleWriter_ = soleWriter;
    // Whatever the maps said before this process became (or stopped being) the only writer.
    if (freeSpace_) freeSpace_->ForgetMaps();
    if (journal_) journal_->SetKeepOpen(SoleWriter());
}

void TQORDiskPageManager::CloseDatabaseFile() {
    try {
        if (file_.IsOpen()) WriteDeferredMaps();
    } catch (const EQORException&) {
        // Maps that lag show pages of uncommitted work free, which they are once the file closes.
    }
    headerUnwritten_ = false;
    ReleaseAllPages();
    allocationLogs_.clear();
    freeSpace_.reset();
    journal_.reset();
    journalDamage_.clear();
    cipher_.reset();
    if (file_.IsOpen()) file_.CloseFile();
    databaseLockCount_ = 0;
    exclusive_ = false;
    soleWriter_ = false;
    headerCurrent_ = false;
    ResetPositions();
}

void TQORDiskPageManager::ReadHeader() {
    if (!file_.IsOpen()) throw EQORException(10459);
    if (headerUnwritten_) {
        WriteDeferredMaps();
        return;
    }
    std::uint8_t bytes[kPart1Size];
    file_.ReadBuffer(bytes, 10464, databaseBase_, kPart1Size);
    const TQORHeaderPart1 read = TQORHeaderPart1::Decode(bytes);
    // Another process may change the totals, never the geometry of the file.
    if (!read.HasSignature() || read.pageSize != header_.pageSize || read.totalPageCount < 0 ||
        read.lastUsedPageNo < -1 || read.lastUsedPageNo >= read.totalPageCount)
        throw EQORException(20237);
    header_ = read;
    headerCurrent_ = true;
}

void TQORDiskPageManager::RefreshHeader() {
    if (!HeaderKnown()) ReadHeader();
}

void TQORDiskPageManager::WriteHeader() {
    if (!file_.IsOpen()) throw EQORException(10460);
    std::uint8_t bytes[kPart1Size];
    header_.Encode(bytes);
    // A header half written is not known to match the file.
    const TQORUndoGuard stale([&] { headerCurrent_ = false; });
    WriteFileBytes(bytes, 10462, databaseBase_, kPart1Size);
    headerCurrent_ = true;
    headerUnwritten_ = false;
}

void TQORDiskPageManager::StoreTotals(std::int32_t totalPageCount, std::int32_t lastUsedPageNo, bool defer) {
    if (header_.totalPageCount == totalPageCount && header_.lastUsedPageNo == lastUsedPageNo) return;
    header_.totalPageCount = totalPageCount;
    header_.lastUsedPageNo = lastUsedPageNo;
    if (defer) {
        headerUnwritten_ = true;
        return;
    }
    WriteHeader();
}

void TQORDiskPageManager::WriteDeferredMaps() {
    // Logs before maps: a page is named in its log before the file shows it used. Maps before
    // totals: the totals on disk never name a last used page whose bit is not there.
    for (const auto& [session, log] : allocationLogs_)
        log->WriteWaiting();
    if (freeSpace_) freeSpace_->WriteDeferred();
    if (headerUnwritten_) WriteHeader();
}

std::int32_t TQORDiskPageManager::GetTotalPageCount() {
    std::lock_guard cs(CriticalSection());
    if (HeaderKnown()) return header_.totalPageCount;
    TQORDatabaseLockGuard lock(*this, 20236);
    ReadHeader();
    return header_.totalPageCount;
}

std::int32_t TQORDiskPageManager::GetNextObjectID() {
    std::lock_guard cs(CriticalSection());
    if (!file_.IsOpen()) throw EQORException(30399);
    if (!QORLockRetry([&] { return file_.LockByte(counterPosition_); }))
        throw EQORException(30401);
    std::int32_t next = 0;
    {
        const TQORUndoGuard unlock([&] { file_.UnlockByte(counterPosition_); });
        std::int32_t counter = 0;
        file_.ReadBuffer(&counter, 30400, counterPosition_, kCounterSize);
        next = counter == INT32_MAX ? 0 : counter + 1;
        // A read-only file cannot advance the counter; a random offset keeps the numbers of
        // several read-only users apart without changing the file.
        if (ReadOnly())
            next += static_cast<std::int32_t>(QORRandom(10000));
        else
            WriteFileBytes(&next, 30404, counterPosition_, kCounterSize);
    }
    file_.UnlockByte(counterPosition_);
    return next;
}

std::int64_t TQORDiskPageManager::PageOffset(std::int32_t pageNo) const {
    if (pageNo < 0) throw EQORException(10471, pageNo);
    return page0Position_ + static_cast<std::int64_t>(pageNo) * PageSize();
}

void TQORDiskPageManager::TruncateUnusedPages() {
    std::lock_guard cs(CriticalSection());
    TQORDatabaseLockGuard lock(*this, 20236);
    ReadHeader();
    const std::int32_t unused = header_.totalPageCount - 1 - header_.lastUsedPageNo;
    if (unused <= 0) return;
    SetFileSize(PageOffset(0) + static_cast<std::int64_t>(header_.lastUsedPageNo + 1) * PageSize());
    StoreTotals(header_.lastUsedPageNo + 1, header_.lastUsedPageNo);
}

bool TQORDiskPageManager::LockDatabase() {
    // Readers of several threads take it outside any other lock of the page manager.
    std::lock_guard cs(CriticalSection());
    if (databaseLockCount_ > 0) {
        ++databaseLockCount_;
        return true;
    }
    const std::int64_t position = part3Position_ + kDatabaseLockOffset;
    if (!QORLockRetry([&] { return file_.LockByte(position); })) return false;
    databaseLockPosition_ = position;
    databaseLockCount_ = 1;
    const TQORUndoGuard unlock([&] { UnlockDatabase(); });
    RecoverInterruptedCommit();
    return true;
}

void TQORDiskPageManager::RecoverInterruptedCommit() {
    // Whoever commits holds the database lock until its journal is gone or empty, so a journal
    // with content seen under the lock belongs to a commit that was interrupted. The sole writer's
    // own kept journal is empty whenever it does not commit.
    if (journalDamage_.empty() && journal_ && !journal_->HoldsIdleFile() &&
        TQORRollbackJournal::MayBeHot(file_.FileName())) {
        const TQORJournalRecovery recovery = TQORRollbackJournal::Recover(
            file_.FileName(), file_, [&](std::uint64_t commitID) { MarkCommitUndone(commitID); });
        if (recovery.kind == TQORJournalRecovery::PlayedBack) {
            headerCurrent_ = false;
            DropCleanCache();
            if (freeSpace_) freeSpace_->ForgetMaps();
        }
        if (recovery.kind == TQORJournalRecovery::Damaged) journalDamage_ = recovery.damage;
    }
    if (!journalDamage_.empty()) {
        if (!ReadOnly()) throw EQORException(30509, file_.FileName(), journalDamage_);
        return;
    }
    // No other writer can leave a journal from now on: open ours (idle) already, so that the next
    // looks end at HoldsIdleFile instead of asking the file system.
    if (journal_ && SoleWriter()) journal_->OpenKeptFile();
}

void TQORDiskPageManager::SettleInterruptedCommit() {
    TQORDatabaseLockGuard lock(*this, 20307);
}

void TQORDiskPageManager::MarkCommitUndone(std::uint64_t commitID) {
    for (const auto& [session, log] : allocationLogs_)
        log->MarkUndone(commitID);
    TQORAllocationLog::MarkUndoneInOrphans(file_.FileName(), commitID);
}

void TQORDiskPageManager::UnlockDatabase() {
    std::lock_guard cs(CriticalSection());
    if (databaseLockCount_ == 0) return;
    if (--databaseLockCount_ == 0) file_.UnlockByte(databaseLockPosition_);
}

void TQORDiskPageManager::LockTableList() {
    if (!QORLockRetry([&] { return file_.LockByte(part3Position_ + kTableListLockOffset); }))
        throw EQORException(20210);
}

void TQORDiskPageManager::UnlockTableList() {
    if (!file_.UnlockByte(part3Position_ + kTableListLockOffset))
        throw EQORException(20211);
}

void TQORDiskPageManager::CheckPageOffset(int offset, int count, int code) const {
    if (offset < 0 || count < 0 || offset + count > PageSize())
        throw EQORException(code, QORErrorTexts::kErrorInvalidPageOffsetDPage, offset, PageSize());
}

void TQORDiskPageManager::ReadPageBytes(std::int32_t pageNo, int offset, int count, void* buffer) {
    CheckPageOffset(offset, count, 10476);
    file_.ReadBuffer(buffer, 10474, PageOffset(pageNo) + offset, count);
}

void TQORDiskPageManager::WritePageBytes(std::int32_t pageNo, int offset, int count, const void* buffer) {
    CheckPageOffset(offset, count, 10477);
    WriteFileBytes(buffer, 10475, PageOffset(pageNo) + offset, count);
}

bool TQORDiskPageManager::LockPageByte(std::int32_t pageNo, int offset) {
    CheckPageOffset(offset, 1, 10476);
    return file_.LockByte(PageOffset(pageNo) + offset);
}

bool TQORDiskPageManager::UnlockPageByte(std::int32_t pageNo, int offset) {
    CheckPageOffset(offset, 1, 10476);
    return file_.UnlockByte(PageOffset(pageNo) + offset);
}

bool TQORDiskPageManager::LockPageRegion(std::int32_t pageNo, int offset, int length) {
    CheckPageOffset(offset, length, 10476);
    return file_.LockRegion(PageOffset(pageNo) + offset, length);
}

bool TQORDiskPageManager::UnlockPageRegion(std::int32_t pageNo, int offset, int length) {
    CheckPageOffset(offset, length, 10476);
    return file_.UnlockRegion(PageOffset(pageNo) + offset, length);
}

bool TQORDiskPageManager::IsPageByteLocked(std::int32_t pageNo, int offset) {
    CheckPageOffset(offset, 1, 10476);
    return file_.IsByteLocked(PageOffset(pageNo) + offset);
}

bool TQORDiskPageManager::IsPageRegionLocked(std::int32_t pageNo, int offset, int length) {
    CheckPageOffset(offset, length, 10476);
    return file_.IsRegionLocked(PageOffset(pageNo) + offset, length);
}

bool TQORDiskPageManager::IsCachedPageValid(int session, TQORPage& page) {
    if (!MultiUser()) return true;
    const auto version = tablePagesCache_.CurrentVersion(session);
    std::int32_t seen = 0;
    return version && page.SessionVersion(session, seen) && seen == *version;
}

void TQORDiskPageManager::MarkCachedPageValid(int session, TQORPage& page) {
    if (const auto version = tablePagesCache_.CurrentVersion(session))
        page.SetSessionVersion(session, *version);
}

void TQORDiskPageManager::RevalidateCachedPage(TQORPage& page) {
    if (!MultiUser()) return;
    std::int32_t stamp = QORPageHeader::kFreedStamp;
    if (!file_.TryReadBuffer(&stamp, PageOffset(page.PageNo()) + QORPageHeader::kStamp, sizeof stamp))
        stamp = QORPageHeader::kFreedStamp;
    if (stamp == page.Stamp() || stamp == QORPageHeader::kFreedStamp)
        page.SetStamp(stamp);
    else
        ReadPage(page);
}

void TQORDiskPageManager::AllocatePage(TQORPage& page) {
    auto& log = allocationLogs_[page.Session()];
    if (!log) log = std::make_unique<TQORAllocationLog>(file_.FileName(), page.Session());
    bool logged = false;
    TQORUndoGuard retract([&] {
        // The page was logged but did not become this session's: the log must not name it, or
        // a recovery could free it after someone else took it.
        if (logged) log->RetractLast();
    });
    page.SetPageNo(FreeSpace().AllocatePageNo([&](std::int32_t pageNo) {
        log->Add(pageNo, SoleWriter());
        logged = true;
    }));
}

void TQORDiskPageManager::BeforeEarlyWrites(int session) {
    if (const auto it = allocationLogs_.find(session); it != allocationLogs_.end()) it->second->MarkObtained();
}

void TQORDiskPageManager::TransactionEnded(int session) {
    if (const auto it = allocationLogs_.find(session); it != allocationLogs_.end()) it->second->Clear();
}

void TQORDiskPageManager::RecoverAbandonedPages() {
    TQORDatabaseLockGuard lock(*this, 20230);
    ReadHeader();
    TQORAllocationLog::RecoverOrphans(file_.FileName(), [&](std::int32_t pageNo) {
        ReadHeader();
        // Only a page still marked used, and never a map page, is given back.
        if (pageNo < 0 || pageNo >= header_.totalPageCount || FreeSpace().IsSystemPage(pageNo) ||
            !FreeSpace().IsPageUsed(pageNo))
            return;
        DeallocatePage(pageNo);
    }, [&](std::int32_t pageNo) { return !PageEverWritten(pageNo); });
}

bool TQORDiskPageManager::PageEverWritten(std::int32_t pageNo) {
    // A freed page carries the freed stamp; a page the file grew by is zeros; anything else was
    // written by a commit or an early write of a new page.
    std::uint8_t header[kPageHeaderSize];
    if (pageNo < 0 || pageNo >= header_.totalPageCount ||
        !file_.TryReadBuffer(header, PageOffset(pageNo), kPageHeaderSize))
        return true;
    if (QORReadLE<std::int32_t>(header + QORPageHeader::kStamp) == QORPageHeader::kFreedStamp) return false;
    return std::any_of(std::begin(header), std::end(header), [](std::uint8_t b) { return b != 0; });
}

void TQORDiskPageManager::DeallocatePage(std::int32_t pageNo) {
    const std::int32_t freed = QORPageHeader::kFreedStamp;
    WriteFileBytes(&freed, 10475, PageOffset(pageNo) + QORPageHeader::kStamp, sizeof freed);
    FreeSpace().FreePageNo(pageNo);
}

bool TQORDiskPageManager::ReadPage(TQORPage& page) {
    // An encrypted file's page is read and deciphered aside: a page that fails its check (a
    // damaged page is an error, its bytes never pass for data) keeps what it held, which matters
    // for a cached page read again.
    // The copy is the call's own: the free-space maps read pages outside the page manager's lock.
    std::vector<std::uint8_t> enciphered(cipher_ ? static_cast<std::size_t>(PageSize()) : 0);
    std::uint8_t* target = cipher_ ? enciphered.data() : page.Buffer();
    if (!file_.TryReadBuffer(target, PageOffset(page.PageNo()), PageSize())) {
        std::memset(page.Buffer(), 0, static_cast<std::size_t>(PageSize()));
        page.InitHeader();
        page.SetStamp(QORPageHeader::kFreedStamp);
        return false;
    }
    if (cipher_) {
        if (EncipheredPageType(QORReadLE<std::uint16_t>(target + QORPageHeader::kType)) &&
            !cipher_->DecipherPage(target, PageSize(), HeaderSize(), page.PageNo()))
            throw EQORException(30446, page.PageNo());
        std::memcpy(page.Buffer(), target, static_cast<std::size_t>(PageSize()));
    }
    page.SetJustRead(true);
    return true;
}

bool TQORDiskPageManager::EncipheredPageType(int pageType) {
    return pageType != QOR_PAGE_UNKNOWN && pageType != QOR_PAGE_EAM && pageType != QOR_PAGE_PFS &&
           pageType != QOR_PAGE_ACTIVE_SESSIONS && pageType != QOR_PAGE_TABLE_LOCKS;
}

void TQORDiskPageManager::WritePage(TQORPage& page) {
    page.AdvanceStamp();
    if (!cipher_ || !page.Encipherable()) {
        // A page written plain must be one that is read plain.
        QOR_ASSERT(!cipher_ || !EncipheredPageType(page.PageType()));
        WriteFileBytes(page.Buffer(), 10469, PageOffset(page.PageNo()), PageSize());
        return;
    }
    QOR_ASSERT(EncipheredPageType(page.PageType()));
    // The page in memory keeps its plain data; it takes the header fields the enciphered copy gets.
    std::vector<std::uint8_t> enciphered(page.Buffer(), page.Buffer() + PageSize());
    cipher_->EncipherPage(enciphered.data(), PageSize(), HeaderSize(), page.PageNo());
    std::memcpy(page.Buffer(), enciphered.data(), static_cast<std::size_t>(HeaderSize()));
    WriteFileBytes(enciphered.data(), 10469, PageOffset(page.PageNo()), PageSize());
}

void TQORDiskPageManager::RemovePage(int session, std::int32_t pageNo) {
    std::lock_guard cs(CriticalSection());
    FreeSpace().CheckNotSystemPage(pageNo);
    TQORPageManager::RemovePage(session, pageNo);
}

TQORPage* TQORDiskPageManager::GetPage(int session, std::int32_t pageNo, bool validate, int pageType) {
    // The map geometry is fixed while the file is open: the check needs no lock of its own (the
    // base takes the manager's lock for the page itself).
    FreeSpace().CheckNotSystemPage(pageNo);
    return TQORPageManager::GetPage(session, pageNo, validate, pageType);
}

void TQORDiskPageManager::WriteFileBytes(const void* buffer, int errorCode, std::int64_t position,
                                         std::int64_t count) {
    if (journal_ && journal_->Active()) {
        ProtectForWrite(position, count);
        journal_->BeforeDatabaseWrite();
    }
    file_.WriteBuffer(buffer, errorCode, position, count);
}

void TQORDiskPageManager::SetFileSize(std::int64_t size) {
    // A commit only shrinks the file, cutting pages that are free once it is done; the ones it
    // freed itself were journaled when their stamps were written, and the journal restores the
    // size. Nothing else needs keeping.
    file_.SetSize(size);
}

void TQORDiskPageManager::ProtectPage(std::int32_t pageNo) {
    if (std::binary_search(freshPages_.begin(), freshPages_.end(), pageNo)) return;
    journal_->Protect(PageOffset(pageNo), PageSize());
}

void TQORDiskPageManager::ProtectForWrite(std::int64_t position, std::int64_t count) {
    // Of the bytes before page 0 a commit writes header part 1 only; the object counter belongs to
    // the object-ID lock, not to commits, and must never be rolled back.
    if (position < databaseBase_ + kPart1Size) journal_->Protect(databaseBase_, kPart1Size);
    const std::int64_t end = position + count;
    if (end <= page0Position_) return;
    const std::int64_t first = std::max<std::int64_t>(position - page0Position_, 0) / PageSize();
    const std::int64_t last = (end - 1 - page0Position_) / PageSize();
    for (std::int64_t n = first; n <= last; ++n)
        ProtectPage(static_cast<std::int32_t>(n));
}

void TQORDiskPageManager::ApplyChanges(int session) {
    std::lock_guard cs(CriticalSection());
    if (!HasChanges(session)) return;
    TQORDatabaseLockGuard lock(*this, 20213);
    // The maps of this transaction's allocations reach the file before the journal starts, as if
    // each had been written at once.
    WriteDeferredMaps();
    const PendingPages pending = Pending(session);
    freshPages_ = pending.allocated;
    const std::uint64_t commitID = NewCommitID();
    std::int32_t committed = -1; // the commit counter this commit writes
    try {
        ReadHeader();
        committed = header_.commitCounter + 1;
        journal_->Begin(file_, flushCommits_, header_.commitCounter, commitID);
        // Journal the foreseeable writes in one batch, so that one journal write (and one sync)
        // precedes the first page write; anything else is journaled as it comes.
        journal_->Protect(databaseBase_, kPart1Size);
        for (const std::int32_t pageNo : pending.dirty)
            ProtectPage(pageNo);
        for (const std::int32_t pageNo : pending.freed) {
            ProtectPage(pageNo);
            ProtectPage(static_cast<std::int32_t>(FreeSpace().PFSPageNo(pageNo / FreeSpace().PagesPerPFS())));
            ProtectPage(static_cast<std::int32_t>(FreeSpace().EAMPageNo(pageNo / FreeSpace().PagesPerEAM())));
        }
        // The journal naming this commit is on disk before the allocation log says the commit
        // started, and that before the first database write: a log that names the commit belongs
        // to a commit that either completed or left a journal whose playback says it was undone.
        journal_->BeforeDatabaseWrite();
        if (const auto log = allocationLogs_.find(session); log != allocationLogs_.end()) {
            log->second->MarkCommit(commitID);
            if (flushCommits_) log->second->Sync();
        }

        header_.fileState = kFileStateCommitting;
        WriteHeader();
        WriteSessionPages(session);
        // Freeing pages may have changed the totals on disk; the header in memory follows them.
        ++header_.commitCounter;
        header_.fileState = kFileStateClean;
        WriteHeader();
        journal_->Finish();
        SettleSessionPages(session);
    } catch (...) {
        // Put the file back as it was; the session keeps its changes and may retry or roll back.
        headerCurrent_ = false;
        bool undone = true;
        try {
            const TQORJournalRecovery recovery =
                journal_->Abandon([&](std::uint64_t undoneID) { MarkCommitUndone(undoneID); });
            if (recovery.kind == TQORJournalRecovery::Damaged) journalDamage_ = recovery.damage;
            DropCleanCache();
            if (freeSpace_) freeSpace_->ForgetMaps();
            ReadHeader();
            // The journal restores the header's commit counter with everything else; when the
            // counter is still this commit's, the journal had been emptied and the commit is final.
            undone = header_.commitCounter != committed;
        } catch (...) {
            // The journal stays on disk and is played back at the next acquisition of the lock.
        }
        freshPages_.clear();
        if (undone) throw;
        // A step after the commit became final failed (a sync of the emptied journal): the commit
        // stands, and the session's pages are the file's now.
        SettleSessionPages(session);
    }
    freshPages_.clear();
    // The commit is final. Its log may now be emptied; should that fail, the commit mark in the
    // log already keeps any recovery from freeing these pages, so the commit stands.
    try {
        TransactionEnded(session);
    } catch (const EQORException&) {
    }
}
