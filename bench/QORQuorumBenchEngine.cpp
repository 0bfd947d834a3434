// Our engine through the component layer's session and cursor: the catalogue file made by
// QORCreateCatalogueDatabase, its case-insensitive indexes ByTitle and ByCategory (category,
// title), look-ups through Locate on them, searches through the cursor's filter with the engine's
// own expressions, one transaction where the other engine has one, and a commit with flush where
// it syncs. SQL runs as the catalogue runs it: a database component and a query component with
// RequestLive, read through the dataset's fields.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "bench/QORBenchEngine.h"
#include "components/QORDatabase.h"
#include "components/QORLocalEngine.h"
#include "components/QORQuery.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "engine/sql/expr/QORExprNodeBoolean.h"
#include "engine/sql/expr/QORExprNodeComparison.h"
#include "engine/sql/expr/QORExprNodeConst.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "platform/dataset/QORField.h"

namespace {

// A string slot is at most 100 bytes in the catalogue; one more for the terminator.
constexpr std::size_t kTextBufferSize = 128;

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The four-iterator std::equal returns false when the lengths differ, so a prefix never counts as
// equal.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter);
}

// Works through one session and one table cursor for the direct paths, and opens the database and
// query components only when an SQL work first needs them; all of them are torn down together by
// Close.
class TQuorumBenchEngine : public TQORBenchEngine {
public:
    ~TQuorumBenchEngine() override { Close(); }

    void Create(const std::string& path) override {
        Close();
        // Replace lets the benchmark recreate the catalogue over an earlier run's file.
        QORCreateCatalogueDatabase(path, TQORExistingFile::Replace); // the bench's own scratch file
        Open(path);
    }

    // Closes first so a reopen never leaves the earlier cursor bound to the earlier session; path_
    // is kept for the SQL database component opened later.
    void Open(const std::string& path) override {
        Close();
        session_ = std::make_unique<TQORLocalSession>();
        session_->DatabaseName = "bench";
        session_->DatabaseFileName = path;
        path_ = path;
        cursor_ = std::make_unique<TQORLocalCursor>(*session_, kQORCatalogueTableName);
        cursor_->OpenTable(nullptr, nullptr, nullptr);
    }

    // The query and database go before the cursor, and the cursor before the session it was built
    // on; a second Close finds nothing to release.
    void Close() override {
        query_.reset();
        database_.reset();
        cursor_.reset();
        if (session_) session_->SetConnected(false);
        session_.reset();
    }

    void StartTransaction(bool flush) override {
        session_->StartTransaction();
        // Remembered so that Commit can pass it on.
        flush_ = flush;
    }
    void Commit() override { session_->Commit(flush_); }

    void Insert(const TQORCatalogueEntry& entry) override {
        // Writes straight into the cursor's record buffer, which InitRecordBuffer resets first so
        // no value from the previous row is left behind.
        TQORLocalCursor& c = *cursor_;
        std::uint8_t* record = c.RecordBuffer.get();
        c.InitRecordBuffer(record, true);
        for (int f = 0; f < kCatalogueColumns; ++f) {
            const std::string& value = entry.columns[static_cast<std::size_t>(f)];
            if (f == kMarkedColumn) {
                // The Boolean column is stored as a 16-bit integer, set from the entry's "1"/"0"
                // text.
                const std::int16_t marked = entry.Marked() ? 1 : 0;
                SetFieldData(f, c.FieldDefs, &marked, record);
            } else if (f == kSummaryColumn) {
                const auto size = static_cast<std::int64_t>(value.size());
                // The summary is a BLOB and goes in through the table data rather than
                // SetFieldData, with the header giving offset 0 and the text size as both sizes.
                c.TableData()->SetBLOBData(c, f, reinterpret_cast<const std::uint8_t*>(value.data()),
                                           {0, size, size}, record);
            } else {
                // An empty text makes the field null: the engine keeps no empty strings.
                SetFieldData(f, c.FieldDefs, value.c_str(), record);
            }
        }
        // Any non-zero result throws, so a refused insert stops the run.
        Require(c.Post(true), "insert");
    }

    std::int64_t RecordCount() override { return cursor_->GetRecordCount(); }

    TQORRowsRead ScanEveryEntry() override {
        // An empty index name walks the table in its own order.
        TQORLocalCursor& c = Ordered("");
        TQORRowsRead read;
        c.First();
        // Reads records until GetRecord reports something other than grrFound.
        while (c.GetRecord(grmNext) == grrFound)
            ReadRow(read);
        return read;
    }

    std::int64_t TitlesInIndexOrder(std::uint64_t& checksum) override {
        TQORLocalCursor& c = Ordered("ByTitle");
        std::int64_t rows = 0;
        c.First();
        while (c.GetRecord(grmNext) == grrFound) {
            // The checksum lets the caller compare this engine's title order with the other
            // engine's.
            checksum += QORTitleHash(Text(kTitleColumn));
            ++rows;
        }
        return rows;
    }

    TQORRowsRead FindTitle(const std::string& title) override {
        TQORRowsRead read;
        // A missing title gives zero rows read.
        if (LocateTitle(title, false)) ReadRow(read);
        return read;
    }

    std::string QuickTitleSearch(const std::string& prefix) override {
        if (!LocateTitle(prefix, true)) return {};
        TQORRowsRead read;
        // The row is read in full so the search costs what a real look-up would, though only its
        // title is returned.
        ReadRow(read);
        return Text(kTitleColumn);
    }

    TQORRowsRead CategoryInTitleOrder(const std::string& category, std::int64_t limit,
                                      std::vector<std::string>& titles) override {
        // ByCategory is ordered by category then title, so the located entry and those after it
        // come in title order.
        TQORLocalCursor& c = Ordered("ByCategory");
        TQORVariant key;
        key.SetAsString(category);
        TQORRowsRead read;
        // Returns nothing read when no entry has the category.
        if (!c.Locate("Category", {key}, false, true)) return read;
        do {
            ReadRow(read);
            titles.push_back(Text(kTitleColumn));
        } while (read.rows < limit && c.GetRecord(grmNext) == grrFound &&
                 EqualIgnoringCase(Text(kCategoryColumn), category));
        return read;
    }

    std::int64_t CountStarsContaining(std::string_view probe) override {
        using TNode = TQORExprNode::Ptr;
        // Builds Star<n> LIKE '%probe%'; with "ar" the pattern is "%ar%".
        auto like = [&](int starNo) -> TNode {
            TQORVariant pattern;
            pattern.SetAsString("%" + std::string(probe) + "%");
            return std::make_unique<TQORExprNodeBoolean>(
                ekLike, true, std::make_unique<TQORExprNodeField>("", "Star" + std::to_string(starNo)),
                std::make_unique<TQORExprNodeConst>(pattern));
        };
        // One OR node over the four LIKE children lets an entry count once even when several of
        // its stars match.
        auto any = std::make_unique<TQORExprNodeBoolean>(ekOr, true);
        for (int starNo = 1; starNo <= 4; ++starNo)
            any->AddChild(like(starNo));
        return CountFiltered(std::move(any));
    }

    std::int64_t CountMarked() override {
        TQORVariant marked;
        marked.SetAsBoolean(true);
        // Compares the Marked field with the Boolean constant true.
        return CountFiltered(std::make_unique<TQORExprNodeComparison>(
            ekEqual, false, false, true, std::make_unique<TQORExprNodeField>("", "Marked"),
            std::make_unique<TQORExprNodeConst>(marked)));
    }

    std::int64_t UpdateRatings(const std::vector<std::string>& titles, const std::string& rating) override {
        TQORLocalCursor& c = *cursor_;
        std::int64_t changed = 0;
        // All edits go in one transaction, committed without flush.
        session_->StartTransaction();
        for (const auto& title : titles) {
            // Titles not found are skipped and not counted.
            if (!LocateTitle(title, false)) continue;
            Require(c.BeginEdit(), "edit");
            // After BeginEdit the new value is written into the cursor's record buffer, which Post
            // then stores.
            SetFieldData(kRatingColumn, c.FieldDefs, rating.c_str(), c.RecordBuffer.get());
            Require(c.Post(false), "post");
            ++changed;
        }
        session_->Commit(false);
        return changed;
    }

    std::int64_t DeleteTitles(const std::vector<std::string>& titles) override {
        TQORLocalCursor& c = *cursor_;
        std::int64_t deleted = 0;
        session_->StartTransaction();
        // Titles not found are skipped, so the count is of entries actually deleted.
        for (const auto& title : titles) {
            if (!LocateTitle(title, false)) continue;
            Require(c.Delete(), "delete");
            ++deleted;
        }
        session_->Commit(false);
        return deleted;
    }

    TQORRowsRead FirstEntries(int n) override {
        TQORLocalCursor& c = Ordered("ByTitle");
        TQORRowsRead read;
        c.First();
        // Stops after n rows or at the end of the index, whichever comes first.
        while (read.rows < n && c.GetRecord(grmNext) == grrFound)
            ReadRow(read);
        return read;
    }

    void AddGenres(const std::vector<std::pair<std::string, std::string>>& rows) override {
        // One script creates the table and inserts every row through named parameters; two rows
        // give "VALUES (:c0, :s0), (:c1, :s1)".
        std::string script = std::string("CREATE TABLE ") + kQORGenresTable +
                             " (Category VARCHAR(30) NOT NULL, Shelf VARCHAR(20));\nINSERT INTO " +
                             kQORGenresTable + " VALUES ";
        std::vector<TQORSqlParam> params;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string n = std::to_string(i);
            script += (i ? ", (:c" : "(:c") + n + ", :s" + n + ")";
            params.push_back({"c" + n, rows[i].first});
            params.push_back({"s" + n, rows[i].second});
        }
        // Query sets the parameter values by the names built above, so the placeholders and the
        // values pushed must stay in step.
        TQORQuery& query = Query(script, params);
        Database().StartTransaction();
        query.ExecSQL();
        Database().Commit(false);
    }

    // Opens the database component ahead of time, so the first query does not also pay for opening
    // it.
    void PrepareSql() override { Database(); }

    std::int64_t Select(const std::string& sql, const std::vector<TQORSqlParam>& params, std::int64_t limit,
                        TQORRowChecksum& rows, const std::string& countSql) override {
        TQORQuery& query = Query(sql, params);
        query.Open();
        // The count is taken from the opened query's RecordCount when countSql is not empty; -1
        // means no count was asked for.
        const std::int64_t count = countSql.empty() ? -1 : query.RecordCount();
        const std::vector<TField*>& fields = query.Fields();
        // A negative limit reads every row.
        for (; !query.Eof() && (limit < 0 || rows.Rows() < limit); query.Next()) {
            for (const TField* field : fields)
                rows.AddColumn(field->DataType() == ftBoolean ? (field->IsNull()      ? ""
                                                                 : field->AsBoolean() ? "1"
                                                                                      : "0")
                                                              : field->AsString());
            rows.EndRow();
        }
        query.Close();
        return count;
    }

private:
    // The database component of the SQL works, on the file the session has open.
    TQORDatabase& Database() {
        // Opened once and reused by every later SQL work, on the file path kept by Open.
        if (!database_) {
            database_ = std::make_unique<TQORDatabase>();
            database_->SetDatabaseName("benchsql");
            database_->SetDatabaseFileName(path_);
            database_->Open();
        }
        return *database_;
    }

    // A query component with the text and parameter values given; its result is opened live
    // where one can be had.
    TQORQuery& Query(const std::string& sql, const std::vector<TQORSqlParam>& params) {
        // Makes sure the database named "benchsql" is open before a query refers to it by that
        // name.
        Database();
        if (!query_) {
            query_ = std::make_unique<TQORQuery>();
            query_->SetDatabaseName("benchsql");
            query_->SetRequestLive(true);
        }
        // The one query component is reused: each call replaces its text and then sets the given
        // parameter values.
        query_->SetSQL({sql});
        for (const TQORSqlParam& param : params)
            query_->Params().ParamByName(param.name).SetAsString(param.value);
        return *query_;
    }

    TQORLocalCursor& Ordered(const std::string& index) {
        // Switches the index only when it differs, so repeated calls on the same order leave the
        // cursor's index as it is.
        if (cursor_->IndexName != index) cursor_->SetIndexName(index);
        return *cursor_;
    }

    // Puts the cursor on the first entry in ByTitle order whose title is the given one (or, with
    // partial, starts with it), ignoring case as the catalogue's indexes do; the data has no two
    // titles that differ only in case, so both engines find the same entries.
    bool LocateTitle(const std::string& title, bool partial) {
        TQORLocalCursor& c = Ordered("ByTitle");
        TQORVariant key;
        key.SetAsString(title);
        return c.Locate("Title", {key}, partial, true);
    }

    // Counts the entries the filter lets through, walking the table in its own order.
    std::int64_t CountFiltered(TQORExprNode::Ptr condition) {
        TQORLocalCursor& c = Ordered("");
        // The filter is set only for this count and cleared afterwards, so later scans on the
        // cursor see every entry.
        auto filter = std::make_unique<TQORExpression>();
        filter->SetRoot(std::move(condition));
        c.SetFilterExpression(std::move(filter));
        std::int64_t found = 0;
        c.First();
        while (c.GetRecord(grmNext) == grrFound)
            ++found;
        c.ClearFilter();
        return found;
    }

    // Reads every column of the cursor's record.
    void ReadRow(TQORRowsRead& read) const {
        TQORLocalCursor& c = *cursor_;
        const std::uint8_t* record = c.RecordBuffer.get();
        char text[kTextBufferSize];
        for (int f = 0; f < kCatalogueColumns; ++f) {
            // Null fields add nothing; empty texts were stored as null by Insert.
            if (IsFieldNull(f, record)) continue;
            if (f == kMarkedColumn) {
                std::int16_t marked = 0;
                GetFieldData(f, c.FieldDefs, &marked, record);
                // A set Marked field counts as one byte.
                read.bytes += marked != 0;
            } else if (f == kSummaryColumn) {
                TQORBuffer memo;
                TQORBLOBHeader header;
                c.TableData()->GetBLOBData(c, f, memo, header, record);
                read.bytes += header.StoredSize;
                // The BLOB fetched for its size is freed straight away, before the next field is
                // read.
                c.TableData()->FreeBLOBData(c, f, memo, header, record);
            } else {
                GetFieldData(f, c.FieldDefs, text, record);
                // Text fields add their length up to the terminator.
                read.bytes += static_cast<std::int64_t>(std::strlen(text));
            }
        }
        ++read.rows;
    }

    std::string Text(int fieldNo) const {
        char text[kTextBufferSize];
        // Gives an empty string when GetFieldData returns false.
        return GetFieldData(fieldNo, cursor_->FieldDefs, text, cursor_->RecordBuffer.get()) ? text : "";
    }

    // Zero is success; anything else throws with the cursor's last error text.
    void Require(int result, const char* what) const {
        if (result != 0)
            throw std::runtime_error(std::string(what) + " refused (" + std::to_string(result) +
                                     "): " + cursor_->LastErrorText());
    }

    bool flush_ = false;
    // The file the session opened, reused when the SQL database component is opened.
    std::string path_;
    std::unique_ptr<TQORLocalSession> session_;
    std::unique_ptr<TQORLocalCursor> cursor_;
    std::unique_ptr<TQORDatabase> database_;
    std::unique_ptr<TQORQuery> query_;
};

} // namespace

// Hands the benchmark this engine behind the TQORBenchEngine interface.
std::unique_ptr<TQORBenchEngine> QORMakeQuorumBenchEngine() {
    return std::make_unique<TQuorumBenchEngine>();
}
