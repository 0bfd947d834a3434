#include "components/QORTable.h"

#include <algorithm>
#include <cstring>

#include "components/QORDatabase.h"
#include "components/QORMainTexts.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTableLockTypes.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORField.h"

namespace {
// The reason for which table-level operations hold the database.
constexpr TQORDatabaseUse kTableOperation = QOR_USE_CREATE_TABLE;
} // namespace

// Holds the table's database for a reason while it lives, unless the reason was held already.
class TQORTable::TDatabaseHold {
public:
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
    TDatabaseHold hold_;
    std::unique_ptr<TQORLocalCursor> cursor_;
};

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
    CheckInactive();
    if (tableName == tableName_) return;
    tableName_ = tableName;
    FieldDefs().SetUpdated(false);
    indexDefs_.SetUpdated(false);
}

void TQORTable::SetExclusive(bool exclusive) {
    CheckInactive();
    exclusive_ = exclusive;
}

bool TQORTable::Exists() {
    try {
        TDatabaseHold hold(*this, kTableOperation);
        return Database()->TableExists(tableName_);
    } catch (...) {
        return false;
    }
}

void TQORTable::CheckTableName() const {
    const bool blank =
        std::all_of(tableName_.begin(), tableName_.end(), [](unsigned char c) { return c <= ' '; });
    if (blank) throw QORComponentError(QORMainTexts::kMissingTableName, this);
}

void TQORTable::CheckNoTransaction(int code, const char* operation) const {
    if (Database()->Handle()->InTransaction)
        throw EQORException(code, QORErrorTexts::kCannotPerformSOperationOn, operation);
}

// ---------------------------------------------------------------- cursors and indexes

std::unique_ptr<TQORLocalCursor> TQORTable::NewCursor(TQORLocalSession& session,
                                                      const std::string& tableName) {
    return std::make_unique<TQORLocalCursor>(session, tableName);
}

std::unique_ptr<TQORLocalCursor> TQORTable::MakeCursor(bool exclusive, bool open) {
    auto cursor = NewCursor(*Database()->Handle(), tableName_);
    cursor->Exclusive = exclusive;
    if (open) cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
}

std::unique_ptr<TQORLocalCursor> TQORTable::CreateCursor() {
    CheckTableName();
    std::unique_ptr<TQORLocalCursor> cursor = MakeCursor(exclusive_, true);
    if (Database()->ReadOnly) SetReadOnly(true);
    ReadIndexDefs(*cursor);
    SelectIndex(*cursor);
    return cursor;
}

void TQORTable::ReadIndexDefs(TQORLocalCursor& cursor) {
    indexDefs_.Clear();
    const TQORIndexDefs& defs = cursor.GetIndexDefs();
    for (std::int32_t i = 0; i < defs.Count(); ++i) {
        const TQORIndexDef& def = defs.Index(i);
        std::string fields, descending, caseInsensitive;
        const auto append = [](std::string& list, const std::string& name) {
            list += (list.empty() ? "" : ";") + name;
        };
        for (const TQORIndexColumn& column : def.Columns) {
            append(fields, column.FieldName);
            if (column.Descending) append(descending, column.FieldName);
            if (column.CaseInsensitive) append(caseInsensitive, column.FieldName);
        }
        TIndexDef& added =
            indexDefs_.Add(def.Name, fields, (def.Unique ? ixUnique : 0u) | (def.Primary ? ixPrimary : 0u));
        added.SetDescFields(descending);
        added.SetCaseInsFields(caseInsensitive);
    }
    indexDefs_.SetUpdated(true);
}

void TQORTable::UpdateIndexDefs() {
    if (indexDefs_.Updated()) return;
    if (TQORLocalCursor* cursor = Cursor()) {
        ReadIndexDefs(*cursor);
        return;
    }
    CheckTableName();
    TDatabaseHold hold(*this, QOR_USE_INDEX_DEFS);
    ReadIndexDefs(*MakeCursor(false, true));
}

void TQORTable::SelectIndex(TQORLocalCursor& cursor) {
    std::string name;
    if (!indexName_.empty()) {
        name = indexDefs_.Find(indexName_).Name();
    } else if (!indexFieldNames_.empty()) {
        const TIndexDef* def = indexDefs_.FindIndexForFields(indexFieldNames_);
        if (!def)
            throw QORComponentError(QORFormatText(QORDataSetTexts::kIndexNotFound, {indexFieldNames_}), this);
        name = def->Name();
    }
    cursor.SetIndexName(name);
}

void TQORTable::SetIndexName(const std::string& indexName) {
    const bool changed = indexName != indexName_ || !indexFieldNames_.empty();
    indexName_ = indexName;
    indexFieldNames_.clear();
    if (changed && Active()) SwitchIndex();
}

void TQORTable::SetIndexFieldNames(const std::string& fieldNames) {
    const bool changed = fieldNames != indexFieldNames_ || !indexName_.empty();
    indexFieldNames_ = fieldNames;
    indexName_.clear();
    if (changed && Active()) SwitchIndex();
}

void TQORTable::SwitchIndex() {
    CheckBrowseMode();
    TQORLocalCursor& cursor = *Cursor();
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
    const std::vector<TField*> fields = IndexFields();
    const std::vector<TField*>& master = masterLink_.Fields();
    TTempState state(*this, TDataSetState::Insert);
    for (std::size_t i = 0; i < fields.size() && i < master.size(); ++i)
        fields[i]->SetValue(master[i]->Value());
}

// ---------------------------------------------------------------- keys and ranges

std::vector<TField*> TQORTable::IndexFields() const {
    std::vector<TField*> fields;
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
    return state.FieldCount > 0 ? std::min(state.FieldCount, all) : all;
}

TQORTable::TKeyState& TQORTable::EditedKey() {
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
    EditedKey().FieldCount = std::max(0, count);
}

void TQORTable::ClearKeyBuffer(TKeyRole role) {
    Cursor()->InitRecordBuffer(KeyBuffer(role), false);
    keys_[role] = {};
}

void TQORTable::EditKeyBuffer(TKeyRole role, bool clear) {
    CheckBrowseMode();
    const auto size = static_cast<std::size_t>(Cursor()->RecordBufferSize);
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
    if (State() == TDataSetState::SetKey) keys_[writtenKey_].Modified = true;
}

void TQORTable::Post() {
    // A key edited in set-key state stays as it is, modified mark included.
    if (State() == TDataSetState::SetKey) UpdateRecord();
    TQORDataSet::Post();
}

void TQORTable::Cancel() {
    if (State() == TDataSetState::SetKey) {
        std::memcpy(KeyBuffer(editedKey_), KeyBuffer(kSavedKey),
                    static_cast<std::size_t>(Cursor()->RecordBufferSize));
        keys_[editedKey_] = keys_[kSavedKey];
    }
    TQORDataSet::Cancel();
}

void TQORTable::FillKey(TKeyRole role, const std::vector<TVariant>& values) {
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
    keys_[role].FieldCount = static_cast<int>(count);
    keys_[role].Modified = true;
}

bool TQORTable::SearchKey(bool nearest) {
    CheckBrowseMode();
    DoBeforeScroll();
    TQORLocalCursor& cursor = *Cursor();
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
    const auto same = [&](TKeyRole edited, TKeyRole applied) {
        const TKeyState& a = keys_[edited];
        const TKeyState& b = keys_[applied];
        return a.Modified == b.Modified && a.Exclusive == b.Exclusive && a.FieldCount == b.FieldCount &&
               std::memcmp(KeyBuffer(edited), KeyBuffer(applied), size) == 0;
    };
    if (same(kRangeStart, kAppliedRangeStart) && same(kRangeEnd, kAppliedRangeEnd)) return false;
    for (const auto [edited, applied] :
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
    for (TKeyRole role : {kRangeStart, kRangeEnd, kAppliedRangeStart, kAppliedRangeEnd})
        ClearKeyBuffer(role);
}

void TQORTable::FirstUnderReadLock() {
    TQORLocalCursor& cursor = *Cursor();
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
    if (SetCursorRange()) FirstUnderReadLock();
}

void TQORTable::CancelRange() {
    CheckBrowseMode();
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
    return masterLink_.Active() && !masterLink_.Fields().empty();
}

void TQORTable::FillMasterRange() {
    std::vector<TVariant> values;
    for (const TField* field : masterLink_.Fields())
        values.push_back(field->Value());
    FillKey(kRangeStart, values);
    FillKey(kRangeEnd, values);
}

void TQORTable::MasterChanged() {
    if (!Active() || !FollowsMaster()) return;
    CheckBrowseMode();
    FillMasterRange();
    if (SetCursorRange()) FirstUnderReadLock();
}

void TQORTable::MasterDisabled() {
    if (Active()) CancelRange();
}

// ---------------------------------------------------------------- table-level operations

void TQORTable::DeleteTable() {
    Close();
    CheckTableName();
    TPrivateCursor cursor(*this, true, false);
    CheckNoTransaction(20183, "DeleteTable");
    cursor->DeleteTable();
    FieldDefs().SetUpdated(false);
    indexDefs_.SetUpdated(false);
}

void TQORTable::EmptyTable() {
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
    tableName_ = newName;
}

void TQORTable::DeleteIndex(const std::string& name) {
    if (Active()) {
        CheckBrowseMode();
        CheckNoTransaction(20177, "DeleteIndex");
        TQORLocalCursor& cursor = *Cursor();
        cursor.DeleteIndex(name);
        indexDefs_.SetUpdated(false);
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
    indexDefs_.SetUpdated(false);
}

void TQORTable::RenameField(const std::string& oldName, const std::string& newName) {
    CheckInactive();
    CheckTableName();
    TPrivateCursor cursor(*this, true, true);
    CheckNoTransaction(20179, "RenameField");
    cursor->RenameField(oldName, newName);
    FieldDefs().SetUpdated(false);
    indexDefs_.SetUpdated(false);
}

void TQORTable::RepairTable() {
    CheckInactive();
    CheckTableName();
    TDatabaseHold hold(*this, kTableOperation);
    TQORLocalSession& session = *Database()->Handle();
    const bool repairMode = session.GetRepairMode();
    session.SetRepairMode(true);
    {
        TQORUndoGuard restore([&] { session.SetRepairMode(repairMode); });
        MakeCursor(true, true);
    }
    session.SetRepairMode(repairMode);
}

std::int64_t TQORTable::GetLastAutoIncValue(const std::string& fieldName) {
    const auto lastValue = [&](TQORLocalCursor& cursor) {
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
