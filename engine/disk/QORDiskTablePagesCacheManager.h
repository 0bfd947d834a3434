#pragma once
// Multi-user validation of cached pages. Per session it keeps the stack of tables the session is
// working in and, per table, the read and write locks the session holds and the table's version
// (its modification counter) as first read under those locks. While the locks are held no other
// process can change the table, so a cached page seen at that version needs no re-check.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

enum : int { QOR_TABLE_LOCK_READ = 1, QOR_TABLE_LOCK_WRITE = 4 };

struct TQORDTPCTableInfo {
    int readLocks = 0;
    int writeLocks = 0;
    bool versionKnown = false;
    std::int32_t version = 0;
};

struct TQORDTPCSessionInfo {
    std::vector<std::int32_t> tableStack;
    std::map<std::int32_t, TQORDTPCTableInfo> tables;
};

class TQORDiskTablePagesCacheManager {
public:
    void EnterTable(int session, std::int32_t tableID);
    void LeaveTable(int session);
    // Lock types other than read and write are not counted.
    void LockAcquired(int session, std::int32_t tableID, int lockType);
    // The table's entry is dropped when both counters fall back to 0.
    void LockReleased(int session, std::int32_t tableID, int lockType);
    // True when the session holds a lock on the table but has not read its version yet.
    bool NeedsVersion(int session, std::int32_t tableID) const;
    void SetVersion(int session, std::int32_t tableID, std::int32_t version);
    // The version of the table on top of the session's stack, when the session holds it locked
    // and has read the version.
    std::optional<std::int32_t> CurrentVersion(int session) const;
    void DropSession(int session) { sessions_.erase(session); }

private:
    const TQORDTPCTableInfo* LockedTable(int session, std::int32_t tableID) const;

    std::map<int, TQORDTPCSessionInfo> sessions_;
};
