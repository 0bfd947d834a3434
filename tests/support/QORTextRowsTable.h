#pragma once
// Creates a table through a local session and fills it with rows written as texts (each converted
// to its column's type).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"

inline void QORCreateTextRowsTable(TQORLocalSession& session, const std::string& name, const TQORFieldDefs& fields,
                                   const std::vector<std::vector<std::string>>& rows) {
    TQORLocalCursor cursor(session, name);
    cursor.CreateTable(fields, TQORIndexDefs(), {});
    cursor.OpenTable(nullptr, nullptr, nullptr);
    for (const auto& row : rows) {
        cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
        for (std::size_t i = 0; i < row.size(); ++i) {
            TQORVariant value;
            value.SetAsString(row[i]);
            cursor.SetFieldValue(value, static_cast<std::int32_t>(i), cursor.RecordBuffer.get(), true);
        }
        ASSERT_EQ(cursor.Post(true), 0) << cursor.LastErrorText();
    }
}
