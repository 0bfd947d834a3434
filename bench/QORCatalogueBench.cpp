// The catalogue benchmark: the same work on every engine, each result checked. One benchmark is
// one (engine, work, entries) triple, named "engine/work/entries", run once (the work is large
// and its second run would start from a different file). Files live under $QOR_BENCH_DIR
// (default /tmp/qor-bench): a base file per engine and size, made on first use and not timed,
// and a work copy for work that changes the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "bench/QORBenchEngine.h"

namespace fs = std::filesystem;

namespace {

using TEngineFactory = std::function<std::unique_ptr<TQORBenchEngine>()>;

const TQORCatalogueData kData;

fs::path BenchFolder() {
    const char* dir = std::getenv("QOR_BENCH_DIR");
    fs::path folder = dir && *dir ? dir : "/tmp/qor-bench";
    fs::create_directories(folder);
    return folder;
}

// What the generated data holds, computed once per size and kept beside the base files.
struct TExpected {
    std::int64_t textBytes = 0;
    std::int64_t firstCategory = 0;
    std::int64_t starMatches = 0;
};

bool ContainsIgnoringCase(const std::string& text, std::string_view probe) {
    return std::search(text.begin(), text.end(), probe.begin(), probe.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

TExpected Expected(std::int64_t entries) {
    const fs::path cache = BenchFolder() / ("expected-" + std::to_string(entries) + ".txt");
    TExpected e;
    if (std::ifstream in(cache); in >> e.textBytes >> e.firstCategory >> e.starMatches) return e;
    for (std::int64_t i = 0; i < entries; ++i) {
        const TQORCatalogueEntry entry = kData.Entry(i);
        for (int c = 0; c < kCatalogueColumns; ++c)
            e.textBytes +=
                c == kMarkedColumn ? entry.Marked() : static_cast<std::int64_t>(entry.columns[c].size());
        e.firstCategory += entry.columns[kCategoryColumn] == TQORCatalogueData::Categories()[0];
        bool star = false;
        for (int c = kStar1Column; c < kStar1Column + 4; ++c)
            star = star || ContainsIgnoringCase(entry.columns[c], TQORCatalogueData::StarProbe());
        e.starMatches += star;
    }
    std::ofstream(cache) << e.textBytes << ' ' << e.firstCategory << ' ' << e.starMatches << '\n';
    return e;
}

// Distinct random entry numbers below entries, the same for every engine.
std::vector<std::int64_t> Sample(std::int64_t entries, std::int64_t count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::set<std::int64_t> chosen;
    while (static_cast<std::int64_t>(chosen.size()) < std::min(count, entries))
        chosen.insert(static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(entries)));
    std::vector<std::int64_t> sample(chosen.begin(), chosen.end());
    std::shuffle(sample.begin(), sample.end(), rng);
    return sample;
}

std::vector<std::string> TitlesOf(const std::vector<std::int64_t>& entries) {
    std::vector<std::string> titles;
    for (const auto i : entries)
        titles.push_back(kData.Title(i));
    return titles;
}

fs::path BaseFile(const std::string& engine, std::int64_t entries) {
    const fs::path base = BenchFolder() / (engine + "-" + std::to_string(entries) + ".base");
    return base;
}

// The base file of a size, made with one bulk insert when it does not exist yet.
fs::path EnsureBase(const std::string& engine, const TEngineFactory& factory, std::int64_t entries) {
    const fs::path base = BaseFile(engine, entries);
    if (fs::exists(base)) return base;
    const fs::path partial = base.string() + ".partial";
    auto db = factory();
    db->Create(partial);
    db->InsertInOneTransaction(kData, 0, entries, false);
    db->Close();
    fs::rename(partial, base);
    return base;
}

fs::path WorkCopy(const std::string& engine, const fs::path& base) {
    const fs::path work = BenchFolder() / (engine + ".work");
    fs::copy_file(base, work, fs::copy_options::overwrite_existing);
    return work;
}

void Check(benchmark::State& state, bool ok, const std::string& what) {
    if (!ok) state.SkipWithError(("wrong result: " + what).c_str());
}

void ReportFile(benchmark::State& state, const fs::path& file, std::int64_t entries) {
    state.counters["bytes_per_entry"] =
        static_cast<double>(fs::file_size(file)) / static_cast<double>(entries);
}

void ReportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_kib"] = static_cast<double>(usage.ru_maxrss);
}

// One commit of 1000 new entries into a copy of the base file: the journal's cost for a large
// commit, beside the single-record commits.
// Adds `added` entries to a copy of the base file, each committed on its own or all in one commit.
void AddEntries(benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
                std::int64_t n, std::int64_t added, bool eachCommitted, bool flush) {
    const fs::path file = WorkCopy(engine, EnsureBase(engine, factory, n));
    auto db = factory();
    db->Open(file);
    for (auto _ : state) {
        if (eachCommitted)
            db->InsertEachCommitted(kData, n, added, flush);
        else
            db->InsertInOneTransaction(kData, n, added, flush);
    }
    Check(state, db->RecordCount() == n + added, "record count");
    db->Close();
    ReportFile(state, file, n + added);
}

using TWork =
    std::function<void(benchmark::State&, const std::string& engine, const TEngineFactory&, std::int64_t)>;

const std::map<std::string, TWork>& Works() {
    static const std::map<std::string, TWork> works = {
        {"bulk_insert",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path file = BenchFolder() / (engine + ".work");
             auto db = factory();
             for (auto _ : state) {
                 db->Create(file);
                 db->InsertInOneTransaction(kData, 0, n, false);
                 db->Close();
             }
             db->Open(file);
             Check(state, db->RecordCount() == n, "record count");
             db->Close();
             ReportFile(state, file, n);
         }},
        {"commits_noflush",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, engine, factory, n, 1000, true, false); }},
        {"commits_flush",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, engine, factory, n, 100, true, true); }},
        {"commit_1000_noflush",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, engine, factory, n, 1000, false, false); }},
        {"commit_1000_flush",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) { AddEntries(state, engine, factory, n, 1000, false, true); }},
        {"full_scan",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const TExpected expected = Expected(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             std::int64_t rows = 0, bytes = 0;
             for (auto _ : state)
                 rows = db->ScanEveryColumn(bytes);
             Check(state, rows == n && bytes == expected.textBytes, "rows or bytes read");
         }},
        {"title_lookups",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const auto titles = TitlesOf(Sample(n, 1000, 1));
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             std::int64_t found = 0;
             for (auto _ : state)
                 for (const auto& title : titles)
                     found += db->FindTitle(title);
             Check(state, found == static_cast<std::int64_t>(titles.size()), "titles found");
         }},
        {"category_in_title_order",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const TExpected expected = Expected(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             std::vector<std::string> titles;
             for (auto _ : state)
                 titles = db->CategoryInTitleOrder(TQORCatalogueData::Categories()[0]);
             Check(state, static_cast<std::int64_t>(titles.size()) == expected.firstCategory,
                   "entries found");
         }},
        {"star_substring",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const TExpected expected = Expected(n);
             auto db = factory();
             db->Open(EnsureBase(engine, factory, n));
             std::int64_t found = 0;
             for (auto _ : state)
                 found = db->CountStarsContaining(TQORCatalogueData::StarProbe());
             Check(state, found == expected.starMatches, "entries found");
         }},
        {"update_1000",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path file = WorkCopy(engine, EnsureBase(engine, factory, n));
             const auto titles = TitlesOf(Sample(n, 1000, 2));
             auto db = factory();
             db->Open(file);
             std::int64_t changed = 0;
             for (auto _ : state)
                 changed = db->UpdateRatings(titles, "* * * * * Excellent");
             Check(state, changed == static_cast<std::int64_t>(titles.size()), "entries changed");
             db->Close();
             ReportFile(state, file, n);
         }},
        {"delete_10_percent",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path file = WorkCopy(engine, EnsureBase(engine, factory, n));
             const auto titles = TitlesOf(Sample(n, n / 10, 3));
             auto db = factory();
             db->Open(file);
             std::int64_t deleted = 0;
             for (auto _ : state)
                 deleted = db->DeleteTitles(titles);
             Check(state, deleted == n / 10 && db->RecordCount() == n - n / 10, "entries deleted");
             db->Close();
             ReportFile(state, file, n - n / 10);
         }},
        {"open_first_50_titles",
         [](benchmark::State& state, const std::string& engine, const TEngineFactory& factory,
            std::int64_t n) {
             const fs::path base = EnsureBase(engine, factory, n);
             auto db = factory();
             std::vector<std::string> titles;
             for (auto _ : state) {
                 db->Open(base);
                 titles = db->FirstTitles(50);
                 db->Close();
             }
             Check(state, titles.size() == 50, "titles read");
         }},
    };
    return works;
}

std::vector<std::int64_t> SizesFrom(int& argc, char** argv) {
    std::vector<std::int64_t> sizes = {10000, 100000, 1000000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sizes=", 0) != 0) continue;
        sizes.clear();
        std::stringstream list(arg.substr(8));
        for (std::string item; std::getline(list, item, ',');)
            sizes.push_back(std::stoll(item));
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
    for (const auto& [engine, factory] : engines)
        for (const auto& [name, work] : Works())
            for (const auto n : sizes)
                benchmark::RegisterBenchmark(
                    (engine + "/" + name + "/" + std::to_string(n)).c_str(),
                    [engine = engine, factory = factory, work = work, n](benchmark::State& s) {
                        work(s, engine, factory, n);
                        ReportPeakMemory(s);
                    })
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
