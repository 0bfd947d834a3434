#pragma once
// The base of the table and query components: a dataset whose records come from a local cursor.
//
// Record buffers are the cursor's record buffers: the table's record, then the 6-byte record ID
// and the bookmark-flag byte (0 current, 1 before-first, 2 after-last, 3 inserted), then the
// calculated-field area. A bookmark is the record ID. Every cursor operation works on the
// cursor's own record buffer, so the dataset lends the cursor the ring buffer an operation is
// about for just that operation (TQORCursorBufferLoan).
//
// The dataset holds its database for a set of reasons (an open cursor, a prepared statement,
// ...): the first reason acquires it through its session, the last one releases it.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "components/QORAdvFieldDefs.h"
#include "components/QORAdvIndexDefs.h"
#include "components/QORDatabaseUser.h"
#include "components/QORLocalCursor.h"
#include "platform/dataset/QORDataSet.h"
#include "platform/dataset/QORIndexDefs.h"

class TQORDatabase;

// Reasons for which a dataset holds its database (bits of a set).
enum TQORDatabaseUse : unsigned {
    QOR_USE_CURSOR = 0,
    QOR_USE_STATEMENT = 1,
    QOR_USE_CREATE_TABLE = 3,
    QOR_USE_FIELD_DEFS = 4,
    QOR_USE_INDEX_DEFS = 5,
};

class TQORDataSet : public TDataSet, public TQORDatabaseUser {
public:
    explicit TQORDataSet(TComponent* owner = nullptr);
    ~TQORDataSet() override;

    std::string CurrentVersion() const { return "5.12 "; }
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    const std::string& SessionName() const { return sessionName_; }
    bool InMemory() const;
    // True sets DatabaseName to "MEMORY"; false leaves it alone.
    void SetInMemory(bool inMemory);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // The cursor, or nullptr while there is none.
    TQORLocalCursor* Cursor() const { return cursor_; }
    // The database held while a reason is set, else nullptr.
    TQORDatabase* Database() const { return database_; }
    bool UsesDatabaseFor(TQORDatabaseUse reason) const { return (uses_ >> reason) & 1u; }

    // TQORDatabaseUser
    void DisconnectDataSet() override { Close(); }
    bool IsQuery() const override { return false; }
    std::string GetDatabaseName() const override { return databaseName_; }
    std::string GetSessionName() const override { return sessionName_; }
    void SetSessionName(const std::string& sessionName) override { sessionName_ = sessionName; }
    TComponent& UserComponent() override { return *this; }

    // TDataSet
    void SetActive(bool active) override;
    void SetRecNo(int n) override;
    bool BookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    void SetFilterText(const std::string& text) override;
    void SetFiltered(bool filtered) override;
    void SetFilterOptions(TFilterOptions options) override;
    void SetOnFilterRecord(TFilterRecordEvent handler) override;
    bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) override;
    TVariant Lookup(const std::string& keyFields, const TVariant& keyValues,
                    const std::string& resultFields) override;
    bool GetFieldData(TField& field, void* buffer) override;
    void SetFieldData(TField& field, const void* buffer) override;
    std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;
    void CloseBlob(TField& field) override;
    bool GetCurrentRecord(TRecordBuffer buffer) override;
    bool GetIsIndexField(const TField& field) const override;

    // The definition lists. IndexDefs are the framework's index definitions. AdvFieldDefs and
    // AdvIndexDefs are what a table is created from and, once read from a table, its current
    // definitions; the restructure lists are what restructuring gives the table, reset to copies of
    // them whenever they are read. The engine lists are what creating a table hands to the cursor;
    // the engine field definitions also keep a copy of the fields last read from the cursor.
    TIndexDefs& IndexDefs() { return indexDefs_; }
    TQORAdvFieldDefs& AdvFieldDefs() { return advFieldDefs_; }
    TQORAdvIndexDefs& AdvIndexDefs() { return advIndexDefs_; }
    TQORAdvFieldDefs& RestructureFieldDefs() { return restructureFieldDefs_; }
    TQORAdvIndexDefs& RestructureIndexDefs() { return restructureIndexDefs_; }
    TQORFieldDefs& EngineFieldDefs() { return engineFieldDefs_; }
    TQORIndexDefs& EngineIndexDefs() { return engineIndexDefs_; }
    TQORConstraintDefs& EngineConstraintDefs() { return engineConstraintDefs_; }

    // The 1-based numbers of the current index's fields and the sum of their sizes.
    const std::vector<int>& IndexFieldNumbers() const { return indexFields_; }
    int IndexFieldsSize() const { return indexFieldsSize_; }
    // One of the six key buffers (record-shaped, allocated while open), or nullptr.
    std::uint8_t* KeyBuffer(int index) const;

protected:
    // Adds or removes a reason for holding the database.
    virtual void UseDatabase(TQORDatabaseUse reason, bool on);
    // A new cursor for this dataset, or nullptr; tables and queries say which. Instead of
    // returning one it may lend the dataset a cursor that someone else owns (SetForeignCursor).
    virtual std::unique_ptr<TQORLocalCursor> CreateCursor() { return nullptr; }
    // Frees the cursor unless it belongs to someone else, and forgets it.
    virtual void FreeCursor();
    // Called at the end of opening.
    virtual void CursorOpened() {}
    // Uses a cursor that someone else owns (and frees).
    void SetForeignCursor(TQORLocalCursor* cursor);
    // Recomputes the current index's fields (10325 when the cursor's index is unknown).
    void UpdateIndexFields();
    // Has the cursor build its field definitions and fills the field lists from them: the engine
    // copy, FieldDefs, AdvFieldDefs, and RestructureFieldDefs as a copy of AdvFieldDefs.
    void ReadFieldDefsFrom(TQORLocalCursor& cursor);
    // Fills the index lists from the cursor's index definitions: AdvIndexDefs, IndexDefs (marked up
    // to date), and RestructureIndexDefs as a copy of AdvIndexDefs, temporary indexes included.
    void ReadIndexDefsFrom(TQORLocalCursor& cursor);
    // The key buffer that set-key state edits.
    void SetCurrentKeyBuffer(int index) { currentKey_ = index; }

    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool check) override;
    int GetRecordSize() const override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalInitFieldDefs() override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    void InternalPost() override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    void InternalGotoBookmark(const std::uint8_t* bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    void InternalHandleException(std::exception_ptr error) override;
    bool IsCursorOpen() const override { return cursor_ != nullptr; }
    void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) const override;
    void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    int GetRecNo() const override;
    int GetRecordCount() const override;
    bool GetCanModify() const override { return !readOnly_; }
    void ClearCalcFields(TRecordBuffer buffer) override;
    void InitRecord(TRecordBuffer buffer) override;
    bool FindRecord(bool restart, bool goForward) override;
    void OpenCursor() override;
    void CloseCursor() override;
    TRecordBuffer StateBuffer() const override;

private:
    friend class TQORBLOBStream;

    // The cursor, or "Nil pointer occured" with the operation's code.
    TQORLocalCursor& RequireCursor(int code) const;
    // The cursor's field list that the dataset's fields number (the projection when there is one).
    const TQORFieldDefs& DataSetFieldDefs() const;
    // The table field number of a dataset field.
    std::int32_t TableFieldNo(const TField& field) const;
    // Filters and the filter callback on the cursor, as Filter, FilterOptions, Filtered and
    // OnFilterRecord say.
    void ApplyFilter();
    void ClearFilter();
    void InstallFilterCallback(bool on);
    void ReapplyFilterAndGoFirst();
    // Raises, once, the first exception an OnFilterRecord handler threw during a cursor call.
    void RethrowFilterError() const;
    // Raises the cursor's last error as EQOREngineError when it is not 0.
    void CheckLastError(TQORLocalCursor& cursor) const;
    // Reads the record at the cursor's record ID into scratch_; false when it no longer exists.
    bool ReadAt(const TQORRecordID& recordID);
    std::int64_t SequenceNumberOf(const TBookmark& bookmark);
    // Runs a cursor search with the scratch record as the filter buffer.
    bool SearchRecord(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);
    void AllocKeyBuffers();
    void FreeKeyBuffers();

    std::string databaseName_;
    std::string sessionName_;
    bool readOnly_ = false;

    TQORLocalCursor* cursor_ = nullptr;
    std::unique_ptr<TQORLocalCursor> ownCursor_;
    unsigned uses_ = 0;
    TQORDatabase* database_ = nullptr;

    TRecordBuffer scratch_ = nullptr;
    // The record as it was when editing began (old-value state reads it), or nullptr.
    TRecordBuffer oldRecord_ = nullptr;
    std::vector<TRecordBuffer> keyBuffers_;
    int currentKey_ = 0;
    std::vector<int> indexFields_;
    int indexFieldsSize_ = 0;
    TIndexDefs indexDefs_;
    TQORAdvFieldDefs advFieldDefs_;
    TQORAdvIndexDefs advIndexDefs_;
    TQORAdvFieldDefs restructureFieldDefs_;
    TQORAdvIndexDefs restructureIndexDefs_;
    TQORFieldDefs engineFieldDefs_;
    TQORIndexDefs engineIndexDefs_;
    TQORConstraintDefs engineConstraintDefs_;
    // The first exception of an OnFilterRecord handler, kept until the cursor call returns.
    mutable std::exception_ptr filterError_;
};
