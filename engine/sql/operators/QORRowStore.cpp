/*
 * Keeps rows in memory until a row or byte limit of the execution context is passed. Then it sorts
 * them and writes them as a batch into a fresh work table, and batches of one generation merge
 * sixteen at a time into the next. Finish sorts what is still in memory. If anything spilled, it
 * sets up a TMerge over every batch plus the memory rows, which Next and Rewind then drive.
 * Without Tables in the context nothing spills. fields_ grows with every row, so the finished
 * store knows work-table fields that fit all its values.
 */
#include "engine/sql/operators/QORRowStore.h"

#include "engine/sql/operators/QORQueryTables.h"
#include "engine/sql/operators/QORRowValues.h"

namespace {

// The number of batches merged at once, and also the number of one generation that triggers a
// merge.
constexpr std::size_t kMergeWidth = 16;

// What a row takes in memory: the row's array and each value's buffer with the allocator's
// bookkeeping around it.
std::int64_t RowBytes(const TQORRow& row) {
    std::int64_t bytes = static_cast<std::int64_t>(sizeof(TQORRow) + row.capacity() * sizeof(TQORVariant));
    for (const TQORVariant& value : row)
        if (value.Data()) bytes += value.DataSize() + 32;
    return bytes;
}

} // namespace

struct TQORRowStore::TBatch {
    std::unique_ptr<TQORCursor> Table;
    // 0 for a batch written by Spill; one more than its inputs for a merged batch.
    int Generation = 0;
    // Fields fitted to this batch's own values, computed separately from the store's fields_.
    TQORWorkTableFields Fields;
};

// Reads sorted sources as one sorted sequence; of rows equal under the order, the earlier
// source's come first, so a merge is as stable as its sources.
class TQORRowStore::TMerge {
public:
    explicit TMerge(const std::vector<TQORSortColumn>& order) : order_(order) {}

    void AddTable(TQORCursor& table) { sources_.push_back({&table, nullptr}); }
    void AddRows(const std::vector<TQORRow>& rows) { sources_.push_back({nullptr, &rows}); }

    // Every source at its first row.
    void Start() {
        for (TSource& source : sources_) {
            source.Next = 0;
            if (source.Table) source.Table->First();
            // Advance loads each source's first row into Current, which Next compares without
            // fetching.
            Advance(source);
        }
    }

    bool Next(TQORRow& row) {
        TSource* first = nullptr;
        // A linear scan over the sources. The strict < keeps the earliest source on ties, which is
        // what makes the merge stable.
        for (TSource& source : sources_)
            if (source.Has && (!first || QORCompareRows(source.Current, first->Current, order_) < 0))
                first = &source;
        if (!first) return false;
        // Moving out is harmless because Advance overwrites Current right after.
        row = std::move(first->Current);
        Advance(*first);
        return true;
    }

private:
    struct TSource {
        TQORCursor* Table;
        const std::vector<TQORRow>* Rows;
        std::size_t Next = 0;
        TQORRow Current;
        bool Has = false;
    };

    static void Advance(TSource& source) {
        if (source.Table) {
            source.Has = source.Table->GetRecord(grmNext) == grrFound;
            if (source.Has) QORReadRow(*source.Table, source.Current);
            return;
        }
        source.Has = source.Next < source.Rows->size();
        // Row sources copy each row, so the vector stays intact for a later Start.
        if (source.Has) source.Current = (*source.Rows)[source.Next++];
    }

    // A reference to the store's order_, so a TMerge must not outlive its store.
    const std::vector<TQORSortColumn>& order_;
    std::vector<TSource> sources_;
};

TQORRowStore::TQORRowStore(TQORExecContext& context, std::vector<TQORFieldDef> columns,
                           std::vector<TQORSortColumn> order)
    : context_(context), columns_(std::move(columns)), order_(std::move(order)), fields_(columns_) {}

TQORRowStore::~TQORRowStore() = default;

void TQORRowStore::Add(TQORRow row) {
    // Each added row is a cancellation point.
    context_.CheckCancel();
    fields_.Add(row);
    rowsBytes_ += RowBytes(row);
    rows_.push_back(std::move(row));
    ++count_;
    // Spilling needs Tables to create work tables; without it every row stays in memory whatever
    // the limits.
    if (context_.Tables && (static_cast<std::int64_t>(rows_.size()) > context_.MemoryRowLimit ||
                            rowsBytes_ > context_.MemoryByteLimit))
        Spill();
}

void TQORRowStore::Spill() {
    // Sorting before writing makes each batch a sorted run that TMerge can merge.
    QORSortRows(rows_, order_);
    auto batch = std::make_unique<TBatch>(TBatch{nullptr, 0, TQORWorkTableFields(columns_)});
    for (const TQORRow& row : rows_)
        batch->Fields.Add(row);
    batch->Table = context_.Tables->CreateWorkTable(batch->Fields.Fields(), TQORIndexDefs());
    for (const TQORRow& row : rows_)
        QORAppendRow(*batch->Table, row);
    rows_.clear();
    // shrink_to_fit hands back the vector's capacity, which clear alone would keep.
    rows_.shrink_to_fit();
    rowsBytes_ = 0;
    // Sixteen generation-0 batches merge into one of generation 1. Later, the sixteenth such merge
    // leaves sixteen generation-1 batches, and the loop then merges those into one of generation
    // 2, so one spill can cascade.
    batches_.push_back(std::move(batch));
    // Generations never grow along the list, so a full generation is always at its end.
    while (batches_.size() >= kMergeWidth &&
           batches_[batches_.size() - kMergeWidth]->Generation == batches_.back()->Generation)
        MergeLastBatches(kMergeWidth);
}

void TQORRowStore::MergeLastBatches(std::size_t count) {
    // Precondition: count is at most the number of batches; the last count batches are replaced by
    // one.
    const std::size_t first = batches_.size() - count;
    auto merged = std::make_unique<TBatch>(
        TBatch{nullptr, batches_[first]->Generation + 1, TQORWorkTableFields(columns_)});
    TMerge merge(order_);
    for (std::size_t i = first; i < batches_.size(); ++i) {
        // The merged fields must hold every input batch's values.
        merged->Fields.Add(batches_[i]->Fields);
        merge.AddTable(*batches_[i]->Table);
    }
    merged->Table = context_.Tables->CreateWorkTable(merged->Fields.Fields(), TQORIndexDefs());
    merge.Start();
    TQORRow row;
    while (merge.Next(row)) {
        // A merge can run long, so cancellation is checked per row.
        context_.CheckCancel();
        QORAppendRow(*merged->Table, row);
    }
    // Dropping the input batches closes their cursors, and with them their work tables.
    batches_.resize(first);
    batches_.push_back(std::move(merged));
}

void TQORRowStore::Finish() {
    // Memory rows are sorted even after a spill, because they join the merge as one more sorted
    // source.
    QORSortRows(rows_, order_);
    reading_.reset();
    if (!batches_.empty()) {
        reading_ = std::make_unique<TMerge>(order_);
        for (const auto& batch : batches_)
            reading_->AddTable(*batch->Table);
        // Memory rows are added last, so on ties they follow every batch, all of which hold
        // earlier rows.
        reading_->AddRows(rows_);
    }
    Rewind();
}

void TQORRowStore::Rewind() {
    next_ = 0;
    if (reading_) reading_->Start();
}

bool TQORRowStore::Next(TQORRow& row) {
    // After a spill every read goes through the merge; next_ serves only while all rows are in
    // memory.
    if (reading_) return reading_->Next(row);
    if (next_ >= rows_.size()) return false;
    // Copies the row, so memory rows remain for another pass after Rewind.
    row = rows_[next_++];
    return true;
}

void TQORRowStore::Clear() {
    // reading_ goes first, because its sources point into batches_ and rows_.
    reading_.reset();
    batches_.clear();
    rows_.clear();
    rowsBytes_ = 0;
    next_ = 0;
    count_ = 0;
    fields_ = TQORWorkTableFields(columns_);
}
