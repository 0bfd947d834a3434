#pragma once
// A database file in a private folder that runs SQL scripts through the statement runner and
// reads whole tables back as texts, for tests that compare a table's contents after a script.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "components/QORDatabase.h"
#include "components/QORLocalSQLProcessor.h"
#include "engine/sql/operators/QORRowValues.h"
#include "tests/support/QORTestProcess.h"

class TQORSQLScriptDatabase {
public:
    explicit TQORSQLScriptDatabase(const std::string& name = "films") {
        database_.SetDatabaseName(name);
        database_.SetDatabaseFileName(dir_.File(name + ".qor"));
        database_.CreateDatabase();
        database_.Open();
    }

    TQORLocalSession& Session() { return *database_.Handle(); }
    const std::string& FileName() const { return database_.GetDatabaseFileName(); }

    // Runs the script and answers the rows its commands affected.
    std::int64_t Run(const std::string& script) {
        TQORLocalSQLProcessor processor(Session(), false);
        processor.ExecuteScript(script, TQORSQLParams());
        return processor.RowsAffected();
    }

    // The rows of a table ordered by every column, fields joined by "|", "NULL" for null.
    std::vector<std::string> Table(const std::string& name) {
        TQORLocalSQLProcessor processor(Session(), false);
        processor.ExecuteScript("select * from " + name, TQORSQLParams());
        TQORLocalCursor& cursor = *processor.ResultCursor();
        std::vector<std::string> rows;
        cursor.First();
        while (cursor.GetRecord(grmNext) == grrFound) {
            std::string row;
            for (std::int32_t i = 0; i < cursor.FieldDefs.Count(); ++i) {
                const TQORVariant value = QORReadRowValue(cursor, i); // BLOBs as their content
                row += (i ? "|" : "") + (value.IsNull() ? std::string("NULL") : value.AsString());
            }
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The names of a table's columns in order.
    std::vector<std::string> Columns(const std::string& name) {
        TQORLocalCursor cursor(Session(), name);
        cursor.OpenTable(nullptr, nullptr, nullptr);
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < cursor.FieldDefs.Count(); ++i)
            names.push_back(cursor.FieldDefs.Field(i).Name);
        return names;
    }

    // The names of a table's indexes in order.
    std::vector<std::string> Indexes(const std::string& name) {
        TQORLocalCursor cursor(Session(), name);
        cursor.OpenTable(nullptr, nullptr, nullptr);
        std::vector<std::string> names;
        const TQORIndexDefs& indexes = cursor.GetIndexDefs();
        for (std::int32_t i = 0; i < indexes.Count(); ++i)
            names.push_back(indexes.Items(i).Name);
        return names;
    }

private:
    TQORTempDir dir_;
    TQORDatabase database_;
};
