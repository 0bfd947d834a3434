/*
 * Implements the index manager. Definitions live in indexDefs_, and opened_ maps an object ID to
 * the index object made by factory_; GetIndex creates these lazily, while CreateIndex and
 * CreateAllIndexes build them eagerly. Record changes enter through InsertIntoIndexes,
 * UpdateIndexes and DeleteFromIndexes and reach AddToIndexes and RemoveFromIndexes, which skip
 * other sessions' temporary indexes and copy each index's RootPageNo back into its definition.
 * FindOrCreateIndex stamps the temporary indexes it makes with the record manager's change
 * counter, and RefreshTemporaryIndexes rebuilds those whose stamp no longer matches. Creation and
 * insertion are rolled back through TQORUndoGuard.
 */
#include "engine/core/QORBaseIndexManager.h"

#include "engine/core/QORCursor.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTableData.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORCaseMapping.h"

TQORBaseIndexManager::TQORBaseIndexManager(TQORTableData& tableData, TQORPageManager* pageManager,
                                           TQORPageManager* temporaryPageManager, TQORIndexFactory factory)
    : tableData_(tableData), pageManager_(pageManager), temporaryPageManager_(temporaryPageManager),
      factory_(factory) {}

TQORBaseIndexManager::~TQORBaseIndexManager() = default;

// Open objects are discarded before reloading, because they were opened from definitions that are
// about to be replaced.
void TQORBaseIndexManager::LoadFromStream(TQORStream& stream) {
    opened_.clear();
    indexDefs_.Clear();
    indexDefs_.LoadFromStream(stream);
}

void TQORBaseIndexManager::SaveToStream(TQORStream& stream) const {
    indexDefs_.SaveToStream(stream);
}

void TQORBaseIndexManager::Assign(const TQORIndexDefs& indexDefs) {
    opened_.clear();
    indexDefs_.Assign(indexDefs);
}

// Returns a mutable definition from a const method; callers update RootPageNo and ChangeCounter
// through it.
TQORIndexDef& TQORBaseIndexManager::DefinitionOf(std::int32_t indexID) const {
    auto* def = static_cast<TQORIndexDef*>(indexDefs_.FindByID(indexID));
    if (!def) throw EQORException(20018);
    return *def;
}

// A temporary index uses the temporary page manager only when one was given and otherwise falls
// back to the main one; 20044 is raised when the chosen manager is null.
TQORPageManager& TQORBaseIndexManager::PageManagerFor(const TQORIndexDef& indexDef) const {
    TQORPageManager* manager =
        indexDef.Temporary && temporaryPageManager_ ? temporaryPageManager_ : pageManager_;
    if (!manager) throw EQORException(20044);
    return *manager;
}

// The first call for an ID creates and opens an object, and later calls return the cached one. The
// reference stays valid until CloseIndex, DropIndex, Assign or LoadFromStream erases the entry.
TQORIndex& TQORBaseIndexManager::GetIndex(std::int32_t indexID) {
    if (const auto it = opened_.find(indexID); it != opened_.end()) return *it->second;
    const TQORIndexDef& def = DefinitionOf(indexID);
    if (!factory_) throw EQORException(20044);
    std::unique_ptr<TQORIndex> index = factory_(*this);
    index->Open(def);
    // The object is cached only after Open returns, so a failed Open leaves nothing in opened_.
    return *(opened_[indexID] = std::move(index));
}

void TQORBaseIndexManager::CloseIndex(std::int32_t indexID) {
    opened_.erase(indexID);
}

// The ObjectID of the passed definition is ignored, and the copy receives a fresh database object
// ID. Build works on the definition stored in indexDefs_, not on the caller's.
std::int32_t TQORBaseIndexManager::CreateIndex(TQORCursor* cursor, const TQORIndexDef& indexDef) {
    if (!factory_) throw EQORException(20044);
    auto copy = std::make_unique<TQORIndexDef>(indexDef);
    copy->ObjectID = tableData_.Database().NextObjectID();
    const std::int32_t indexID = copy->ObjectID;
    TQORIndexDef& def = static_cast<TQORIndexDef&>(indexDefs_.Add(std::move(copy)));
    // If Build throws, this erases any cached object and deletes the definition by its ID, so no
    // definition is left without a built index.
    TQORUndoGuard remove([&] {
        opened_.erase(indexID);
        indexDefs_.Delete(indexDefs_.IndexOfID(indexID));
    });
    std::unique_ptr<TQORIndex> index = factory_(*this);
    index->Build(cursor, def);
    opened_[indexID] = std::move(index);
    return indexID;
}

// An object already cached under the same ID is replaced. A failure partway leaves the earlier
// indexes built.
void TQORBaseIndexManager::CreateAllIndexes(TQORCursor* cursor) {
    for (std::int32_t i = 0; i < indexDefs_.Count(); ++i) {
        TQORIndexDef& def = indexDefs_.Index(i);
        std::unique_ptr<TQORIndex> index = factory_ ? factory_(*this) : nullptr;
        if (!index) throw EQORException(20044);
        index->Build(cursor, def);
        opened_[def.ObjectID] = std::move(index);
    }
}

// Drop runs first, and the object and definition are removed afterwards; if Drop throws, both
// stay.
void TQORBaseIndexManager::DropIndex(int sessionID, std::int32_t indexID) {
    GetIndex(indexID).Drop(sessionID);
    CloseIndex(indexID);
    indexDefs_.Delete(indexDefs_.IndexOfID(indexID));
}

// Clear may give the index a different root page, so the definition takes the current one.
void TQORBaseIndexManager::EmptyIndex(int sessionID, std::int32_t indexID) {
    TQORIndex& index = GetIndex(indexID);
    index.Clear(sessionID);
    DefinitionOf(indexID).RootPageNo = index.RootPageNo();
}

void TQORBaseIndexManager::EmptyAllIndexes(int sessionID) {
    for (std::int32_t i = 0; i < indexDefs_.Count(); ++i)
        EmptyIndex(sessionID, indexDefs_.Index(i).ObjectID);
}

std::int32_t TQORBaseIndexManager::FindIndex(const std::vector<std::string>& fieldNames,
                                             const std::vector<std::string>& directions,
                                             const std::vector<std::string>& caseModes, int sessionID) const {
    return indexDefs_.FindIndex(&fieldNames, &directions, &caseModes, tableData_.FieldManager().FieldDefs(),
                                sessionID);
}

// Returns -1 from FindIndex only as a signal to build a new index. The generated name is retried
// until no definition uses it, and the new index is owned by the cursor's session.
std::int32_t TQORBaseIndexManager::FindOrCreateIndex(TQORCursor& cursor,
                                                     const std::vector<std::string>& fieldNames,
                                                     const std::vector<std::string>& directions,
                                                     const std::vector<std::string>& caseModes,
                                                     bool& created) {
    created = false;
    const std::int32_t existing = FindIndex(fieldNames, directions, caseModes, cursor.SessionID());
    if (existing != -1) return existing;
    TQORIndexDef def;
    do {
        def.Name = MakeUniqueName("TEMPORARY_INDEX_");
    } while (indexDefs_.IndexOfName(def.Name) != -1);
    def.SetColumns(fieldNames, directions, caseModes);
    def.Temporary = true;
    def.OwnerSessionID = cursor.SessionID();
    // Stamped with the current change counter, the index counts as up to date for
    // RefreshTemporaryIndexes; without a record manager the stamp is 0.
    def.ChangeCounter = tableData_.RecordManager() ? tableData_.RecordManager()->ChangeCounter() : 0;
    const std::int32_t indexID = CreateIndex(&cursor, def);
    created = true;
    return indexID;
}

namespace {
// A session maintains the permanent indexes and its own temporary ones; the temporary indexes of
// other sessions go stale and are rebuilt when their session refreshes them.
bool Maintained(const TQORIndexDef& def, int sessionID) {
    return !def.Temporary || def.OwnerSessionID == sessionID;
}

// Whether the entry of the record in buffer differs from its entry for other (always, without other).
bool EntryMoves(const TQORIndex& index, const std::uint8_t* buffer, const std::uint8_t* other) {
    return !other || !index.KeyUnchanged(other, buffer);
}
} // namespace

// The counter is incremented in unsigned arithmetic, so at INT32_MAX it wraps to INT32_MIN instead
// of overflowing a signed int.
void TQORBaseIndexManager::NoteIndexChange(TQORIndex& index) {
    TQORIndexDef& def = DefinitionOf(index.IndexDef().ObjectID);
    def.ChangeCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(def.ChangeCounter) + 1u);
    def.RootPageNo = index.RootPageNo();
}

// done counts the definitions already processed, and the guard walks only those. Example: with
// three indexes, if the third insert throws, done is 2 and only the first two lose the entry.
// NoteIndexChange runs even when unlessSameAs left an index's entry in place.
void TQORBaseIndexManager::AddToIndexes(int sessionID, const std::uint8_t* buffer,
                                        const TQORRecordID& recordID, const std::uint8_t* unlessSameAs) {
    std::int32_t done = 0;
    // All or nothing: on a failure the entries added so far are taken out again.
    TQORUndoGuard takeOut([&] {
        for (std::int32_t i = 0; i < done; ++i) {
            const TQORIndexDef& def = indexDefs_.Index(i);
            if (!Maintained(def, sessionID)) continue;
            TQORIndex& index = GetIndex(def.ObjectID);
            if (EntryMoves(index, buffer, unlessSameAs)) index.DeleteRecord(sessionID, buffer, recordID);
        }
    });
    for (; done < indexDefs_.Count(); ++done) {
        const TQORIndexDef& def = indexDefs_.Index(done);
        if (!Maintained(def, sessionID)) continue;
        TQORIndex& index = GetIndex(def.ObjectID);
        if (EntryMoves(index, buffer, unlessSameAs)) index.InsertRecord(sessionID, buffer, recordID);
        NoteIndexChange(index);
    }
}

// Only the root page is copied back after a delete; unlike AddToIndexes, this leaves change
// counters alone.
void TQORBaseIndexManager::RemoveFromIndexes(int sessionID, const std::uint8_t* buffer,
                                             const TQORRecordID& recordID, const std::uint8_t* unlessSameAs) {
    for (std::int32_t i = 0; i < indexDefs_.Count(); ++i) {
        TQORIndexDef& def = indexDefs_.Index(i);
        if (!Maintained(def, sessionID)) continue;
        TQORIndex& index = GetIndex(def.ObjectID);
        if (!EntryMoves(index, buffer, unlessSameAs)) continue;
        index.DeleteRecord(sessionID, buffer, recordID);
        def.RootPageNo = index.RootPageNo();
    }
}

void TQORBaseIndexManager::InsertIntoIndexes(TQORCursor& cursor) {
    AddToIndexes(cursor.SessionID(), cursor.RecordBuffer.get(), cursor.RecordID);
}

// Any phase other than 1 adds. In phase 1 the cursor's buffer holds the new record, so indexes
// whose key is the same in both records keep their entry; the add phase then skips those same
// indexes through oldBuffer.
void TQORBaseIndexManager::UpdateIndexes(TQORCursor& cursor, int phase, const std::uint8_t* oldBuffer) {
    if (phase == 1)
        RemoveFromIndexes(cursor.SessionID(), oldBuffer, cursor.RecordID, cursor.RecordBuffer.get());
    else
        AddToIndexes(cursor.SessionID(), cursor.RecordBuffer.get(), cursor.RecordID, oldBuffer);
}

// Entries are computed from the record as read from the table into a fresh record-sized buffer,
// not from the cursor's buffer.
bool TQORBaseIndexManager::DeleteFromIndexes(TQORCursor& cursor) {
    TQORBuffer old = QORAllocateBuffer(static_cast<std::size_t>(tableData_.RecordSize()), true);
    if (!tableData_.ReadRecord(cursor.SessionID(), cursor.RecordID, old.get())) return false;
    RemoveFromIndexes(cursor.SessionID(), old.get(), cursor.RecordID);
    // RemoveFromIndexes does not touch counters, so each maintained index's counter grows here
    // once for the deletion.
    for (std::int32_t i = 0; i < indexDefs_.Count(); ++i) {
        TQORIndexDef& def = indexDefs_.Index(i);
        if (Maintained(def, cursor.SessionID()))
            def.ChangeCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(def.ChangeCounter) + 1u);
    }
    return true;
}

// refreshing_ makes nested calls return at once with rebuilt false, and the TRefreshing destructor
// clears it even when a rebuild throws.
void TQORBaseIndexManager::RefreshTemporaryIndexes(TQORCursor& cursor, bool& rebuilt) {
    rebuilt = false;
    if (refreshing_ || !tableData_.RecordManager()) return;
    // A rebuild reads records through cursors that would refresh again: not while this one runs.
    struct TRefreshing {
        bool& flag;
        explicit TRefreshing(bool& f) : flag(f) { flag = true; }
        ~TRefreshing() { flag = false; }
    } refreshing(refreshing_);
    const std::int32_t counter = tableData_.RecordManager()->ChangeCounter();
    for (std::int32_t i = 0; i < indexDefs_.Count(); ++i) {
        TQORIndexDef& def = indexDefs_.Index(i);
        // Permanent indexes are never rebuilt here. The temporary indexes of every session are
        // checked, not only the cursor's.
        if (!def.Temporary || def.ChangeCounter == counter) continue;
        TQORIndex& index = GetIndex(def.ObjectID);
        index.Rebuild(cursor);
        def.RootPageNo = index.RootPageNo();
        def.ChangeCounter = counter;
        rebuilt = true;
    }
}

// Columns match case-insensitively. Both the stored definitions and the definitions exposed by
// opened objects are renamed; visiting one definition twice is harmless, because a renamed column
// is at most set to newName again.
void TQORBaseIndexManager::RenameFieldInIndexes(const std::string& oldName, const std::string& newName) {
    auto rename = [&](TQORIndexDef& def) {
        for (TQORIndexColumn& column : def.Columns)
            if (TQORCaseMapping::SameText(column.FieldName, oldName)) column.FieldName = newName;
    };
    for (std::int32_t i = 0; i < indexDefs_.Count(); ++i)
        rename(indexDefs_.Index(i));
    for (auto& [id, index] : opened_)
        rename(index->IndexDef());
}
