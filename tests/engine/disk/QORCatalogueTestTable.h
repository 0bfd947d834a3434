#pragma once
// The catalogue's Details table on a disk database for tests: its fields, its two indexes, and
// one connection (a database object, a session and a cursor on the table).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORDiskDatabaseData.h"
#include "tests/engine/disk/QORDiskTestCursor.h"

// The catalogue's table: strings, a memo and a Boolean.
inline TQORFieldDefs CatalogueFields() {
    TQORFieldDefs fields;
    const std::pair<const char*, int> strings[] = {
        {"Title", 50}, {"Category", 30}, {"Director", 20}, {"Producer", 20}, {"Format", 20}, {"Runtime", 20},
        {"User1", 30}, {"User2", 30},    {"User3", 30},    {"User4", 30},    {"Rated", 20},  {"Rating", 20}};
    for (const auto& [name, size] : strings)
        fields.AddField(name, fdtString, size);
    fields.AddField("Summary", fdtMemo);
    const std::pair<const char*, int> more[] = {
        {"Star1", 30}, {"Star2", 30}, {"Star3", 30},     {"Star4", 30},   {"Year", 20},
        {"Speed", 20}, {"Sound", 20}, {"Close_cap", 20}, {"Content", 20}, {"Price", 20}};
    for (const auto& [name, size] : more)
        fields.AddField(name, fdtString, size);
    fields.AddField("Marked", fdtLogical);
    const std::pair<const char*, int> rest[] = {{"Multiset", 20}, {"Tapes", 20},    {"Av_clip", 20},
                                                {"Picture", 20},  {"Surround", 20}, {"Clipfile", 100},
                                                {"Display", 20},  {"ID", 20}};
    for (const auto& [name, size] : rest)
        fields.AddField(name, fdtString, size);
    return fields;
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
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        cursor->First();
        while (cursor->GetRecord(grmNext) == grrFound) {
            char title[64] = {};
            GetFieldData(0, cursor->FieldDefs, title, cursor->RecordBuffer.get());
            titles.emplace_back(title);
        }
        return titles;
    }
    std::int32_t CommitCounter() {
        database->DiskPages().ReadHeader();
        return database->DiskPages().Header().commitCounter;
    }

    TQORBaseSession session;
    TQORDiskDatabaseData* database;
    std::unique_ptr<TQORDiskTestCursor> cursor;
};

inline TQORIndexDefs CatalogueIndexes() {
    TQORIndexDefs indexes;
    auto& byTitle = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byTitle.Name = "ByTitle";
    byTitle.Columns.push_back({"Title", false, true, 20});
    auto& byCategory = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byCategory.Name = "ByCategory";
    byCategory.Columns.push_back({"Category", false, true, 20});
    byCategory.Columns.push_back({"Title", false, true, 20});
    return indexes;
}
