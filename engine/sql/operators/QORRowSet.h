#pragma once
// The rows of a query expression (a SELECT, a set operation, a derived table, a subquery) with
// their columns, and the copies that carry rows from one store into the next: projecting, cutting
// off hidden columns, dropping repeated rows, applying TOP.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/QORRowStore.h"

struct TQORSortKey;

struct TQORRowSet {
    std::vector<TQORFieldDef> Columns;
    std::vector<std::string> DisplayNames;
    // The rows, finished: reading starts at the first.
    std::unique_ptr<TQORRowStore> Rows;
};

// The column of that name (compared case-insensitively), or -1.
int QORFindInRowSet(const TQORRowSet& rows, const std::string& name);
// ORDER BY keys as columns of the row set: a number n is the n-th column (20243 when out of
// range), a name is looked up (30195 when not found).
std::vector<TQORSortColumn> QORRowSetOrder(const TQORRowSet& rows, const std::vector<TQORSortKey>& keys);

enum class TQORTake : std::uint8_t { Skip, Add, Stop };

// Reads every row of source and adds it to target when take (which may change the row) says so,
// until take says stop; returns target, finished. Without take every row is added.
std::unique_ptr<TQORRowStore> QORCopyRows(TQORRowStore& source, std::unique_ptr<TQORRowStore> target,
                                          const std::function<TQORTake(TQORRow&)>& take = nullptr);

// Tells the first of each run of rows whose first `width` values are equal (NULL equal to NULL).
class TQORRunStarts {
public:
    explicit TQORRunStarts(int width) : order_(QORAllColumnsOrder(width)) {}
    // Whether row begins a new run; remembers it when it does.
    bool IsNew(const TQORRow& row);

private:
    std::vector<TQORSortColumn> order_;
    TQORRow previous_;
    bool any_ = false;
};

// TOP: takes rows from the first-th on (1-based), at most count of them (count < 0: no limit).
class TQORRowWindow {
public:
    TQORRowWindow(std::int64_t first, std::int64_t count) : first_(first < 1 ? 1 : first), count_(count) {}
    TQORTake Next();

private:
    std::int64_t first_, count_, seen_ = 0;
};
