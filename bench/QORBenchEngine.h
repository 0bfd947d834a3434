#pragma once
// The work of the catalogue benchmark, as each engine under test performs it. Every operation
// returns what it found so that the benchmark can check the result: a fast path that skips work
// must not look good. Operations that read entries read them whole, every column, so that both
// engines do the same work whatever their indexes could answer alone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/QORCatalogueData.h"
#include "bench/QORRowChecksum.h"

// What reading whole entries found: how many, and the length of every text column read plus 1
// for every marked entry.
struct TQORRowsRead {
    std::int64_t rows = 0;
    std::int64_t bytes = 0;
};

// A named parameter of an SQL text and its value, bound as a string.
struct TQORSqlParam {
    std::string name;
    std::string value;
};

// The small table that the catalogue is joined with: one row per category, its shelf.
constexpr const char* kQORGenresTable = "Genres";

class TQORBenchEngine {
public:
    virtual ~TQORBenchEngine() = default;

    // Makes an empty catalogue file with its case-insensitive indexes (title; category then
    // title) and opens it.
    virtual void Create(const std::string& path) = 0;
    virtual void Open(const std::string& path) = 0;
    virtual void Close() = 0;

    // Starts a transaction whose commit is synced to disk when flush is set.
    virtual void StartTransaction(bool flush) = 0;
    virtual void Commit() = 0;
    // Adds one entry inside the open transaction.
    virtual void Insert(const TQORCatalogueEntry& entry) = 0;

    virtual std::int64_t RecordCount() = 0;
    // Every entry, in the file's own order.
    virtual TQORRowsRead ScanEveryEntry() = 0;
    // Every title in title-index order: returns how many, and the sum of their QORTitleHash.
    virtual std::int64_t TitlesInIndexOrder(std::uint64_t& checksum) = 0;
    // The first entry with that title (the titles are unique), found through the title index.
    virtual TQORRowsRead FindTitle(const std::string& title) = 0;
    // The title of the first entry in title order whose title starts with prefix, ignoring case,
    // as a quick search does at every keystroke; empty when there is none.
    virtual std::string QuickTitleSearch(const std::string& prefix) = 0;
    // The first `limit` entries of one category in title order; their titles go to titles.
    virtual TQORRowsRead CategoryInTitleOrder(const std::string& category, std::int64_t limit,
                                              std::vector<std::string>& titles) = 0;
    // Entries with the text anywhere in one of the four star columns, ignoring case, through the
    // engine's own LIKE.
    virtual std::int64_t CountStarsContaining(std::string_view text) = 0;
    // Entries with Marked = TRUE, through the engine's own filter.
    virtual std::int64_t CountMarked() = 0;
    // Sets the rating of the entries with these titles, in one transaction; returns entries changed.
    virtual std::int64_t UpdateRatings(const std::vector<std::string>& titles, const std::string& rating) = 0;
    // Deletes the entries with these titles, in one transaction; returns entries deleted.
    virtual std::int64_t DeleteTitles(const std::vector<std::string>& titles) = 0;
    // The first n entries in title order.
    virtual TQORRowsRead FirstEntries(int n) = 0;

    // Gets ready to run SQL on the open file (not timed).
    virtual void PrepareSql() {}
    // Adds the table Genres (Category, Shelf) with the rows given, in one transaction.
    virtual void AddGenres(const std::vector<std::pair<std::string, std::string>>& rows) = 0;
    // Opens one SELECT (the same text on every engine) with its named parameters bound, as the
    // catalogue opens its views (a live result where one can be had), and reads at most limit rows
    // (all when limit is negative), every column of each, into the checksum. With countSql it first
    // also gets what the catalogue's status bar shows beside a view, the result's row count: ours
    // asks the open result, SQLite runs countSql (a COUNT(*) with the same parameters); it returns
    // that count, -1 without countSql.
    virtual std::int64_t Select(const std::string& sql, const std::vector<TQORSqlParam>& params,
                                std::int64_t limit, TQORRowChecksum& rows, const std::string& countSql) = 0;
};

// A title's 64-bit FNV-1a hash; a set of titles is checked by the sum of their hashes.
std::uint64_t QORTitleHash(std::string_view title);

std::unique_ptr<TQORBenchEngine> QORMakeSQLiteBenchEngine();
std::unique_ptr<TQORBenchEngine> QORMakeQuorumBenchEngine();
