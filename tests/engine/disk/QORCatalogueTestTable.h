#pragma once
// The catalogue's Details table on a disk database for tests: its schema (tests/support) and one
// connection (a database object, a session and a cursor on the table).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORDiskDatabaseData.h"
#include "tests/engine/disk/QORDiskTestCursor.h"
#include "tests/support/QORCatalogueTestSchema.h"

// The titles of a cursor on "Details", walked from the first record.
inline std::vector<std::string> TitlesOf(TQORCursor& cursor) {
    std::vector<std::string> titles;
    cursor.First();
    while (cursor.GetRecord(grmNext) == grrFound) {
        char title[64] = {};
        GetFieldData(0, cursor.FieldDefs, title, cursor.RecordBuffer.get());
        titles.emplace_back(title);
    }
    return titles;
}

// One connection: a database object, a session and a cursor on "Details".
struct Connection {
    explicit Connection(const std::string& path, TQORDiskDatabaseOptions options = {})
        : database(new TQORDiskDatabaseData("videos", path, options)) {
        session.MultiUser = options.multiUser;
        database->AddSession(session);
        cursor = std::make_unique<TQORDiskTestCursor>(session, *database, "Details");
    }
    ~Connection() {
        cursor.reset();
        database->RemoveSession(session);
        database->FreeIfUnused();
    }
    void Open() { cursor->OpenTable(nullptr, nullptr, nullptr); }
    void Post(const std::string& title) {
        cursor->InitRecordBuffer(cursor->RecordBuffer.get(), false);
        SetFieldData(0, cursor->FieldDefs, title.c_str(), cursor->RecordBuffer.get());
        ASSERT_EQ(cursor->Post(true), 0);
    }
    std::vector<std::string> Titles() { return TitlesOf(*cursor); }
    std::int32_t CommitCounter() {
        database->DiskPages().ReadHeader();
        return database->DiskPages().Header().commitCounter;
    }

    TQORBaseSession session;
    TQORDiskDatabaseData* database;
    std::unique_ptr<TQORDiskTestCursor> cursor;
};
