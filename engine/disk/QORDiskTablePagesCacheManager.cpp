/*
 * Keeps per-session bookkeeping: a stack of the tables a session has entered and, for each table,
 * its count of read and write table locks together with a cached version. A table's entry appears
 * on its first read or write lock and is erased once both counts drop to zero, which also discards
 * its version. NeedsVersion is true only for a locked table whose version is not yet set.
 * SetVersion does nothing for a table that has no entry. CurrentVersion answers for the innermost
 * entered table only.
 */
#include "engine/disk/QORDiskTablePagesCacheManager.h"

void TQORDiskTablePagesCacheManager::EnterTable(int session, std::int32_t tableID) {
    sessions_[session].tableStack.push_back(tableID);
}

void TQORDiskTablePagesCacheManager::LeaveTable(int session) {
    const auto it = sessions_.find(session);
    // Leaving with an unknown session or an empty stack is ignored, so unmatched calls do no harm.
    if (it != sessions_.end() && !it->second.tableStack.empty()) it->second.tableStack.pop_back();
}

void TQORDiskTablePagesCacheManager::LockAcquired(int session, std::int32_t tableID, int lockType) {
    // Only read and write locks are counted; other lock types do not create an entry.
    if (lockType != QOR_TABLE_LOCK_READ && lockType != QOR_TABLE_LOCK_WRITE) return;
    TQORDTPCTableInfo& info = sessions_[session].tables[tableID];
    ++(lockType == QOR_TABLE_LOCK_READ ? info.readLocks : info.writeLocks);
}

void TQORDiskTablePagesCacheManager::LockReleased(int session, std::int32_t tableID, int lockType) {
    if (lockType != QOR_TABLE_LOCK_READ && lockType != QOR_TABLE_LOCK_WRITE) return;
    const auto s = sessions_.find(session);
    if (s == sessions_.end()) return;
    const auto t = s->second.tables.find(tableID);
    if (t == s->second.tables.end()) return;
    int& counter = lockType == QOR_TABLE_LOCK_READ ? t->second.readLocks : t->second.writeLocks;
    // An unmatched release cannot drive a count below zero.
    if (counter > 0) --counter;
    // Erasing the entry drops the known version, so the next lock on this table needs its version
    // set again.
    if (t->second.readLocks == 0 && t->second.writeLocks == 0) s->second.tables.erase(t);
}

const TQORDTPCTableInfo* TQORDiskTablePagesCacheManager::LockedTable(int session,
                                                                     std::int32_t tableID) const {
    const auto s = sessions_.find(session);
    if (s == sessions_.end()) return nullptr;
    const auto t = s->second.tables.find(tableID);
    return t == s->second.tables.end() ? nullptr : &t->second;
}

bool TQORDiskTablePagesCacheManager::NeedsVersion(int session, std::int32_t tableID) const {
    const TQORDTPCTableInfo* info = LockedTable(session, tableID);
    return info && !info->versionKnown;
}

void TQORDiskTablePagesCacheManager::SetVersion(int session, std::int32_t tableID, std::int32_t version) {
    const auto s = sessions_.find(session);
    if (s == sessions_.end()) return;
    const auto t = s->second.tables.find(tableID);
    if (t == s->second.tables.end()) return;
    t->second.versionKnown = true;
    t->second.version = version;
}

std::optional<std::int32_t> TQORDiskTablePagesCacheManager::CurrentVersion(int session) const {
    const auto s = sessions_.find(session);
    // There is no version when the session has not entered any table, or when the top table is not
    // locked or its version is not known.
    if (s == sessions_.end() || s->second.tableStack.empty()) return std::nullopt;
    const TQORDTPCTableInfo* info = LockedTable(session, s->second.tableStack.back());
    if (!info || !info->versionKnown) return std::nullopt;
    return info->version;
}
