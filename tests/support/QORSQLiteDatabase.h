#pragma once
// An in-memory SQLite database that differential tests run the same SQL in; a statement it
// refuses is a test failure.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

class TQORSQLiteDatabase {
public:
    TQORSQLiteDatabase() { sqlite3_open(":memory:", &db_); }
    ~TQORSQLiteDatabase() { sqlite3_close(db_); }
    TQORSQLiteDatabase(const TQORSQLiteDatabase&) = delete;
    TQORSQLiteDatabase& operator=(const TQORSQLiteDatabase&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "");
            sqlite3_free(error);
        }
    }
    // The rows of a query, fields joined by "|", a NULL written as nullText.
    std::vector<std::string> Rows(const std::string& sql, const std::string& nullText = "~") {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : nullText);
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};
