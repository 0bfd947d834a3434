/*
 * Keeps the shared state of each open database: the sessions that use it and the table data
 * objects it owns. A process-wide registry of these objects, guarded by its own mutex, lets Find
 * look one up by name. Member operations take TQORDatabaseLock on the database itself, so the
 * session and table lists are read and changed under that lock. Lookups by name compare with
 * SameText. Commit and rollback hand the session ID to the page manager, and rollback also asks
 * every table to release what that session holds.
 */
#include "engine/core/QORDatabaseData.h"

#include <algorithm>
#include <mutex>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORTableData.h"
#include "engine/core/QORPageManager.h"
#include "platform/os/QORCaseMapping.h"

namespace {
// The process-wide list of database data objects.
struct TDatabaseList {
    std::mutex mutex;
    std::vector<TQORDatabaseData*> items;
};
// The registry is a function-local static, so it exists before the first database is constructed,
// whatever the order of static initialisation.
TDatabaseList& DatabaseList() {
    static TDatabaseList list;
    return list;
}
} // namespace

TQORDatabaseData::TQORDatabaseData(std::string databaseName) : databaseName_(std::move(databaseName)) {
    TDatabaseList& list = DatabaseList();
    std::lock_guard guard(list.mutex);
    list.items.push_back(this);
}

TQORDatabaseData::~TQORDatabaseData() {
    TDatabaseList& list = DatabaseList();
    std::lock_guard guard(list.mutex);
    // Each object removes itself when destroyed, so the registry lists only objects whose
    // destructor has not run.
    std::erase(list.items, this);
}

const std::string& TQORDatabaseData::FileName() const {
    static const std::string none;
    return none;
}

int TQORDatabaseData::PageSize() const {
    return pageManager_ ? pageManager_->PageSize() : 0;
}

TQORDatabaseData* TQORDatabaseData::Find(const std::string& databaseName) {
    TDatabaseList& list = DatabaseList();
    std::lock_guard guard(list.mutex);
    for (TQORDatabaseData* database : list.items)
        if (TQORCaseMapping::SameText(database->DatabaseName(), databaseName)) return database;
    return nullptr;
}

std::size_t TQORDatabaseData::Count() {
    TDatabaseList& list = DatabaseList();
    std::lock_guard guard(list.mutex);
    return list.items.size();
}

void TQORDatabaseData::DestroyAllTables() {
    TQORDatabaseLock lock(*this);
    // Popping from the back destroys tables newest first, each while the database lock is held.
    while (!tables_.empty())
        tables_.pop_back();
}

void TQORDatabaseData::AddSession(TQORBaseSession& session) {
    TQORDatabaseLock lock(*this);
    // Adding a session twice keeps a single entry, but its SessionID is reset to 0 either way.
    if (std::find(sessions_.begin(), sessions_.end(), &session) == sessions_.end())
        sessions_.push_back(&session);
    session.SessionID = 0;
}

void TQORDatabaseData::RemoveSession(TQORBaseSession& session) {
    TQORDatabaseLock lock(*this);
    std::erase(sessions_, &session);
}

std::size_t TQORDatabaseData::SessionCount() {
    TQORDatabaseLock lock(*this);
    return sessions_.size();
}

// After this returns true the object is gone, and its destructor has also removed it from the
// registry. The caller must not touch it again.
bool TQORDatabaseData::FreeIfUnused() {
    if (SessionCount() != 0) return false;
    delete this;
    return true;
}

void TQORDatabaseData::GetTableNames(std::vector<std::string>& list) {
    TQORDatabaseLock lock(*this);
    for (const auto& table : tables_)
        list.push_back(table->TableName());
}

bool TQORDatabaseData::TableExists(const std::string& name) {
    // The names are copied under the lock and compared after it is released.
    std::vector<std::string> names;
    GetTableNames(names);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return TQORCaseMapping::SameText(n, name); });
}

TQORTableData* TQORDatabaseData::FindTableDataByName(const std::string& name) {
    TQORDatabaseLock lock(*this);
    for (const auto& table : tables_)
        if (TQORCaseMapping::SameText(table->TableName(), name)) return table.get();
    return nullptr;
}

TQORTableData* TQORDatabaseData::FindTableData(const TQORCursor& cursor) {
    return FindTableDataByName(cursor.TableName);
}

// Holding the lock across lookup and creation keeps two cursors from creating two table data
// objects for the same name.
TQORTableData& TQORDatabaseData::GetTableData(TQORCursor& cursor) {
    TQORDatabaseLock lock(*this);
    if (TQORTableData* table = FindTableData(cursor)) return *table;
    return CreateTableData(cursor);
}

TQORTableData& TQORDatabaseData::RegisterTableData(std::unique_ptr<TQORTableData> tableData) {
    TQORDatabaseLock lock(*this);
    tables_.push_back(std::move(tableData));
    return *tables_.back();
}

void TQORDatabaseData::DestroyTableData(TQORTableData& tableData) {
    TQORDatabaseLock lock(*this);
    const auto it =
        std::find_if(tables_.begin(), tables_.end(), [&](const auto& t) { return t.get() == &tableData; });
    // Table data that is not in the list is ignored.
    if (it == tables_.end()) return;
    // The table data is moved out before erase. It is destroyed when doomed leaves scope, after
    // the list no longer holds it but before the lock is released.
    std::unique_ptr<TQORTableData> doomed = std::move(*it);
    tables_.erase(it);
}

void TQORDatabaseData::Commit(int sessionID, bool) {
    TQORDatabaseLock lock(*this);
    if (pageManager_) pageManager_->ApplyChanges(sessionID);
}

void TQORDatabaseData::Rollback(int sessionID) {
    TQORDatabaseLock lock(*this);
    if (pageManager_) pageManager_->CancelChanges(sessionID);
    // Every table releases that session's resources, even when there is no page manager.
    for (const auto& table : tables_)
        table->ReleaseSessionResources(sessionID);
}
