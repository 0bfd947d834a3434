#pragma once
// Rows kept to be read back, any number of times, in the order they were added or in a given
// order (a stable one: rows equal under it keep the order they came in). They stay in memory up to
// the execution's limits, a count of rows and a count of bytes; beyond them each full batch moves,
// sorted, to a work table of its own whose fields fit that batch's values, and reading merges the
// batches. Sixteen batches of one generation are merged into one of the next, so that few tables
// stay open however many rows come, and every row is rewritten only a few times.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/QORCursor.h"
#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORRowOrder.h"
#include "engine/sql/operators/QORWorkTableFields.h"

class TQORRowStore {
public:
    TQORRowStore(TQORExecContext& context, std::vector<TQORFieldDef> columns,
                 std::vector<TQORSortColumn> order = {});
    ~TQORRowStore();
    TQORRowStore(const TQORRowStore&) = delete;
    TQORRowStore& operator=(const TQORRowStore&) = delete;

    // A row of the store's columns.
    void Add(TQORRow row);
    // Ends adding; reading starts at the first row.
    void Finish();
    // The next row; false at the end.
    bool Next(TQORRow& row);
    // Reading starts again at the first row.
    void Rewind();
    // Drops every row; adding starts again.
    void Clear();

    std::int64_t Count() const { return count_; }
    bool Spilled() const { return !batches_.empty(); }
    // All rows, in order once finished, while none has left memory; else nullptr.
    const std::vector<TQORRow>* MemoryRows() const { return batches_.empty() ? &rows_ : nullptr; }
    const std::vector<TQORFieldDef>& Columns() const { return columns_; }
    const std::vector<TQORSortColumn>& Order() const { return order_; }
    // Work-table fields that hold every row added.
    const TQORWorkTableFields& Fields() const { return fields_; }

private:
    struct TBatch;
    class TMerge;

    // Moves the rows in memory to a new batch.
    void Spill();
    // Merges the last `count` batches into one of the next generation.
    void MergeLastBatches(std::size_t count);

    TQORExecContext& context_;
    std::vector<TQORFieldDef> columns_;
    std::vector<TQORSortColumn> order_;
    TQORWorkTableFields fields_;
    std::vector<TQORRow> rows_;
    std::int64_t rowsBytes_ = 0;
    std::vector<std::unique_ptr<TBatch>> batches_;
    std::unique_ptr<TMerge> reading_; // the merge of the batches and the rows in memory
    std::size_t next_ = 0;            // the next row in memory, while nothing spilled
    std::int64_t count_ = 0;
};
