/*
 * Implements the part of a table that every storage shares: setting its definitions, tracking open
 * cursors, maintaining indexes and constraints, and the insert, update and delete flows. The
 * definition setters work on a copy of what they are given and stamp every entry with a fresh
 * object ID from the database. Each flow takes the table lock (the database's lock) and changes
 * the record through the record manager and its index entries through the index manager. Undo
 * guards and explicit restores put things back when a step fails. After success a flow updates the
 * cursor's bitmap bit and commits the session unless the cursor defers its commit.
 */
#include "engine/core/QORTableData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORPageManager.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORCaseMapping.h"

// Only the field and constraint managers are created here. indexManager_ and recordManager_ stay
// empty until the derived table fills them, and methods that dereference them need that to have
// happened first.
TQORTableData::TQORTableData(TQORDatabaseData& database, std::string tableName)
    : fieldManager_(std::make_unique<TQORBaseFieldManager>()),
      constraintManager_(std::make_unique<TQORBaseConstraintManager>(*this)), database_(database),
      tableName_(std::move(tableName)) {}

// Detaches every cursor that is still registered, so that none of them keeps a pointer to this
// destroyed table.
TQORTableData::~TQORTableData() {
    for (TQORCursor* cursor : cursors_)
        cursor->AttachTableData(nullptr);
}

// The table has no lock of its own, so holding it also excludes work on every other table of the
// same database.
void TQORTableData::Lock() {
    database_.Lock();
}

void TQORTableData::Unlock() {
    database_.Unlock();
}

// The flows size their scratch buffers with this value, so on a table without fields they fail
// here with 10131.
std::int32_t TQORTableData::RecordSize() const {
    if (fieldManager_->FieldDefs().Count() == 0)
        throw EQORException(10131);
    return fieldManager_->FieldDefs().MemoryRecordSize();
}

std::int32_t TQORTableData::StoredRecordSize() const {
    return fieldManager_->FieldDefs().StoredRecordSize();
}

// The caller's definitions keep their IDs because only the copy is stamped. Offsets are computed
// after the assignment, and the autoinc state is reset so that it matches the new fields.
void TQORTableData::SetFieldDefs(const TQORFieldDefs& fieldDefs) {
    TQORFieldDefs copy;
    copy.Assign(fieldDefs);
    for (std::int32_t i = 0; i < copy.Count(); ++i)
        copy.Field(i).ObjectID = database_.NextObjectID();
    TQORFieldDefs& target = fieldManager_->FieldDefs();
    target.Assign(copy);
    target.CalcOffsets();
    fieldManager_->ResetAutoincState();
}

// Stamps fresh object IDs as the field setter does. It dereferences indexManager_, so the derived
// table must have created it first.
void TQORTableData::SetIndexDefs(const TQORIndexDefs& indexDefs) {
    TQORIndexDefs copy;
    copy.Assign(indexDefs);
    for (std::int32_t i = 0; i < copy.Count(); ++i)
        copy.Index(i).ObjectID = database_.NextObjectID();
    indexManager_->Assign(copy);
}

void TQORTableData::SetConstraintDefs(const TQORConstraintDefs& constraintDefs) {
    TQORConstraintDefs copy;
    copy.Assign(constraintDefs);
    for (std::int32_t i = 0; i < copy.Count(); ++i) {
        TQORConstraintDef& constraint = copy.Constraint(i);
        const std::uint8_t kind = constraint.ConstraintKind;
        // Only the four listed kinds are accepted. The throw happens before anything is assigned,
        // so a rejected set leaves the existing constraints in place. The error code depends on
        // the storage: 30040 for memory tables, 30058 for the rest.
        if (kind != QOR_CONSTRAINT_PRIMARY && kind != QOR_CONSTRAINT_UNIQUE &&
            kind != QOR_CONSTRAINT_NOT_NULL && kind != QOR_CONSTRAINT_CHECK)
            throw EQORException(IsMemoryTable() ? 30040 : 30058, QORErrorTexts::kNotImplementedYet);
        constraint.ObjectID = database_.NextObjectID();
        constraint.TableName = tableName_;
    }
    // The definitions are assigned first, because binding and naming work on the constraint
    // manager's own list.
    constraintManager_->ConstraintDefs().Assign(copy);
    constraintManager_->BindAll();
    constraintManager_->NameUnnamed();
}

void TQORTableData::GetRecordLayout(TQORRecordLayout& layout) {
    const TQORFieldDefs& fields = fieldManager_->FieldDefs();
    layout.RecordSize = fields.MemoryRecordSize();
    // The bytes in front of the first field are reported as the null bitmap. For example, a first
    // field at memory offset 2 gives NullBitmapSize 2. A table without fields reports 0.
    layout.NullBitmapSize = fields.Count() == 0 ? 0 : fields.Field(0).MemoryOffset;
}

// Inside a transaction nothing is applied here. A table without a page manager has nothing to
// apply or cancel.
void TQORTableData::CommitSession(int sessionID, bool inTransaction) {
    if (!inTransaction && pageManager_) pageManager_->ApplyChanges(sessionID);
}

void TQORTableData::RollbackSession(int sessionID, bool inTransaction) {
    if (!inTransaction && pageManager_) pageManager_->CancelChanges(sessionID);
}

// The cursor's DefersCommit decides whether the commit waits. A null cursor commits the system
// session at once.
void TQORTableData::CommitUnlessInTransaction(TQORCursor* cursor) {
    if (cursor)
        CommitSession(cursor->SessionID(), cursor->DefersCommit());
    else
        CommitSession(QOR_SYSTEM_SESSION, false);
}

// The base only refuses while cursors are open and returns false, so it never destroys the object.
bool TQORTableData::DeleteTable(int, bool force) {
    if (!force && !cursors_.empty())
        throw EQORException(20017, tableName_);
    return false;
}

// Resets the autoinc state and empties every index under the cursor's session, or the system
// session when no cursor is given. The records themselves are not touched here.
void TQORTableData::EmptyTable(TQORCursor* cursor) {
    fieldManager_->ResetAutoincState();
    indexManager_->EmptyAllIndexes(cursor ? cursor->SessionID() : QOR_SYSTEM_SESSION);
}

// Refused with 10150 while any cursor is open, forced or not.
void TQORTableData::RenameTable(const std::string& newName, TQORCursor*) {
    if (!cursors_.empty())
        throw EQORException(10150, tableName_);
    tableName_ = newName;
}

void TQORTableData::AddCursor(TQORCursor& cursor) {
    // A cursor already in the list is not added twice, but it is attached again.
    if (std::find(cursors_.begin(), cursors_.end(), &cursor) == cursors_.end()) cursors_.push_back(&cursor);
    cursor.AttachTableData(this);
}

void TQORTableData::RemoveCursor(TQORCursor& cursor) {
    // Removes every occurrence of the cursor and detaches it, even when it was not registered.
    std::erase(cursors_, &cursor);
    cursor.AttachTableData(nullptr);
}

// Fails with 30343 when the old name is missing and with 30344 when another field already has the
// new name. Renaming a field to its own name passes. Index columns follow the new name.
void TQORTableData::RenameField(const std::string& oldName, const std::string& newName) {
    TQORFieldDefs& fields = fieldManager_->FieldDefs();
    const std::int32_t n = fields.IndexOfName(oldName);
    if (n < 0) throw EQORException(30343, oldName);
    const std::int32_t other = fields.IndexOfName(newName);
    if (other >= 0 && other != n)
        throw EQORException(30344, oldName, newName);
    fields.Field(n).Name = newName;
    indexManager_->RenameFieldInIndexes(oldName, newName);
}

// CreateIndex moves the cursor, so its position is saved first and restored both when the build
// throws (through the guard) and when it succeeds (through the explicit call after the block).
void TQORTableData::AddIndex(const TQORIndexDef& indexDef, TQORCursor* cursor) {
    std::optional<TQORCursorPosition> position;
    if (cursor) position = cursor->SavePosition();
    std::int32_t indexID;
    {
        // Building the index walks the cursor: it goes back to where it was, built or not.
        const TQORUndoGuard restore([&] {
            if (cursor) cursor->RestorePosition(*position);
        });
        indexID = indexManager_->CreateIndex(cursor, indexDef);
    }
    if (cursor) cursor->RestorePosition(*position);
    // The new definition is looked up by the returned ID and dereferenced, so CreateIndex must
    // register it.
    const auto& created = static_cast<const TQORIndexDef&>(*indexManager_->IndexDefs().FindByID(indexID));
    // A constraint follows only a non-temporary index. It is skipped when the cursor forbids
    // constraint changes, and added when there is no cursor at all.
    if (!created.Temporary && !(cursor && cursor->ForbidConstraintChanges))
        constraintManager_->AddFromIndex(created);
}

void TQORTableData::DropIndex(std::int32_t indexID, TQORCursor* cursor) {
    // The index's constraint is dropped only when a cursor is given and allows it. Without a
    // cursor only the index goes, under the system session.
    if (cursor) {
        const auto* def = static_cast<const TQORIndexDef*>(indexManager_->IndexDefs().FindByID(indexID));
        if (def && !def->Temporary && !cursor->ForbidConstraintChanges)
            constraintManager_->DropForIndex(indexID);
    }
    indexManager_->DropIndex(cursor ? cursor->SessionID() : QOR_SYSTEM_SESSION, indexID);
}

// Returns at once when the table has no BLOB fields. Null BLOB fields are skipped, so FreeBLOB
// sees only fields that hold a value.
void TQORTableData::FreeRecordBLOBs(std::uint8_t* recordBuffer) {
    if (!fieldManager_->HasBlobFields()) return;
    const TQORFieldDefs& fields = fieldManager_->FieldDefs();
    for (std::int32_t i = 0; i < fields.Count(); ++i)
        if (QORIsBlobType(fields.Field(i).BaseType) && !IsFieldNull(i, recordBuffer))
            FreeBLOB(recordBuffer, i);
}

// Temporary indexes are refreshed for every cursor of the session. A commit follows only when a
// refresh actually rebuilt pages.
void TQORTableData::ReleaseSessionResources(int sessionID) {
    for (TQORCursor* cursor : cursors_) {
        if (cursor->SessionID() != sessionID) continue;
        bool rebuilt = false;
        indexManager_->RefreshTemporaryIndexes(*cursor, rebuilt);
        // The rebuilt pages are kept like those of any finished change.
        if (rebuilt) CommitSession(sessionID, cursor->InTransaction());
    }
}

std::int32_t TQORTableData::AddIndexByFields(TQORCursor& cursor, const std::vector<std::string>& fieldNames,
                                             const std::vector<std::string>& directions,
                                             const std::vector<std::string>& caseModes,
                                             std::string& indexName, bool& created) {
    TQORTableLock lock(*this);
    // If FindOrCreateIndex throws, or the definition is missing (10324), this guard rolls the
    // session's changes back.
    const TQORUndoGuard rollback([&] { RollbackSession(cursor.SessionID(), cursor.InTransaction()); });
    const std::int32_t indexID =
        indexManager_->FindOrCreateIndex(cursor, fieldNames, directions, caseModes, created);
    const TQORMetaObjectDef* def = indexManager_->IndexDefs().FindByID(indexID);
    if (!def) throw EQORException(10324, indexID);
    indexName = def->Name;
    CommitSession(cursor.SessionID(), cursor.InTransaction());
    return indexID;
}

bool TQORTableData::IndexExists(TQORCursor& cursor, const std::vector<std::string>& fieldNames,
                                const std::vector<std::string>& directions,
                                const std::vector<std::string>& caseModes) {
    TQORTableLock lock(*this);
    // FindIndex reports -1 when no index matches the fields, directions and case modes.
    return indexManager_->FindIndex(fieldNames, directions, caseModes, cursor.SessionID()) != -1;
}

void TQORTableData::DropAllIndexes(TQORCursor* cursor) {
    TQORTableLock lock(*this);
    // Keeps dropping the first definition. The loop ends when DropIndex has emptied the list.
    while (indexManager_->IndexDefs().Count() > 0)
        DropIndex(indexManager_->IndexDefs().Index(0).ObjectID, cursor);
}

bool TQORTableData::ReadRecord(int sessionID, const TQORRecordID& recordID, std::uint8_t* buffer) {
    if (!recordManager_) return false;
    TQORRecordRequest request;
    // A grmCurrent request for the given ID. The answer is in request.Result, and only grrFound
    // counts as read.
    request.Mode = grmCurrent;
    request.RecordID = recordID;
    request.RecordBuffer = buffer;
    recordManager_->GetRecord(sessionID, request);
    return request.Result == grrFound;
}

// Does nothing without an active bitmap. PassesFilters tests the cursor's buffer, so the buffer
// must hold the record named by cursor.RecordID.
void TQORTableData::UpdateCursorBitmap(TQORCursor& cursor) {
    TQORRecordBitmap* bitmap = cursor.RecordBitmap.get();
    if (!bitmap || !bitmap->Active) return;
    if (PassesFilters(cursor))
        bitmap->Include(cursor.RecordID);
    else
        bitmap->Exclude(cursor.RecordID);
}

bool TQORTableData::InsertFlow(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    const int sessionID = cursor.SessionID();
    TQORRecordID recordID;
    // A false return from the record manager leaves the table unchanged, so there is nothing to
    // undo.
    if (!recordManager_->InsertRecord(sessionID, cursor.RecordBuffer.get(), recordID)) return false;
    const TQORCursorPosition position = cursor.SavePosition();
    // InsertIntoIndexes reads the record ID from the cursor, so it is set before the indexes are
    // touched.
    cursor.RecordID = recordID;
    {
        // If adding the index entries throws, the guard deletes the new record and puts the cursor
        // back where it was.
        const TQORUndoGuard removeRecord([&] {
            recordManager_->DeleteRecord(sessionID, recordID);
            cursor.RestorePosition(position);
        });
        indexManager_->InsertIntoIndexes(cursor);
    }
    UpdateCursorBitmap(cursor);
    // The cursor now stands on the new record, so neither edge flag applies.
    cursor.BeforeFirst = false;
    cursor.AfterLast = false;
    CommitUnlessInTransaction(&cursor);
    return true;
}

bool TQORTableData::UpdateFlow(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    const int sessionID = cursor.SessionID();
    const TQORRecordID recordID = cursor.RecordID;
    // The stored record: its index entries are replaced, and restored when the write fails, so
    // that a failed update changes nothing.
    TQORBuffer old = QORAllocateBuffer(static_cast<std::size_t>(RecordSize()), true);
    if (!ReadRecord(sessionID, recordID, old.get())) return false;
    // Phase 1 takes out the entries of the stored values, and restoreOldEntries adds them back.
    // Phase 0, after the write, adds the entries of the new values.
    indexManager_->UpdateIndexes(cursor, 1, old.get());
    auto restoreOldEntries = [&] {
        indexManager_->AddToIndexes(sessionID, old.get(), recordID, cursor.RecordBuffer.get());
    };
    bool written = false;
    {
        const TQORUndoGuard restore(restoreOldEntries);
        written = recordManager_->UpdateRecord(sessionID, cursor.RecordBuffer.get(), recordID);
    }
    // A write that returns false instead of throwing does not reach the guard, so the old entries
    // are put back here.
    if (!written) {
        restoreOldEntries();
        return false;
    }
    {
        // If adding the new entries throws, the stored record is rewritten with the old values and
        // the old entries are added back, so the update leaves no trace.
        const TQORUndoGuard restore([&] {
            recordManager_->UpdateRecord(sessionID, old.get(), recordID);
            restoreOldEntries();
        });
        indexManager_->UpdateIndexes(cursor, 0, old.get());
    }
    UpdateCursorBitmap(cursor);
    CommitUnlessInTransaction(&cursor);
    return true;
}

// Deletes the cursor's record together with its index entries and BLOBs, then moves the cursor to
// a neighbour. For records A, B, C in cursor order, deleting B lands on C, deleting C lands on B,
// and deleting the only record leaves the cursor before the first.
bool TQORTableData::DeleteFlow(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    const int sessionID = cursor.SessionID();
    TQORRecordID recordID = cursor.RecordID;
    TQORBuffer old = QORAllocateBuffer(static_cast<std::size_t>(RecordSize()), true);
    if (!ReadRecord(sessionID, recordID, old.get())) return false;

    // Where the cursor goes afterwards: the next record in its order, else the prior one, else
    // before the first.
    const TQORCursorPosition here = cursor.SavePosition();
    // GetRecord overwrites the cursor's buffer, so the buffer is saved and copied back after both
    // probes.
    TQORBuffer current = QORAllocateBuffer(static_cast<std::size_t>(cursor.RecordBufferSize), true);
    std::memcpy(current.get(), cursor.RecordBuffer.get(), static_cast<std::size_t>(cursor.RecordBufferSize));
    std::optional<TQORRecordID> target;
    if (GetRecord(cursor, grmNext) == grrFound) target = cursor.RecordID;
    cursor.RestorePosition(here);
    if (!target && GetRecord(cursor, grmPrior) == grrFound) target = cursor.RecordID;
    cursor.RestorePosition(here);
    std::memcpy(cursor.RecordBuffer.get(), current.get(), static_cast<std::size_t>(cursor.RecordBufferSize));

    TQORRecordBitmap* bitmap = cursor.RecordBitmap.get();
    // Checked before the delete, because the delete moves the record manager's change counter. A
    // bitmap that was current adopts the new counter after its bit is cleared and needs no
    // rebuild. A distinct cursor's bitmap is left stale.
    const bool bitmapWasCurrent = bitmap && bitmap->Active && !bitmap->IsStale();
    indexManager_->DeleteFromIndexes(cursor);
    // cursor.RecordID still equals recordID here, because the cursor is moved only after the
    // delete succeeds.
    auto restoreEntries = [&] { indexManager_->AddToIndexes(sessionID, old.get(), cursor.RecordID); };
    bool deleted = false;
    {
        const TQORUndoGuard restore(restoreEntries);
        deleted = recordManager_->DeleteRecord(sessionID, recordID);
    }
    // A false return without an exception skips the guard, so the entries are put back explicitly.
    if (!deleted) {
        restoreEntries();
        return false;
    }
    // BLOBs are freed from the stored copy, and only once the record is really gone.
    FreeRecordBLOBs(old.get());
    if (bitmap && bitmap->Active) {
        bitmap->Exclude(cursor.RecordID);
        if (bitmapWasCurrent && !cursor.IsDistinct() && bitmap->Active)
            bitmap->ChangeCounter = recordManager_->ChangeCounter();
    }
    // If the target record can no longer be read, the cursor falls back to before the first
    // record.
    if (target && ReadRecord(sessionID, *target, cursor.RecordBuffer.get())) {
        cursor.RecordID = *target;
        cursor.BeforeFirst = false;
        cursor.AfterLast = false;
    } else {
        cursor.BeforeFirst = true;
        cursor.AfterLast = false;
    }
    CommitUnlessInTransaction(&cursor);
    return true;
}
