#pragma once
// The work of the catalogue benchmark, as each engine under test performs it. Every operation
// returns what it found so that the benchmark can check the result: a fast path that skips work
// must not look good.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/QORCatalogueData.h"

class TQORBenchEngine {
public:
    virtual ~TQORBenchEngine() = default;

    // Makes an empty catalogue file with its indexes (title; category then title).
    virtual void Create(const std::string& path) = 0;
    virtual void Open(const std::string& path) = 0;
    virtual void Close() = 0;

    // Entries first .. first + count - 1, in one transaction, synced to disk when flush is set.
    virtual void InsertInOneTransaction(const TQORCatalogueData& data, std::int64_t first, std::int64_t count,
                                        bool flush) = 0;
    // The same entries, each committed on its own, synced to disk when flush is set.
    virtual void InsertEachCommitted(const TQORCatalogueData& data, std::int64_t first, std::int64_t count,
                                     bool flush) = 0;
    virtual std::int64_t RecordCount() = 0;
    // Reads every column of every entry; returns the entries read and adds to bytes the length of
    // every text column plus 1 for every marked entry.
    virtual std::int64_t ScanEveryColumn(std::int64_t& bytes) = 0;
    // The number of entries with that title, found through the title index.
    virtual std::int64_t FindTitle(const std::string& title) = 0;
    // The titles of one category's entries in title order.
    virtual std::vector<std::string> CategoryInTitleOrder(const std::string& category) = 0;
    // Entries with the text anywhere in one of the four star columns.
    virtual std::int64_t CountStarsContaining(std::string_view text) = 0;
    // Sets the rating of the entries with these titles, in one transaction; returns entries changed.
    virtual std::int64_t UpdateRatings(const std::vector<std::string>& titles, const std::string& rating) = 0;
    // Deletes the entries with these titles, in one transaction; returns entries deleted.
    virtual std::int64_t DeleteTitles(const std::vector<std::string>& titles) = 0;
    // The first n titles in title order.
    virtual std::vector<std::string> FirstTitles(int n) = 0;
};

std::unique_ptr<TQORBenchEngine> QORMakeSQLiteBenchEngine();
std::unique_ptr<TQORBenchEngine> QORMakeQuorumBenchEngine();
