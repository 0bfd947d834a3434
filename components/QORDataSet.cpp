/*
 * Connects the framework's TDataSet to an engine cursor. Opening takes a database use and gets a
 * cursor, either owned or borrowed. Each record buffer holds the cursor's record, then a trailer
 * of record ID and bookmark flag, then the calculated fields. Most cursor work lends a framework
 * buffer to the cursor for one call. Exceptions from the filter handler are caught inside the
 * cursor callback and kept in filterError_. They are rethrown once the cursor operation returns.
 * Calls that only read positions save the cursor position and restore it afterwards.
 */
#include "components/QORDataSet.h"

#include <algorithm>
#include <cstring>

#include "components/QORBLOBStream.h"
#include "components/QORCursorBufferLoan.h"
#include "components/QORDatabase.h"
#include "components/QORDefinitionConversions.h"
#include "components/QOREngineError.h"
#include "components/QOREngineValue.h"
#include "components/QORMainTexts.h"
#include "components/QORNativeFieldData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/dataset/QORApplicationErrors.h"
#include "platform/dataset/QORField.h"
#include "platform/os/QORCaseMapping.h"

namespace {
// The trailer behind the record: 6 bytes of record ID and the bookmark-flag byte.
constexpr int kTrailerSize = TQORRecordID::kSize + 1;

// Every mode other than Next and Prior reads the current record.
TQORGetRecordMode CursorMode(TGetMode mode) {
    switch (mode) {
    case TGetMode::Next:
        return grmNext;
    case TGetMode::Prior:
        return grmPrior;
    default:
        return grmCurrent;
    }
}

bool IsEditState(TDataSetState state) {
    return state == TDataSetState::Edit || state == TDataSetState::Insert;
}
} // namespace

TQORDataSet::TQORDataSet(TComponent* owner) : TDataSet(owner) {}

// Close runs while the cursor still exists, since record buffers are freed through cursor_.
TQORDataSet::~TQORDataSet() {
    try {
        Close();
    } catch (...) {
        // Nothing can take an error while the component goes away.
    }
    FreeCursor();
}

// ---------------------------------------------------------------- properties

void TQORDataSet::SetDatabaseName(const std::string& name) {
    // The name can change only while the dataset is closed.
    CheckInactive();
    databaseName_ = name;
}

bool TQORDataSet::InMemory() const {
    // Compared without regard to case, so "memory" also names the in-memory database.
    return TQORCaseMapping::SameText(databaseName_, "MEMORY");
}

void TQORDataSet::SetInMemory(bool inMemory) {
    // False leaves the name as it is; leaving memory takes a new DatabaseName.
    if (inMemory) SetDatabaseName("MEMORY");
}

// ---------------------------------------------------------------- database and cursor

TQORLocalCursor& TQORDataSet::RequireCursor(int code) const {
    if (!cursor_) throw EQORException(code, QORErrorTexts::kNilPointerOccured);
    return *cursor_;
}

void TQORDataSet::UseDatabase(TQORDatabaseUse reason, bool on) {
    // uses_ holds one bit per reason. The database is acquired when the first bit is set and
    // released when the last bit clears. Turning on a reason that is already on changes nothing.
    const unsigned bit = 1u << reason;
    if (on) {
        if (uses_ & bit) return;
        if (uses_ == 0) database_ = &QORAcquireDatabase(*this);
        uses_ |= bit;
        return;
    }
    if (!(uses_ & bit)) return;
    uses_ &= ~bit;
    if (uses_ != 0 || !database_) return;
    // database_ is cleared before the release, so the dataset no longer points at the database
    // whatever the release does.
    TQORDatabase* database = database_;
    database_ = nullptr;
    QORReleaseDatabase(*this, *database);
}

void TQORDataSet::FreeCursor() {
    // Only cursors created here are owned; a borrowed cursor is just forgotten.
    ownCursor_.reset();
    cursor_ = nullptr;
}

void TQORDataSet::SetForeignCursor(TQORLocalCursor* cursor) {
    // Any owned cursor is destroyed before the borrowed one is taken, and the borrowed one is
    // never freed here.
    ownCursor_.reset();
    cursor_ = cursor;
}

const TQORFieldDefs& TQORDataSet::DataSetFieldDefs() const {
    TQORLocalCursor& cursor = *cursor_;
    // When a projection exists, dataset field numbers count within it.
    return cursor.ProjectedFieldDefs.Count() ? cursor.ProjectedFieldDefs : cursor.FieldDefs;
}

std::int32_t TQORDataSet::TableFieldNo(const TField& field) const {
    // FieldNo is 1-based. With a projection of Title and Year, field 2 gives projected entry 1,
    // whose TableFieldNo is that column's place in the table.
    const std::int32_t n = field.FieldNo() - 1;
    const TQORFieldDefs& projected = cursor_->ProjectedFieldDefs;
    return projected.Count() ? projected.Field(n).TableFieldNo : n;
}

void TQORDataSet::CheckLastError(TQORLocalCursor& cursor) const {
    // Used after Post and Delete, which report through the cursor's last error rather than by
    // throwing.
    if (cursor.LastError() != 0) throw EQOREngineError(cursor.LastError(), cursor.LastErrorText());
}

void TQORDataSet::OpenCursor() {
    // A blank name is refused before any database use is taken.
    if (databaseName_.empty()) throw QORComponentError(QORMainTexts::kDatabaseNameBlank, this);
    UseDatabase(QOR_USE_CURSOR, true);
    {
        TQORUndoGuard release([&] { UseDatabase(QOR_USE_CURSOR, false); });
        // CreateCursor gives a cursor of the dataset's own, or lends it one (SetForeignCursor).
        if (!cursor_) {
            if (std::unique_ptr<TQORLocalCursor> own = CreateCursor()) {
                ownCursor_ = std::move(own);
                cursor_ = ownCursor_.get();
            }
        }
        // Without a cursor the open fails before the framework's own open runs.
        if (!cursor_) throw EQORException(20001);
    }
    // A failed open closes again, which frees the cursor and releases the database.
    TDataSet::OpenCursor();
}

void TQORDataSet::CloseCursor() {
    // The framework's close runs first, while cursor_ still serves InternalClose's buffer frees;
    // the database use is given back last.
    TDataSet::CloseCursor();
    if (cursor_) FreeCursor();
    UseDatabase(QOR_USE_CURSOR, false);
}

void TQORDataSet::SetActive(bool active) {
    // A pending edit or insert is cancelled in the cursor before the dataset deactivates.
    if (!active && IsEditState(State())) InternalCancel();
    TDataSet::SetActive(active);
}

// ---------------------------------------------------------------- opening and closing

void TQORDataSet::InternalOpen() {
    TQORLocalCursor& cursor = RequireCursor(10297);
    // A bookmark is the whole trailer: the record ID and the flag byte.
    SetBookmarkSize(kTrailerSize);
    FieldDefs().SetUpdated(false);
    UpdateFieldDefs();
    UpdateIndexFields();
    // An old-record copy left over from a previous open is dropped.
    if (oldRecord_) FreeRecordBuffer(oldRecord_);
    if (Fields().empty()) CreateFields();
    BindFields();
    // Every record buffer, the cursor's own ones included, carries the calculated fields.
    cursor.RecordBufferSize = cursor.RecordIDOffset() + kTrailerSize + CalcFieldsSize();
    // The cursor's own buffers are reallocated at the new size, because the old ones lack the
    // calculated area.
    cursor.FreeRecordBuffer(cursor.RecordBuffer);
    cursor.FreeRecordBuffer(cursor.SecondBuffer);
    cursor.RecordBuffer = cursor.AllocRecordBuffer();
    cursor.SecondBuffer = cursor.AllocRecordBuffer();
    cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
    cursor.InitRecordBuffer(cursor.SecondBuffer.get(), false);
    // scratch_ serves searches, lookups, bookmark checks and FindRecord without touching the
    // active record.
    scratch_ = AllocRecordBuffer();
    if (Filtered())
        ApplyFilter();
    else
        ClearFilter();
    // Allocated last because each key buffer comes from the cursor at the size set above.
    AllocKeyBuffers();
    CursorOpened();
}

void TQORDataSet::InternalClose() {
    // These frees go through cursor_, which CloseCursor releases only after this returns.
    if (oldRecord_) FreeRecordBuffer(oldRecord_);
    FreeKeyBuffers();
    if (scratch_) FreeRecordBuffer(scratch_);
    DestroyDefaultFields();
    FieldDefs().Clear();
    FieldDefs().SetUpdated(false);
    indexFields_.clear();
    indexFieldsSize_ = 0;
    // An unreported filter error does not survive into the next open.
    filterError_ = nullptr;
}

void TQORDataSet::InternalInitFieldDefs() {
    ReadFieldDefsFrom(RequireCursor(10295));
}

void TQORDataSet::ReadFieldDefsFrom(TQORLocalCursor& cursor) {
    FieldDefs().Clear();
    // The cursor's definitions are refreshed first. The framework and restructure copies are then
    // built from the shown (projected) and table definitions.
    cursor.InitFieldDefs();
    const TQORFieldDefs& shown =
        cursor.ProjectedFieldDefs.Count() ? cursor.ProjectedFieldDefs : cursor.FieldDefs;
    engineFieldDefs_.Assign(cursor.FieldDefs);
    EngineToFieldDefs(shown, cursor.FieldDefs, cursor.ConstraintDefs, FieldDefs());
    EngineToAdv(shown, cursor.FieldDefs, cursor.ConstraintDefs, advFieldDefs_);
    restructureFieldDefs_.Assign(advFieldDefs_);
}

void TQORDataSet::ReadIndexDefsFrom(TQORLocalCursor& cursor) {
    const TQORIndexDefs& indexes = cursor.GetIndexDefs();
    advIndexDefs_.Clear();
    // One definition is made per engine index, in engine order, and the framework's IndexDefs are
    // then derived from them.
    for (std::int32_t i = 0; i < indexes.Count(); ++i)
        EngineIndexToAdv(indexes.Index(i), advIndexDefs_.Add());
    AdvToIndexDefs(advIndexDefs_, indexDefs_);
    // false keeps temporary indexes in the restructure copy too.
    restructureIndexDefs_.Assign(advIndexDefs_, false);
    indexDefs_.SetUpdated(true);
}

void TQORDataSet::UpdateIndexFields() {
    indexFields_.clear();
    indexFieldsSize_ = 0;
    TQORLocalCursor& cursor = RequireCursor(10297);
    // With no active index there are no index fields.
    if (!cursor.HasIndex()) return;
    const auto* index = dynamic_cast<const TQORIndexDef*>(cursor.IndexDefs.FindByID(cursor.IndexID));
    if (!index) throw EQORException(10325, cursor.IndexName);
    const TQORFieldDefs& defs = DataSetFieldDefs();
    for (const TQORIndexColumn& column : index->Columns) {
        const std::int32_t n = defs.IndexOfName(column.FieldName);
        // Index columns are kept as 1-based dataset field numbers. With an index on Category;Title
        // and a projection holding only Title, indexFields_ is {1}.
        if (n < 0) continue; // not in the projection
        indexFields_.push_back(n + 1);
        indexFieldsSize_ += defs.Field(n).MemoryDataSize;
    }
}

void TQORDataSet::AllocKeyBuffers() {
    FreeKeyBuffers();
    // Six key buffers, chosen by currentKey_ through KeyBuffer, each starting with every field
    // NULL.
    for (int i = 0; i < 6; ++i) {
        keyBuffers_.push_back(AllocRecordBuffer());
        cursor_->InitRecordBuffer(keyBuffers_.back(), false);
    }
}

void TQORDataSet::FreeKeyBuffers() {
    for (TRecordBuffer& buffer : keyBuffers_)
        FreeRecordBuffer(buffer);
    keyBuffers_.clear();
}

// An index outside the allocated buffers gives null, which StateBuffer passes on in SetKey state.
std::uint8_t* TQORDataSet::KeyBuffer(int index) const {
    return index >= 0 && index < static_cast<int>(keyBuffers_.size())
               ? keyBuffers_[static_cast<std::size_t>(index)]
               : nullptr;
}

// ---------------------------------------------------------------- record buffers

TRecordBuffer TQORDataSet::AllocRecordBuffer() {
    // An empty record, every field NULL: a buffer freed before it held a record holds no BLOB.
    TQORLocalCursor& cursor = RequireCursor(10287);
    TQORBuffer buffer = cursor.AllocRecordBuffer();
    cursor.InitRecordBuffer(buffer.get(), false);
    // release hands ownership to the framework; FreeRecordBuffer takes it back.
    return buffer.release();
}

void TQORDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    // The caller's pointer is nulled in every case; the cursor's free runs only while a cursor
    // exists.
    TQORBuffer owned(buffer);
    buffer = nullptr;
    if (cursor_) cursor_->FreeRecordBuffer(owned);
}

int TQORDataSet::GetRecordSize() const {
    // The framework's record size is the data part only; the trailer and calculated area follow
    // it.
    return RequireCursor(10290).RecordIDOffset();
}

TGetResult TQORDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool check) {
    TQORLocalCursor& cursor = RequireCursor(10289);
    TQORGetRecordResult result;
    {
        // The cursor reads straight into the framework's buffer through the loan.
        TQORCursorBufferLoan loan(cursor, buffer);
        result = cursor.GetRecord(CursorMode(mode));
    }
    // A filter handler that threw during the search surfaces here, before the result is used.
    RethrowFilterError();
    switch (result) {
    case grrFound:
        SetBookmarkFlag(buffer, TBookmarkFlag::Current);
        // The calculated area is zeroed and computed again for every record fetched.
        ClearCalcFields(buffer);
        GetCalcFields(buffer);
        return TGetResult::Ok;
    case grrBeginningReached:
        return TGetResult::Bof;
    case grrEndReached:
        return TGetResult::Eof;
    default:
        // With check an unexpected result throws; without it the caller gets Error.
        if (check) throw EQORException(10026);
        return TGetResult::Error;
    }
}

void TQORDataSet::ClearCalcFields(TRecordBuffer buffer) {
    // Nothing to clear without a cursor or without calculated fields.
    if (!cursor_ || CalcFieldsSize() == 0) return;
    std::memset(buffer + cursor_->RecordIDOffset() + kTrailerSize, 0,
                static_cast<std::size_t>(CalcFieldsSize()));
}

void TQORDataSet::InternalInitRecord(TRecordBuffer buffer) {
    RequireCursor(10296).InitRecordBuffer(buffer, true);
}

void TQORDataSet::InitRecord(TRecordBuffer buffer) {
    TDataSet::InitRecord(buffer);
    const std::int32_t offset = RequireCursor(10296).RecordIDOffset();
    // A new record gets an all-FF record ID and the inserted flag, so it is not taken for a stored
    // record.
    std::memset(buffer + offset, 0xFF, TQORRecordID::kSize);
    buffer[offset + TQORRecordID::kSize] = QOR_BOOKMARK_INSERTED;
}

void TQORDataSet::GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) const {
    std::memcpy(bookmark, buffer + RequireCursor(10294).RecordIDOffset(), TQORRecordID::kSize);
}

void TQORDataSet::SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) {
    std::memcpy(buffer + RequireCursor(10294).RecordIDOffset(), bookmark, TQORRecordID::kSize);
}

TBookmarkFlag TQORDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
    return static_cast<TBookmarkFlag>(RequireCursor(10294).BookmarkFlag(buffer));
}

void TQORDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    buffer[RequireCursor(10294).RecordIDOffset() + TQORRecordID::kSize] = static_cast<std::uint8_t>(flag);
}

TRecordBuffer TQORDataSet::StateBuffer() const {
    switch (State()) {
    case TDataSetState::SetKey:
        // SetKey edits the current key buffer. OldValue reads the copy taken at edit, or else the
        // active record. NewValue reads the active record.
        return KeyBuffer(currentKey_);
    case TDataSetState::OldValue:
        return oldRecord_ ? oldRecord_ : ActiveBuffer();
    case TDataSetState::NewValue:
        return ActiveBuffer();
    default:
        return TDataSet::StateBuffer();
    }
}

// ---------------------------------------------------------------- navigation

void TQORDataSet::InternalFirst() {
    RequireCursor(10292).First();
}

void TQORDataSet::InternalLast() {
    RequireCursor(10293).Last();
}

void TQORDataSet::InternalGotoBookmark(const std::uint8_t* bookmark) {
    TQORLocalCursor& cursor = RequireCursor(10294);
    // The bookmark's first bytes are the record ID, on which the cursor is placed.
    cursor.RestorePosition({false, false, TQORRecordID::Read(bookmark)});
}

void TQORDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    TQORLocalCursor& cursor = RequireCursor(10299);
    cursor.RestorePosition({false, false, cursor.BufferRecordID(buffer)});
}

void TQORDataSet::InternalRefresh() {
    // The cursor remembers which records the filter judged; with a handler, a refresh forgets that
    // so every record is asked again.
    if (cursor_ && Filtered() && OnFilterRecord()) cursor_->ResetRecordBitmap();
}

void TQORDataSet::InternalHandleException(std::exception_ptr error) {
    QORHandleApplicationError(error);
}

int TQORDataSet::GetRecordCount() const {
    if (!cursor_) return 0;
    const std::int64_t count = cursor_->GetRecordCount();
    RethrowFilterError();
    // Any pending filter error is rethrown before the count is returned.
    return static_cast<int>(count);
}

int TQORDataSet::GetRecNo() const {
    TQORLocalCursor& cursor = RequireCursor(10282);
    // The answer is -1 in insert state, when there is no buffer, and when the flag is not 0.
    if (State() == TDataSetState::Insert) return -1;
    const TRecordBuffer buffer = State() == TDataSetState::CalcFields ? CalcBuffer() : ActiveBuffer();
    if (!buffer || cursor.BookmarkFlag(buffer) != 0) return -1;
    // The cursor is moved to the shown record and put back afterwards; the guard also puts it back
    // when a call throws.
    const TQORCursorPosition saved = cursor.SavePosition();
    TQORUndoGuard restore([&] { cursor.RestorePosition(saved); });
    cursor.RestorePosition({false, false, cursor.BufferRecordID(buffer)});
    std::int64_t number;
    {
        // In index order the position is found by the record's key.
        TQORCursorBufferLoan loan(cursor, buffer);
        number = cursor.GetRecNo();
    }
    // Restored before a filter error is rethrown, so the caller finds the cursor where it was.
    cursor.RestorePosition(saved);
    RethrowFilterError();
    return static_cast<int>(number);
}

void TQORDataSet::SetRecNo(int n) {
    TQORLocalCursor& cursor = RequireCursor(10286);
    // The order is: browse mode, before-scroll event, cursor move, filter error, then the
    // framework resyncs and shows the record.
    CheckBrowseMode();
    DoBeforeScroll();
    cursor.SetRecNo(n);
    RethrowFilterError();
    CursorPosChanged();
    ShowCursorRecord();
}

bool TQORDataSet::ReadAt(const TQORRecordID& recordID) {
    // Moves the cursor and reads into scratch_; callers save and restore the position around it.
    TQORLocalCursor& cursor = *cursor_;
    cursor.RestorePosition({false, false, recordID});
    TQORCursorBufferLoan loan(cursor, scratch_);
    return cursor.GetRecord(grmCurrent) == grrFound;
}

std::int64_t TQORDataSet::SequenceNumberOf(const TBookmark& bookmark) {
    // -1 when the record can no longer be read at that record ID.
    if (!ReadAt(TQORRecordID::Read(bookmark.data()))) return -1;
    TQORCursorBufferLoan loan(*cursor_, scratch_);
    return cursor_->GetRecNo();
}

bool TQORDataSet::BookmarkValid(const TBookmark& bookmark) {
    TQORLocalCursor& cursor = RequireCursor(10301);
    // Shorter than a record ID means invalid, without touching the cursor.
    if (bookmark.size() < TQORRecordID::kSize) return false;
    const TQORCursorPosition saved = cursor.SavePosition();
    TQORUndoGuard restore([&] { cursor.RestorePosition(saved); });
    const bool valid = ReadAt(TQORRecordID::Read(bookmark.data()));
    cursor.RestorePosition(saved);
    RethrowFilterError();
    return valid;
}

int TQORDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // Two empty bookmarks are equal, and an empty one sorts after a non-empty one: a empty and b
    // not gives 1.
    if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0 : a.empty() ? 1 : -1;
    TQORLocalCursor& cursor = RequireCursor(10302);
    // Bookmarks too short to hold a record ID compare equal.
    if (a.size() < TQORRecordID::kSize || b.size() < TQORRecordID::kSize) return 0;
    const TQORCursorPosition saved = cursor.SavePosition();
    TQORUndoGuard restore([&] { cursor.RestorePosition(saved); });
    // Compared by place in the current order: sequence numbers 3 and 7 give -1.
    const std::int64_t first = SequenceNumberOf(a), second = SequenceNumberOf(b);
    cursor.RestorePosition(saved);
    RethrowFilterError();
    return first == second ? 0 : first > second ? 1 : -1;
}

bool TQORDataSet::GetCurrentRecord(TRecordBuffer buffer) {
    TQORLocalCursor& cursor = RequireCursor(10304);
    const TRecordBuffer active = ActiveBuffer();
    // With no active record, or with one whose flag is not 0, the answer is false and the cursor
    // is not moved.
    if (!active || cursor.BookmarkFlag(active) != 0) return false;
    // The cursor is put on the active record before that record is read again.
    UpdateCursorPos();
    return GetRecord(buffer, TGetMode::Current, false) == TGetResult::Ok;
}

// ---------------------------------------------------------------- record changes

void TQORDataSet::InternalEdit() {
    // A read-only dataset starts no edit in the cursor; a later Post is refused.
    if (readOnly_) return;
    TQORLocalCursor& cursor = RequireCursor(10284);
    int code;
    {
        TQORCursorBufferLoan loan(cursor, ActiveBuffer());
        code = cursor.BeginEdit();
    }
    if (code != 0) throw EQOREngineError(code, cursor.LastErrorText());
    // Taken after BeginEdit, which may have read the stored record again.
    if (!oldRecord_) oldRecord_ = AllocRecordBuffer();
    // The whole buffer, trailer and calculated fields included, becomes the OldValue copy.
    std::memcpy(oldRecord_, ActiveBuffer(), static_cast<std::size_t>(cursor.RecordBufferSize));
}

void TQORDataSet::InternalInsert() {
    if (!readOnly_) RequireCursor(10285).BeginInsert();
}

void TQORDataSet::InternalCancel() {
    // The old copy is dropped first, so it goes even when there is no active buffer.
    if (oldRecord_) FreeRecordBuffer(oldRecord_);
    TQORLocalCursor& cursor = RequireCursor(10283);
    if (!ActiveBuffer()) return;
    TQORCursorBufferLoan loan(cursor, ActiveBuffer());
    // The cursor is told whether the record being dropped was an insert.
    cursor.Cancel(State() == TDataSetState::Insert);
}

void TQORDataSet::InternalPost() {
    if (!cursor_) throw EQORException(10029);
    if (!IsEditState(State())) throw EQORException(10030);
    if (readOnly_) throw EQORException(10032);
    TQORLocalCursor& cursor = *cursor_;
    const bool insert = State() == TDataSetState::Insert;
    {
        TQORCursorBufferLoan loan(cursor, ActiveBuffer());
        // The loan ends before CheckLastError can throw.
        cursor.Post(insert);
    }
    CheckLastError(cursor);
    // Only after an edit is the OldValue copy dropped here.
    if (!insert && oldRecord_) FreeRecordBuffer(oldRecord_);
    // The framework reads the ring again around the cursor: put it on the posted record.
    cursor.RestorePosition({false, false, cursor.BufferRecordID(ActiveBuffer())});
}

void TQORDataSet::InternalDelete() {
    if (!cursor_) throw EQORException(10068);
    if (readOnly_) throw EQORException(10069);
    TQORLocalCursor& cursor = *cursor_;
    {
        TQORCursorBufferLoan loan(cursor, ActiveBuffer());
        cursor.Delete();
    }
    CheckLastError(cursor);
}

// ---------------------------------------------------------------- field data

bool TQORDataSet::GetIsIndexField(const TField& field) const {
    // The 1-based FieldNo is matched against the numbers kept by UpdateIndexFields.
    return std::find(indexFields_.begin(), indexFields_.end(), field.FieldNo()) != indexFields_.end();
}

bool TQORDataSet::GetFieldData(TField& field, void* buffer) {
    const TRecordBuffer record = StateBuffer();
    if (!cursor_ || !record) return false;
    if (field.Calculated()) {
        // A calculated field sits at its Offset within the calculated area: one null-flag byte,
        // then DataSize bytes. With Offset 4 and DataSize 8, the flag is at byte 4 and the data at
        // bytes 5 to 12.
        const std::uint8_t* area = record + cursor_->RecordIDOffset() + kTrailerSize + field.Offset();
        // A flag of 0 means NULL; a null buffer only asks whether there is a value.
        if (!area[0]) return false;
        if (buffer) std::memcpy(buffer, area + 1, static_cast<std::size_t>(field.DataSize()));
        return true;
    }
    // Stored fields are read from their table column, through the projection.
    return QORReadNativeField(cursor_->FieldDefs, TableFieldNo(field), record, buffer);
}

void TQORDataSet::SetFieldData(TField& field, const void* buffer) {
    const TDataSetState state = State();
    if (!QORIsWriteState(state)) throw EQORException(10007);
    TQORLocalCursor& cursor = RequireCursor(10300);
    // In SetKey state only fields of the active index can be set.
    if (state == TDataSetState::SetKey && !GetIsIndexField(field))
        throw EQORException(20019, field.DisplayName());
    const TRecordBuffer record = StateBuffer();
    if (!record) throw EQORException(10007);
    if (field.Calculated()) {
        std::uint8_t* area = record + cursor.RecordIDOffset() + kTrailerSize + field.Offset();
        const auto size = static_cast<std::size_t>(field.DataSize());
        // A null buffer makes the field NULL: the flag is 0 and the data is zeroed.
        area[0] = buffer ? 1 : 0;
        if (buffer)
            std::memcpy(area + 1, buffer, size);
        else
            std::memset(area + 1, 0, size);
    } else {
        // Validation runs before the value is written into the record.
        field.Validate(buffer);
        QORWriteNativeField(cursor.FieldDefs, TableFieldNo(field), record, buffer);
    }
    // No FieldChange event is raised while calculating, filtering or setting new values.
    if (state != TDataSetState::CalcFields && state != TDataSetState::Filter &&
        state != TDataSetState::NewValue)
        DataEvent(TDataEvent::FieldChange, &field);
}

void TQORDataSet::CloseBlob(TField& field) {
    TQORLocalCursor& cursor = RequireCursor(10280);
    const TRecordBuffer record = StateBuffer();
    if (!record) return;
    // The field's streams are closed against the state buffer, lent for the call.
    TQORCursorBufferLoan loan(cursor, record);
    cursor.CloseBlob(TableFieldNo(field));
}

// ---------------------------------------------------------------- filters

void TQORDataSet::InstallFilterCallback(bool on) {
    TQORLocalCursor& cursor = *cursor_;
    if (!on) {
        cursor.FilterCallback = nullptr;
        cursor.ResetRecordBitmap();
        return;
    }
    // A handler that throws rejects the record; its exception reaches the caller of the cursor
    // operation (RethrowFilterError), and no other record is offered to the handler until then.
    cursor.FilterCallback = [this](TQORCursor&, const std::uint8_t* record) {
        // Once a handler has thrown, later records are rejected without calling it until the error
        // is rethrown.
        if (filterError_) return false;
        try {
            // The framework's FilterRecord takes a mutable buffer.
            return FilterRecord(const_cast<std::uint8_t*>(record));
        } catch (...) {
            filterError_ = std::current_exception();
            return false;
        }
    };
    // The remembered judgements are dropped so that every record is judged with the handler now in
    // place.
    cursor.ResetRecordBitmap();
}

void TQORDataSet::RethrowFilterError() const {
    if (!filterError_) return;
    const std::exception_ptr error = filterError_;
    // Cleared before the rethrow, so the next cursor operation starts without a pending error.
    filterError_ = nullptr;
    // The records the failed handler rejected are offered again next time.
    if (cursor_) cursor_->ResetRecordBitmap();
    std::rethrow_exception(error);
}

void TQORDataSet::ApplyFilter() {
    TQORLocalCursor& cursor = *cursor_;
    // Empty text clears only the expression; the handler, if any, is still installed below.
    if (Filter().empty())
        cursor.ClearFilter();
    else
        cursor.SetFilter(Filter(), FilterOptions().CaseInsensitive, !FilterOptions().NoPartialCompare);
    InstallFilterCallback(static_cast<bool>(OnFilterRecord()));
}

void TQORDataSet::ClearFilter() {
    cursor_->ClearFilter();
    InstallFilterCallback(false);
}

void TQORDataSet::ReapplyFilterAndGoFirst() {
    ApplyFilter();
    First();
}

void TQORDataSet::SetFilterText(const std::string& text) {
    // While inactive, or when the text is unchanged, the text is only stored.
    if (!Active() || text == Filter()) {
        TDataSet::SetFilterText(text);
        return;
    }
    CheckBrowseMode();
    TDataSet::SetFilterText(text);
    // New text takes effect at once and moves the dataset to its first record.
    if (Filtered()) ReapplyFilterAndGoFirst();
}

void TQORDataSet::SetFilterOptions(TFilterOptions options) {
    if (!Active()) {
        TDataSet::SetFilterOptions(options);
        return;
    }
    CheckBrowseMode();
    TDataSet::SetFilterOptions(options);
    if (Filtered()) ReapplyFilterAndGoFirst();
}

void TQORDataSet::SetFiltered(bool filtered) {
    if (!Active() || filtered == Filtered()) {
        TDataSet::SetFiltered(filtered);
        return;
    }
    CheckBrowseMode();
    TDataSet::SetFiltered(filtered);
    if (filtered)
        ApplyFilter();
    else
        ClearFilter();
    // Turning filtering on or off also moves to the first record.
    First();
}

void TQORDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
    TDataSet::SetOnFilterRecord(std::move(handler));
    // A new handler takes effect at once when the dataset is active and filtered.
    if (Active() && Filtered()) ReapplyFilterAndGoFirst();
}

// ---------------------------------------------------------------- searches

bool TQORDataSet::SearchRecord(const std::string& keyFields, const TVariant& keyValues,
                               TLocateOptions options) {
    TQORLocalCursor& cursor = *cursor_;
    std::vector<TQORVariant> values;
    // An array supplies one value per key field; otherwise there is a single value.
    if (keyValues.IsArray())
        for (const TVariant& value : keyValues.AsArray())
            values.push_back(QOREngineValue(value));
    else
        values.push_back(QOREngineValue(keyValues));
    bool found;
    {
        // Candidates are read into scratch_, lent to the cursor, so the active record is left
        // untouched.
        TFilterScope scope(*this, scratch_);
        TQORCursorBufferLoan loan(cursor, scratch_);
        found = cursor.Locate(keyFields, values, options.PartialKey, options.CaseInsensitive);
    }
    RethrowFilterError();
    return found;
}

bool TQORDataSet::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
    DoBeforeScroll();
    if (!cursor_) throw EQORException(10271);
    CheckBrowseMode();
    // The search moves the cursor, so the framework is told first, and only a found record is
    // shown.
    CursorPosChanged();
    if (!SearchRecord(keyFields, keyValues, options)) return false;
    ShowCursorRecord();
    return true;
}

TVariant TQORDataSet::Lookup(const std::string& keyFields, const TVariant& keyValues,
                             const std::string& resultFields) {
    if (!cursor_) throw EQORException(10271);
    TQORLocalCursor& cursor = *cursor_;
    CheckBrowseMode();
    const TQORCursorPosition saved = cursor.SavePosition();
    // The cursor goes back whether or not a record is found, and the guard also does this on a
    // throw.
    TQORUndoGuard restore([&] { cursor.RestorePosition(saved); });
    TVariant result;
    if (SearchRecord(keyFields, keyValues, {})) {
        // Calculated fields are filled in scratch_, so resultFields may name them.
        GetCalcFields(scratch_);
        TFilterScope scope(*this, scratch_);
        std::vector<TVariant> values;
        for (const std::string& name : QORSplitFieldNames(resultFields))
            values.push_back(FieldByName(name).Value());
        // One name gives its value and several give an array; no match leaves an empty TVariant.
        result = values.size() == 1 ? values.front() : TVariant(values);
    }
    cursor.RestorePosition(saved);
    return result;
}

bool TQORDataSet::FindRecord(bool restart, bool goForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    TQORLocalCursor& cursor = RequireCursor(10281);
    // When not filtered, the filter is applied for this search only; the guard also removes it on
    // a throw.
    const bool temporaryFilter = !Filtered();
    TGetResult result;
    {
        TQORUndoGuard removeFilter([&] {
            if (temporaryFilter) ClearFilter();
        });
        if (temporaryFilter) ApplyFilter();
        if (restart) {
            if (goForward)
                cursor.First();
            else
                cursor.Last();
        } else {
            // Without restart the search continues from the shown record.
            UpdateCursorPos();
        }
        // check makes an error result throw rather than reach FinishFind.
        result = GetRecord(scratch_, goForward ? TGetMode::Next : TGetMode::Prior, true);
        if (temporaryFilter) ClearFilter();
    }
    return FinishFind(result);
}

// ---------------------------------------------------------------- BLOB streams

std::unique_ptr<TStream> TQORDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
    // The read-only flag is checked here, with its own code, before the stream makes its own
    // checks.
    if (mode != TBlobStreamMode::Read && readOnly_) throw EQORException(10107);
    RequireCursor(10303);
    return std::make_unique<TQORBLOBStream>(*this, field, mode);
}
