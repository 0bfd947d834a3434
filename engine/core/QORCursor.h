#pragma once
// One user's view of one table: its record buffer and current record, its order (natural or an
// index), range, filters and projected fields. The table data's cursor engine works on this state;
// the local cursor of the component layer implements the deferred operations by calling the
// table data.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORBaseRecordManager.h"
#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"
#include "engine/core/QORIndexPositionCache.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORRecordBitmap.h"
#include "engine/core/QORVariant.h"

class TQORBaseSession;
class TQORCursor;
class TQORSearchExpression;
class TQORStream;
class TQORTableData;

// Where a cursor stands, saved and restored around operations that move it internally.
struct TQORCursorPosition {
    bool BeforeFirst = true;
    bool AfterLast = false;
    TQORRecordID RecordID;
};

// The dataset's record filter: handed a copy of a record that passed every other condition.
using TQORRecordFilterCallback = std::function<bool(TQORCursor& cursor, const std::uint8_t* recordBuffer)>;

class TQORCursor {
public:
    explicit TQORCursor(TQORBaseSession& session);
    virtual ~TQORCursor();
    TQORCursor(const TQORCursor&) = delete;
    TQORCursor& operator=(const TQORCursor&) = delete;

    // Deferred operations, implemented by the local cursor.
    virtual void CreateTable(const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                             const TQORConstraintDefs& constraintDefs) = 0;
    virtual void DeleteTable() = 0;
    virtual void EmptyTable() = 0;
    virtual void RenameTable(const std::string& newName) = 0;
    virtual void InitFieldDefs() = 0;
    virtual void OpenTable(const TQORFieldDefs* fieldDefs, const TQORIndexDefs* indexDefs,
                           const TQORConstraintDefs* constraintDefs) = 0;
    virtual void CloseTable() = 0;
    virtual void LockTableData() = 0;
    virtual void UnlockTableData() = 0;
    virtual bool LockTable(int lockType, int tries, bool flag, int delay) = 0;
    virtual void UnlockTable(int lockType, bool flag) = 0;
    // Renames the cursor's own field definition (30345, 30346).
    virtual void RenameField(const std::string& oldName, const std::string& newName);
    virtual TQORIndexDefs& GetIndexDefs() { return IndexDefs; }
    virtual void AddIndex(const TQORIndexDef& indexDef) = 0;
    virtual void DeleteIndex(const std::string& name) = 0;
    virtual void DeleteAllIndexes() = 0;
    virtual bool CreateTemporaryIndex(const std::vector<std::string>& fieldNames,
                                      const std::vector<std::string>& directions,
                                      const std::vector<std::string>& caseModes, std::string& indexName) = 0;
    virtual std::int32_t FindIndexForFields(const std::vector<std::string>& fieldNames,
                                            const std::vector<std::string>& directions,
                                            const std::vector<std::string>& caseModes) = 0;
    virtual void CopyFieldValue(std::int32_t fieldNo, bool projected, TQORCursor& destination,
                                std::int32_t destinationFieldNo) = 0;
    virtual void InitRecordBuffer(std::uint8_t* buffer, bool applyDefaults) = 0;
    virtual void FreeRecordBuffer(TQORBuffer& buffer) { buffer.reset(); }
    virtual std::int64_t GetRecordCount() = 0;
    virtual TQORGetRecordResult GetRecord(TQORGetRecordMode mode) = 0;
    virtual void SetRecNo(std::int64_t recNo) = 0;
    virtual std::int64_t GetRecNo() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void BeginInsert() = 0;
    virtual int BeginEdit() = 0;
    virtual void Cancel(bool wasInsert) = 0;
    virtual int Post(bool isInsert) = 0;
    virtual int Delete() = 0;
    virtual void SortBy(const std::vector<std::string>& fieldNames,
                        const std::vector<std::string>& directions,
                        const std::vector<std::string>& caseModes) = 0;
    virtual void SetFilter(const std::string& text, bool caseInsensitive, bool partialCompare) = 0;
    virtual void ClearFilter() = 0;
    virtual bool Locate(const std::string& keyFields, const std::vector<TQORVariant>& keyValues,
                        bool partialKey, bool caseInsensitive) = 0;
    virtual bool GotoKey(bool nearest) = 0;
    virtual bool LocateValue(const std::string& expression, bool flag, const TQORVariant& value) = 0;
    virtual TQORStream* OpenBlob(std::int32_t fieldNo, int mode) = 0;
    virtual void CloseBlob(std::int32_t fieldNo) = 0;
    virtual void CloseAllBlobs(bool onlyWritable) = 0;
    virtual std::int64_t GetLastAutoIncValue(std::int32_t fieldNo) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void CancelUpdate() = 0;
    virtual bool ValidateRecord(bool isInsert) = 0;

    // Base operations.
    // Sets IndexID to the object ID of the index definition of that name (-1 when none).
    void SetIndexName(const std::string& name);
    TQORBuffer AllocRecordBuffer() const;
    TQORBuffer AllocKeyBuffer() const;
    void ClearKeyBuffer(std::uint8_t* buffer);
    TQORCursorPosition SavePosition() const { return {BeforeFirst, AfterLast, RecordID}; }
    void RestorePosition(const TQORCursorPosition& position);
    // Clears the record bitmap so that the next search rebuilds it.
    void ResetRecordBitmap();
    // Either key may be null; the cursor keeps copies.
    void SetRange(const std::uint8_t* startKey, std::int32_t startFieldCount, bool startExclusive,
                  const std::uint8_t* endKey, std::int32_t endFieldCount, bool endExclusive);
    void CancelRange();
    void SetSQLFilter(TQORSearchExpression* expression);
    // Projects the named table fields, renamed to their aliases (10321, 10322, 10323).
    void SetProjection(const std::vector<std::string>& fieldNames, const std::vector<std::string>& aliases);
    // A copy of a field of the record buffer (null for a null field) from the table's fields or
    // the projected ones (20191, 10317).
    TQORVariant GetFieldValue(std::int32_t fieldNo, bool tableFields) const;
    // Converts and stores a value into a field of buffer (20192, 20193; 20056 when too large).
    void SetFieldValue(const TQORVariant& value, std::int32_t fieldNo, std::uint8_t* buffer,
                       bool tableFields);
    // Zeroes the slot of every null string field and the bytes after the terminator of every
    // non-null one, so that equal records are equal byte for byte.
    void NormaliseRecordBuffer(std::uint8_t* buffer) const;

    bool HasIndex() const { return IndexID != -1; }
    bool IsDistinct() const { return DistinctFieldCount > 0; }
    bool HasFilter() const {
        return Filter != nullptr || SQLFilter != nullptr || static_cast<bool>(FilterCallback);
    }
    bool HasRange() const { return static_cast<bool>(RangeStartKey) || static_cast<bool>(RangeEndKey); }
    bool NeedsSearch() const { return HasFilter() || HasRange() || IsDistinct(); }

    TQORBaseSession& Session() const { return session_; }
    int SessionID() const;
    bool InTransaction() const;
    // Whether the table leaves this cursor's changes uncommitted for now: inside a transaction, or
    // while an update batch (BeginUpdate) holds them until it ends.
    bool DefersCommit() const { return InTransaction() || UpdateBatchPending; }
    // The table data this cursor works on (set by the table data when the cursor is added).
    TQORTableData* TableData() const { return tableData_; }
    void AttachTableData(TQORTableData* tableData);

    std::string TableName;
    // Asks for the table for this cursor alone: no other process may open it meanwhile, and other
    // cursors of this process may join only when the table was opened exclusively.
    bool Exclusive = false;
    std::string IndexName;
    std::int32_t IndexID = -1;

    TQORBuffer RecordBuffer;
    TQORBuffer SecondBuffer;
    std::int32_t RecordBufferSize = 0;
    std::int32_t KeyBufferSize = 0;

    TQORFieldDefs FieldDefs;
    TQORFieldDefs ProjectedFieldDefs;
    TQORIndexDefs IndexDefs;

    std::unique_ptr<TQORRecordBitmap> RecordBitmap;
    TQORIndexPositionCache PositionCache;

    TQORSearchExpression* Filter = nullptr;
    TQORSearchExpression* SQLFilter = nullptr;
    TQORRecordFilterCallback FilterCallback;

    // The key that FindKey searches for, over its first KeyFieldCount index fields.
    TQORBuffer KeyBuffer;
    std::int32_t KeyFieldCount = 0;

    TQORBuffer RangeStartKey, RangeEndKey;
    std::int32_t RangeStartFieldCount = 0, RangeEndFieldCount = 0;
    bool RangeStartExclusive = false, RangeEndExclusive = false;

    std::int32_t DistinctFieldCount = 0;

    TQORRecordID RecordID;
    bool BeforeFirst = true;
    bool AfterLast = false;

    bool ForbidConstraintChanges = false;
    // Set by BeginUpdate while the cursor's changes wait for EndUpdate or CancelUpdate.
    bool UpdateBatchPending = false;
    // A temporary table this cursor creates keeps everything in memory and never spills to files.
    bool InMemory = false;
    bool MayCreateTables = false;

private:
    const TQORFieldDefs& FieldList(bool tableFields) const {
        return tableFields || ProjectedFieldDefs.Count() == 0 ? FieldDefs : ProjectedFieldDefs;
    }

    TQORBaseSession& session_;
    TQORTableData* tableData_ = nullptr;
};
