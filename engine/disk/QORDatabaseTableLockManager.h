#pragma once
// Which table and record locks each session of this process holds, and the protocol that takes
// and releases them in the tables' locks files.
//
// Lock types (engine/core/QORTableLockTypes.h): two types may be held by different sessions at once
// when the compatibility matrix says so; type A covers B when every type compatible with A is
// compatible with B, and a session holding A gets B without touching the file.
//
// A file that is reopened after its handle went bad has lost every byte lock; the entries that
// owned one are then dropped and the session is told (20306) instead of acting on locks it no
// longer holds.
//
// Per session (a connection slot) there is one list of entries {type, table, nesting count,
// whether the entry owns a byte in the locks file, the edit flag of the request}. Within the
// process the manager's critical section guards the lists; it is released while a request
// sleeps between attempts. That mutex is the innermost lock of the engine (see TQORDatabaseData
// for the order): nothing is called under it that takes a database's or a page manager's lock.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/core/QORRecordID.h"
#include "engine/core/QORTableLockTypes.h"

class TQORActiveSessionsFile;
class TQORTableLocksFile;


class TQORDatabaseTableLockManager {
public:
    static bool Compatible(int type1, int type2);
    static bool Covers(int stronger, int weaker);

    // With the process's active sessions file, every request first makes sure the process still
    // holds its connection slots (they too go with a reopened file).
    explicit TQORDatabaseTableLockManager(int connections, TQORActiveSessionsFile* slots = nullptr);

    int Connections() const { return static_cast<int>(lists_.size()); }

    // 20200 for a session outside the connection slots; 20203 when the type's byte cannot be
    // locked although no other session holds an incompatible type.
    bool LockTable(int session, int type, bool edit, int attempts, int waitMilliseconds,
                   TQORTableLocksFile& file);
    // 20202 for a lock the session does not hold (unless ignoreMissing); 20204 when the byte
    // cannot be released (the entry stays registered).
    bool UnlockTable(int session, int type, bool forced, bool ignoreMissing, TQORTableLocksFile& file);
    // One record lock per session and table; 20205 when the type-5 byte cannot be locked.
    bool LockRecord(int session, TQORTableLocksFile& file, int waitMilliseconds, int attempts,
                    const TQORRecordID& recordID);
    // False when the session holds no record lock on the table; 20206 when the byte cannot be
    // released.
    bool UnlockRecord(int session, TQORTableLocksFile& file, const TQORRecordID& recordID);
    // Before a commit: type 4 on every table the session changed in its transaction. On failure
    // the type-4 locks taken are released again (20234 when that fails) and the answer is false.
    bool LockModifiedTables(int session);
    // After a commit or rollback: keep type 2 where a record lock is still held, drop every
    // type-3 and type-4 lock.
    void ReleaseTransactionLocks(int session);

    bool HoldsLock(int session, int type, std::int32_t table) const;
    int LockCount(int session) const;
    // 20201 when the session still holds locks.
    void CheckReleased(int session) const;

private:
    struct Entry {
        int type;
        std::int32_t table;
        TQORTableLocksFile* file;
        int nesting;
        bool ownsByte;
        bool edit;
        TQORRecordID recordID;    // type 5 only
        std::uint32_t generation; // of the locks file when the byte was taken
    };
    using List = std::vector<Entry>;

    List& ListOf(int session);
    const List& ListOf(int session) const;
    static Entry* Find(List& list, int type, std::int32_t table);
    static bool HoldsCovering(const List& list, int type, std::int32_t table);
    // One check-and-lock step under the table's first byte; false on a conflict.
    bool TryTakeTypeByte(int session, int type, bool edit, TQORTableLocksFile& file);
    bool TryTakeRecordByte(int session, TQORTableLocksFile& file, const TQORRecordID& recordID);
    // Releases an entry's byte (under the first byte when it is a type byte), retrying.
    bool ReleaseByte(int session, const Entry& entry);
    // Gives the session's byte-less entries of a table their own bytes before the entry that
    // stood for them goes.
    void GiveBytesToWeaker(int session, List& list, const Entry& leaving);
    // Byte-owning entries whose byte went with a reopened file are dropped; 20306 when there
    // were any, so that the caller does not go on as if it held them.
    void DropLostLocks(int session);
    static bool Lost(const Entry& entry);
    void SleepUnlocked(std::unique_lock<std::recursive_mutex>& lock, int milliseconds);

    TQORActiveSessionsFile* slots_;
    mutable std::recursive_mutex mutex_;
    std::vector<List> lists_;
};
