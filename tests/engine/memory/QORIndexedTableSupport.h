/*
 * TIndexedTable owns a session, a memory database and a main cursor; the other cursors it opens
 * share the session and the database. Create must run first, since it makes and opens the table
 * that every other call reaches through Table(). Changes go through a cursor's Post or Delete,
 * each expected to return 0. AllRecords reads the record manager directly, so it bypasses indexes.
 * Order walks a cursor by index, and Index and CheckIndex reach the B-tree behind a named index.
 */
#pragma once
// A memory table with indexes for the table engine's tests: building index definitions, filling
// record buffers from values, and reading a cursor's records in its order.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/btree/QORBTreeChecker.h"
#include "engine/btree/QORBTreeRecordIndex.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/memory/QORMemoryDatabaseData.h"
#include "tests/engine/memory/QORMemoryTestCursor.h"

// One index column as the tests describe it; maxIndexedSize is passed unchanged into the index
// column definition.
struct TTestColumn {
    std::string field;
    bool descending = false;
    bool caseInsensitive = false;
    std::int32_t maxIndexedSize = 20;
};

// Columns are copied in the order given, and unique and primary are plain flags on the definition.
inline TQORIndexDef MakeIndexDef(const std::string& name, const std::vector<TTestColumn>& columns,
                                 bool unique = false, bool primary = false) {
    TQORIndexDef def;
    def.Name = name;
    for (const TTestColumn& c : columns)
        def.Columns.push_back({c.field, c.descending, c.caseInsensitive, c.maxIndexedSize});
    def.Unique = unique;
    def.Primary = primary;
    return def;
}

// A field value: null, an integer or a string.
struct TTestValue {
    std::optional<std::int32_t> integer;
    std::optional<std::string> text;
    // The factories set at most one member; IsNull is true only when neither is set.
    static TTestValue Null() { return {}; }
    static TTestValue Int(std::int32_t v) { return {v, std::nullopt}; }
    static TTestValue Text(std::string v) { return {std::nullopt, std::move(v)}; }
    bool IsNull() const { return !integer && !text; }
};

class TIndexedTable {
public:
    explicit TIndexedTable(const std::string& tableName = "T") {
        // Session 0 is also the session ID passed to GetRecord in AllRecords and to the checker in
        // CheckIndex.
        session_.SessionID = 0;
        cursor_ = std::make_unique<TQORMemoryTestCursor>(session_, database_, tableName);
    }

    void Create(const TQORFieldDefs& fields, const TQORIndexDefs& indexes,
                const TQORConstraintDefs& constraints = {}) {
        cursor_->CreateTable(fields, indexes, constraints);
        // The table is opened on the main cursor right after it is created, so Insert, Update and
        // Delete can use that cursor at once.
        cursor_->OpenTable(nullptr, nullptr, nullptr);
    }
    // Another cursor on the same table, of the same session.
    std::unique_ptr<TQORMemoryTestCursor> OpenCursor() {
        // It shares session_ and database_, so it sees the same table data as the main cursor.
        auto cursor = std::make_unique<TQORMemoryTestCursor>(session_, database_, cursor_->TableName);
        cursor->OpenTable(nullptr, nullptr, nullptr);
        return cursor;
    }

    // Fills a record-shaped buffer (a record or a key) with the values of the first fields.
    void Fill(TQORMemoryTestCursor& cursor, std::uint8_t* buffer, const std::vector<TTestValue>& values) {
        // The buffer is initialised first, so fields beyond the given values keep whatever
        // InitRecordBuffer leaves there; a null value passes an unset variant.
        cursor.InitRecordBuffer(buffer, false);
        for (std::size_t i = 0; i < values.size(); ++i) {
            TQORVariant value;
            if (values[i].integer) value.SetAsInteger(*values[i].integer);
            if (values[i].text) value.SetAsString(*values[i].text);
            cursor.SetFieldValue(value, static_cast<std::int32_t>(i), buffer, true);
        }
    }
    TQORRecordID Insert(const std::vector<TTestValue>& values) { return Insert(*cursor_, values); }
    TQORRecordID Insert(TQORMemoryTestCursor& cursor, const std::vector<TTestValue>& values) {
        Fill(cursor, cursor.RecordBuffer.get(), values);
        EXPECT_EQ(cursor.Post(true), 0);
        // Post(true) adds a record and leaves the cursor on it, which is where the returned ID
        // comes from.
        return cursor.RecordID;
    }
    // Puts the cursor on a record and reads it.
    void Position(TQORMemoryTestCursor& cursor, const TQORRecordID& id) {
        // The record is read through the table with the cursor's session.
        ASSERT_TRUE(Table().ReadRecord(cursor.SessionID(), id, cursor.RecordBuffer.get()));
        cursor.RecordID = id;
        // Clearing both edge flags puts the cursor on this record, so the Post(false) or Delete
        // that follows acts on it.
        cursor.BeforeFirst = cursor.AfterLast = false;
    }
    void Update(const TQORRecordID& id, const std::vector<TTestValue>& values) {
        Position(*cursor_, id);
        Fill(*cursor_, cursor_->RecordBuffer.get(), values);
        EXPECT_EQ(cursor_->Post(false), 0);
    }
    void Delete(const TQORRecordID& id) {
        Position(*cursor_, id);
        EXPECT_EQ(cursor_->Delete(), 0);
    }

    // Every record with its ID, in natural order, read past any index.
    struct TStoredRecord {
        TQORRecordID id;
        TQORBuffer record;
    };
    std::vector<TStoredRecord> AllRecords() {
        std::vector<TStoredRecord> rows;
        TQORRecordRequest request;
        request.Mode = grmNext;
        // The request starts before the first record and is reused on each call; the loop ends at
        // the first result that is not grrFound.
        request.BeforeFirst = true;
        for (;;) {
            // Each row gets a fresh buffer, because the buffer is moved into rows.
            TQORBuffer record = cursor_->AllocRecordBuffer();
            request.RecordBuffer = record.get();
            Table().RecordManager()->GetRecord(0, request);
            if (request.Result != grrFound) break;
            rows.push_back({request.RecordID, std::move(record)});
        }
        return rows;
    }

    // The record IDs in the cursor's order (its index when indexName is given).
    std::vector<TQORRecordID> Order(TQORMemoryTestCursor& cursor, const std::string& indexName = "") {
        // The cursor's index definitions are replaced by the table's current ones before
        // SetIndexName looks the name up.
        cursor.IndexDefs.Assign(Table().IndexManager().IndexDefs());
        cursor.SetIndexName(indexName);
        std::vector<TQORRecordID> ids;
        // First is followed by repeated grmNext reads, the same pattern the engine's other tests
        // use to visit every record once.
        cursor.First();
        while (cursor.GetRecord(grmNext) == grrFound)
            ids.push_back(cursor.RecordID);
        return ids;
    }
    std::vector<TQORRecordID> Order(const std::string& indexName = "") { return Order(*cursor_, indexName); }

    TQORBTreeRecordIndex& Index(const std::string& name) {
        const auto* def = Table().IndexManager().IndexDefs().FindByName(name);
        EXPECT_NE(def, nullptr) << name;
        // A dynamic_cast on a reference throws std::bad_cast when the index is not a B-tree index.
        return dynamic_cast<TQORBTreeRecordIndex&>(Table().IndexManager().GetIndex(def->ObjectID));
    }
    // The structure checker's problems for an index, empty when sound.
    std::string CheckIndex(const std::string& name) {
        TQORBTreeRecordIndex& index = Index(name);
        TQORBTreeChecker checker(index.Tree().PageManager(), index.KeyRef());
        std::string problems;
        // Problems are joined one per line, so an empty string means the checker found none.
        for (const std::string& p : checker.Check(0, index.RootPageNo()).problems)
            problems += p + "\n";
        return problems;
    }

    TQORTableData& Table() { return *cursor_->TableData(); }
    TQORMemoryTestCursor& Cursor() { return *cursor_; }
    TQORBaseSession& Session() { return session_; }
    TQORMemoryDatabaseData& Database() { return database_; }

private:
    TQORBaseSession session_;
    TQORMemoryDatabaseData database_;
    // It is declared last, so it is destroyed before the database and session it was built from.
    std::unique_ptr<TQORMemoryTestCursor> cursor_;
};
