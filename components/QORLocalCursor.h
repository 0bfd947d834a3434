#pragma once
// The component layer's cursor: it carries out the engine cursor's operations on the table data
// of its table (disk, memory or temporary), adding the checks, the multi-user table and record
// locks and the last-error codes of record changes.
//
// Record buffer layout: the table's record (null bitmap, then every field at its offset), then the
// 6-byte record ID of the record in the buffer, then one bookmark-flag byte (3 after an insert).
// Calculated fields of a dataset may follow at RecordIDOffset() + 7.
//
// Record changes (BeginEdit, Post, Delete) answer 0 or a code from -1 to -13 and keep it as the
// last error; -8 also keeps the text of the exception caught.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/QORLocalBLOBStream.h"
#include "components/QORLocalSession.h"
#include "engine/core/QORCursor.h"
#include "engine/sql/expr/QORExpression.h"

class TQORDatabaseData;

// Turns a filter text into an expression bound to the cursor: the filter grammar's parser
// (TQORExpressionParser::ParseFilter) unless another one is installed.
using TQORFilterParser = std::function<std::unique_ptr<TQORExpression>(
    TQORCursor& cursor, const std::string& text, bool caseInsensitive, bool partialCompare)>;

enum : int {
    QOR_BOOKMARK_INSERTED = 3,
};

class TQORLocalCursor : public TQORCursor {
public:
    // Connects the session when it is not connected yet.
    TQORLocalCursor(TQORLocalSession& session, std::string tableName);
    ~TQORLocalCursor() override;

    // Installs the parser of filter texts; an empty one puts the filter grammar's back.
    static void SetFilterParser(TQORFilterParser parser);

    void CreateTable(const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                     const TQORConstraintDefs& constraintDefs) override;
    void DeleteTable() override;
    void EmptyTable() override;
    void RenameTable(const std::string& newName) override;
    void InitFieldDefs() override;
    void OpenTable(const TQORFieldDefs* fieldDefs, const TQORIndexDefs* indexDefs,
                   const TQORConstraintDefs* constraintDefs) override;
    void CloseTable() override;
    void LockTableData() override;
    void UnlockTableData() override;
    bool LockTable(int lockType, int tries, bool flag, int delay) override;
    void UnlockTable(int lockType, bool flag) override;
    void RenameField(const std::string& oldName, const std::string& newName) override;
    TQORIndexDefs& GetIndexDefs() override;
    void AddIndex(const TQORIndexDef& indexDef) override;
    void DeleteIndex(const std::string& name) override;
    void DeleteAllIndexes() override;
    bool CreateTemporaryIndex(const std::vector<std::string>& fieldNames,
                              const std::vector<std::string>& directions,
                              const std::vector<std::string>& caseModes, std::string& indexName) override;
    std::int32_t FindIndexForFields(const std::vector<std::string>& fieldNames,
                                    const std::vector<std::string>& directions,
                                    const std::vector<std::string>& caseModes) override;
    void CopyFieldValue(std::int32_t fieldNo, bool projected, TQORCursor& destination,
                        std::int32_t destinationFieldNo) override;
    void InitRecordBuffer(std::uint8_t* buffer, bool applyDefaults) override;
    void FreeRecordBuffer(TQORBuffer& buffer) override;
    std::int64_t GetRecordCount() override;
    TQORGetRecordResult GetRecord(TQORGetRecordMode mode) override;
    void SetRecNo(std::int64_t recNo) override;
    std::int64_t GetRecNo() override;
    void First() override;
    void Last() override;
    void BeginInsert() override {}
    int BeginEdit() override;
    void Cancel(bool wasInsert) override;
    int Post(bool isInsert) override;
    int Delete() override;
    void SortBy(const std::vector<std::string>& fieldNames, const std::vector<std::string>& directions,
                const std::vector<std::string>& caseModes) override;
    void SetFilter(const std::string& text, bool caseInsensitive, bool partialCompare) override;
    void ClearFilter() override;
    bool Locate(const std::string& keyFields, const std::vector<TQORVariant>& keyValues, bool partialKey,
                bool caseInsensitive) override;
    bool GotoKey(bool nearest) override;
    bool LocateValue(const std::string& expression, bool flag, const TQORVariant& value) override;
    // Modes: 0 read, 1 write, 2 read-write.
    TQORStream* OpenBlob(std::int32_t fieldNo, int mode) override;
    void CloseBlob(std::int32_t fieldNo) override;
    void CloseAllBlobs(bool onlyWritable) override;
    std::int64_t GetLastAutoIncValue(std::int32_t fieldNo) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void CancelUpdate() override;
    bool ValidateRecord(bool isInsert) override;

    // Makes an already built expression the cursor's filter (the cursor owns it).
    void SetFilterExpression(std::unique_ptr<TQORExpression> expression);

    int LastError() const { return lastError_; }
    const std::string& LastErrorText() const { return lastErrorText_; }
    bool IsOpen() const { return open_; }
    std::int32_t RecordIDOffset() const { return recordIDOffset_; }
    // The record ID and bookmark flag kept in a record buffer's trailer.
    TQORRecordID BufferRecordID(const std::uint8_t* buffer) const;
    std::uint8_t BookmarkFlag(const std::uint8_t* buffer) const { return buffer[recordIDOffset_ + 6]; }
    TQORConstraintDefs ConstraintDefs;

private:
    TQORTableData& Table() const;
    bool IsTemporaryTable() const;
    bool UsesFileLocks() const;
    // The type for "2 or 3" (edit) and "3 or 4" (write): 3 inside a transaction.
    int EditLockType() const;
    int WriteLockType() const;
    // A table lock taken one attempt at a time; the in-process lock is released while waiting.
    bool LockTableWaiting(int type, bool edit, int tries, int delay);
    bool LockRecord(const TQORRecordID& recordID);
    // Releases the session's table lock of the type when it holds one.
    void UnlockTableIfHeld(int type);
    void UnlockRecord(const TQORRecordID& recordID);
    void WriteTrailer(std::uint8_t* buffer, const TQORRecordID& recordID, std::uint8_t flag) const;
    // Whether two buffers hold the same stored record (fields and null bits; a BLOB by its stored
    // reference).
    bool SameRecord(const std::uint8_t* a, const std::uint8_t* b) const;
    // Reads the stored record into buffer; false when it is gone.
    bool ReadStored(const TQORRecordID& recordID, std::uint8_t* buffer);
    int Fail(int code, std::string text = {});
    std::string TableFieldName(const std::string& name) const;
    std::vector<std::string> TableFieldNames(const std::vector<std::string>& names) const;
    void RefreshDefinitions();
    void CheckTableExists(int code) const;
    void WriteBackAndFree(TQORLocalBLOBStream& stream);
    std::unique_ptr<TQORExpression> ParseText(const std::string& text, bool caseInsensitive, bool partial);

    TQORLocalSession& local_;
    TQORDatabaseData& database_;
    TQORTableData* table_ = nullptr;
    bool open_ = false;
    bool createdOnOpen_ = false;
    std::int32_t recordIDOffset_ = 0;
    std::vector<std::unique_ptr<TQORLocalBLOBStream>> blobs_;
    std::unique_ptr<TQORExpression> filter_;
    // The record as it was when editing began: a post that finds the stored record changed since
    // refuses with -4.
    TQORBuffer editCopy_;
    TQORRecordID editRecordID_;
    int lastError_ = 0;
    std::string lastErrorText_;
};
