/*
 * Adapts the engine's abstract cursor to one table of a TQORDatabaseData held by reference. The
 * constructor only records the table name. OpenTable registers the cursor with that table's data
 * and copies its field and index definitions, and from then on navigation, counting and posting
 * pass the cursor itself to the table data. Creating, emptying and deleting look the table data up
 * through the database by this cursor. Most locking, index, filter, search and single-BLOB calls
 * throw, while the edit and update brackets do nothing.
 */
#pragma once
// A cursor for the engine's own tests: it opens a table of a database and forwards navigation,
// counts and record changes to the table data, as the component layer's cursor does. Record
// numbers and counts follow the cursor's order (its index and filter); the storage-specific test
// cursors derive from it where a suite needs another path.
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"

class TQORTestCursor : public TQORCursor {
public:
    TQORTestCursor(TQORBaseSession& session, TQORDatabaseData& database, std::string tableName)
        : TQORCursor(session), database_(database) {
        TableName = std::move(tableName);
    }
    ~TQORTestCursor() override {
        // Unregisters only when TableData() gives a table, so a cursor it gives none for is
        // destroyed without touching any table data.
        if (TableData()) TableData()->RemoveCursor(*this);
    }

    void CreateTable(const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                     const TQORConstraintDefs& constraintDefs) override {
        database_.GetTableData(*this).CreateTable(*this, fieldDefs, indexDefs, constraintDefs);
    }
    void OpenTable(const TQORFieldDefs*, const TQORIndexDefs*, const TQORConstraintDefs*) override {
        // Registering comes first because InitFieldDefs reads everything through TableData().
        database_.GetTableData(*this).AddCursor(*this);
        InitFieldDefs();
    }
    void InitFieldDefs() override {
        FieldDefs.Assign(TableData()->FieldManager().FieldDefs());
        // Offsets are computed on the copied definitions, so they follow this cursor's own
        // FieldDefs.
        FieldDefs.CalcOffsets();
        IndexDefs.Assign(TableData()->IndexManager().IndexDefs());
        RecordBufferSize = TableData()->RecordSize();
        // Both the working buffer and SecondBuffer are allocated anew on every open, at the
        // table's record size.
        RecordBuffer = AllocRecordBuffer();
        SecondBuffer = AllocRecordBuffer();
    }
    void CloseTable() override { TableData()->RemoveCursor(*this); }
    void InitRecordBuffer(std::uint8_t* buffer, bool) override {
        // The whole buffer is zeroed and then every field is marked null, so a fresh record reads
        // as all nulls; the second argument is ignored.
        std::memset(buffer, 0, std::size_t(RecordBufferSize));
        for (std::int32_t i = 0; i < FieldDefs.Count(); ++i)
            SetFieldNull(true, i, buffer);
    }
    std::int64_t GetRecordCount() override { return TableData()->CountRecords(*this); }
    TQORGetRecordResult GetRecord(TQORGetRecordMode mode) override {
        return TableData()->GetRecord(*this, mode);
    }
    void SetRecNo(std::int64_t recNo) override { TableData()->SetRecNo(*this, recNo); }
    std::int64_t GetRecNo() override { return TableData()->GetRecNo(*this); }
    void First() override {
        // Only sets the position flags and reads nothing; callers then fetch the first record with
        // GetRecord(grmNext).
        BeforeFirst = true;
        AfterLast = false;
    }
    void Last() override {
        BeforeFirst = false;
        AfterLast = true;
    }
    int Post(bool isInsert) override {
        TQORTableData& table = *TableData();
        // The table data's success flag becomes 0 and its failure -1, as callers compare the
        // result against 0.
        return (isInsert ? table.InsertRecord(*this) : table.UpdateRecord(*this)) ? 0 : -1;
    }
    int Delete() override { return TableData()->DeleteRecord(*this) ? 0 : -1; }
    void EmptyTable() override { database_.GetTableData(*this).EmptyTable(this); }
    void RenameTable(const std::string& newName) override { TableData()->RenameTable(newName, this); }
    // The second argument is false and the session is this cursor's SessionID().
    void DeleteTable() override { database_.GetTableData(*this).DeleteTable(SessionID(), false); }

    // Operations these tests never reach.
    [[noreturn]] static void Unused() { throw std::logic_error("not used by the engine tests"); }
    // Unused is noreturn, so the overrides below that return a value need no return statement.
    void LockTableData() override { Unused(); }
    void UnlockTableData() override { Unused(); }
    bool LockTable(int, int, bool, int) override { Unused(); }
    void UnlockTable(int, bool) override { Unused(); }
    void AddIndex(const TQORIndexDef&) override { Unused(); }
    void DeleteIndex(const std::string&) override { Unused(); }
    void DeleteAllIndexes() override { Unused(); }
    bool CreateTemporaryIndex(const std::vector<std::string>&, const std::vector<std::string>&,
                              const std::vector<std::string>&, std::string&) override {
        Unused();
    }
    std::int32_t FindIndexForFields(const std::vector<std::string>&, const std::vector<std::string>&,
                                    const std::vector<std::string>&) override {
        Unused();
    }
    void CopyFieldValue(std::int32_t, bool, TQORCursor&, std::int32_t) override { Unused(); }
    // These brackets are accepted and do nothing, and BeginEdit always reports 0, so an edit goes
    // straight to Post.
    void BeginInsert() override {}
    int BeginEdit() override { return 0; }
    void Cancel(bool) override {}
    void SortBy(const std::vector<std::string>&, const std::vector<std::string>&,
                const std::vector<std::string>&) override {
        Unused();
    }
    void SetFilter(const std::string&, bool, bool) override { Unused(); }
    void ClearFilter() override { Unused(); }
    bool Locate(const std::string&, const std::vector<TQORVariant>&, bool, bool) override { Unused(); }
    bool GotoKey(bool) override { Unused(); }
    bool LocateValue(const std::string&, bool, const TQORVariant&) override { Unused(); }
    TQORStream* OpenBlob(std::int32_t, int) override { Unused(); }
    void CloseBlob(std::int32_t) override { Unused(); }
    void CloseAllBlobs(bool) override {}
    std::int64_t GetLastAutoIncValue(std::int32_t) override { Unused(); }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void CancelUpdate() override {}
    bool ValidateRecord(bool) override { Unused(); }

private:
    // Held by reference: the database data must outlive this cursor.
    TQORDatabaseData& database_;
};
