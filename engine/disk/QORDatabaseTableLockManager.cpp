/*
 * Keeps each session's table and record locks in memory and backs them with byte locks in a shared
 * table-locks file, so other sessions using that file see them. A session's list holds one entry
 * per lock type and table, and an entry either owns its byte in the file or rides on a stronger
 * lock of the same session that covers it. A byte is always taken under the file's first byte,
 * which makes checking other sessions' bytes and taking one a single step, and an exclusive lock
 * is that first byte itself. One recursive mutex guards all lists, because LockModifiedTables and
 * ReleaseTransactionLocks call LockTable and UnlockTable while holding it.
 */
#include "engine/disk/QORDatabaseTableLockManager.h"

#include <algorithm>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/core/QORLockRetry.h"
#include "engine/disk/QORActiveSessionsFile.h"
#include "engine/disk/QORTableLocksFile.h"
#include "platform/os/QORClock.h"
#include "platform/os/QORRandom.h"

namespace {

// Rows and columns are lock types 0 to 6; type 6 is compatible with nothing, so a lock of that
// type shuts every other session out.
constexpr int kTypes = 7;
// 1 = the two types may be held by different sessions at once (symmetric).
constexpr bool kCompatible[kTypes][kTypes] = {
    {1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 1, 0}, {1, 1, 0, 0, 0, 1, 0},
    {1, 0, 1, 0, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0},
};

} // namespace

// There is no range check, so both types must lie in 0 to 6.
bool TQORDatabaseTableLockManager::Compatible(int type1, int type2) {
    return kCompatible[type1][type2];
}

// A lock covers another when every type compatible with it is also compatible with the other.
// Example: row 3 allows 0, 1 and 5, all of which row 1 allows, so Covers(3, 1) is true; Covers(1,
// 3) is false because 1 allows 2. Every type covers itself.
bool TQORDatabaseTableLockManager::Covers(int stronger, int weaker) {
    for (int other = 0; other < kTypes; ++other)
        if (kCompatible[stronger][other] && !kCompatible[weaker][other]) return false;
    return true;
}

// A negative connection count yields no lists, so every later ListOf throws 20200.
TQORDatabaseTableLockManager::TQORDatabaseTableLockManager(int connections, TQORActiveSessionsFile* slots)
    : slots_(slots), lists_(static_cast<std::size_t>(std::max(connections, 0))) {}

// Session numbers index the lists directly; a number outside 0 .. Connections() - 1 is error
// 20200.
TQORDatabaseTableLockManager::List& TQORDatabaseTableLockManager::ListOf(int session) {
    if (session < 0 || session >= Connections())
        throw EQORException(20200);
    return lists_[static_cast<std::size_t>(session)];
}

const TQORDatabaseTableLockManager::List& TQORDatabaseTableLockManager::ListOf(int session) const {
    return const_cast<TQORDatabaseTableLockManager*>(this)->ListOf(session);
}

TQORDatabaseTableLockManager::Entry* TQORDatabaseTableLockManager::Find(List& list, int type,
                                                                        std::int32_t table) {
    for (Entry& entry : list)
        if (entry.type == type && entry.table == table) return &entry;
    return nullptr;
}

bool TQORDatabaseTableLockManager::HoldsCovering(const List& list, int type, std::int32_t table) {
    return std::any_of(list.begin(), list.end(), [&](const Entry& entry) {
        return entry.table == table && entry.type != type && Covers(entry.type, type);
    });
}

// An entry is lost when the file's generation has changed since its byte was taken; an entry
// without a byte of its own can never be lost.
bool TQORDatabaseTableLockManager::Lost(const Entry& entry) {
    return entry.ownsByte && entry.generation != entry.file->Generation();
}

// Lost entries are removed before 20306 is raised, so the list holds only live locks even when the
// caller sees the error.
void TQORDatabaseTableLockManager::DropLostLocks(int session) {
    if (slots_) slots_->RetakeLostSlots();
    List& list = ListOf(session);
    if (std::erase_if(list, Lost) > 0)
        throw EQORException(20306);
}

// Other threads can use the manager during the wait, so afterwards a caller has to look up its
// list again.
void TQORDatabaseTableLockManager::SleepUnlocked(std::unique_lock<std::recursive_mutex>& lock,
                                                 int milliseconds) {
    lock.unlock();
    QORSleep(static_cast<unsigned>(std::max(milliseconds, 0)));
    lock.lock();
}

// Returns false, holding nothing, when the first byte is busy or another session holds an
// incompatible type. Types from QOR_LOCK_EXCLUSIVE up are not checked, because an exclusive holder
// keeps the first byte and LockFirstByte already fails.
bool TQORDatabaseTableLockManager::TryTakeTypeByte(int session, int type, bool edit,
                                                   TQORTableLocksFile& file) {
    if (!file.LockFirstByte()) return false;
    bool conflict = false;
    for (int other = 0; other < QOR_LOCK_EXCLUSIVE && !conflict; ++other) {
        if (Compatible(type, other)) continue;
        // An edit inside a transaction does not wait for other sessions' edits outside one.
        if (type == QOR_LOCK_TRANSACTION && edit && other == QOR_LOCK_EDIT) continue;
        conflict = file.IsTypeHeldByOthers(other, session);
    }
    if (conflict) {
        file.UnlockFirstByte();
        return false;
    }
    if (type == QOR_LOCK_EXCLUSIVE) return true; // the held first byte is the lock
    const bool locked = file.LockTypeByte(type, session);
    file.UnlockFirstByte();
    // The first byte is already released, so a failed take leaves no byte held when 20203 is
    // raised.
    if (!locked) throw EQORException(20203);
    return true;
}

// Taking the same type again raises its nesting count instead of locking again, except for an edit
// lock, where a second request returns false. With attempts <= 0 nothing is tried and the result
// is false.
bool TQORDatabaseTableLockManager::LockTable(int session, int type, bool edit, int attempts,
                                             int waitMilliseconds, TQORTableLocksFile& file) {
    std::unique_lock lock(mutex_);
    DropLostLocks(session);
    List& list = ListOf(session);
    const std::int32_t table = file.FirstPageNo();
    if (Entry* held = Find(list, type, table)) {
        if (type == QOR_LOCK_EDIT) return false;
        ++held->nesting;
        return true;
    }
    // A stronger lock of this session already keeps out whatever this one would, so the entry is
    // recorded without a byte of its own.
    if (HoldsCovering(list, type, table)) {
        list.push_back({type, table, &file, 1, false, true, {}, file.Generation()});
        return true;
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            // Each retry first waits half the wait plus QORRandom(half); for example, 100 ms gives
            // 50 ms plus QORRandom(50), so competing sessions do not retry in step.
            const int half = waitMilliseconds / 2;
            SleepUnlocked(lock,
                          half + static_cast<int>(QORRandom(static_cast<std::uint32_t>(std::max(half, 1)))));
        }
        if (TryTakeTypeByte(session, type, edit, file)) {
            // The list is looked up again because the sleep let other threads at the lists.
            ListOf(session).push_back({type, table, &file, 1, true, edit, {}, file.Generation()});
            return true;
        }
    }
    return false;
}

// Returns false only when QORLockRetry gives up. An exclusive lock is released by giving up the
// first byte it holds.
bool TQORDatabaseTableLockManager::ReleaseByte(int session, const Entry& entry) {
    TQORTableLocksFile& file = *entry.file;
    if (entry.type == QOR_LOCK_EXCLUSIVE) return QORLockRetry([&] { return file.UnlockFirstByte(); });
    return QORLockRetry([&] {
        if (!file.LockFirstByte()) return false;
        const bool released = file.UnlockTypeByte(entry.type, session);
        file.UnlockFirstByte();
        return released;
    });
}

// Entries on the leaving lock's table that had no byte of their own relied on it, so each tries to
// take its own byte before the stronger byte goes. An entry whose first byte cannot be had stays
// without a byte.
void TQORDatabaseTableLockManager::GiveBytesToWeaker(int session, List& list, const Entry& leaving) {
    for (Entry& entry : list) {
        if (entry.table != leaving.table || entry.ownsByte) continue;
        // While the session held the table exclusively no other session could hold anything, so
        // the weaker lock's byte is free; otherwise take it under the first byte.
        const bool exclusive = leaving.type == QOR_LOCK_EXCLUSIVE;
        TQORTableLocksFile& file = *entry.file;
        if (!exclusive && !QORLockRetry([&] { return file.LockFirstByte(); })) continue;
        bool locked = file.LockTypeByte(entry.type, session);
        // A record lock also writes its record ID into this session's slot again, which is what
        // TryTakeRecordByte compares against.
        if (locked && entry.type == QOR_LOCK_RECORD) {
            std::uint8_t id[6];
            entry.recordID.Write(id);
            file.WriteRecordID(session, id);
        }
        if (!exclusive) file.UnlockFirstByte();
        entry.ownsByte = locked;
        entry.generation = file.Generation();
    }
}

// forced drops the entry whatever its nesting count; ignoreMissing turns an unknown lock into
// success instead of error 20202.
bool TQORDatabaseTableLockManager::UnlockTable(int session, int type, bool forced, bool ignoreMissing,
                                               TQORTableLocksFile& file) {
    std::unique_lock lock(mutex_);
    List& list = ListOf(session);
    const std::int32_t table = file.FirstPageNo();
    Entry* held = Find(list, type, table);
    if (!held) {
        if (ignoreMissing) return true;
        throw EQORException(20202);
    }
    if (--held->nesting > 0 && !forced) return true;
    const Entry leaving = *held;
    list.erase(list.begin() + (held - list.data()));
    // A lost entry's byte is already gone, so the entry is only dropped. Weaker locks get their
    // bytes before this byte is released.
    if (leaving.ownsByte && !Lost(leaving)) {
        GiveBytesToWeaker(session, list, leaving);
        if (!ReleaseByte(session, leaving)) {
            // After a failed release the entry comes back with nesting 1 and its byte, so the list
            // still matches the file, and then 20204 is raised.
            list.push_back({leaving.type, leaving.table, leaving.file, 1, true, leaving.edit,
                            leaving.recordID, leaving.generation});
            throw EQORException(20204);
        }
    }
    return true;
}

// Another session blocks the take only when its slot names the same record and its record byte is
// still locked; an ID left in a slot after its lock was released is ignored.
bool TQORDatabaseTableLockManager::TryTakeRecordByte(int session, TQORTableLocksFile& file,
                                                     const TQORRecordID& recordID) {
    if (!file.LockFirstByte()) return false;
    const int n = file.Connections();
    // There are 6 bytes of record ID per connection, all read at once under the first byte.
    std::vector<std::uint8_t> ids(static_cast<std::size_t>(6 * n));
    file.ReadRecordIDs(ids.data());
    for (int other = 0; other < n; ++other) {
        if (other == session || TQORRecordID::Read(ids.data() + 6 * other) != recordID) continue;
        if (file.IsTypeByteLocked(QOR_LOCK_RECORD, other)) {
            file.UnlockFirstByte();
            return false;
        }
    }
    if (!file.LockTypeByte(QOR_LOCK_RECORD, session)) {
        file.UnlockFirstByte();
        throw EQORException(20205);
    }
    std::uint8_t id[6];
    recordID.Write(id);
    file.WriteRecordID(session, id);
    file.UnlockFirstByte();
    return true;
}

// A session holds at most one record lock per table, so a second request returns false.
bool TQORDatabaseTableLockManager::LockRecord(int session, TQORTableLocksFile& file, int waitMilliseconds,
                                              int attempts, const TQORRecordID& recordID) {
    std::unique_lock lock(mutex_);
    DropLostLocks(session);
    const std::int32_t table = file.FirstPageNo();
    {
        List& list = ListOf(session);
        if (Find(list, QOR_LOCK_RECORD, table)) return false;
        const Entry* transaction = Find(list, QOR_LOCK_TRANSACTION, table);
        // Under this session's exclusive lock, or a transaction lock taken without edit, the entry
        // is recorded without a byte of its own.
        if (Find(list, QOR_LOCK_EXCLUSIVE, table) || (transaction && !transaction->edit)) {
            list.push_back({QOR_LOCK_RECORD, table, &file, 1, false, true, recordID, file.Generation()});
            return true;
        }
    }
    // The attempts also share a time limit of attempts times the wait; for example, 5 attempts of
    // 200 ms stop once 1000 ms of ticks have passed, even when tries remain.
    const std::uint64_t deadline =
        QORTickCount() + static_cast<std::uint64_t>(std::max(attempts, 0)) * std::max(waitMilliseconds, 0);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            if (QORTickCount() >= deadline) break;
            SleepUnlocked(lock, waitMilliseconds);
        }
        if (TryTakeRecordByte(session, file, recordID)) {
            ListOf(session).push_back(
                {QOR_LOCK_RECORD, table, &file, 1, true, false, recordID, file.Generation()});
            return true;
        }
    }
    return false;
}

// The lock is matched by table alone, which is enough because LockRecord allows one record lock
// per table and session; the result is false when none is held.
bool TQORDatabaseTableLockManager::UnlockRecord(int session, TQORTableLocksFile& file,
                                                const TQORRecordID& recordID) {
    std::unique_lock lock(mutex_);
    List& list = ListOf(session);
    Entry* held = Find(list, QOR_LOCK_RECORD, file.FirstPageNo());
    if (!held) return false;
    const Entry leaving = *held;
    list.erase(list.begin() + (held - list.data()));
    if (leaving.ownsByte && !Lost(leaving) && !ReleaseByte(session, leaving)) {
        list.push_back(leaving);
        throw EQORException(20206);
    }
    return true;
}

// Before a commit, every table under a transaction lock gets a write lock unless a write lock or a
// covering lock is already held. It is all or none: after a failed take, the write locks taken so
// far are force-released and false is returned, and a failure in that release becomes 20234.
bool TQORDatabaseTableLockManager::LockModifiedTables(int session) {
    std::unique_lock lock(mutex_);
    std::vector<TQORTableLocksFile*> changed;
    for (const Entry& entry : ListOf(session))
        if (entry.type == QOR_LOCK_TRANSACTION &&
            !HoldsCovering(ListOf(session), QOR_LOCK_WRITE, entry.table) &&
            !Find(ListOf(session), QOR_LOCK_WRITE, entry.table))
            changed.push_back(entry.file);
    std::vector<TQORTableLocksFile*> taken;
    for (TQORTableLocksFile* file : changed) {
        // LockTable re-enters the recursive mutex already held here.
        if (LockTable(session, QOR_LOCK_WRITE, false, QORLockAttempts::kCommit.attempts,
                      QORLockAttempts::kCommit.waitMilliseconds, *file)) {
            taken.push_back(file);
            continue;
        }
        for (TQORTableLocksFile* lockedFile : taken) {
            try {
                UnlockTable(session, QOR_LOCK_WRITE, true, false, *lockedFile);
            } catch (const EQORException&) {
                throw EQORException(20234);
            }
        }
        return false;
    }
    return true;
}

// Each table with a record lock gets an edit lock that outlives the commit, taken with its own
// retry settings and with the result not checked. Then every transaction and write lock is
// force-released, while the record locks themselves stay.
void TQORDatabaseTableLockManager::ReleaseTransactionLocks(int session) {
    std::unique_lock lock(mutex_);
    std::vector<TQORTableLocksFile*> recordLocked;
    for (const Entry& entry : ListOf(session))
        if (entry.type == QOR_LOCK_RECORD) recordLocked.push_back(entry.file);
    for (TQORTableLocksFile* file : recordLocked)
        if (!Find(ListOf(session), QOR_LOCK_EDIT, file->FirstPageNo()))
            LockTable(session, QOR_LOCK_EDIT, false, QORLockAttempts::kKeepEditAfterCommit.attempts,
                      QORLockAttempts::kKeepEditAfterCommit.waitMilliseconds, *file);
    // The search starts over after each unlock, because UnlockTable erases from the list and may
    // append to it, which invalidates iterators.
    for (;;) {
        const List& list = ListOf(session);
        const auto it = std::find_if(list.begin(), list.end(), [](const Entry& entry) {
            return entry.type == QOR_LOCK_TRANSACTION || entry.type == QOR_LOCK_WRITE;
        });
        if (it == list.end()) break;
        UnlockTable(session, it->type, true, false, *it->file);
    }
}

bool TQORDatabaseTableLockManager::HoldsLock(int session, int type, std::int32_t table) const {
    std::lock_guard lock(mutex_);
    // The const_cast only lets Find, which takes a mutable list, search it; nothing is changed.
    List& list = const_cast<List&>(ListOf(session));
    return Find(list, type, table) != nullptr;
}

int TQORDatabaseTableLockManager::LockCount(int session) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(ListOf(session).size());
}

// Raises 20201 when the session still holds any entry, whether it owns a byte or not.
void TQORDatabaseTableLockManager::CheckReleased(int session) const {
    if (LockCount(session) != 0) throw EQORException(20201);
}
