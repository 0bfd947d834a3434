#pragma once
// The dataset base: states, a ring of record buffers around the active record, navigation,
// record editing with its events, bookmarks, filters, searches and field objects. A concrete
// dataset supplies the record source by overriding the protected record-buffer interface:
// record buffers are opaque byte blocks that it allocates and fills; a bookmark is a byte block of
// BookmarkSize() bytes that it stores in and reads from a buffer; field values pass through
// GetFieldData/SetFieldData in the native forms of QORFieldType.h.
//
// The ring. Buffers [0, RecordCount) of the ring hold consecutive records of the dataset in order;
// the active record is one of them. The ring holds as many buffers as the largest BufferCount of
// the data links that follow the dataset (at least one), plus one scratch buffer at the end into
// which the next record is read before it joins the ring. "The cursor" is the concrete dataset's
// own position; the base remembers which ring buffer the cursor stands on (or that it stands
// elsewhere) and positions it again through InternalSetToRecord, InternalFirst or InternalLast
// before it reads a neighbour.
//
// Events fire in this order:
//   Open     BeforeOpen, (InternalOpen), AfterOpen, AfterScroll
//   Close    BeforeClose, (InternalClose), AfterClose
//   scrolls  BeforeScroll, (move), AfterScroll
//   Insert   BeforeInsert, BeforeScroll, (InitRecord, InternalInsert), OnNewRecord, AfterInsert,
//            AfterScroll; Append the same
//   Edit     BeforeEdit, (InternalEdit), AfterEdit
//   Post     BeforePost, (required-field checks, InternalPost), AfterPost
//   Cancel   BeforeCancel, (InternalCancel), AfterCancel
//   Delete   BeforeDelete, BeforeScroll, (InternalDelete), AfterDelete, AfterScroll
//   Refresh  BeforeRefresh, (InternalRefresh), AfterRefresh
// A Before event stops its operation by throwing (EAbort for a silent stop). A database error
// from InternalPost, InternalEdit or InternalDelete goes to OnPostError, OnEditError or
// OnDeleteError, whose answer fails (rethrows), aborts (EAbort) or retries the operation.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/QORComponent.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORFieldDefs.h"
#include "platform/dataset/QORStream.h"
#include "platform/dataset/QORVariant.h"

class TField;
class TDataSource;

enum class TDataSetState {
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey,
    CalcFields,
    Filter,
    NewValue,
    OldValue,
    InternalCalc
};
enum class TGetMode { Next, Prior, Current };
enum class TGetResult { Ok, Bof, Eof, Error };
// Where a ring buffer's record lies: a real record, the position before the first or after the
// last record (an appended record), or a record being inserted.
enum class TBookmarkFlag { Current, Bof, Eof, Inserted };
enum class TDataAction { Fail, Abort, Retry };
// What the dataset tells its data sources.
enum class TDataEvent {
    FieldChange,     // info: the field
    RecordChange,    // the active record's content changed (info: the field, or none)
    DataSetChange,   // the ring was refilled
    DataSetScroll,   // info: the ring shift (see Resync)
    LayoutChange,    // fields were added, removed or rearranged
    UpdateRecord,    // data links write their pending edits into the fields
    UpdateState,     // the state changed
    CheckBrowseMode, // data links leave their editors before the state changes
};

struct TResyncMode {
    // The cursor's record must still exist ("Record not found" otherwise).
    bool Exact = false;
    // Put the record in the middle of the ring instead of at the active record's index.
    bool Center = false;
};

struct TFilterOptions {
    bool CaseInsensitive = false;
    // A trailing "*" in a filter's string constant is taken literally, not as a prefix match.
    bool NoPartialCompare = false;
};

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

using TRecordBuffer = std::uint8_t*;
using TBookmark = std::vector<std::uint8_t>;

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet& dataSet, const EDatabaseError& error, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner = nullptr);
    // Concrete datasets close themselves in their own destructors (Close needs their overrides).
    ~TDataSet() override;

    // --- opening and state
    bool Active() const { return state_ != TDataSetState::Inactive; }
    // While the component is loading, the wish is only kept and Loaded() carries it out.
    virtual void SetActive(bool active);
    void Loaded() override;
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }
    // A field of the active record was changed since editing began.
    bool Modified() const { return modified_; }
    bool IsEmpty() const { return recordCount_ == 0 && state_ != TDataSetState::Insert; }
    bool CanModify() const { return GetCanModify(); }
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }

    // --- navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves the active record by distance records and returns how far it moved.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    // Refills the ring around the record the cursor stands on.
    void Resync(TResyncMode mode);
    // Datasets whose records cannot be read again in place (a query's copied result) override it.
    virtual void Refresh();
    // 1-based position of the active record, -1 when unknown.
    int RecNo() const { return GetRecNo(); }
    // Moves to the 1-based position n.
    virtual void SetRecNo(int n) {}
    int RecordCount() const { return GetRecordCount(); }

    // --- record changes
    void Edit();
    void Insert();
    void Append();
    // Post and Cancel end key editing in set-key state by returning to browse state; datasets
    // that keep key buffers override them for that state.
    virtual void Post();
    virtual void Cancel();
    void Delete();
    // Posts a modified record or cancels an unmodified one; nothing in browse state.
    void CheckBrowseMode();
    // Asks the data links to write their pending edits into the fields.
    void UpdateRecord();
    void ClearFields();
    // Append (Insert) with the values given in field order, then Post; a null value leaves its
    // field as InitRecord made it.
    void AppendRecord(const std::vector<TVariant>& values);
    void InsertRecord(const std::vector<TVariant>& values);

    // --- bookmarks (empty: none)
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }
    // -1, 0 or 1 as a lies before, at or after b.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) { return 0; }
    int BookmarkSize() const { return bookmarkSize_; }

    // --- filters; the concrete dataset applies them when it reads records
    const std::string& Filter() const { return filterText_; }
    virtual void SetFilterText(const std::string& text) { filterText_ = text; }
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool filtered) { filtered_ = filtered; }
    TFilterOptions FilterOptions() const { return filterOptions_; }
    virtual void SetFilterOptions(TFilterOptions options) { filterOptions_ = options; }
    const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
    virtual void SetOnFilterRecord(TFilterRecordEvent handler) { onFilterRecord_ = std::move(handler); }

    // --- searches; the base finds nothing
    virtual bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
        return false;
    }
    virtual TVariant Lookup(const std::string& keyFields, const TVariant& keyValues,
                            const std::string& resultFields) {
        return {};
    }
    bool FindFirst() { return FindRecord(true, true); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }
    bool FindLast() { return FindRecord(true, false); }
    // The last Find* found a record.
    bool Found() const { return found_; }

    // --- data-aware controls
    // Nested; while disabled, data sources hear nothing, and enabling tells them once what
    // changed meanwhile.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- fields
    const std::vector<TField*>& Fields() const { return fields_; }
    TField* FindField(const std::string& name) const;
    // "Field '%s' not found" (prefixed with the dataset's name) when there is none.
    TField& FieldByName(const std::string& name) const;
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    // Runs InternalInitFieldDefs unless the definitions are up to date.
    void UpdateFieldDefs();
    // The fields were made from the field definitions when the dataset opened.
    bool DefaultFields() const { return defaultFields_; }
    // Bytes of the calculated-field area: each calculated or lookup field takes a presence byte
    // followed by its DataSize bytes, from its Offset.
    int CalcFieldsSize() const { return calcFieldsSize_; }

    // --- native field data, for the record the state selects (see StateBuffer)
    // Copies the field's native value into buffer (which may be nullptr: only the answer is
    // wanted) and tells whether the field has a value.
    virtual bool GetFieldData(TField& field, void* buffer) = 0;
    // Stores a native value (nullptr: null). Overrides validate a data field (TField::Validate)
    // before storing it and call DataEvent(TDataEvent::FieldChange, &field) after, except in the
    // calc-fields, filter and new-value states.
    virtual void SetFieldData(TField& field, const void* buffer) = 0;
    virtual std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode) { return nullptr; }
    virtual void CloseBlob(TField& field) {}
    // Reads the active record again into buffer; false when there is no real active record.
    virtual bool GetCurrentRecord(TRecordBuffer buffer) { return false; }
    virtual bool GetIsIndexField(const TField& field) const { return false; }
    // A field value in the given temporary state (old-value, new-value).
    TVariant StateFieldValue(TDataSetState state, TField& field);

    // --- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

protected:
    // --- the record-buffer interface
    virtual TRecordBuffer AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
    // Reads the next, prior or current record of the cursor into buffer, moving the cursor onto
    // it. With check set, a failure other than Bof/Eof raises instead of answering Error.
    virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool check) = 0;
    virtual int GetRecordSize() const = 0;
    // Opens the record source and the fields: typically InternalInitFieldDefs (via
    // UpdateFieldDefs), then CreateFields when DefaultFields is wanted, then BindFields.
    virtual void InternalOpen() = 0;
    // Closes the record source; DestroyDefaultFields when the fields were default ones.
    virtual void InternalClose() = 0;
    // Puts the cursor before the first / after the last record.
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalInitFieldDefs() = 0;
    // Fills buffer as an empty new record.
    virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
    virtual void InternalPost() = 0;
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    virtual void InternalDelete() = 0;
    virtual void InternalRefresh() {}
    virtual void InternalGotoBookmark(const std::uint8_t* bookmark) = 0;
    // Puts the cursor on the record of buffer (a ring buffer flagged Current).
    virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
    // Hands an exception that an event handler raised inside the record source to the
    // application; called from within a catch block.
    virtual void InternalHandleException(std::exception_ptr error) = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) const = 0;
    virtual void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) = 0;
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const = 0;
    virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
    virtual int GetRecNo() const { return -1; }
    // -1 when the dataset cannot tell.
    virtual int GetRecordCount() const { return -1; }
    virtual bool GetCanModify() const { return true; }
    virtual void ClearCalcFields(TRecordBuffer buffer) {}
    // InternalInitRecord, ClearCalcFields and the Inserted flag.
    virtual void InitRecord(TRecordBuffer buffer);
    virtual bool FindRecord(bool restart, bool goForward) { return false; }
    // Opening and closing around InternalOpen/InternalClose; a failed open closes again.
    virtual void OpenCursor();
    virtual void CloseCursor();

    // --- services for concrete datasets
    // The buffer whose record the current state reads and writes: the active record in browse
    // (none when empty), edit and insert state; the calculation buffer in the calc states; the
    // filter buffer in filter state. The base has none for set-key, old-value and new-value:
    // datasets that keep key or old records override this.
    virtual TRecordBuffer StateBuffer() const;
    TRecordBuffer ActiveBuffer() const { return recordCount_ > 0 ? buffers_[activeRecord_] : nullptr; }
    TRecordBuffer CalcBuffer() const { return calcBuffer_; }
    TRecordBuffer FilterBuffer() const { return filterBuffer_; }
    void SetBookmarkSize(int size) { bookmarkSize_ = size; }
    // Tells the data sources, and keeps the field and modified bookkeeping.
    void DataEvent(TDataEvent event, const void* info = nullptr);
    void SetState(TDataSetState state);
    // Enters a temporary state (calc, filter, old-value, ...) without telling anyone; the guard
    // restores the previous state when it goes out of scope.
    class TTempState {
    public:
        TTempState(TDataSet& dataSet, TDataSetState state);
        ~TTempState();
        TTempState(const TTempState&) = delete;
        TTempState& operator=(const TTempState&) = delete;

    private:
        TDataSet& dataSet_;
        TDataSetState saved_;
    };
    // Filter state with buffer as the record that fields read, until the guard goes out of scope:
    // the record under test of OnFilterRecord, or the scratch record of a search.
    class TFilterScope {
    public:
        TFilterScope(TDataSet& dataSet, TRecordBuffer buffer);
        ~TFilterScope();
        TFilterScope(const TFilterScope&) = delete;
        TFilterScope& operator=(const TFilterScope&) = delete;

    private:
        TTempState state_;
        TDataSet& dataSet_;
        TRecordBuffer saved_;
    };
    // Runs OnFilterRecord for the record in buffer in filter state and answers whether it is
    // accepted; an exception of the handler passes on (the state is restored).
    bool FilterRecord(TRecordBuffer buffer);
    // Clears and computes the calculated fields of buffer in calc-fields state when the dataset
    // has calculated or lookup fields: the lookup fields first, then OnCalcFields.
    void GetCalcFields(TRecordBuffer buffer);
    // Default fields for every field definition; the dataset owns them.
    void CreateFields();
    // Gives each data field its definition's number (a field without definition: "Field '%s'
    // not found"; a definition of another type: "Type mismatch ...") and each calculated field
    // its place in the calculated-field area.
    void BindFields();
    void DestroyDefaultFields();
    // The cursor no longer stands on the ring buffer the base believes.
    void CursorPosChanged() { currentRecord_ = -1; }
    // Positions the cursor on the active record.
    void UpdateCursorPos();
    void DoBeforeScroll();
    void DoAfterScroll();
    void CheckActive() const;
    void CheckInactive() const;
    void CheckCanModify() const;
    // Sets the found flag of the Find* calls.
    void SetFound(bool found) { found_ = found; }
    // The cursor stands on a record reached by a jump (a search, a bookmark, a record number):
    // the ring is read again centred on it and the after-scroll event fires.
    void ShowCursorRecord();
    // Ends a Find* call whose cursor read ended with result: the record found is shown and the
    // found flag set; false when nothing was found.
    bool FinishFind(TGetResult result);

private:
    friend class TField;
    friend class TDataSource;
    friend class TDataLink;

    // The ring
    void SetBufferCount(int count);
    void UpdateBufferCount();
    void ClearBuffers();
    void ActivateBuffers();
    void FreeBuffers();
    void SetCurrentRecord(int index);
    // Moves the buffer at from to position to, shifting those between.
    void MoveBuffer(int from, int to);
    bool GetNextRecord();
    bool GetPriorRecord();
    void GetNextRecords();
    void GetPriorRecords();
    void BeginInsertAppend();
    void EndInsertAppend();
    void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError);
    void CheckRequiredFields();
    // Sets a lookup field from its lookup dataset (in calc-fields state); null keys, a closed
    // lookup dataset or no matching record leave it null.
    void CalculateLookup(TField& field);
    void Notify(TDataEvent event, const void* info);
    static void Fire(const TDataSetNotifyEvent& event, TDataSet& dataSet) {
        if (event) event(dataSet);
    }

    // Fields
    void AddField(TField& field);
    void RemoveField(TField& field);

    TDataSetState state_ = TDataSetState::Inactive;
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;
    bool found_ = false;
    bool activeWhenLoaded_ = false;
    bool autoCalcFields_ = true;
    bool defaultFields_ = false;
    int bookmarkSize_ = 0;

    std::vector<TRecordBuffer> buffers_; // the ring and, last, the scratch buffer
    int bufferCount_ = 0;                // ring size (buffers_ holds one more)
    int recordCount_ = 0;                // filled ring buffers
    int activeRecord_ = 0;
    int currentRecord_ = -1; // ring buffer the cursor stands on, -1 elsewhere
    TRecordBuffer calcBuffer_ = nullptr;
    TRecordBuffer filterBuffer_ = nullptr;

    std::string filterText_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;
    TFilterRecordEvent onFilterRecord_;

    int disableCount_ = 0;
    bool stateChangedWhileDisabled_ = false;
    bool dataChangedWhileDisabled_ = false;
    TDataSetState stateWhenDisabled_ = TDataSetState::Inactive;

    std::vector<TField*> fields_;
    TFieldDefs fieldDefs_;
    int calcFieldsSize_ = 0;
    bool hasCalcFields_ = false;
    std::vector<TDataSource*> dataSources_;
};

// The states in which fields may be written.
bool QORIsWriteState(TDataSetState state);
