// SQLite in its best ordinary form for this work: prepared statements with bound parameters, the
// same indexes, one transaction where the other engine has one, a rollback journal, and a page
// cache of the same size as the engine's (at most 1000 pages of 4096 bytes).
#include <sqlite3.h>

#include <stdexcept>

#include "bench/QORBenchEngine.h"
#include "components/QORCatalogueDatabase.h"

namespace {

class TStatement {
public:
    TStatement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* operator*() const { return stmt_; }
    void Bind(int i, std::string_view text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
        return false;
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class TSQLiteBenchEngine : public TQORBenchEngine {
public:
    ~TSQLiteBenchEngine() override { Close(); }

    void Create(const std::string& path) override {
        std::remove(path.c_str());
        Open(path);
        Exec("CREATE TABLE Details (" + CatalogueColumns() + ")");
        Exec("CREATE INDEX Details_Title ON Details (Title)");
        Exec("CREATE INDEX Details_Category ON Details (Category, Title)");
    }

    void Open(const std::string& path) override {
        Close();
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
        Exec("PRAGMA page_size = 4096");
        Exec("PRAGMA cache_size = -4000");
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = OFF");
    }

    void Close() override {
        findTitle_.reset();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    void InsertInOneTransaction(const TQORCatalogueData& data, std::int64_t first, std::int64_t count,
                                bool flush) override {
        if (flush) Exec("PRAGMA synchronous = FULL");
        Exec("BEGIN");
        TStatement insert(db_, InsertSQL());
        for (std::int64_t i = first; i < first + count; ++i)
            InsertEntry(insert, data.Entry(i));
        Exec("COMMIT");
        if (flush) Exec("PRAGMA synchronous = OFF");
    }

    void InsertEachCommitted(const TQORCatalogueData& data, std::int64_t first, std::int64_t count,
                             bool flush) override {
        Exec(flush ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
        TStatement insert(db_, InsertSQL());
        for (std::int64_t i = first; i < first + count; ++i)
            InsertEntry(insert, data.Entry(i));
        Exec("PRAGMA synchronous = OFF");
    }

    std::int64_t RecordCount() override {
        TStatement count(db_, "SELECT COUNT(*) FROM Details");
        count.Step();
        return sqlite3_column_int64(*count, 0);
    }

    std::int64_t ScanEveryColumn(std::int64_t& bytes) override {
        TStatement scan(db_, "SELECT * FROM Details");
        std::int64_t rows = 0;
        while (scan.Step()) {
            for (int c = 0; c < kCatalogueColumns; ++c) {
                if (c == kMarkedColumn) {
                    bytes += sqlite3_column_int(*scan, c) != 0;
                    continue;
                }
                sqlite3_column_text(*scan, c);
                bytes += sqlite3_column_bytes(*scan, c);
            }
            ++rows;
        }
        return rows;
    }

    std::int64_t FindTitle(const std::string& title) override {
        if (!findTitle_)
            findTitle_ = std::make_unique<TStatement>(db_, "SELECT * FROM Details WHERE Title = ?");
        findTitle_->Reset();
        findTitle_->Bind(1, title);
        std::int64_t found = 0;
        while (findTitle_->Step())
            ++found;
        return found;
    }

    std::vector<std::string> CategoryInTitleOrder(const std::string& category) override {
        TStatement select(db_, "SELECT * FROM Details WHERE Category = ? ORDER BY Title");
        select.Bind(1, category);
        std::vector<std::string> titles;
        while (select.Step())
            titles.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(*select, 0)));
        return titles;
    }

    std::int64_t CountStarsContaining(std::string_view text) override {
        TStatement select(db_, "SELECT COUNT(*) FROM Details WHERE Star1 LIKE ?1 OR Star2 LIKE ?1 OR "
                               "Star3 LIKE ?1 OR Star4 LIKE ?1");
        select.Bind(1, "%" + std::string(text) + "%");
        select.Step();
        return sqlite3_column_int64(*select, 0);
    }

    std::int64_t UpdateRatings(const std::vector<std::string>& titles, const std::string& rating) override {
        Exec("BEGIN");
        TStatement update(db_, "UPDATE Details SET Rating = ? WHERE Title = ?");
        std::int64_t changed = 0;
        for (const auto& title : titles) {
            update.Reset();
            update.Bind(1, rating);
            update.Bind(2, title);
            update.Step();
            changed += sqlite3_changes(db_);
        }
        Exec("COMMIT");
        return changed;
    }

    std::int64_t DeleteTitles(const std::vector<std::string>& titles) override {
        Exec("BEGIN");
        TStatement remove(db_, "DELETE FROM Details WHERE Title = ?");
        std::int64_t deleted = 0;
        for (const auto& title : titles) {
            remove.Reset();
            remove.Bind(1, title);
            remove.Step();
            deleted += sqlite3_changes(db_);
        }
        Exec("COMMIT");
        return deleted;
    }

    std::vector<std::string> FirstTitles(int n) override {
        TStatement select(db_, "SELECT Title FROM Details ORDER BY Title LIMIT ?");
        sqlite3_bind_int(*select, 1, n);
        std::vector<std::string> titles;
        while (select.Step())
            titles.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(*select, 0)));
        return titles;
    }

private:
    // The catalogue's columns as our engine defines them: strings as VARCHAR of their size, the
    // memo as TEXT, the Boolean as BOOLEAN, and NOT NULL where the catalogue requires a value.
    static std::string CatalogueColumns() {
        const TQORFieldDefs fields = QORCatalogueFields();
        if (fields.Count() != kCatalogueColumns)
            throw std::logic_error("the catalogue and the data generator differ in their columns");
        const TQORConstraintDefs constraints = QORCatalogueConstraints();
        std::string columns;
        for (std::int32_t i = 0; i < fields.Count(); ++i) {
            const TQORFieldDef& field = fields.Field(i);
            if (!columns.empty()) columns += ", ";
            columns += field.Name;
            switch (field.FieldType) {
            case fdtString:
                columns += " VARCHAR(" + std::to_string(field.Size) + ")";
                break;
            case fdtMemo:
                columns += " TEXT";
                break;
            case fdtLogical:
                columns += " BOOLEAN";
                break;
            default:
                throw std::logic_error("no SQLite column type for the catalogue's field " + field.Name);
            }
            for (std::int32_t k = 0; k < constraints.Count(); ++k)
                if (dynamic_cast<const TQORConstraintDefNotNull*>(&constraints.Constraint(k)) &&
                    constraints.Constraint(k).TargetName == field.Name)
                    columns += " NOT NULL";
        }
        return columns;
    }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    static std::string InsertSQL() {
        std::string sql = "INSERT INTO Details VALUES (";
        for (int c = 0; c < kCatalogueColumns; ++c)
            sql += c ? ", ?" : "?";
        return sql + ")";
    }

    void InsertEntry(TStatement& insert, const TQORCatalogueEntry& entry) {
        insert.Reset();
        for (int c = 0; c < kCatalogueColumns; ++c) {
            if (c == kMarkedColumn)
                sqlite3_bind_int(*insert, c + 1, entry.Marked() ? 1 : 0);
            else
                insert.Bind(c + 1, entry.columns[static_cast<std::size_t>(c)]);
        }
        insert.Step();
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<TStatement> findTitle_;
};

} // namespace

std::unique_ptr<TQORBenchEngine> QORMakeSQLiteBenchEngine() {
    return std::make_unique<TSQLiteBenchEngine>();
}
