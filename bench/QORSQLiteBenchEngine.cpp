// SQLite in its best ordinary form for this work: prepared statements with bound parameters, the
// same case-insensitive indexes, one transaction where the other engine has one, a persistent
// rollback journal, no mutexes in a single-threaded program, and a page cache of the same total
// size as the engine's.
#include <sqlite3.h>

#include <map>
#include <stdexcept>

#include "bench/QORBenchEngine.h"
#include "components/QORCatalogueDatabase.h"

namespace {

// Owns one prepared statement and finalizes it in the destructor. Copying is deleted so that no
// two objects finalize the same handle.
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
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the bound value stays valid
    // after the caller's string, often a temporary, is gone.
    void Bind(int i, std::string_view text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // Returns true while a row is ready and false once the statement has run to its end. Any other
    // result code throws with the connection's message.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
        return false;
    }
    // Reused statements are reset before each use. Clearing the bindings as well means a parameter
    // that is not bound again reads as NULL instead of keeping the previous call's value.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Every query method runs against the one connection in db_. Statements run often are prepared
// once and cached by their SQL text in statements_; the rest are prepared and finalized within the
// call.
class TSQLiteBenchEngine : public TQORBenchEngine {
public:
    ~TSQLiteBenchEngine() override { Close(); }

    // Deletes any existing file first, so the table and its two NOCASE indexes are created in an
    // empty database.
    void Create(const std::string& path) override {
        std::remove(path.c_str());
        Open(path);
        Exec("CREATE TABLE Details (" + CatalogueColumns() + ")");
        Exec("CREATE INDEX Details_Title ON Details (Title COLLATE NOCASE)");
        Exec("CREATE INDEX Details_Category ON Details (Category COLLATE NOCASE, Title COLLATE NOCASE)");
    }

    void Open(const std::string& path) override {
        // Closing first drops an earlier connection and its cached statements, so Open can be
        // called again on another path.
        Close();
        // A single-threaded program: without NOMUTEX every column read takes a mutex.
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        // The page size takes effect only while the database has no content yet, as after Create.
        // The negative cache_size is in KiB, here -12000 for 3000 pages of 4096 bytes.
        Exec("PRAGMA page_size = 4096");
        Exec("PRAGMA cache_size = -" + std::to_string(kCacheKiB));
        // A journal file kept between commits, as ours keeps its own.
        Exec("PRAGMA journal_mode = PERSIST");
        Exec("PRAGMA synchronous = OFF");
        // Records the level just set, so StartTransaction knows whether it must change it.
        synchronous_ = false;
    }

    void Close() override {
        // The cached statements are finalized before the close, since sqlite3_close leaves a
        // connection open while statements on it remain.
        statements_.clear();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    void StartTransaction(bool flush) override {
        // The safety level is the connection's, and cannot change inside a transaction.
        if (flush != synchronous_) {
            Exec(flush ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
            synchronous_ = flush;
        }
        Exec("BEGIN");
    }

    void Commit() override { Exec("COMMIT"); }

    void Insert(const TQORCatalogueEntry& entry) override {
        // There is one anonymous parameter per column, numbered from 1, hence c + 1. The Boolean
        // column is bound as the integer 1 or 0 and every other column as text.
        TStatement& insert = Prepared(InsertSQL());
        insert.Reset();
        for (int c = 0; c < kCatalogueColumns; ++c) {
            if (c == kMarkedColumn)
                sqlite3_bind_int(*insert, c + 1, entry.Marked() ? 1 : 0);
            else
                insert.Bind(c + 1, entry.columns[static_cast<std::size_t>(c)]);
        }
        // Runs the insert; a constraint or other failure throws from Step.
        insert.Step();
    }

    // Count with an empty text binds nothing, which fits a query without parameters.
    std::int64_t RecordCount() override { return Count("SELECT COUNT(*) FROM Details", {}); }

    TQORRowsRead ScanEveryEntry() override {
        TStatement& scan = Prepared("SELECT * FROM Details");
        scan.Reset();
        TQORRowsRead read;
        while (scan.Step())
            ReadRow(scan, read);
        return read;
    }

    // The title hashes are summed, so the checksum does not depend on the order in which rows
    // arrive. The statement is prepared for this call only and finalized on return.
    std::int64_t TitlesInIndexOrder(std::uint64_t& checksum) override {
        TStatement select(db_, "SELECT Title FROM Details ORDER BY Title COLLATE NOCASE");
        std::int64_t rows = 0;
        while (select.Step()) {
            checksum += QORTitleHash(Text(select, 0));
            ++rows;
        }
        return rows;
    }

    TQORRowsRead FindTitle(const std::string& title) override {
        // LIMIT 1 makes this read at most one row.
        TStatement& find = Prepared("SELECT * FROM Details WHERE Title = ?1 COLLATE NOCASE LIMIT 1");
        find.Reset();
        find.Bind(1, title);
        TQORRowsRead read;
        while (find.Step())
            ReadRow(find, read);
        return read;
    }

    std::string QuickTitleSearch(const std::string& prefix) override {
        TStatement& search = Prepared("SELECT * FROM Details WHERE Title >= ?1 COLLATE NOCASE "
                                      "ORDER BY Title COLLATE NOCASE LIMIT 1");
        search.Reset();
        search.Bind(1, prefix);
        // Finds the first title not below the prefix in case-insensitive order and returns it only
        // if it starts with the prefix, ignoring case; otherwise it returns the empty string.
        // Example: with titles Alien and Brazil, prefix "ali" returns "Alien". Prefix "ale" also
        // reaches "Alien", but "Ali" fails to compare equal with "ale", so the result is empty.
        if (!search.Step()) return {};
        TQORRowsRead read;
        ReadRow(search, read);
        // The title is read after ReadRow, still on the same row.
        const std::string title = Text(search, kTitleColumn);
        // A title shorter than the prefix is rejected by the size test before any comparison.
        const bool match =
            title.size() >= prefix.size() &&
            sqlite3_strnicmp(title.c_str(), prefix.c_str(), static_cast<int>(prefix.size())) == 0;
        return match ? title : std::string();
    }

    // The titles of the returned rows are appended to titles, which is not cleared first. The
    // limit is bound as the second parameter of the cached statement.
    TQORRowsRead CategoryInTitleOrder(const std::string& category, std::int64_t limit,
                                      std::vector<std::string>& titles) override {
        TStatement& select = Prepared("SELECT * FROM Details WHERE Category = ?1 COLLATE NOCASE "
                                      "ORDER BY Title COLLATE NOCASE LIMIT ?2");
        select.Reset();
        select.Bind(1, category);
        sqlite3_bind_int64(*select, 2, limit);
        TQORRowsRead read;
        while (select.Step()) {
            ReadRow(select, read);
            titles.push_back(Text(select, kTitleColumn));
        }
        return read;
    }

    // The one parameter ?1 serves all four LIKE tests. Wrapping the text in % makes it a substring
    // search, and an empty text gives "%%", which matches every non-NULL star.
    std::int64_t CountStarsContaining(std::string_view text) override {
        return Count("SELECT COUNT(*) FROM Details WHERE Star1 LIKE ?1 OR Star2 LIKE ?1 OR "
                     "Star3 LIKE ?1 OR Star4 LIKE ?1",
                     "%" + std::string(text) + "%");
    }

    std::int64_t CountMarked() override {
        // Marked holds the integer 1 or 0 that Insert bound, and TRUE compares as 1.
        return Count("SELECT COUNT(*) FROM Details WHERE Marked = TRUE", {});
    }

    // Runs in its own transaction without flush. sqlite3_changes reports the rows changed by the
    // latest statement, so the sum counts each title's matches, and a title given twice counts its
    // rows twice.
    std::int64_t UpdateRatings(const std::vector<std::string>& titles, const std::string& rating) override {
        StartTransaction(false);
        TStatement update(db_, "UPDATE Details SET Rating = ?1 WHERE Title = ?2 COLLATE NOCASE");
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

    // Works like UpdateRatings, except that a title given twice adds nothing the second time,
    // since its rows are already gone.
    std::int64_t DeleteTitles(const std::vector<std::string>& titles) override {
        StartTransaction(false);
        TStatement remove(db_, "DELETE FROM Details WHERE Title = ?1 COLLATE NOCASE");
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

    void AddGenres(const std::vector<std::pair<std::string, std::string>>& rows) override {
        // CREATE TABLE runs on its own before the transaction starts; if the table already exists,
        // Exec throws.
        Exec(std::string("CREATE TABLE ") + kQORGenresTable +
             " (Category VARCHAR(30) NOT NULL, Shelf VARCHAR(20))");
        StartTransaction(false);
        TStatement insert(db_, std::string("INSERT INTO ") + kQORGenresTable + " VALUES (?1, ?2)");
        for (const auto& [category, shelf] : rows) {
            insert.Reset();
            insert.Bind(1, category);
            insert.Bind(2, shelf);
            insert.Step();
        }
        Commit();
    }

    // Returns the row count from countSql when one is given, else -1. The rows of sql feed the
    // checksum as text, with one AddColumn per column and one EndRow per row.
    std::int64_t Select(const std::string& sql, const std::vector<TQORSqlParam>& params, std::int64_t limit,
                        TQORRowChecksum& rows, const std::string& countSql) override {
        std::int64_t count = -1;
        if (!countSql.empty()) {
            TStatement& counting = Bound(countSql, params);
            counting.Step();
            count = sqlite3_column_int64(*counting, 0);
        }
        TStatement& select = Bound(sql, params);
        const int columns = sqlite3_column_count(*select);
        // The limit is tested before Step, so no row past it is fetched, and a negative limit
        // reads all rows. The test uses rows.Rows(), which counts every row the checksum has
        // taken, including rows from earlier calls with the same checksum.
        while ((limit < 0 || rows.Rows() < limit) && select.Step()) {
            for (int c = 0; c < columns; ++c)
                rows.AddColumn(Text(select, c));
            rows.EndRow();
        }
        return count;
    }

    TQORRowsRead FirstEntries(int n) override {
        // Prepared for this call only, so it is finalized when select goes out of scope.
        TStatement select(db_, "SELECT * FROM Details ORDER BY Title COLLATE NOCASE LIMIT ?1");
        sqlite3_bind_int(*select, 1, n);
        TQORRowsRead read;
        while (select.Step())
            ReadRow(select, read);
        return read;
    }

private:
    // The catalogue's columns as our engine defines them: strings as VARCHAR of their size, the
    // memo as TEXT, the Boolean as BOOLEAN, and NOT NULL where the catalogue requires a value. A
    // column that the catalogue indexes ignoring case compares so by default (COLLATE NOCASE),
    // so that an SQL text without COLLATE clauses (the catalogue's own queries) uses the indexes.
    static std::string CatalogueColumns() {
        // Insert and ReadRow address columns by position up to kCatalogueColumns, so the catalogue
        // must define exactly that many.
        const TQORFieldDefs fields = QORCatalogueFields();
        if (fields.Count() != kCatalogueColumns)
            throw std::logic_error("the catalogue and the data generator differ in their columns");
        const TQORConstraintDefs constraints = QORCatalogueConstraints();
        const TQORIndexDefs indexes = QORCatalogueIndexes();
        // True when any column of any catalogue index names the field and ignores case.
        auto indexedIgnoringCase = [&](const std::string& name) {
            for (std::int32_t i = 0; i < indexes.Count(); ++i)
                for (const TQORIndexColumn& column : indexes.Index(i).Columns)
                    if (column.CaseInsensitive && column.FieldName == name) return true;
            return false;
        };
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
            // Example: a required string field Title of Size 60 that an index uses ignoring case
            // becomes "Title VARCHAR(60) COLLATE NOCASE NOT NULL".
            if (indexedIgnoringCase(field.Name)) columns += " COLLATE NOCASE";
            for (std::int32_t k = 0; k < constraints.Count(); ++k)
                if (dynamic_cast<const TQORConstraintDefNotNull*>(&constraints.Constraint(k)) &&
                    constraints.Constraint(k).TargetName == field.Name)
                    columns += " NOT NULL";
        }
        return columns;
    }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        // The message SQLite allocates must be released with sqlite3_free, so it is copied first.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // For three columns this gives "INSERT INTO Details VALUES (?, ?, ?)", whose anonymous
    // parameters are numbered 1, 2, 3 in order.
    static std::string InsertSQL() {
        std::string sql = "INSERT INTO Details VALUES (";
        for (int c = 0; c < kCatalogueColumns; ++c)
            sql += c ? ", ?" : "?";
        return sql + ")";
    }

    TStatement& Prepared(const std::string& sql) {
        // operator[] inserts an empty pointer for SQL not seen before, which is then filled. The
        // statement lives until Close clears the map.
        auto& statement = statements_[sql];
        if (!statement) statement = std::make_unique<TStatement>(db_, sql);
        return *statement;
    }

    // The prepared statement of sql, reset, with its named parameters bound.
    TStatement& Bound(const std::string& sql, const std::vector<TQORSqlParam>& params) {
        TStatement& statement = Prepared(sql);
        statement.Reset();
        for (const TQORSqlParam& param : params) {
            // Parameters are named in the SQL as :name. An index of 0 means the SQL has no such
            // parameter.
            const int i = sqlite3_bind_parameter_index(*statement, (":" + param.name).c_str());
            if (i == 0) throw std::runtime_error("no parameter " + param.name + " in " + sql);
            statement.Bind(i, param.value);
        }
        return statement;
    }

    std::int64_t Count(const std::string& sql, const std::string& text) {
        TStatement& count = Prepared(sql);
        count.Reset();
        // An empty text means the query takes no parameter.
        if (!text.empty()) count.Bind(1, text);
        count.Step();
        return sqlite3_column_int64(*count, 0);
    }

    static std::string Text(TStatement& row, int column) {
        // sqlite3_column_text returns null for NULL, which gives an empty string. The length is
        // taken after the text, so it is the length of that text form, and a text containing NUL
        // bytes stays whole.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*row, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(*row, column))) : "";
    }

    static void ReadRow(TStatement& row, TQORRowsRead& read) {
        for (int c = 0; c < kCatalogueColumns; ++c) {
            if (c == kMarkedColumn) {
                // The Boolean counts one byte when true and none when false.
                read.bytes += sqlite3_column_int(*row, c) != 0;
                continue;
            }
            // Requesting the text first makes the byte count that of the column's text form.
            sqlite3_column_text(*row, c);
            read.bytes += sqlite3_column_bytes(*row, c);
        }
        ++read.rows;
    }

    // Ours keeps up to 1000 shared pages and 2000 uncommitted pages of a transaction: SQLite gets
    // the same total, 3000 pages of 4096 bytes.
    static constexpr int kCacheKiB = 3000 * 4096 / 1024;

    sqlite3* db_ = nullptr;
    bool synchronous_ = false;
    std::map<std::string, std::unique_ptr<TStatement>> statements_;
};

} // namespace

// Returns a new engine with no connection; Create or Open must come before any query.
std::unique_ptr<TQORBenchEngine> QORMakeSQLiteBenchEngine() {
    return std::make_unique<TSQLiteBenchEngine>();
}
