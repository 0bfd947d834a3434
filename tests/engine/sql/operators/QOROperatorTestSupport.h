#pragma once
// Tables for the query execution tests: base tables in an in-memory database, work tables in a
// temporary database, both reached through test cursors; queries are parsed and executed, and
// results read back as text rows ("value|value", NULL as "~").
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORException.h"
#include "engine/memory/QORMemoryDatabaseData.h"
#include "engine/memory/QORTemporaryDatabaseData.h"
#include "engine/sql/operators/QORQueryExecutor.h"
#include "engine/sql/parser/QORSQLProcessor.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "tests/engine/memory/QORMemoryTestCursor.h"

namespace qortest {

struct TColumnSpec {
    std::string Name;
    TQORFieldDataType Type;
    std::int32_t Size = 0;
};

// A base-table cursor whose read locks can be refused (the first RefusedLocks attempts fail) and
// whose unlocks can fail.
class TQueryTestCursor : public TQORMemoryTestCursor {
public:
    TQueryTestCursor(TQORBaseSession& session, TQORDatabaseData& database, std::string tableName,
                     int& refusedLocks, int& heldLocks, const bool& failUnlocks)
        : TQORMemoryTestCursor(session, database, std::move(tableName)), refusedLocks_(refusedLocks),
          heldLocks_(heldLocks), failUnlocks_(failUnlocks) {}

    bool LockTable(int, int, bool, int) override {
        if (refusedLocks_ > 0) {
            --refusedLocks_;
            return false;
        }
        ++heldLocks_;
        return true;
    }
    void UnlockTable(int, bool) override {
        --heldLocks_;
        if (failUnlocks_) throw EQORException(20204);
    }
    bool CreateTemporaryIndex(const std::vector<std::string>& fields,
                              const std::vector<std::string>& directions,
                              const std::vector<std::string>& caseModes, std::string& indexName) override {
        bool created = false;
        TableData()->AddIndexByFields(*this, fields, directions, caseModes, indexName, created);
        IndexDefs.Assign(TableData()->IndexManager().IndexDefs());
        return created;
    }
    std::int32_t FindIndexForFields(const std::vector<std::string>& fields,
                                    const std::vector<std::string>& directions,
                                    const std::vector<std::string>& caseModes) override {
        return TableData()->IndexManager().FindIndex(fields, directions, caseModes, SessionID());
    }

private:
    int& refusedLocks_;
    int& heldLocks_;
    const bool& failUnlocks_;
};

// A work table's cursor: like the local cursor of a work table, it drops its table when it goes.
class TWorkTableCursor : public TQORMemoryTestCursor {
public:
    using TQORMemoryTestCursor::TQORMemoryTestCursor;
    ~TWorkTableCursor() override {
        if (TQORTableData* table = TableData()) {
            table->RemoveCursor(*this);
            table->DeleteTable(SessionID(), false);
        }
    }
};

class TTestTables : public TQORQueryTables {
public:
    // Lock attempts still to refuse, read locks held now, and whether unlocking fails.
    int RefusedLocks = 0;
    int HeldLocks = 0;
    bool FailUnlocks = false;
    // Tables made by CreateIntoTable.
    int IntoTables = 0;

    TTestTables() { session_.SessionID = 0; }

    // A table of the given columns, rows and indexes; a row's values are texts, "~" for NULL.
    void Create(const std::string& name, const std::vector<TColumnSpec>& columns,
                const std::vector<std::vector<std::string>>& rows, const TQORIndexDefs& indexes = {}) {
        TQORFieldDefs fields;
        for (const TColumnSpec& column : columns)
            fields.AddField(column.Name, column.Type, column.Size);
        TQORMemoryTestCursor cursor(session_, database_, name);
        cursor.CreateTable(fields, indexes, {});
        cursor.OpenTable(nullptr, nullptr, nullptr);
        for (const auto& row : rows) {
            std::uint8_t* buffer = cursor.RecordBuffer.get();
            cursor.InitRecordBuffer(buffer, false);
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (row[i] == "~") continue;
                TQORVariant value;
                value.SetAsString(row[i]);
                cursor.SetFieldValue(value, static_cast<std::int32_t>(i), buffer, true);
            }
            ASSERT_EQ(cursor.Post(true), 0);
        }
    }

    int WorkTables() const { return workTables_; }

    std::unique_ptr<TQORCursor> OpenTable(const std::string&, const std::string& tableName, bool) override {
        if (!database_.TableExists(tableName)) throw EQORException(30197, tableName);
        auto cursor = std::make_unique<TQueryTestCursor>(session_, database_, tableName, RefusedLocks,
                                                         HeldLocks, FailUnlocks);
        cursor->OpenTable(nullptr, nullptr, nullptr);
        return cursor;
    }
    std::unique_ptr<TQORCursor> CreateIntoTable(const std::string&, const std::string& tableName, bool,
                                                const TQORFieldDefs& fields) override {
        ++IntoTables;
        auto cursor = std::make_unique<TQORMemoryTestCursor>(session_, database_, tableName);
        cursor->CreateTable(fields, TQORIndexDefs(), {});
        cursor->OpenTable(nullptr, nullptr, nullptr);
        return cursor;
    }
    std::unique_ptr<TQORCursor> CreateWorkTable(const TQORFieldDefs& fields,
                                                const TQORIndexDefs& indexes) override {
        auto cursor = std::make_unique<TWorkTableCursor>(session_, temporary_,
                                                         "TEMPORARY_TABLE_" + std::to_string(++workTables_));
        cursor->CreateTable(fields, indexes, {});
        cursor->OpenTable(nullptr, nullptr, nullptr);
        return cursor;
    }

private:
    TQORBaseSession session_;
    TQORMemoryDatabaseData database_;
    TQORTemporaryDatabaseData temporary_;
    int workTables_ = 0;
};

// A value as the tests write it: NULL as "~", numbers without trailing zeros.
inline std::string ValueText(const TQORVariant& value) {
    if (value.IsNull()) return "~";
    std::string text = value.AsString();
    if (text.find('.') != std::string::npos && text.find_first_not_of("-0123456789.") == std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

inline std::vector<std::string> ReadRows(TQORCursor& cursor) {
    std::vector<std::string> rows;
    cursor.First();
    while (cursor.GetRecord(grmNext) == grrFound) {
        std::string row;
        for (std::int32_t i = 0; i < cursor.FieldDefs.Count(); ++i)
            row += (i ? "|" : "") + ValueText(cursor.GetFieldValue(i, true));
        rows.push_back(row);
    }
    return rows;
}

// Parses and executes one query; memoryRowLimit > 0 sets the rows that operators keep in memory.
inline TQORQueryResult RunQuery(TTestTables& tables, const std::string& sql,
                                std::int64_t memoryRowLimit = 0) {
    TQORSQLProcessor processor;
    TQORSQLParams params;
    processor.ParseScript(sql, &params);
    const auto& query = dynamic_cast<const TQORSQLUnion&>(*processor.Commands().at(0));
    TQORQueryExecutor executor(tables);
    if (memoryRowLimit > 0) executor.SetMemoryRowLimit(memoryRowLimit);
    return executor.Execute(query);
}

} // namespace qortest
