/*
 * Implements the generic dataset: a ring of record buffers that caches a window of records around
 * the active one, navigation that fills and shifts the ring through the cursor primitives, and the
 * edit, insert, post, cancel and delete state machine. buffers_ holds bufferCount_ record buffers
 * plus a scratch buffer; the slot at recordCount_, the first unused one, receives each new record
 * before it is rotated into place. activeRecord_ indexes the record the fields show, and
 * currentRecord_ the slot the underlying cursor sits on (-1 when unknown). Changes reach linked
 * sources through DataEvent and Notify, which DisableControls can hold back.
 */
#include "platform/dataset/QORDataSet.h"

#include <algorithm>

#include "platform/dataset/QORAbort.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDataSource.h"
#include "platform/dataset/QORField.h"
#include "platform/dataset/QORFieldFactory.h"
#include "platform/os/QORCaseMapping.h"

namespace {

// Restores a value when it goes out of scope.
template <typename T> class TRestore {
public:
    // Saves the current value, then assigns the new one; the destructor puts the saved value back,
    // even while an exception unwinds.
    TRestore(T& target, T value) : target_(target), saved_(target) { target_ = value; }
    ~TRestore() { target_ = saved_; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& target_;
    T saved_;
};

bool IsStringType(TFieldType type) {
    return type == ftString || type == ftFixedChar;
}

// A persistent field of type fieldType may stand for a definition of type defType.
bool FieldFitsDef(TFieldType fieldType, TFieldType defType) {
    // Accepts an exact type match, two string types or two blob types; for example an ftFixedChar
    // field may bind to an ftString definition.
    return fieldType == defType || (IsStringType(fieldType) && IsStringType(defType)) ||
           (QORIsBlobType(fieldType) && QORIsBlobType(defType));
}

} // namespace

// UpdateRecord refuses any state that is not in this list.
bool QORIsWriteState(TDataSetState state) {
    switch (state) {
    case TDataSetState::Edit:
    case TDataSetState::Insert:
    case TDataSetState::SetKey:
    case TDataSetState::CalcFields:
    case TDataSetState::Filter:
    case TDataSetState::NewValue:
    case TDataSetState::InternalCalc:
        return true;
    default:
        return false;
    }
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
    // Concrete datasets have closed (their links heard of it); the sources only forget this one.
    for (TDataSource* source : dataSources_)
        source->dataSet_ = nullptr;
    // Default fields are owned components and are freed after this destructor; none of them may
    // reach back into this object then.
    for (TField* field : fields_)
        field->dataSet_ = nullptr;
}

// ---------------------------------------------------------------- opening and closing

void TDataSet::SetActive(bool active) {
    // While loading, only the wanted state is stored; Loaded opens the dataset afterwards if it
    // was true.
    if (IsLoading()) {
        activeWhenLoaded_ = active;
        return;
    }
    if (active == Active()) return;
    // BeforeOpen may throw to stop the open. The state changes only after OpenCursor has
    // succeeded, so a failed open never reaches Browse.
    if (active) {
        Fire(BeforeOpen, *this);
        OpenCursor();
        SetState(TDataSetState::Browse);
        Fire(AfterOpen, *this);
        DoAfterScroll();
    } else {
        Fire(BeforeClose, *this);
        // The state turns Inactive before the cursor closes, so links hear of it through
        // UpdateState while the buffers still exist.
        SetState(TDataSetState::Inactive);
        CloseCursor();
        Fire(AfterClose, *this);
    }
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (activeWhenLoaded_) SetActive(true);
}

void TDataSet::OpenCursor() {
    try {
        InternalOpen();
        // The ring holds as many records as the largest link asks for, and at least one.
        int count = 1;
        for (TDataSource* source : dataSources_)
            for (TDataLink* link : source->DataLinks())
                count = std::max(count, link->BufferCount());
        SetBufferCount(count);
        ClearBuffers();
        InternalFirst();
        GetNextRecords();
        // bof_ stays true from ClearBuffers; eof_ is true only for an empty result.
        eof_ = recordCount_ == 0;
    } catch (...) {
        // Any failure frees the buffers and closes the cursor before the exception continues, so
        // no half-open cursor remains.
        CloseCursor();
        throw;
    }
}

void TDataSet::CloseCursor() {
    FreeBuffers();
    InternalClose();
    ClearBuffers();
}

// ---------------------------------------------------------------- the ring

void TDataSet::UpdateBufferCount() {
    // A closed dataset sizes its ring when it opens, so only an open one resizes here; links are
    // told only when the size really changed.
    if (!Active()) return;
    int count = 1;
    for (TDataSource* source : dataSources_)
        for (TDataLink* link : source->DataLinks())
            count = std::max(count, link->BufferCount());
    if (count == bufferCount_) return;
    SetBufferCount(count);
    DataEvent(TDataEvent::DataSetChange);
}

void TDataSet::SetBufferCount(int count) {
    // The first allocation makes count + 1 buffers; the extra one is the scratch slot.
    if (buffers_.empty()) {
        for (int i = 0; i <= count; ++i)
            buffers_.push_back(AllocRecordBuffer());
        bufferCount_ = count;
        return;
    }
    if (count > bufferCount_) {
        // New buffers go in before the scratch slot, which stays last. The ring is then refilled
        // with the records after its end first, then with those before its start.
        for (int i = bufferCount_; i < count; ++i)
            buffers_.insert(buffers_.begin() + i, AllocRecordBuffer());
        bufferCount_ = count;
        if (state_ == TDataSetState::Browse && recordCount_ > 0) {
            GetNextRecords();
            GetPriorRecords();
        }
        return;
    }
    // Keep a window of count records that holds the active one, as early in the ring as possible.
    const int start = std::max(0, activeRecord_ - count + 1);
    std::rotate(buffers_.begin(), buffers_.begin() + start, buffers_.begin() + bufferCount_);
    for (int i = count; i < bufferCount_; ++i)
        FreeRecordBuffer(buffers_[i]);
    buffers_.erase(buffers_.begin() + count, buffers_.begin() + bufferCount_);
    activeRecord_ -= start;
    recordCount_ = std::clamp(recordCount_ - start, 0, count);
    currentRecord_ -= start;
    // The cursor's slot is forgotten when its record has left the window.
    if (currentRecord_ < 0 || currentRecord_ >= recordCount_) currentRecord_ = -1;
    bufferCount_ = count;
}

void TDataSet::FreeBuffers() {
    for (TRecordBuffer& buffer : buffers_)
        FreeRecordBuffer(buffer);
    buffers_.clear();
    bufferCount_ = 0;
}

// Empties the ring without freeing any buffer; with no records, both ends count as reached.
void TDataSet::ClearBuffers() {
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = eof_ = true;
}

// Makes the record just read into slot 0 the only, active and current one.
void TDataSet::ActivateBuffers() {
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = eof_ = false;
}

// Moves the underlying cursor to the record in slot index, choosing the move by that buffer's
// bookmark flag; nothing happens when the cursor is already there.
void TDataSet::SetCurrentRecord(int index) {
    if (currentRecord_ == index) return;
    TRecordBuffer buffer = buffers_[index];
    switch (GetBookmarkFlag(buffer)) {
    case TBookmarkFlag::Current:
        InternalSetToRecord(buffer);
        break;
    case TBookmarkFlag::Inserted:
        // A new record has no place among the records yet: the cursor stays where Insert left
        // it, on the record that the new one goes before.
        break;
    // A buffer flagged Bof or Eof puts the cursor at that end of the records.
    case TBookmarkFlag::Bof:
        InternalFirst();
        break;
    case TBookmarkFlag::Eof:
        InternalLast();
        break;
    }
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
    // Realigns the underlying cursor with the active record before an operation that acts on the
    // cursor's record; an empty ring needs no move.
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// Moves one buffer from slot from to slot to and shifts the ones between by one; MoveBuffer(0, 3)
// on A B C D gives B C D A.
void TDataSet::MoveBuffer(int from, int to) {
    if (from < to)
        std::rotate(buffers_.begin() + from, buffers_.begin() + from + 1, buffers_.begin() + to + 1);
    else if (from > to)
        std::rotate(buffers_.begin() + to, buffers_.begin() + from, buffers_.begin() + from + 1);
}

bool TDataSet::GetNextRecord() {
    // The cursor is put on the ring's last record first, so that the Next read yields its
    // successor.
    if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
    // The record is read into the first unused buffer, which is the scratch buffer of a full ring.
    if (GetRecord(buffers_[recordCount_], TGetMode::Next, true) != TGetResult::Ok) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else if (recordCount_ < bufferCount_) {
        ++recordCount_;
    } else {
        // A full ring lets its first record go: it becomes the scratch buffer.
        MoveBuffer(0, bufferCount_);
        // The active record stays the same record, so its index drops by one as the ring shifts.
        activeRecord_ = std::max(0, activeRecord_ - 1);
    }
    currentRecord_ = recordCount_ - 1;
    return true;
}

bool TDataSet::GetPriorRecord() {
    // Mirrors GetNextRecord at the front of the ring: the cursor goes to slot 0 so that the Prior
    // read yields its predecessor.
    if (recordCount_ > 0) SetCurrentRecord(0);
    if (GetRecord(buffers_[recordCount_], TGetMode::Prior, true) != TGetResult::Ok) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else {
        // The new record goes in front; a full ring's last record becomes the scratch buffer.
        MoveBuffer(recordCount_, 0);
        if (recordCount_ < bufferCount_) ++recordCount_;
        // The active record moves back one slot with the shift, but never past the last filled
        // slot.
        activeRecord_ = std::min(activeRecord_ + 1, recordCount_ - 1);
    }
    currentRecord_ = 0;
    return true;
}

void TDataSet::GetNextRecords() {
    // Reads until the ring is full or the data ends.
    while (recordCount_ < bufferCount_ && GetNextRecord()) {
    }
}

void TDataSet::GetPriorRecords() {
    while (recordCount_ < bufferCount_ && GetPriorRecord()) {
    }
}

// ---------------------------------------------------------------- navigation

void TDataSet::First() {
    // CheckBrowseMode posts or cancels a pending edit before the ring is thrown away.
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalFirst();
        GetNextRecords();
    } catch (...) {
        // Links are still told when a read fails, because the ring was already cleared.
        DataEvent(TDataEvent::DataSetChange);
        throw;
    }
    // Set after reading, because ActivateBuffers in GetNextRecord clears bof_.
    bof_ = true;
    eof_ = recordCount_ == 0;
    DataEvent(TDataEvent::DataSetChange);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalLast();
        // Fills backwards from the end, so the last record ends up in the ring's final filled
        // slot.
        GetPriorRecords();
    } catch (...) {
        DataEvent(TDataEvent::DataSetChange);
        throw;
    }
    eof_ = true;
    bof_ = recordCount_ == 0;
    DataEvent(TDataEvent::DataSetChange);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    // No move at the end it heads for, and none for a zero distance; returning 0 here means no
    // scroll events fire.
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    DoBeforeScroll();
    bof_ = eof_ = false;
    int moved = 0;
    // How far the ring's records moved towards its front (a record at index i is now at i - shift).
    int shift = 0;
    try {
        if (distance > 0) {
            // Moves first within records already in the ring: with 4 records, activeRecord_ 1 and
            // distance 5, within is 2, then three more records are read.
            const int within = std::min(distance, recordCount_ - 1 - activeRecord_);
            activeRecord_ += within;
            moved = within;
            while (moved < distance) {
                // Only a read into a full ring drops a record from the front, so only then do the
                // indices shift.
                const bool full = recordCount_ == bufferCount_;
                if (!GetNextRecord()) {
                    eof_ = true;
                    break;
                }
                if (full) ++shift;
                activeRecord_ = recordCount_ - 1;
                ++moved;
            }
        } else {
            const int within = std::min(-distance, activeRecord_);
            activeRecord_ -= within;
            moved = -within;
            while (moved > distance) {
                if (!GetPriorRecord()) {
                    bof_ = true;
                    break;
                }
                // Each prior read puts its record in front and moves the others back one slot,
                // counted as a negative shift.
                --shift;
                activeRecord_ = 0;
                --moved;
            }
        }
    } catch (...) {
        // Links get the scroll with the shift reached so far, even when a read fails, so they stay
        // in step with a partly moved ring.
        DataEvent(TDataEvent::DataSetScroll, &shift);
        throw;
    }
    DataEvent(TDataEvent::DataSetScroll, &shift);
    DoAfterScroll();
    return moved;
}

// Rebuilds the ring around the cursor's record: the record is read into the scratch slot and made
// slot 0, up to before records are read in front of it, and the ring is then filled forwards and
// backwards.
void TDataSet::Resync(TResyncMode mode) {
    CheckActive();
    TRecordBuffer scratch = buffers_[recordCount_];
    // Exact demands the cursor's own record; otherwise the next or prior record will do, and
    // finding none leaves an empty ring.
    if (mode.Exact) {
        CursorPosChanged();
        if (GetRecord(scratch, TGetMode::Current, true) != TGetResult::Ok)
            throw QORComponentError(QORDataSetTexts::kRecordNotFound, this);
    } else if (GetRecord(scratch, TGetMode::Current, false) != TGetResult::Ok &&
               GetRecord(scratch, TGetMode::Next, false) != TGetResult::Ok &&
               GetRecord(scratch, TGetMode::Prior, false) != TGetResult::Ok) {
        ClearBuffers();
        DataEvent(TDataEvent::DataSetChange);
        return;
    }
    // Center puts the record mid-ring, so bufferCount_ 5 gives 2 records before it; otherwise the
    // record keeps its former slot index.
    int before = mode.Center ? (bufferCount_ - 1) / 2 : activeRecord_;
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    try {
        while (before > 0 && GetPriorRecord())
            --before;
        GetNextRecords();
        // Fills any slots left free when the data ended soon after the record.
        GetPriorRecords();
    } catch (...) {
        DataEvent(TDataEvent::DataSetChange);
        throw;
    }
    DataEvent(TDataEvent::DataSetChange);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    Fire(BeforeRefresh, *this);
    // The cursor must be on the active record when InternalRefresh runs, so that Resync reads that
    // record back.
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
    Fire(AfterRefresh, *this);
}

void TDataSet::DoBeforeScroll() {
    Fire(BeforeScroll, *this);
}

void TDataSet::DoAfterScroll() {
    Fire(AfterScroll, *this);
}

// ---------------------------------------------------------------- record changes

void TDataSet::CheckActive() const {
    if (!Active()) throw QORComponentError(QORDataSetTexts::kDataSetClosed, this);
}

void TDataSet::CheckInactive() const {
    if (Active()) throw QORComponentError(QORDataSetTexts::kDataSetOpen, this);
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) throw QORComponentError(QORDataSetTexts::kReadOnlyDataSet, this);
}

// Brings the dataset back to Browse. Controls first push their pending edits through the
// CheckBrowseMode event; an unmodified edit is then cancelled instead of posted.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(TDataEvent::CheckBrowseMode);
    switch (state_) {
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
        break;
    case TDataSetState::SetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord() {
    if (!QORIsWriteState(state_)) throw QORComponentError(QORDataSetTexts::kNotEditing, this);
    DataEvent(TDataEvent::UpdateRecord);
}

// Runs the operation. On an EDatabaseError, onError chooses: Fail rethrows, Abort throws the
// silent EAbort, and any other answer runs the operation again. Without a handler the answer stays
// Fail.
void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError) {
    for (;;) {
        try {
            operation();
            return;
        } catch (const EDatabaseError& error) {
            TDataAction action = TDataAction::Fail;
            if (onError) onError(*this, error, action);
            if (action == TDataAction::Fail) throw;
            if (action == TDataAction::Abort) QORAbort();
        }
    }
}

void TDataSet::Edit() {
    // Already editing or inserting: nothing to do. An empty dataset starts an insert instead.
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeEdit, *this);
    // The cursor must be on the active record before InternalEdit acts on it.
    UpdateCursorPos();
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    // Calculated fields are computed for the edited record before the links see the Edit state.
    GetCalcFields(ActiveBuffer());
    SetState(TDataSetState::Edit);
    DataEvent(TDataEvent::RecordChange);
    Fire(AfterEdit, *this);
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    // The Inserted flag keeps SetCurrentRecord from moving the cursor to this buffer.
    SetBookmarkFlag(buffer, TBookmarkFlag::Inserted);
}

void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert, *this);
    DoBeforeScroll();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // The cursor stays on the record that the new one goes before.
    UpdateCursorPos();
    // The scratch buffer becomes the new record at the active slot. The records from that slot on
    // move back one, and a full ring drops its last record into the scratch slot.
    TRecordBuffer buffer = buffers_[recordCount_];
    MoveBuffer(recordCount_, activeRecord_);
    if (recordCount_ < bufferCount_) ++recordCount_;
    // The cursor's record moved back one slot with the shift; if it fell out of the ring, its slot
    // becomes unknown.
    if (currentRecord_ >= activeRecord_) ++currentRecord_;
    if (currentRecord_ >= recordCount_) currentRecord_ = -1;
    bof_ = eof_ = false;
    InitRecord(buffer);
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    // Append starts a fresh ring that holds only the new record, in slot 0.
    ClearBuffers();
    TRecordBuffer buffer = buffers_[0];
    InitRecord(buffer);
    // Flagged as lying after the last record, so that reading backwards from it starts at the end.
    SetBookmarkFlag(buffer, TBookmarkFlag::Eof);
    recordCount_ = 1;
    bof_ = eof_ = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::EndInsertAppend() {
    // OnNewRecord runs in Insert state, so it can assign default values.
    SetState(TDataSetState::Insert);
    try {
        Fire(OnNewRecord, *this);
    } catch (...) {
        // The new record is given up as if cancelled.
        UpdateCursorPos();
        InternalCancel();
        SetState(TDataSetState::Browse);
        Resync({});
        throw;
    }
    // Values set by OnNewRecord alone do not make the record worth posting.
    modified_ = false;
    DataEvent(TDataEvent::DataSetChange);
    Fire(AfterInsert, *this);
    DoAfterScroll();
}

// Only data fields that are required, writable and null fail, and calculated or lookup fields
// never do; the first such field in field order names the error.
void TDataSet::CheckRequiredFields() {
    for (TField* field : fields_)
        if (field->FieldKind() == TFieldKind::Data && field->Required() && !field->ReadOnly() &&
            field->IsNull())
            throw EDatabaseError(QORFormatText(QORDataSetTexts::kFieldRequired, {field->DisplayName()}));
}

void TDataSet::Post() {
    // BeforePost may throw to stop the post. Required fields are checked and the record written,
    // with OnPostError able to retry. The state returns to Browse before Resync reads the posted
    // record back.
    switch (state_) {
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        UpdateRecord();
        DataEvent(TDataEvent::CheckBrowseMode);
        Fire(BeforePost, *this);
        CheckOperation(
            [this] {
                CheckRequiredFields();
                InternalPost();
            },
            OnPostError);
        SetState(TDataSetState::Browse);
        Resync({});
        Fire(AfterPost, *this);
        break;
    case TDataSetState::SetKey:
        // SetKey only takes the pending control edits and leaves key mode.
        UpdateRecord();
        SetState(TDataSetState::Browse);
        break;
    default:
        throw QORComponentError(QORDataSetTexts::kNotEditing, this);
    }
}

void TDataSet::Cancel() {
    // Outside an edit, Cancel does nothing, while Post throws.
    switch (state_) {
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        DataEvent(TDataEvent::CheckBrowseMode);
        Fire(BeforeCancel, *this);
        UpdateCursorPos();
        InternalCancel();
        SetState(TDataSetState::Browse);
        // Resync rebuilds the ring from the cursor, so a cancelled insert's buffer drops out of
        // view.
        Resync({});
        Fire(AfterCancel, *this);
        break;
    case TDataSetState::SetKey:
        SetState(TDataSetState::Browse);
        break;
    default:
        break; // nothing to give up
    }
}

void TDataSet::Delete() {
    CheckActive();
    // During Insert or SetKey, Delete only cancels; nothing is removed from the data.
    if (state_ == TDataSetState::Insert || state_ == TDataSetState::SetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) throw QORComponentError(QORDataSetTexts::kDataSetEmpty, this);
    CheckCanModify();
    DataEvent(TDataEvent::CheckBrowseMode);
    Fire(BeforeDelete, *this);
    DoBeforeScroll();
    CheckOperation(
        [this] {
            UpdateCursorPos();
            InternalDelete();
        },
        OnDeleteError);
    SetState(TDataSetState::Browse);
    CursorPosChanged();
    // Resync is not exact here: it settles on the record the cursor now finds, or the next or
    // prior one, and deleting the only record leaves an empty ring.
    Resync({});
    Fire(AfterDelete, *this);
    DoAfterScroll();
}

void TDataSet::ClearFields() {
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert && state_ != TDataSetState::SetKey)
        throw QORComponentError(QORDataSetTexts::kNotEditing, this);
    DataEvent(TDataEvent::CheckBrowseMode);
    // Resets the fields of the active buffer. Calculated fields are computed again, except in
    // SetKey, and the record counts as modified.
    InternalInitRecord(ActiveBuffer());
    if (state_ != TDataSetState::SetKey) GetCalcFields(ActiveBuffer());
    modified_ = true;
    DataEvent(TDataEvent::RecordChange);
}

void TDataSet::AppendRecord(const std::vector<TVariant>& values) {
    Append();
    // Values go to fields by position. A null entry leaves a field as InitRecord and OnNewRecord
    // left it, and values beyond the field count are ignored.
    for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i)
        if (!values[i].IsNull()) fields_[i]->SetValue(values[i]);
    Post();
}

void TDataSet::InsertRecord(const std::vector<TVariant>& values) {
    Insert();
    for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i)
        if (!values[i].IsNull()) fields_[i]->SetValue(values[i]);
    Post();
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const {
    // The bookmark is empty when the dataset is closed or empty, has no bookmark support, or the
    // record is not flagged Current (for example an inserted one).
    if (!Active() || recordCount_ == 0 || bookmarkSize_ <= 0) return {};
    TRecordBuffer buffer = ActiveBuffer();
    if (GetBookmarkFlag(buffer) != TBookmarkFlag::Current) return {};
    TBookmark bookmark(static_cast<std::size_t>(bookmarkSize_));
    GetBookmarkData(buffer, bookmark.data());
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    if (bookmark.empty()) return;
    CheckBrowseMode();
    // A bookmark of the wrong size is refused before the cursor moves.
    if (static_cast<int>(bookmark.size()) != bookmarkSize_)
        throw QORComponentError(QORDataSetTexts::kBookmarkNotFound, this);
    DoBeforeScroll();
    InternalGotoBookmark(bookmark.data());
    ShowCursorRecord();
}

void TDataSet::ShowCursorRecord() {
    // Exact, so a vanished record raises "not found"; centred, so the record shows mid-ring.
    Resync({.Exact = true, .Center = true});
    DoAfterScroll();
}

bool TDataSet::FinishFind(TGetResult result) {
    CursorPosChanged();
    if (result != TGetResult::Ok) return false;
    // Found already when the after-scroll event asks.
    SetFound(true);
    ShowCursorRecord();
    return true;
}

// ---------------------------------------------------------------- states, buffers and events

TRecordBuffer TDataSet::StateBuffer() const {
    // Picks the buffer that field reads and writes use in the current state: the active record in
    // Browse, Edit and Insert, the buffer being calculated or filtered in those states, and
    // nullptr for any other state here.
    switch (state_) {
    case TDataSetState::Browse:
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        return ActiveBuffer();
    case TDataSetState::CalcFields:
    case TDataSetState::InternalCalc:
        return calcBuffer_;
    case TDataSetState::Filter:
        return filterBuffer_;
    default:
        return nullptr;
    }
}

// Sets state_ directly, not through SetState, so no modified flags are cleared and no UpdateState
// event reaches the links; the destructor puts the old state back.
TDataSet::TTempState::TTempState(TDataSet& dataSet, TDataSetState state)
    : dataSet_(dataSet), saved_(dataSet.state_) {
    dataSet_.state_ = state;
}

TDataSet::TTempState::~TTempState() {
    dataSet_.state_ = saved_;
}

TVariant TDataSet::StateFieldValue(TDataSetState state, TField& field) {
    // Reads field through the buffer that state selects, then restores the former state.
    TTempState temp(*this, state);
    return field.Value();
}

void TDataSet::SetState(TDataSetState state) {
    // A real state change clears the record's and every field's modified flag, then tells the
    // links.
    if (state_ == state) return;
    state_ = state;
    modified_ = false;
    for (TField* field : fields_)
        field->SetModified(false);
    DataEvent(TDataEvent::UpdateState);
}

TDataSet::TFilterScope::TFilterScope(TDataSet& dataSet, TRecordBuffer buffer)
    : state_(dataSet, TDataSetState::Filter), dataSet_(dataSet), saved_(dataSet.filterBuffer_) {
    dataSet_.filterBuffer_ = buffer;
}

TDataSet::TFilterScope::~TFilterScope() {
    dataSet_.filterBuffer_ = saved_;
}

bool TDataSet::FilterRecord(TRecordBuffer buffer) {
    bool accept = true;
    // Without a filter handler every record is accepted. Otherwise the handler runs in Filter
    // state with field access going to buffer, and it may set accept to false.
    if (!onFilterRecord_) return accept;
    TFilterScope scope(*this, buffer);
    onFilterRecord_(*this, accept);
    return accept;
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
    // Clears the calculated values of buffer, fills lookups from their source datasets, then runs
    // OnCalcFields, all in CalcFields state on that buffer. State and buffer are restored
    // afterwards, even on an exception.
    if (!hasCalcFields_ || !buffer) return;
    TTempState temp(*this, TDataSetState::CalcFields);
    TRestore<TRecordBuffer> calcBuffer(calcBuffer_, buffer);
    ClearCalcFields(buffer);
    for (TField* field : fields_)
        if (field->FieldKind() == TFieldKind::Lookup) CalculateLookup(*field);
    Fire(OnCalcFields, *this);
}

void TDataSet::CalculateLookup(TField& field) {
    TDataSet* source = field.LookupDataSet();
    // A lookup stays empty when its source is missing or closed, when any key value is null, or
    // when no key fields are named. Several keys go as one variant array, so two key fields give a
    // two-element array.
    if (!source || !source->Active()) return;
    std::vector<TVariant> keys;
    for (const std::string& name : QORSplitFieldNames(field.KeyFields())) {
        keys.push_back(FieldByName(name).Value());
        if (keys.back().IsNull()) return;
    }
    if (keys.empty()) return;
    const TVariant key = keys.size() == 1 ? keys.front() : TVariant(keys);
    field.SetValue(source->Lookup(field.LookupKeyFields(), key, field.LookupResultField()));
}

void TDataSet::DataEvent(TDataEvent event, const void* info) {
    // Only a data field's change in Edit or Insert marks the record modified and, with
    // autoCalcFields_, recomputes calculated fields; the field's own Change runs in every state.
    if (event == TDataEvent::FieldChange) {
        auto* field = static_cast<TField*>(const_cast<void*>(info));
        const bool editing = state_ == TDataSetState::Edit || state_ == TDataSetState::Insert;
        if (editing && field->FieldKind() == TFieldKind::Data) {
            modified_ = true;
            if (autoCalcFields_) GetCalcFields(ActiveBuffer());
        }
        field->Change();
    }
    Notify(event, info);
}

void TDataSet::Notify(TDataEvent event, const void* info) {
    // While disabled, UpdateState and the other events are only remembered; EnableControls sends
    // each kind once at most.
    if (disableCount_ > 0) {
        switch (event) {
        case TDataEvent::UpdateRecord:
        case TDataEvent::CheckBrowseMode:
            break; // pending edits of controls must still arrive
        case TDataEvent::UpdateState:
            stateChangedWhileDisabled_ = true;
            return;
        default:
            dataChangedWhileDisabled_ = true;
            return;
        }
    }
    // A source may leave the list while it handles the event.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
            source->DataEvent(event, info);
}

void TDataSet::DisableControls() {
    // Calls nest; only the outermost one resets the pending flags.
    if (disableCount_++ == 0) {
        stateChangedWhileDisabled_ = false;
        dataChangedWhileDisabled_ = false;
    }
}

void TDataSet::EnableControls() {
    // An unbalanced call is ignored. Only the call that brings the count to zero sends the
    // remembered events: the state change first, then a full data change, and the latter only
    // while the dataset is active.
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    if (stateChangedWhileDisabled_) Notify(TDataEvent::UpdateState, nullptr);
    if (dataChangedWhileDisabled_ && Active()) Notify(TDataEvent::DataSetChange, nullptr);
}

// ---------------------------------------------------------------- fields

TField* TDataSet::FindField(const std::string& name) const {
    // Names are compared without regard to case, and the first match in field order wins.
    for (TField* field : fields_)
        if (TQORCaseMapping::SameText(field->FieldName(), name)) return field;
    return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
    if (TField* field = FindField(name)) return *field;
    throw QORComponentError(QORFormatText(QORDataSetTexts::kFieldNotFound, {name}), this);
}

void TDataSet::UpdateFieldDefs() {
    // Reads definitions only when they are not marked up to date.
    if (fieldDefs_.Updated()) return;
    InternalInitFieldDefs();
    fieldDefs_.SetUpdated(true);
}

void TDataSet::AddField(TField& field) {
    // Unnamed fields skip the duplicate check, so several of them can coexist.
    if (!field.FieldName().empty() && FindField(field.FieldName()))
        throw QORComponentError(QORFormatText(QORDataSetTexts::kDuplicateFieldName, {field.FieldName()}),
                                this);
    fields_.push_back(&field);
}

void TDataSet::RemoveField(TField& field) {
    fields_.erase(std::remove(fields_.begin(), fields_.end(), &field), fields_.end());
}

void TDataSet::CreateFields() {
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& def = fieldDefs_[i];
        TField* field = QORCreateField(this, def.DataType(), def.Size(), def.Name());
        field->SetRequired(def.Required());
        field->SetDataSet(this);
    }
    // Marks the fields so that DestroyDefaultFields may delete the ones this dataset owns.
    defaultFields_ = true;
}

void TDataSet::BindFields() {
    calcFieldsSize_ = 0;
    hasCalcFields_ = false;
    // Data fields take their number from the definition of the same name. Every other kind gets a
    // slot in the calculated-field area instead.
    for (TField* field : fields_) {
        if (field->FieldKind() == TFieldKind::Data) {
            const TFieldDef* def = fieldDefs_.FindOrNull(field->FieldName());
            if (!def)
                throw QORComponentError(
                    QORFormatText(QORDataSetTexts::kFieldNotFound, {field->DisplayName()}), this);
            if (!FieldFitsDef(field->DataType(), def->DataType()))
                throw QORComponentError(
                    QORFormatText(QORDataSetTexts::kFieldTypeMismatch,
                                  {field->DisplayName(), QORFieldTypeName(field->DataType()),
                                   QORFieldTypeName(def->DataType())}),
                    this);
            field->fieldNo_ = def->FieldNo();
        } else {
            // A presence byte, then the value.
            field->fieldNo_ = 0;
            field->offset_ = calcFieldsSize_;
            // For example, two such fields with data sizes 4 and 8 get offsets 0 and 5, and
            // calcFieldsSize_ becomes 14.
            calcFieldsSize_ += 1 + field->DataSize();
            hasCalcFields_ = true;
        }
    }
}

void TDataSet::DestroyDefaultFields() {
    if (!defaultFields_) return;
    // Loops over a copy, so fields_ can change while fields are deleted.
    const std::vector<TField*> fields = fields_;
    for (TField* field : fields)
        if (field->Owner() == this) delete field;
    defaultFields_ = false;
}
