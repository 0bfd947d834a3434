// The catalogue benchmark: the same work on every engine, each result checked. One benchmark is
// one (engine, work, entries) triple, named "engine/work/entries", run once (the work is large
// and its second run would start from a different file); bench/run repeats whole processes and
// takes the median. Only the engine's own calls are timed. Files live under $QOR_BENCH_DIR
// (default /tmp/qor-bench): a base file per engine and size, made on first use and not timed,
// and a work copy for work that changes the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "bench/QORBenchEngine.h"

namespace fs = std::filesystem;

// FNV-1a over the bytes. Each byte is taken unsigned, so bytes above 127 are not sign-extended; it
// is xored in and the hash multiplied by the FNV prime, wrapping modulo 2^64. Sums of these hashes
// do not depend on the order in which titles are read.
std::uint64_t QORTitleHash(std::string_view title) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char ch : title) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 1099511628211ull;
    }
    return hash;
}

namespace {

using TEngineFactory = std::function<std::unique_ptr<TQORBenchEngine>()>;

// Every inserted entry and every expected value is drawn from this one object by entry number, so
// each check compares an engine with the data it was given.
const TQORCatalogueData kData;

// An unset or empty QOR_BENCH_DIR falls back to /tmp/qor-bench; the folder is created on every
// call if it is missing.
fs::path BenchFolder() {
    const char* dir = std::getenv("QOR_BENCH_DIR");
    fs::path folder = dir && *dir ? dir : "/tmp/qor-bench";
    fs::create_directories(folder);
    return folder;
}

// What the generated data holds, computed once per size and kept beside the base files.
struct TExpected {
    // Matches TQORRowsRead.bytes of a full scan: text lengths plus 1 per marked entry.
    std::int64_t textBytes = 0;
    // Entries whose category is Categories()[0].
    std::int64_t firstCategory = 0;
    // Entries with the star probe in at least one star column, each counted once.
    std::int64_t starMatches = 0;
    std::int64_t marked = 0;
    std::uint64_t titleChecksum = 0;
};

// std::search with a comparison of lowercased bytes; the casts to unsigned char keep std::tolower
// away from negative values. An empty probe matches any non-empty text.
bool ContainsIgnoringCase(const std::string& text, std::string_view probe) {
    return std::search(text.begin(), text.end(), probe.begin(), probe.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

// Compares only the text's first prefix.size() bytes, so "The Kid" starts with "the"; a text
// shorter than the prefix, an empty one included, never does.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && ContainsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Sum of the title hashes of entries first to first + count − 1, the entries added after the base
// file's n.
std::uint64_t TitleChecksum(std::int64_t first, std::int64_t count) {
    std::uint64_t sum = 0;
    for (std::int64_t i = first; i < first + count; ++i)
        sum += QORTitleHash(kData.Title(i));
    return sum;
}

TExpected Expected(std::int64_t entries) {
    const fs::path cache = BenchFolder() / ("expected-" + std::to_string(entries) + ".txt");
    TExpected e;
    // The cache is used only when all five numbers are read; otherwise the values are recomputed
    // from the data and the file is rewritten.
    if (std::ifstream in(cache);
        in >> e.textBytes >> e.firstCategory >> e.starMatches >> e.marked >> e.titleChecksum)
        return e;
    // Clears whatever a partly read cache left behind.
    e = {};
    for (std::int64_t i = 0; i < entries; ++i) {
        const TQORCatalogueEntry entry = kData.Entry(i);
        for (int c = 0; c < kCatalogueColumns; ++c)
            e.textBytes +=
                c == kMarkedColumn ? entry.Marked() : static_cast<std::int64_t>(entry.columns[c].size());
        e.firstCategory += entry.columns[kCategoryColumn] == TQORCatalogueData::Categories()[0];
        bool star = false;
        // The four star columns are Star1 and the three after it; || stops at the first match, so
        // an entry counts only once.
        for (int c = kStar1Column; c < kStar1Column + 4; ++c)
            star = star || ContainsIgnoringCase(entry.columns[c], TQORCatalogueData::StarProbe());
        e.starMatches += star;
        e.marked += entry.Marked();
        e.titleChecksum += QORTitleHash(entry.columns[kTitleColumn]);
    }
    std::ofstream(cache) << e.textBytes << ' ' << e.firstCategory << ' ' << e.starMatches << ' ' << e.marked
                         << ' ' << e.titleChecksum << '\n';
    return e;
}

// Distinct random entry numbers below entries, the same for every engine.
std::vector<std::int64_t> Sample(std::int64_t entries, std::int64_t count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::set<std::int64_t> chosen;
    // Distinctness comes from the set, so draws repeat until count different numbers are found.
    // count is capped at entries; with no entries the loop never runs, so nothing is divided by
    // zero.
    while (static_cast<std::int64_t>(chosen.size()) < std::min(count, entries))
        chosen.insert(static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(entries)));
    std::vector<std::int64_t> sample(chosen.begin(), chosen.end());
    // The set sorts the numbers; shuffling with the same generator removes that order, so lookups
    // do not walk the file in order.
    std::shuffle(sample.begin(), sample.end(), rng);
    return sample;
}

std::vector<std::string> TitlesOf(const std::vector<std::int64_t>& entries) {
    std::vector<std::string> titles;
    for (const auto i : entries)
        titles.push_back(kData.Title(i));
    return titles;
}

// The rows of the small table Genres: each category and a shelf of its own.
std::vector<std::pair<std::string, std::string>> GenreRows() {
    std::vector<std::pair<std::string, std::string>> rows;
    const auto& categories = TQORCatalogueData::Categories();
    for (std::size_t i = 0; i < categories.size(); ++i)
        rows.emplace_back(categories[i], "Shelf " + std::string(1, static_cast<char>('A' + i)));
    return rows;
}

// The catalogue's SQL texts, sent to every engine as they are.
const std::string kCategorySql = "select * from details WHERE Category=:theCat ORDER BY title";
// What SQLite runs for the category view's "Entries in Category: " count.
const std::string kCategoryCountSql = "select COUNT(*) from details WHERE Category=:theCat";
const std::string kTitleSql = "select * from details WHERE Title=:theTitle";
// Bound with "%probe%", so LIKE finds the probe anywhere in a star column.
const std::string kStarSql = "select * from details WHERE Star1 LIKE :theTxt OR Star2 LIKE :theTxt OR "
                             "Star3 LIKE :theTxt OR Star4 LIKE :theTxt";
const std::string kMarkedSql = "select * from details WHERE Marked = True";
const std::string kCountSql = "select Category, COUNT(*) from details GROUP BY Category";
// Gives one row per entry whose category has a Genres row: the entry's title and that shelf.
const std::string kJoinSql = "select d.Title, g.Shelf from details d, genres g WHERE d.Category = g.Category";

// Adds every column, in column order, as one row.
void AddEntryRow(TQORRowChecksum& rows, const TQORCatalogueEntry& entry) {
    for (const std::string& column : entry.columns)
        rows.AddColumn(column);
    rows.EndRow();
}

// What the SQL works must read: rows and checksum of each, computed from the data once per size
// and kept beside the base files.
struct TSqlExpected {
    // Six (rows, checksum) pairs, named by the accessors below; the cache file stores them in this
    // index order.
    std::array<std::pair<std::int64_t, std::uint64_t>, 6> results{};
    auto& CategoryFirst50() { return results[0]; }
    auto& CategoryAll() { return results[1]; }
    auto& Stars() { return results[2]; }
    auto& Marked() { return results[3]; }
    auto& CountPerCategory() { return results[4]; }
    auto& Join() { return results[5]; }
};

TSqlExpected SqlExpected(std::int64_t entries) {
    const fs::path cache = BenchFolder() / ("expected-sql-v1-" + std::to_string(entries) + ".txt");
    TSqlExpected e;
    // Every pair must be read; a short or damaged file falls through to recomputing.
    if (std::ifstream in(cache); in) {
        bool read = true;
        for (auto& [rows, checksum] : e.results)
            read = read && static_cast<bool>(in >> rows >> checksum);
        if (read) return e;
    }
    const std::string& category = TQORCatalogueData::Categories()[0];
    const auto& genres = GenreRows();
    std::vector<std::pair<std::string, std::int64_t>> inCategory;
    std::map<std::string, std::int64_t> perCategory;
    // These are built with false, the flag SqlWork is given for results without ORDER BY; the
    // category view, which is ordered by title, uses true below.
    TQORRowChecksum stars(false), marked(false), join(false);
    for (std::int64_t i = 0; i < entries; ++i) {
        const TQORCatalogueEntry entry = kData.Entry(i);
        const std::string& entryCategory = entry.columns[kCategoryColumn];
        // Pairs of title and entry number, so that sorting puts the category in title order and
        // keeps the number needed to rebuild each entry.
        if (entryCategory == category) inCategory.emplace_back(entry.columns[kTitleColumn], i);
        ++perCategory[entryCategory];
        bool star = false;
        for (int c = kStar1Column; c < kStar1Column + 4; ++c)
            star = star || ContainsIgnoringCase(entry.columns[c], TQORCatalogueData::StarProbe());
        if (star) AddEntryRow(stars, entry);
        if (entry.Marked()) AddEntryRow(marked, entry);
        for (const auto& [genre, shelf] : genres)
            if (genre == entryCategory) {
                join.AddColumn(entry.columns[kTitleColumn]);
                join.AddColumn(shelf);
                join.EndRow();
            }
    }
    // The titles have no two that differ only in case or accents: their byte order is the order of
    // every engine's collation.
    std::sort(inCategory.begin(), inCategory.end());
    // Ordered checksums, as for the category SELECT with ORDER BY title; first50 stops adding at
    // 50 rows, the limit sql_category_first_50 passes.
    TQORRowChecksum first50(true), all(true);
    for (const auto& [title, i] : inCategory) {
        const TQORCatalogueEntry entry = kData.Entry(i);
        if (first50.Rows() < 50) AddEntryRow(first50, entry);
        AddEntryRow(all, entry);
    }
    TQORRowChecksum counts(false);
    // std::map walks the categories in byte order; each gives a row of its name and its count as
    // text.
    for (const auto& [name, count] : perCategory) {
        counts.AddColumn(name);
        counts.AddColumn(std::to_string(count));
        counts.EndRow();
    }
    e.CategoryFirst50() = {first50.Rows(), first50.Value()};
    e.CategoryAll() = {all.Rows(), all.Value()};
    e.Stars() = {stars.Rows(), stars.Value()};
    e.Marked() = {marked.Rows(), marked.Value()};
    e.CountPerCategory() = {counts.Rows(), counts.Value()};
    e.Join() = {join.Rows(), join.Value()};
    // Written in the same order it is read back.
    std::ofstream out(cache);
    for (const auto& [rows, checksum] : e.results)
        out << rows << ' ' << checksum << '\n';
    return e;
}

// The time of the engine's calls alone: what the benchmark does around them (making entries,
// checking results) is not counted.
class TStopwatch {
public:
    // The elapsed time is added by a destructor, so it is counted after work() has produced its
    // result, for void works too and when work throws.
    template <typename TWork> auto Time(TWork&& work) {
        const auto start = std::chrono::steady_clock::now();
        struct TAdd {
            TStopwatch& watch;
            std::chrono::steady_clock::time_point start;
            ~TAdd() { watch.elapsed_ += std::chrono::steady_clock::now() - start; }
        } add{*this, start};
        return work();
    }
    double Seconds() const { return std::chrono::duration<double>(elapsed_).count(); }

private:
    // The sum over every Time call of one benchmark run.
    std::chrono::steady_clock::duration elapsed_{};
};

// Entries first .. first + count - 1, made in batches outside the timed calls: in one transaction,
// or each committed on its own.
void InsertEntries(TStopwatch& watch, TQORBenchEngine& db, std::int64_t first, std::int64_t count,
                   bool eachCommitted, bool flush) {
    // Entries are made 1000 at a time, outside the clock: for first 10000 and count 2500, the
    // batches hold 10000–10999, 11000–11999 and 12000–12499.
    constexpr std::int64_t kBatch = 1000;
    std::vector<TQORCatalogueEntry> batch;
    // In one-commit mode, the single transaction's start and commit are timed on their own, around
    // all the batches.
    if (!eachCommitted) watch.Time([&] { db.StartTransaction(flush); });
    for (std::int64_t start = first; start < first + count; start += kBatch) {
        batch.clear();
        for (std::int64_t i = start; i < std::min(start + kBatch, first + count); ++i)
            batch.push_back(kData.Entry(i));
        watch.Time([&] {
            for (const auto& entry : batch) {
                // Each-committed mode puts every entry in its own transaction.
                if (eachCommitted) db.StartTransaction(flush);
                db.Insert(entry);
                if (eachCommitted) db.Commit();
            }
        });
    }
    if (!eachCommitted) watch.Time([&] { db.Commit(); });
}

fs::path BaseFile(const std::string& engine, std::int64_t entries) {
    // The version changes whenever the data or an engine's schema does.
    return BenchFolder() / (engine + "-v4-" + std::to_string(entries) + ".base");
}

// The base file of a size, made with one bulk insert when it does not exist yet.
fs::path EnsureBase(const std::string& engine, const TEngineFactory& factory, std::int64_t entries) {
    const fs::path base = BaseFile(engine, entries);
    // A base file is never rebuilt once present; new data or schemas need the version in BaseFile
    // changed.
    if (fs::exists(base)) return base;
    // The base is built under a .partial name and renamed only when complete, so an interrupted
    // build never leaves a file that looks finished.
    const fs::path partial = base.string() + ".partial";
    auto db = factory();
    db->Create(partial);
    // Building the base is not part of any measurement, so its time goes to a stopwatch that is
    // thrown away.
    TStopwatch untimed;
    InsertEntries(untimed, *db, 0, entries, false, false);
    db->AddGenres(GenreRows());
    db->Close();
    fs::rename(partial, base);
    return base;
}

void SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    // Throws when the file cannot be opened or synced.
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot sync " + path.string());
    ::close(fd);
}

// A copy of the base file for work that changes it, on disk before the timed work starts so that
// the first synced commit does not pay for writing the copy.
fs::path WorkCopy(const std::string& engine, const fs::path& base) {
    const fs::path work = BenchFolder() / (engine + ".work");
    fs::copy_file(base, work, fs::copy_options::overwrite_existing);
    // Syncing the folder as well makes the copy's new name durable, not just its bytes.
    SyncFile(work);
    SyncFile(work.parent_path());
    return work;
}

void Check(benchmark::State& state, bool ok, const std::string& what) {
    // Marks the benchmark as failed with this message instead of stopping the work.
    if (!ok) state.SkipWithError(("wrong result: " + what).c_str());
}

// Checks that the file holds exactly the entries 0 .. n - 1, read back through the title index.
void CheckTitles(benchmark::State& state, TQORBenchEngine& db, std::int64_t n, std::uint64_t expected) {
    std::uint64_t checksum = 0;
    const std::int64_t titles = db.TitlesInIndexOrder(checksum);
    // The index count, the record count and the title sum must all agree with n.
    Check(state, titles == n && db.RecordCount() == n && checksum == expected, "titles read back");
}

void ReportFile(benchmark::State& state, const fs::path& file, std::int64_t entries) {
    // File size divided by the number of entries the file holds after the work.
    state.counters["bytes_per_entry"] =
        static_cast<double>(fs::file_size(file)) / static_cast<double>(entries);
}

void ReportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak resident size, which getrusage gives in kilobytes on Linux;
    // it covers everything the process did, setup included.
    state.counters["peak_kib"] = static_cast<double>(usage.ru_maxrss);
}

// Adds `added` entries to a copy of the base file, each committed on its own or all in one commit.
void AddEntries(benchmark::State& state, TStopwatch& watch, const std::string& engine,
                const TEngineFactory& factory, std::int64_t n, std::int64_t added, bool eachCommitted,
                bool flush) {
    const fs::path file = WorkCopy(engine, EnsureBase(engine, factory, n));
    auto db = factory();
    db->Open(file);
    // The new entries are numbered n to n + added − 1, so their titles are new, and the expected
    // checksum is the base's plus theirs.
    InsertEntries(watch, *db, n, added, eachCommitted, flush);
    CheckTitles(state, *db, n + added, Expected(n).titleChecksum + TitleChecksum(n, added));
    db->Close();
    ReportFile(state, file, n + added);
}

// Every keystroke of typing the first letters of some titles, in lower case.
std::vector<std::string> Keystrokes(std::int64_t n) {
    std::vector<std::string> typed;
    // 20 titles, seed 4, each typed up to 8 letters: "Alien" gives a, al, ali, alie and alien, so
    // there are at most 160 searches.
    for (const auto& title : TitlesOf(Sample(n, 20, 4)))
        for (std::size_t length = 1; length <= std::min<std::size_t>(title.size(), 8); ++length) {
            std::string prefix = title.substr(0, length);
            std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            typed.push_back(prefix);
        }
    return typed;
}

// Opens the base file with the engine's SQL ready (untimed), then times one SELECT read whole (or
// its first limit rows), with the result's row count when countSql is given (as a view shows it),
// and checks what it read.
void SqlWork(benchmark::State& state, TStopwatch& watch, const std::string& engine,
             const TEngineFactory& factory, std::int64_t n, const std::string& sql,
             const std::vector<TQORSqlParam>& params, std::int64_t limit, bool ordered,
             const std::pair<std::int64_t, std::uint64_t>& expected, const std::string& countSql = "",
             std::int64_t expectedCount = -1) {
    auto db = factory();
    db->Open(EnsureBase(engine, factory, n));
    // PrepareSql runs before the clock starts, as Open does.
    db->PrepareSql();
    TQORRowChecksum rows(ordered);
    // Select returns the row count, or -1 when countSql is empty, which matches the default
    // expectedCount.
    const std::int64_t count = watch.Time([&] { return db->Select(sql, params, limit, rows, countSql); });
    Check(state, rows.Rows() == expected.first && rows.Value() == expected.second, "rows or their checksum");
    Check(state, count == expectedCount, "row count");
}

using TWork = std::function<void(benchmark::State&, TStopwatch&, const std::string& engine,
                                 const TEngineFactory&, std::int64_t)>;

const std::map<std::string, TWork>& Works() {
    static const std::map<std::string, TWork> works = {
        {"bulk_insert",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path file = BenchFolder() / (engine + ".work");
             auto db = factory();
             // bulk_insert starts from a new file: creating, inserting and closing are timed,
             // while reopening and checking are not.
             watch.Time([&] { db->Create(file); });
             InsertEntries(watch, *db, 0, n, false, false);
             watch.Time([&] { db->Close(); });
             db->Open(file);
             CheckTitles(state, *db, n, Expected(n).titleChecksum);
             db->Close();
             ReportFile(state, file, n);
         }},
        {"commits_noflush",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, watch, engine, factory, n, 1000, true, false); }},
        {"commits_flush",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, watch, engine, factory, n, 100, true, true); }},
        {"commit_1000_noflush",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, watch, engine, factory, n, 1000, false, false); }},
        {"commit_1000_flush",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, watch, engine, factory, n, 1000, false, true); }},
        {"full_scan",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const TExpected expected = Expected(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             // The whole scan must see n rows and the text bytes counted by Expected.
             const TQORRowsRead read = watch.Time([&] { return db->ScanEveryEntry(); });
             Check(state, read.rows == n && read.bytes == expected.textBytes, "rows or bytes read");
         }},
        {"title_lookups",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             // 1000 distinct entries, seed 1, looked up by title; titles are unique, so each
             // lookup should add exactly one row.
             const auto sample = Sample(n, 1000, 1);
             const auto titles = TitlesOf(sample);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             std::int64_t found = 0;
             watch.Time([&] {
                 for (const auto& title : titles)
                     found += db->FindTitle(title).rows;
             });
             Check(state, found == static_cast<std::int64_t>(titles.size()), "titles found");
         }},
        {"quick_title_search",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const auto typed = Keystrokes(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             std::vector<std::string> found;
             watch.Time([&] {
                 for (const auto& prefix : typed)
                     found.push_back(db->QuickTitleSearch(prefix));
             });
             // An empty answer fails, since it cannot start with a non-empty prefix.
             bool ok = found.size() == typed.size();
             for (std::size_t i = 0; ok && i < typed.size(); ++i)
                 ok = StartsWithIgnoringCase(found[i], typed[i]);
             Check(state, ok, "titles found as typed");
         }},
        {"category_in_title_order",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const TExpected expected = Expected(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             std::vector<std::string> titles;
             const TQORRowsRead read = watch.Time([&] {
                 // A limit of n never cuts the category short, so all of its entries must come
                 // back.
                 return db->CategoryInTitleOrder(TQORCatalogueData::Categories()[0], n, titles);
             });
             Check(state, read.rows == expected.firstCategory && titles.size() == static_cast<std::size_t>(read.rows),
                   "entries found");
         }},
        {"open_category_first_50",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             // A fresh process (each work runs in its own) opening the file at one category.
             const fs::path base = EnsureBase(engine, factory, n);
             auto db = factory();
             std::vector<std::string> titles;
             const TQORRowsRead read = watch.Time([&] {
                 db->Open(base);
                 // Open, the first 50 entries of the fourth category and Close are timed together;
                 // the check needs that category to hold at least 50 entries.
                 const TQORRowsRead rows = db->CategoryInTitleOrder(TQORCatalogueData::Categories()[3], 50, titles);
                 db->Close();
                 return rows;
             });
             Check(state, read.rows == 50 && titles.size() == 50, "entries read");
         }},
        {"star_substring",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const TExpected expected = Expected(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             const std::int64_t found =
                 watch.Time([&] { return db->CountStarsContaining(TQORCatalogueData::StarProbe()); });
             Check(state, found == expected.starMatches, "entries found");
         }},
        {"count_marked",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const TExpected expected = Expected(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             const std::int64_t found = watch.Time([&] { return db->CountMarked(); });
             Check(state, found == expected.marked, "entries found");
         }},
        {"update_1000",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path file = WorkCopy(engine, EnsureBase(engine, factory, n));
             // 1000 sampled entries, seed 2, all given the same rating; every one must change.
             const auto titles = TitlesOf(Sample(n, 1000, 2));
             auto db = factory();
             db->Open(file);
             const std::int64_t changed =
                 watch.Time([&] { return db->UpdateRatings(titles, "* * * * * Excellent"); });
             Check(state, changed == static_cast<std::int64_t>(titles.size()), "entries changed");
             db->Close();
             ReportFile(state, file, n);
         }},
        {"delete_10_percent",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path file = WorkCopy(engine, EnsureBase(engine, factory, n));
             // A tenth of n, seed 3: for n = 10000, 1000 entries go and 9000 remain, and the title
             // sum drops by the hashes of the deleted titles.
             const auto sample = Sample(n, n / 10, 3);
             const auto titles = TitlesOf(sample);
             auto db = factory();
             db->Open(file);
             const std::int64_t deleted = watch.Time([&] { return db->DeleteTitles(titles); });
             std::uint64_t gone = 0;
             for (const auto& title : titles)
                 gone += QORTitleHash(title);
             Check(state, deleted == n / 10, "entries deleted");
             CheckTitles(state, *db, n - n / 10, Expected(n).titleChecksum - gone);
             db->Close();
             ReportFile(state, file, n - n / 10);
         }},
        {"open_first_50_titles",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path base = EnsureBase(engine, factory, n);
             auto db = factory();
             // Opening and reading the first 50 entries in title order are timed as one.
             const TQORRowsRead read = watch.Time([&] {
                 db->Open(base);
                 const TQORRowsRead rows = db->FirstEntries(50);
                 db->Close();
                 return rows;
             });
             Check(state, read.rows == 50, "entries read");
         }},
        {"sql_category_first_50",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             // The view reads only the first 50 rows, but its count must still be the whole
             // category's.
             SqlWork(state, watch, engine, factory, n, kCategorySql,
                     {{"theCat", TQORCatalogueData::Categories()[0]}}, 50, true, SqlExpected(n).CategoryFirst50(),
                     kCategoryCountSql, SqlExpected(n).CategoryAll().first);
         }},
        {"sql_category_all",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             SqlWork(state, watch, engine, factory, n, kCategorySql,
                     {{"theCat", TQORCatalogueData::Categories()[0]}}, -1, true, SqlExpected(n).CategoryAll(),
                     kCategoryCountSql, SqlExpected(n).CategoryAll().first);
         }},
        {"sql_title_exact",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             // The expected rows are built from the sampled entries themselves, with the unordered
             // checksum, since all 1000 SELECTs add to one checksum.
             const auto sample = Sample(n, 1000, 5);
             TQORRowChecksum expected(false);
             for (const auto i : sample)
                 AddEntryRow(expected, kData.Entry(i));
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             db->PrepareSql();
             const auto titles = TitlesOf(sample);
             TQORRowChecksum rows(false);
             watch.Time([&] {
                 for (const auto& title : titles)
                     db->Select(kTitleSql, {{"theTitle", title}}, -1, rows, "");
             });
             Check(state, rows.Rows() == expected.Rows() && rows.Value() == expected.Value(),
                   "rows or their checksum");
         }},
        {"sql_star_like",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             // The % on both sides makes LIKE match the probe anywhere; the result has no order,
             // so its checksum is unordered.
             SqlWork(state, watch, engine, factory, n, kStarSql,
                     {{"theTxt", "%" + std::string(TQORCatalogueData::StarProbe()) + "%"}}, -1, false,
                     SqlExpected(n).Stars());
         }},
        {"sql_marked",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { SqlWork(state, watch, engine, factory, n, kMarkedSql, {}, -1, false, SqlExpected(n).Marked()); }},
        {"sql_count_per_category",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             SqlWork(state, watch, engine, factory, n, kCountSql, {}, -1, false, SqlExpected(n).CountPerCategory());
         }},
        {"sql_join_genres",
         [](benchmark::State& state, TStopwatch& watch, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { SqlWork(state, watch, engine, factory, n, kJoinSql, {}, -1, false, SqlExpected(n).Join()); }},
    };
    return works;
}

std::vector<std::int64_t> SizesFrom(int& argc, char** argv) {
    // The sizes used when no --sizes= argument is given.
    std::vector<std::int64_t> sizes = {10000, 100000, 1000000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only the first --sizes= argument counts. Its comma-separated numbers replace the
        // defaults, and std::stoll throws on any item that is not a number.
        if (arg.rfind("--sizes=", 0) != 0) continue;
        sizes.clear();
        std::stringstream list(arg.substr(8));
        for (std::string item; std::getline(list, item, ',');)
            sizes.push_back(std::stoll(item));
        // The argument is removed from argv before Google Benchmark parses its own flags.
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        break;
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::int64_t> sizes = SizesFrom(argc, argv);
    const std::vector<std::pair<std::string, TEngineFactory>> engines = {
        {"quorum", QORMakeQuorumBenchEngine},
        {"sqlite", QORMakeSQLiteBenchEngine},
    };
    // Registers one benchmark per engine, work and size, named like "sqlite/full_scan/10000".
    for (const auto& [engine, factory] : engines)
        for (const auto& [name, work] : Works())
            for (const auto n : sizes)
                benchmark::RegisterBenchmark(
                    (engine + "/" + name + "/" + std::to_string(n)).c_str(),
                    [engine = engine, factory = factory, work = work, n](benchmark::State& s) {
                        // Each benchmark runs one iteration whose time is the stopwatch's, set as
                        // manual time, so only the engine's calls count.
                        for (auto _ : s) {
                            TStopwatch watch;
                            work(s, watch, engine, factory, n);
                            s.SetIterationTime(watch.Seconds());
                        }
                        // Recorded after the run, so the peak includes the work.
                        ReportPeakMemory(s);
                    })
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
    // Initialize sees argv without --sizes=, then runs the benchmarks its filter selects.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
