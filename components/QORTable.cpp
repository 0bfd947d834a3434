/*
 * Table dataset over the engine's local cursor: CreateCursor opens the named table, reads its
 * index definitions and picks the index named by IndexName or IndexFieldNames. Searches and ranges
 * work through record-sized key buffers, one per role, each paired with a state of modified flag,
 * exclusivity and field count. A master link fills the range buffers from master values and
 * reapplies the range when the master moves. Table-level operations hold the database and work on
 * private cursors; replacing and restructuring move the stored table aside under a random name and
 * bring it back on failure.
 */
#include "components/QORTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "components/QORDatabase.h"
#include "components/QORDefinitionConversions.h"
#include "components/QORErrorMessages.h"
#include "components/QORMainTexts.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTableLockTypes.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORField.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORRandom.h"

namespace {
// The reason for which table-level operations hold the database.
constexpr TQORDatabaseUse kTableOperation = QOR_USE_CREATE_TABLE;
} // namespace

// Holds the table's database for a reason while it lives, unless the reason was held already.
class TQORTable::TDatabaseHold {
public:
    // held_ records whether the table already used the database for this reason.
    // UseDatabase(reason, true) runs either way, but only a hold that found the reason unheld
    // gives it back, so nested holds for one reason release once, at the outermost.
    TDatabaseHold(TQORTable& table, TQORDatabaseUse reason)
        : table_(table), reason_(reason), held_(table.UsesDatabaseFor(reason)) {
        table_.UseDatabase(reason_, true);
    }
    ~TDatabaseHold() {
        if (held_) return;
        try {
            table_.UseDatabase(reason_, false);
        } catch (...) {
            // Giving the database back closes it at most; nothing is lost when that fails.
        }
    }
    TDatabaseHold(const TDatabaseHold&) = delete;
    TDatabaseHold& operator=(const TDatabaseHold&) = delete;

private:
    TQORTable& table_;
    TQORDatabaseUse reason_;
    bool held_;
};

// A cursor of a table-level operation, made while the database is held for it.
class TQORTable::TPrivateCursor {
public:
    TPrivateCursor(TQORTable& table, bool exclusive, bool open)
        : hold_(table, kTableOperation), cursor_(table.MakeCursor(exclusive, open)) {}
    TQORLocalCursor& operator*() const { return *cursor_; }
    TQORLocalCursor* operator->() const { return cursor_.get(); }

private:
    // Declared before cursor_, so the database is held before the cursor is made, and the cursor
    // is destroyed before the hold gives the database back.
    TDatabaseHold hold_;
    std::unique_ptr<TQORLocalCursor> cursor_;
};

// The destructor clears both callbacks after closing, so the link stops calling into a table that
// is going away.
TQORTable::TQORTable(TComponent* owner) : TQORDataSet(owner) {
    masterLink_.OnMasterChange = [this] { MasterChanged(); };
    masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TQORTable::~TQORTable() {
    try {
        Close();
    } catch (...) {
        // Nothing can take an error while the component goes away.
    }
    masterLink_.OnMasterChange = nullptr;
    masterLink_.OnMasterDisable = nullptr;
}

// ---------------------------------------------------------------- properties

void TQORTable::SetTableName(const std::string& tableName) {
    // Allowed only while closed. A different name marks field and index definitions stale so they
    // are read again from the new table; the same name keeps them.
    CheckInactive();
    if (tableName == tableName_) return;
    tableName_ = tableName;
    FieldDefs().SetUpdated(false);
    IndexDefs().SetUpdated(false);
}

void TQORTable::SetExclusive(bool exclusive) {
    CheckInactive();
    exclusive_ = exclusive;
}

// Any failure, including one to open the database, is reported as a table that does not exist
// rather than thrown.
bool TQORTable::Exists() {
    try {
        TDatabaseHold hold(*this, kTableOperation);
        return Database()->TableExists(tableName_);
    } catch (...) {
        return false;
    }
}

void TQORTable::CheckTableName() const {
    // Compared as unsigned char, so a name that is empty or made only of blanks and control
    // characters counts as missing; for example "  " is refused.
    const bool blank =
        std::all_of(tableName_.begin(), tableName_.end(), [](unsigned char c) { return c <= ' '; });
    if (blank) throw QORComponentError(QORMainTexts::kMissingTableName, this);
}

// Throws when the database's session is inside a transaction; code is the error number raised and
// operation is put into the message.
void TQORTable::CheckNoTransaction(int code, const char* operation) const {
    if (Database()->Handle()->InTransaction)
        throw EQORException(code, QORErrorTexts::kCannotPerformSOperationOn, operation);
}

// ---------------------------------------------------------------- cursors and indexes

std::unique_ptr<TQORLocalCursor> TQORTable::NewCursor(TQORLocalSession& session,
                                                      const std::string& tableName) {
    return std::make_unique<TQORLocalCursor>(session, tableName);
}

// open=false leaves the cursor unopened, for calls that act on the stored table as a whole, such
// as create, delete and rename.
std::unique_ptr<TQORLocalCursor> TQORTable::MakeCursor(bool exclusive, bool open) {
    auto cursor = NewCursor(*Database()->Handle(), tableName_);
    cursor->Exclusive = exclusive;
    if (open) cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
}

std::unique_ptr<TQORLocalCursor> TQORTable::CreateCursor() {
    CheckTableName();
    std::unique_ptr<TQORLocalCursor> cursor = MakeCursor(exclusive_, true);
    // A read-only database makes the dataset read-only. Index definitions are read before
    // SelectIndex, which looks the index up in them.
    if (Database()->ReadOnly) SetReadOnly(true);
    ReadIndexDefsFrom(*cursor);
    SelectIndex(*cursor);
    return cursor;
}

// Reads only stale definitions: from the open cursor when there is one, otherwise from a
// short-lived non-exclusive cursor under an index-definition hold, which also refreshes the field
// definitions.
void TQORTable::UpdateIndexDefs() {
    if (IndexDefs().Updated()) return;
    if (TQORLocalCursor* cursor = Cursor()) {
        ReadIndexDefsFrom(*cursor);
        return;
    }
    CheckTableName();
    TDatabaseHold hold(*this, QOR_USE_INDEX_DEFS);
    const std::unique_ptr<TQORLocalCursor> cursor = MakeCursor(false, true);
    ReadFieldDefsFrom(*cursor);
    ReadIndexDefsFrom(*cursor);
}

// IndexName wins over IndexFieldNames; with neither set, the cursor gets an empty index name. An
// IndexFieldNames value that no index covers is refused with the index-not-found text.
void TQORTable::SelectIndex(TQORLocalCursor& cursor) {
    std::string name;
    if (!indexName_.empty()) {
        name = IndexDefs().Find(indexName_).Name();
    } else if (!indexFieldNames_.empty()) {
        const TIndexDef* def = IndexDefs().FindIndexForFields(indexFieldNames_);
        if (!def)
            throw QORComponentError(QORFormatText(QORDataSetTexts::kIndexNotFound, {indexFieldNames_}), this);
        name = def->Name();
    }
    cursor.SetIndexName(name);
}

void TQORTable::SetIndexName(const std::string& indexName) {
    // changed also counts a switch from IndexFieldNames to the same text as IndexName, since the
    // field list is cleared. Only an open table switches at once; a closed one picks the setting
    // up in CreateCursor.
    const bool changed = indexName != indexName_ || !indexFieldNames_.empty();
    indexName_ = indexName;
    indexFieldNames_.clear();
    if (changed && Active()) SwitchIndex();
}

void TQORTable::SetIndexFieldNames(const std::string& fieldNames) {
    // The two settings exclude each other; setting one clears the other, as in SetIndexName.
    const bool changed = fieldNames != indexFieldNames_ || !indexName_.empty();
    indexFieldNames_ = fieldNames;
    indexName_.clear();
    if (changed && Active()) SwitchIndex();
}

void TQORTable::SwitchIndex() {
    CheckBrowseMode();
    TQORLocalCursor& cursor = *Cursor();
    // Definitions are refreshed before SelectIndex looks the name up. A detail table then rebuilds
    // its master range over the new index fields before the position is refreshed and the records
    // are shown again.
    UpdateIndexDefs();
    SelectIndex(cursor);
    UpdateIndexFields();
    // Keys of the former index mean nothing in the new one.
    ResetRanges();
    cursor.CancelRange();
    if (FollowsMaster()) {
        FillMasterRange();
        SetCursorRange();
    }
    UpdateCursorPos();
    Resync({});
}

// ---------------------------------------------------------------- opening and closing

void TQORTable::CursorOpened() {
    // A freshly opened cursor starts with every key state cleared, and the search key is both the
    // edited and the written key.
    std::fill(std::begin(keys_), std::end(keys_), TKeyState{});
    editedKey_ = writtenKey_ = kKey;
    if (!FollowsMaster()) return;
    // Opening reads the first records next: the range only has to be in place.
    FillMasterRange();
    SetCursorRange();
}

void TQORTable::InternalClose() {
    TQORDataSet::InternalClose();
    std::fill(std::begin(keys_), std::end(keys_), TKeyState{});
}

void TQORTable::InternalInsert() {
    TQORDataSet::InternalInsert();
    if (!FollowsMaster()) return;
    // A new detail record gets the master's values in its leading index fields, paired by
    // position. With two master fields and three index fields, only the first two are filled. The
    // writes happen under a temporary Insert state.
    const std::vector<TField*> fields = IndexFields();
    const std::vector<TField*>& master = masterLink_.Fields();
    TTempState state(*this, TDataSetState::Insert);
    for (std::size_t i = 0; i < fields.size() && i < master.size(); ++i)
        fields[i]->SetValue(master[i]->Value());
}

// ---------------------------------------------------------------- keys and ranges

std::vector<TField*> TQORTable::IndexFields() const {
    std::vector<TField*> fields;
    // Maps each index field number to the non-calculated field with that number. For index fields
    // 3, 5, 2 with no field for 5, only the field for 3 is returned.
    for (int number : IndexFieldNumbers()) {
        const auto found = std::find_if(Fields().begin(), Fields().end(), [&](const TField* field) {
            return !field->Calculated() && field->FieldNo() == number;
        });
        // A key runs over leading index fields only: it ends at the first one without a field.
        if (found == Fields().end()) break;
        fields.push_back(*found);
    }
    return fields;
}

int TQORTable::KeyFieldsOf(const TKeyState& state) const {
    const int all = static_cast<int>(IndexFieldNumbers().size());
    // A count of 0 means the whole index key, and larger counts are capped. On a three-field
    // index, 0 gives 3, 2 gives 2 and 5 gives 3.
    return state.FieldCount > 0 ? std::min(state.FieldCount, all) : all;
}

TQORTable::TKeyState& TQORTable::EditedKey() {
    // Key properties are reachable only while a key is being edited; otherwise the not-editing
    // error is raised.
    if (State() != TDataSetState::SetKey) throw QORComponentError(QORDataSetTexts::kNotEditing, this);
    return keys_[editedKey_];
}

bool TQORTable::KeyExclusive() const {
    return const_cast<TQORTable*>(this)->EditedKey().Exclusive;
}

void TQORTable::SetKeyExclusive(bool exclusive) {
    EditedKey().Exclusive = exclusive;
}

int TQORTable::KeyFieldCount() const {
    return const_cast<TQORTable*>(this)->EditedKey().FieldCount;
}

void TQORTable::SetKeyFieldCount(int count) {
    // Negative counts are stored as 0, which KeyFieldsOf reads as the whole key.
    EditedKey().FieldCount = std::max(0, count);
}

void TQORTable::ClearKeyBuffer(TKeyRole role) {
    // Needs an open cursor, which resets the buffer's record contents; the role's state goes back
    // to defaults.
    Cursor()->InitRecordBuffer(KeyBuffer(role), false);
    keys_[role] = {};
}

void TQORTable::EditKeyBuffer(TKeyRole role, bool clear) {
    CheckBrowseMode();
    const auto size = static_cast<std::size_t>(Cursor()->RecordBufferSize);
    // The role's buffer and state are saved first, so Cancel can restore them. clear=true (SetKey,
    // SetRange*) starts from an empty key; false (EditKey, EditRange*) keeps the current values.
    // Field writes go to this buffer until the state leaves SetKey.
    std::memcpy(KeyBuffer(kSavedKey), KeyBuffer(role), size);
    keys_[kSavedKey] = keys_[role];
    if (clear) ClearKeyBuffer(role);
    editedKey_ = writtenKey_ = role;
    SetCurrentKeyBuffer(role);
    SetState(TDataSetState::SetKey);
    DataEvent(TDataEvent::DataSetChange);
}

void TQORTable::SetKey() {
    EditKeyBuffer(kKey, true);
}

void TQORTable::EditKey() {
    EditKeyBuffer(kKey, false);
}

void TQORTable::SetRangeStart() {
    EditKeyBuffer(kRangeStart, true);
}

void TQORTable::SetRangeEnd() {
    EditKeyBuffer(kRangeEnd, true);
}

void TQORTable::EditRangeStart() {
    EditKeyBuffer(kRangeStart, false);
}

void TQORTable::EditRangeEnd() {
    EditKeyBuffer(kRangeEnd, false);
}

void TQORTable::SetFieldData(TField& field, const void* buffer) {
    TQORDataSet::SetFieldData(field, buffer);
    // Any write in SetKey state marks the key being written as modified; SetCursorRange passes an
    // unmodified bound as null.
    if (State() == TDataSetState::SetKey) keys_[writtenKey_].Modified = true;
}

void TQORTable::Post() {
    // A key edited in set-key state stays as it is, modified mark included.
    if (State() == TDataSetState::SetKey) UpdateRecord();
    TQORDataSet::Post();
}

void TQORTable::Cancel() {
    if (State() == TDataSetState::SetKey) {
        // Puts back the buffer and state that EditKeyBuffer saved for the edited key, before the
        // base cancel runs.
        std::memcpy(KeyBuffer(editedKey_), KeyBuffer(kSavedKey),
                    static_cast<std::size_t>(Cursor()->RecordBufferSize));
        keys_[editedKey_] = keys_[kSavedKey];
    }
    TQORDataSet::Cancel();
}

void TQORTable::FillKey(TKeyRole role, const std::vector<TVariant>& values) {
    // Writes values into the leading index fields of the role's buffer: extra values are dropped,
    // and fields without a value stay cleared. Two values on a three-field index give FieldCount
    // 2. restore makes the edited key current again and re-enables controls; it runs after the
    // writes, and the guard covers a write that throws.
    ClearKeyBuffer(role);
    const std::vector<TField*> fields = IndexFields();
    const std::size_t count = std::min(values.size(), fields.size());
    const auto restore = [this] {
        SetCurrentKeyBuffer(editedKey_);
        writtenKey_ = editedKey_;
        EnableControls();
    };
    DisableControls();
    SetCurrentKeyBuffer(role);
    writtenKey_ = role;
    {
        TQORUndoGuard undo(restore);
        TTempState state(*this, TDataSetState::SetKey);
        for (std::size_t i = 0; i < count; ++i)
            fields[i]->SetValue(values[i]);
    }
    restore();
    // Set even for an empty value list; FieldCount 0 then stands, through KeyFieldsOf, for the
    // whole cleared key.
    keys_[role].FieldCount = static_cast<int>(count);
    keys_[role].Modified = true;
}

bool TQORTable::SearchKey(bool nearest) {
    CheckBrowseMode();
    DoBeforeScroll();
    TQORLocalCursor& cursor = *Cursor();
    // The search key is copied into a fresh cursor key buffer together with the number of fields
    // to compare. DoBeforeScroll and CursorPosChanged run first, as for any move. A hit shows the
    // found record.
    cursor.KeyBuffer = cursor.AllocKeyBuffer();
    std::memcpy(cursor.KeyBuffer.get(), KeyBuffer(kKey), static_cast<std::size_t>(cursor.RecordBufferSize));
    cursor.KeyFieldCount = KeyFieldsOf(keys_[kKey]);
    CursorPosChanged();
    if (!cursor.GotoKey(nearest)) {
        // Every record lies before the key: the nearest place is the end.
        if (nearest) Last();
        return false;
    }
    ShowCursorRecord();
    return true;
}

bool TQORTable::GotoKey() {
    return SearchKey(false);
}

void TQORTable::GotoNearest() {
    SearchKey(true);
}

bool TQORTable::FindKey(const std::vector<TVariant>& keyValues) {
    CheckBrowseMode();
    // Fills the search key without entering SetKey state, then searches for an exact match;
    // FindNearest does the same but moves to the nearest record.
    FillKey(kKey, keyValues);
    return GotoKey();
}

void TQORTable::FindNearest(const std::vector<TVariant>& keyValues) {
    CheckBrowseMode();
    FillKey(kKey, keyValues);
    GotoNearest();
}

bool TQORTable::SetCursorRange() {
    const auto size = static_cast<std::size_t>(Cursor()->RecordBufferSize);
    // Applies the edited bounds only when either differs from its applied copy in state or buffer
    // bytes, and reports whether it did. After SetRange({10},{20}), the first call copies both
    // bounds and returns true; a second call with unchanged bounds returns false and changes
    // nothing.
    const auto same = [&](TKeyRole edited, TKeyRole applied) {
        const TKeyState& a = keys_[edited];
        const TKeyState& b = keys_[applied];
        return a.Modified == b.Modified && a.Exclusive == b.Exclusive && a.FieldCount == b.FieldCount &&
               std::memcmp(KeyBuffer(edited), KeyBuffer(applied), size) == 0;
    };
    if (same(kRangeStart, kAppliedRangeStart) && same(kRangeEnd, kAppliedRangeEnd)) return false;
    for (const auto& [edited, applied] :
         {std::pair{kRangeStart, kAppliedRangeStart}, std::pair{kRangeEnd, kAppliedRangeEnd}}) {
        std::memcpy(KeyBuffer(applied), KeyBuffer(edited), size);
        keys_[applied] = keys_[edited];
    }
    const TKeyState& start = keys_[kAppliedRangeStart];
    const TKeyState& end = keys_[kAppliedRangeEnd];
    Cursor()->SetRange(start.Modified ? KeyBuffer(kAppliedRangeStart) : nullptr, KeyFieldsOf(start),
                       start.Exclusive, end.Modified ? KeyBuffer(kAppliedRangeEnd) : nullptr,
                       KeyFieldsOf(end), end.Exclusive);
    return true;
}

void TQORTable::ResetRanges() {
    // Clears edited and applied bounds alike, so the next SetCursorRange sees them as equal and
    // returns false until a bound is set again.
    for (TKeyRole role : {kRangeStart, kRangeEnd, kAppliedRangeStart, kAppliedRangeEnd})
        ClearKeyBuffer(role);
}

void TQORTable::FirstUnderReadLock() {
    TQORLocalCursor& cursor = *Cursor();
    // Moving to the first record goes ahead even when the read lock could not be had within the
    // component-read attempts; the lock is released only when it was taken, whether First succeeds
    // or throws.
    const bool locked = cursor.LockTable(QOR_LOCK_READ, QORLockAttempts::kComponentRead.attempts, false,
                                         QORLockAttempts::kComponentRead.waitMilliseconds);
    {
        TQORUndoGuard unlock([&] {
            if (locked) cursor.UnlockTable(QOR_LOCK_READ, false);
        });
        First();
    }
    if (locked) cursor.UnlockTable(QOR_LOCK_READ, false);
}

void TQORTable::ApplyRange() {
    CheckBrowseMode();
    // Refetches from the first record only when the range actually changed.
    if (SetCursorRange()) FirstUnderReadLock();
}

void TQORTable::CancelRange() {
    CheckBrowseMode();
    // The cursor's range is cancelled directly, since SetCursorRange would see the cleared bounds
    // as unchanged.
    ResetRanges();
    Cursor()->CancelRange();
    First();
}

void TQORTable::SetRange(const std::vector<TVariant>& startValues, const std::vector<TVariant>& endValues) {
    CheckBrowseMode();
    FillKey(kRangeStart, startValues);
    FillKey(kRangeEnd, endValues);
    ApplyRange();
}

// ---------------------------------------------------------------- master and detail

void TQORTable::SetMasterSource(TDataSource* source) {
    // Follows the chain of masters through tables' MasterSource links and refuses a source whose
    // chain reaches this table. With C.MasterSource = B and B.MasterSource = A, setting C's source
    // on A walks C, B, A and throws. The walk ends at a dataset that is not a table or has no
    // master.
    for (TDataSet* dataSet = source ? source->DataSet() : nullptr; dataSet;) {
        if (dataSet == this) throw QORComponentError(QORMainTexts::kCircularDataLinks, this);
        const auto* table = dynamic_cast<const TQORTable*>(dataSet);
        dataSet = table && table->MasterSource() ? table->MasterSource()->DataSet() : nullptr;
    }
    masterLink_.SetDataSource(source);
}

void TQORTable::SetMasterFields(const std::string& fieldNames) {
    masterLink_.SetFieldNames(fieldNames);
}

bool TQORTable::FollowsMaster() const {
    // A link without fields does not restrict the table, even when it is active.
    return masterLink_.Active() && !masterLink_.Fields().empty();
}

void TQORTable::FillMasterRange() {
    std::vector<TVariant> values;
    for (const TField* field : masterLink_.Fields())
        values.push_back(field->Value());
    // Both bounds get the same master values, so the range spans the records whose leading index
    // fields match them.
    FillKey(kRangeStart, values);
    FillKey(kRangeEnd, values);
}

void TQORTable::MasterChanged() {
    // Ignored while closed. Otherwise browse mode is checked, and records are refetched only when
    // the new master values changed the range.
    if (!Active() || !FollowsMaster()) return;
    CheckBrowseMode();
    FillMasterRange();
    if (SetCursorRange()) FirstUnderReadLock();
}

void TQORTable::MasterDisabled() {
    // Turning the master link off removes the range, which also moves to the first record.
    if (Active()) CancelRange();
}

// ---------------------------------------------------------------- table-level operations

void TQORTable::DeleteTable() {
    // Closes the table itself, then deletes through an exclusive, unopened cursor; the definitions
    // are marked stale afterwards.
    Close();
    CheckTableName();
    TPrivateCursor cursor(*this, true, false);
    CheckNoTransaction(20183, "DeleteTable");
    cursor->DeleteTable();
    FieldDefs().SetUpdated(false);
    IndexDefs().SetUpdated(false);
}

void TQORTable::EmptyTable() {
    // Unlike DeleteTable, this needs the table closed instead of closing it, and it has no
    // transaction check.
    CheckInactive();
    CheckTableName();
    TPrivateCursor cursor(*this, true, false);
    cursor->EmptyTable();
}

void TQORTable::RenameTable(const std::string& newName) {
    CheckInactive();
    CheckTableName();
    TPrivateCursor cursor(*this, true, false);
    CheckNoTransaction(20181, "RenameTable");
    cursor->RenameTable(newName);
    // The component follows the stored table to its new name only after the engine rename has
    // succeeded.
    tableName_ = newName;
}

void TQORTable::DeleteIndex(const std::string& name) {
    // On an open table, the index is dropped through the live cursor and the view is refreshed; on
    // a closed one, an exclusive, opened private cursor does the work.
    if (Active()) {
        CheckBrowseMode();
        CheckNoTransaction(20177, "DeleteIndex");
        TQORLocalCursor& cursor = *Cursor();
        cursor.DeleteIndex(name);
        IndexDefs().SetUpdated(false);
        // The cursor falls back to storage order when its index went.
        UpdateIndexFields();
        UpdateCursorPos();
        Resync({});
        return;
    }
    CheckTableName();
    TPrivateCursor cursor(*this, true, true);
    CheckNoTransaction(20177, "DeleteIndex");
    cursor->DeleteIndex(name);
    IndexDefs().SetUpdated(false);
}

void TQORTable::RenameField(const std::string& oldName, const std::string& newName) {
    // Needs an exclusive, opened cursor; both definition lists are marked stale, since index
    // definitions can name the field.
    CheckInactive();
    CheckTableName();
    TPrivateCursor cursor(*this, true, true);
    CheckNoTransaction(20179, "RenameField");
    cursor->RenameField(oldName, newName);
    FieldDefs().SetUpdated(false);
    IndexDefs().SetUpdated(false);
}

void TQORTable::RepairTable() {
    CheckInactive();
    CheckTableName();
    TDatabaseHold hold(*this, kTableOperation);
    TQORLocalSession& session = *Database()->Handle();
    const bool repairMode = session.GetRepairMode();
    // Opens an exclusive cursor and drops it at once while the session is in repair mode; the
    // earlier mode comes back whether the open succeeds or throws.
    session.SetRepairMode(true);
    {
        TQORUndoGuard restore([&] { session.SetRepairMode(repairMode); });
        MakeCursor(true, true);
    }
    session.SetRepairMode(repairMode);
}

std::int64_t TQORTable::GetLastAutoIncValue(const std::string& fieldName) {
    const auto lastValue = [&](TQORLocalCursor& cursor) {
        // An unknown field name is refused with field-not-found. The open cursor is used when
        // there is one, else a non-exclusive private cursor.
        const std::int32_t fieldNo = cursor.FieldDefs.IndexOfName(fieldName);
        if (fieldNo < 0)
            throw QORComponentError(QORFormatText(QORDataSetTexts::kFieldNotFound, {fieldName}), this);
        return cursor.GetLastAutoIncValue(fieldNo);
    };
    if (TQORLocalCursor* cursor = Cursor()) return lastValue(*cursor);
    CheckTableName();
    TPrivateCursor cursor(*this, false, true);
    return lastValue(*cursor);
}

void TQORTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                         const std::string& descFields, const std::string& caseInsFields) {
    // An empty name or an empty field list is refused before any cursor is made.
    if (name.empty()) throw EQORException(20046, name);
    if (fields.empty()) throw EQORException(20047, fields);
    TQORAdvIndexDef def;
    def.Name = name;
    def.Fields = fields;
    def.DescFields = descFields;
    def.CaseInsFields = caseInsFields;
    def.Options = options;
    const auto add = [&](TQORLocalCursor& cursor) {
        CheckNoTransaction(20175, "AddIndex");
        const std::unique_ptr<TQORIndexDef> index = AdvIndexToEngine(def, FieldDefs());
        // The index is added under an exclusive table lock. When the lock cannot be had within the
        // open-exclusive attempts, an error naming the table is raised; a lock that was taken is
        // released whether AddIndex succeeds or throws.
        if (!cursor.LockTable(QOR_LOCK_EXCLUSIVE, QORLockAttempts::kOpenExclusive.attempts, false,
                              QORLockAttempts::kOpenExclusive.waitMilliseconds))
            throw EQORException(20228, tableName_);
        {
            TQORUndoGuard unlock([&] { cursor.UnlockTable(QOR_LOCK_EXCLUSIVE, false); });
            cursor.AddIndex(*index);
        }
        cursor.UnlockTable(QOR_LOCK_EXCLUSIVE, false);
        IndexDefs().SetUpdated(false);
    };
    if (Active()) {
        CheckBrowseMode();
        add(*Cursor());
        return;
    }
    CheckTableName();
    TPrivateCursor cursor(*this, true, true);
    // On a closed table, field definitions are read first, because AdvIndexToEngine resolves the
    // index fields against FieldDefs.
    ReadFieldDefsFrom(*cursor);
    add(*cursor);
}

// ---------------------------------------------------------------- creating and replacing tables

std::string TQORTable::UnusedTableName(const std::string& prefix) {
    std::string name;
    // A name that is taken after all makes the rename that wants it fail cleanly.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Tries up to 100 random suffixes, for example "OLD_Orders_482913"; when every try is
        // taken, the last name is returned anyway.
        name = prefix + std::to_string(QORRandom(1000000));
        if (!Database()->TableExists(name)) break;
    }
    return name;
}

std::unique_ptr<TQORTable> TQORTable::Sibling(const std::string& tableName) const {
    // A new table with this one's name, session and database but another table name; used for copy
    // destinations and restructure steps.
    auto table = std::make_unique<TQORTable>();
    table->SetName(Name());
    table->SetSessionName(SessionName());
    table->SetDatabaseName(DatabaseName());
    table->SetTableName(tableName);
    return table;
}

void TQORTable::RenameStoredTable(const std::string& from, const std::string& to) {
    // Acts on a stored table by name through an exclusive, unopened cursor, leaving this
    // component's state untouched.
    const std::unique_ptr<TQORLocalCursor> cursor = NewCursor(*Database()->Handle(), from);
    cursor->Exclusive = true;
    cursor->RenameTable(to);
}

void TQORTable::DropStoredTable(const std::string& name) {
    const std::unique_ptr<TQORLocalCursor> cursor = NewCursor(*Database()->Handle(), name);
    cursor->Exclusive = true;
    cursor->DeleteTable();
}

void TQORTable::AddPersistentFieldDefs() {
    // Data fields declared on the component but missing from FieldDefs are appended, so their
    // columns are created too; fields of other kinds are skipped.
    for (const TField* field : Fields())
        if (field->FieldKind() == TFieldKind::Data && FieldDefs().IndexOf(field->FieldName()) < 0)
            FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
}

void TQORTable::CreateTable() {
    CheckInactive();
    CheckTableName();
    TDatabaseHold hold(*this, QOR_USE_CREATE_TABLE);
    AddPersistentFieldDefs();
    // Definitions are prepared before the transaction check, then the table is created, replacing
    // a stored table of that name.
    const TQORPreparedTable prepared =
        PrepareTableDefinitions(tableName_, false, FieldDefs(), IndexDefs(), AdvFieldDefs(), AdvIndexDefs());
    CheckNoTransaction(20182, "CreateTable");
    CreateReplacing(prepared);
    IndexDefs().SetUpdated(false);
}

void TQORTable::CreateReplacing(const TQORPreparedTable& prepared) {
    const auto create = [&] {
        MakeCursor(true, false)->CreateTable(prepared.FieldDefs, prepared.IndexDefs, prepared.ConstraintDefs);
    };
    if (!Database()->TableExists(tableName_)) {
        create();
        return;
    }
    // The table in place steps aside until its successor stands, and comes back when that cannot
    // be made. The new table is made under its own name, which its constraints' names take.
    const std::string aside = UnusedTableName("OLD_" + tableName_ + "_");
    RenameStoredTable(tableName_, aside);
    // Undo for a failure after the rename: a table made under the name is dropped, and the old one
    // takes its name back.
    TQORUndoGuard restore([&] {
        if (Database()->TableExists(tableName_)) DropStoredTable(tableName_);
        RenameStoredTable(aside, tableName_);
    });
    create();
    DropStoredTable(aside);
}

// ---------------------------------------------------------------- copying

TQORRecordCopy::TProgress TQORTable::ProgressOf(TQORTable& table, const TProgressEvent& event) {
    // Without an event, the callback is null. The lambda keeps references, so the table and the
    // event must outlive the copy.
    if (!event) return nullptr;
    return [&table, &event](int percent, bool& stop) { event(table, percent, stop); };
}

TQORCopyTableResult TQORTable::CopyTable(const TQORCopyTableOptions& options) {
    TQORCopyTableResult result;
    // Without CollectErrors, a failure propagates; with it, the message is appended to the
    // result's log and the partial result is returned.
    if (!options.CollectErrors) {
        CopyInto(options, result);
        return result;
    }
    if (const std::optional<std::string> error = QORErrorMessageOf([&] { CopyInto(options, result); }))
        result.ErrorLog += *error + "\n";
    return result;
}

void TQORTable::CheckNotCopyOntoItself(const TQORCopyTableOptions& options) {
    const std::string& file = options.DestDatabaseFile;
    // Same database when no file is given, when the file is "MEMORY" and this table is in memory,
    // or when the path names this database's file; a failed filesystem comparison counts as
    // different. Same database plus the same table name, ignoring case, is refused.
    bool sameDatabase = file.empty();
    if (TQORCaseMapping::SameText(file, "MEMORY")) {
        sameDatabase = InMemory();
    } else if (!file.empty() && !InMemory()) {
        std::error_code ignored;
        sameDatabase = std::filesystem::equivalent(file, Database()->GetDatabaseFileName(), ignored);
    }
    if (sameDatabase && TQORCaseMapping::SameText(options.DestTableName, tableName_))
        throw EQORException(30447, DatabaseName(), tableName_);
}

void TQORTable::CopyInto(const TQORCopyTableOptions& options, TQORCopyTableResult& result) {
    CheckTableName();
    TDatabaseHold hold(*this, kTableOperation);
    CheckNotCopyOntoItself(options);
    // Opened afresh, so that the definition lists are the table's own.
    const bool wasOpen = Active();
    if (wasOpen) CheckBrowseMode();
    const TBookmark bookmark = wasOpen ? GetBookmark() : TBookmark{};
    // restore leaves the table closed if it was closed, or else returns it to its old bookmark, or
    // to the first record. The guard covers failures, and restore is called again at the end on
    // success.
    const auto restore = [&] {
        if (!wasOpen)
            Close();
        else if (!bookmark.empty() && BookmarkValid(bookmark))
            GotoBookmark(bookmark);
        else
            First();
    };
    Close();
    Open();
    TQORUndoGuard restoreOnFailure(restore);
    // Each field definition must have a field component, since columns are matched through the
    // fields; the first one without raises an error.
    for (int i = 0; i < FieldDefs().Count(); ++i)
        if (!FindField(FieldDefs()[i].Name())) throw EQORException(20297, tableName_, FieldDefs()[i].Name());

    // The destination database: this one, the in-memory one, or a file opened for the copy.
    std::unique_ptr<TQORDatabase> file;
    std::string destinationName = DatabaseName();
    if (TQORCaseMapping::SameText(options.DestDatabaseFile, "MEMORY")) {
        destinationName = "MEMORY";
    } else if (!options.DestDatabaseFile.empty()) {
        // A file destination gets a temporary database component with a random name in this
        // session; the unique_ptr frees it when CopyInto returns.
        file = std::make_unique<TQORDatabase>();
        file->SetSessionName(SessionName());
        file->SetDatabaseName("TempDb" + std::to_string(QORRandom(1000000)));
        file->SetDatabaseFileName(options.DestDatabaseFile);
        file->Password = options.Password;
        // A copy asks nobody anything: the file opens as it is.
        file->SilentMode = true;
        file->Open();
        destinationName = file->GetDatabaseName();
    }
    if (BeforeCopy) BeforeCopy(*this);
    {
        // The destination is destroyed, and so closed, at the end of this block: before AfterCopy
        // and restore, and before the file database is freed.
        const std::unique_ptr<TQORTable> destination = CreateCopyDestination(options, destinationName);
        TQORRecordCopy copy(tableName_, options.CollectErrors, result);
        copy.SetProgress(ProgressOf(*this, OnCopyProgress), options.ProgressFrom, options.ProgressTo);
        TQORLocalCursor& source = *Cursor();
        copy.Copy(source, *destination->Cursor(),
                  copy.MatchByName(*this, source.FieldDefs, destination->Cursor()->FieldDefs));
    }
    if (AfterCopy) AfterCopy(*this);
    restore();
}

std::unique_ptr<TQORTable> TQORTable::CreateCopyDestination(const TQORCopyTableOptions& options,
                                                            const std::string& destinationName) {
    // An existing destination is refused unless Overwrite is set, with separate errors for
    // in-memory and file databases. A create failure is raised again with the destination's names
    // and the original message.
    std::unique_ptr<TQORTable> destination = Sibling(options.DestTableName);
    destination->SetDatabaseName(destinationName);
    if (!options.Overwrite && destination->Exists()) {
        if (destination->InMemory()) throw EQORException(10515, destinationName, options.DestTableName);
        throw EQORException(30448, destinationName, options.DestTableName);
    }
    destination->AdvFieldDefs() = RestructureFieldDefs();
    if (options.CopyIndexes) destination->AdvIndexDefs().Assign(RestructureIndexDefs(), true);
    if (const std::optional<std::string> error = QORErrorMessageOf([&] { destination->CreateTable(); }))
        throw EQORException(30450, destinationName, options.DestTableName, *error);
    destination->Open();
    return destination;
}

// ---------------------------------------------------------------- importing

void TQORTable::ImportTable(TDataSet& source, std::string& errorLog, const TIndexDefs* indexDefs) {
    // Filtering is turned off and the table closed, because the import recreates it. A closed
    // source is opened for the import and closed again.
    SetFiltered(false);
    Close();
    if (BeforeImport) BeforeImport(*this);
    const bool sourceWasOpen = source.Active();
    if (!sourceWasOpen) source.Open();
    const auto note = [&](const char* what) {
        return [&errorLog, what](const std::string& message) {
            errorLog += std::string("Error importing table. ") + what + message + "\n";
        };
    };
    // Every failure is in the log: the first one ends the import.
    QORErrorMessageOf([&] {
        QORNoteErrorMessage(
            [&] {
                TakeDefinitionsOf(source, indexDefs, errorLog);
                CreateTable();
            },
            note("Cannot create table due to error: "));
        QORNoteErrorMessage(
            [&] {
                Open();
                ImportRecords(source, errorLog);
            },
            note("Cannot copy data due to error: "));
    });
    if (!sourceWasOpen) source.Close();
    if (AfterImport) AfterImport(*this);
}

void TQORTable::TakeDefinitionsOf(TDataSet& source, const TIndexDefs* indexDefs, std::string& errorLog) {
    // An engine dataset hands over its advanced field and index definitions. Any other dataset
    // gives plain field definitions with precision, and indexDefs, when given, supply the indexes.
    if (auto* engineSource = dynamic_cast<TQORDataSet*>(&source)) {
        AdvFieldDefs() = engineSource->AdvFieldDefs();
        AdvIndexDefs().Assign(engineSource->AdvIndexDefs(), true);
        IndexDefs().Clear();
        return;
    }
    AdvFieldDefs().Clear();
    AdvIndexDefs().Clear();
    FieldDefs().Clear();
    for (int i = 0; i < source.FieldDefs().Count(); ++i) {
        const TFieldDef& def = source.FieldDefs()[i];
        FieldDefs().Add(def.Name(), def.DataType(), def.Size(), def.Required()).SetPrecision(def.Precision());
    }
    IndexDefs().Clear();
    if (!indexDefs) return;
    bool primaryNamed = false;
    for (int i = 0; i < indexDefs->Count(); ++i) {
        const TIndexDef& def = (*indexDefs)[i];
        // An index without field names is skipped with a note. Only the first unnamed index
        // becomes idxPrimaryKey; later unnamed ones keep their empty name.
        if (QORSplitFieldNames(def.Fields()).empty()) {
            errorLog +=
                "Cannot import index '" + def.Name() + "'. Index type is not supported, index skipped\n";
            continue;
        }
        std::string name = def.Name();
        if (name.empty() && !primaryNamed) {
            name = "idxPrimaryKey";
            primaryNamed = true;
        }
        TIndexDef& added = IndexDefs().Add(name, def.Fields(), def.Options());
        added.SetDescFields(def.DescFields());
        added.SetCaseInsFields(def.CaseInsFields());
    }
}

void TQORTable::ImportRecords(TDataSet& source, std::string& errorLog) {
    TQORCopyTableResult result;
    const auto* sourceTable = dynamic_cast<const TQORTable*>(&source);
    // The copy is named after the source's table name, or the component name for other datasets,
    // and always collects errors.
    TQORRecordCopy copy(sourceTable ? sourceTable->TableName() : source.Name(), true, result);
    copy.SetProgress(ProgressOf(*this, OnImportProgress), 0, 100);
    auto* engineSource = dynamic_cast<TQORDataSet*>(&source);
    if (engineSource && engineSource->Cursor()) {
        // Read through its cursor, the source comes back to its record afterwards.
        source.CheckBrowseMode();
        const TBookmark bookmark = source.GetBookmark();
        const auto restore = [&] {
            if (!bookmark.empty() && source.BookmarkValid(bookmark))
                source.GotoBookmark(bookmark);
            else
                source.First();
        };
        TQORUndoGuard restoreOnFailure(restore);
        TQORLocalCursor& cursor = *engineSource->Cursor();
        const TQORFieldDefs& shown =
            cursor.ProjectedFieldDefs.Count() ? cursor.ProjectedFieldDefs : cursor.FieldDefs;
        copy.Copy(cursor, *Cursor(), copy.MatchByName(source, shown, Cursor()->FieldDefs));
        restore();
    } else {
        std::vector<TQORColumnPair> columns;
        // Each non-calculated source field goes to this table's field of the same name, ignoring
        // case. Source fields ID, Name and a calculated Calc, onto a table with NAME and ID, give
        // the pairs (0,1) and (1,0).
        for (std::size_t i = 0; i < source.Fields().size(); ++i) {
            const TField& field = *source.Fields()[i];
            const auto target = std::find_if(Fields().begin(), Fields().end(), [&](const TField* own) {
                return TQORCaseMapping::SameText(own->FieldName(), field.FieldName());
            });
            if (!field.Calculated() && target != Fields().end())
                columns.push_back(
                    {static_cast<std::int32_t>(i), static_cast<std::int32_t>(target - Fields().begin())});
        }
        copy.Copy(source, *this, columns);
    }
    errorLog += result.ErrorLog;
    First();
}

// ---------------------------------------------------------------- restructuring

bool TQORTable::RestructureTable(std::string& errorLog) {
    // The wanted definitions are taken before the stored table is moved aside. Returns true when
    // the rebuild succeeded, otherwise rolls back and returns false, with the errors in errorLog.
    CheckInactive();
    CheckTableName();
    TDatabaseHold hold(*this, kTableOperation);
    CheckNoTransaction(20180, "RestructureTable");
    const TQORAdvFieldDefs wanted = RestructureFieldDefs();
    const TQORAdvIndexDefs wantedIndexes = RestructureIndexDefs();
    const std::string aside = UnusedTableName("OLD_" + tableName_ + "_");
    RenameStoredTable(tableName_, aside);
    if (!QORErrorMessageOf([&] { RestructureFrom(aside, wanted, wantedIndexes, errorLog); })) return true;
    // Whatever step failed, the table is given back as it was.
    const auto note = [&](const std::string& message) { errorLog += message + "\n"; };
    // A failure of the rollback itself is only logged.
    QORErrorMessageOf([&] {
        QORNoteErrorMessage(
            [&] {
                if (Database()->TableExists(tableName_)) DropStoredTable(tableName_);
                RenameStoredTable(aside, tableName_);
            },
            note);
    });
    return false;
}

std::vector<TQORColumnPair> TQORTable::RestructureColumns(TQORTable& old, const TQORAdvFieldDefs& wanted,
                                                          TQORTable& created) {
    // An old column goes first to the wanted column with the same ObjectID, when that ID is not
    // -1; a renamed Price with ObjectID 4 still reaches ID 4. Targets beyond the created cursor's
    // column count are dropped.
    std::vector<TQORColumnPair> columns;
    const TQORAdvFieldDefs& fields = old.AdvFieldDefs();
    const std::int32_t createdCount = created.Cursor()->FieldDefs.Count();
    for (int i = 0; i < fields.Count(); ++i) {
        const TQORAdvFieldDef& field = fields.Items(i);
        int target = -1;
        for (int j = 0; j < wanted.Count() && target < 0; ++j)
            if (field.ObjectID != -1 && wanted.Items(j).ObjectID == field.ObjectID) target = j;
        // A column that is not carried over gives its values to a new column of its name, never to
        // one that carries another column's values.
        for (int j = 0; j < wanted.Count() && target < 0; ++j)
            if (wanted.Items(j).ObjectID == -1 && TQORCaseMapping::SameText(wanted.Items(j).Name, field.Name))
                target = j;
        if (target >= 0 && target < createdCount) columns.push_back({i, target});
    }
    return columns;
}

void TQORTable::RestructureFrom(const std::string& oldName, const TQORAdvFieldDefs& wanted,
                                const TQORAdvIndexDefs& wantedIndexes, std::string& errorLog) {
    // Three steps, each noting its failure with a prefix: create the new table, copy records from
    // the old one, drop the old one. Progress runs from 0 to 99, and created is closed after the
    // copy.
    const auto note = [&errorLog](const char* what) {
        return [&errorLog, what](const std::string& message) {
            errorLog += std::string("Error restructuring table. ") + what + message + "\n";
        };
    };
    const std::unique_ptr<TQORTable> created = Sibling(tableName_);
    created->AdvFieldDefs() = wanted;
    created->AdvIndexDefs().Assign(wantedIndexes, false);
    QORNoteErrorMessage([&] { created->CreateTable(); }, note("Cannot create table due to error: "));
    QORNoteErrorMessage(
        [&] {
            const std::unique_ptr<TQORTable> old = Sibling(oldName);
            old->Open();
            created->Open();
            if (BeforeRestructure) BeforeRestructure(*this);
            TQORCopyTableResult result;
            TQORRecordCopy copy(tableName_, false, result);
            copy.SetProgress(ProgressOf(*this, OnRestructureProgress), 0, 99);
            copy.Copy(*old->Cursor(), *created->Cursor(), RestructureColumns(*old, wanted, *created));
            if (AfterRestructure) AfterRestructure(*this);
            created->Close();
        },
        note("Cannot copy data due to error: "));
    QORNoteErrorMessage([&] { DropStoredTable(oldName); }, note("Cannot delete table due to error: "));
}
