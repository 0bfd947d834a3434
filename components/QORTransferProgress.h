#pragma once
// What a CSV import or export reports while it runs, and what it did in the end.
#include <cstdint>
#include <functional>

// Called with the rows done so far and the rows in all (0 when not known in advance); returns
// false to ask the transfer to stop.
using TQORTransferProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

struct TQORTransferResult {
    // Rows added to the table (an import) or written (an export).
    std::int64_t rows = 0;
    // Whether the progress callback asked to stop before the end of the input.
    bool stopped = false;
};
