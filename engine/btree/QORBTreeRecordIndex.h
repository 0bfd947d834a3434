#pragma once
// The record index: a B+-tree in the table's (or, for a temporary index, the temporary) page
// manager that maps index keys built from records to record IDs. It serves index-order
// navigation, seeks and range scans, uniqueness tests, positions and estimates.
//
// Truncated string parts make equal keys ambiguous; wherever the answer must be exact (inserts,
// deletes, uniqueness, range bounds, distinct groups) ties are settled on the full values read
// from the records, so the index behaves as if it stored the whole values.
#include <cstdint>
#include <memory>

#include "engine/btree/QORBTree.h"
#include "engine/btree/QORRecordKeyRef.h"
#include "engine/core/QORIndex.h"

// A position in a record index.
class TQORBTreeIndexPath : public TQORIndexPath {
public:
    TQORKeyPath Path;
};

class TQORBTreeRecordIndex : public TQORIndex {
public:
    explicit TQORBTreeRecordIndex(TQORBaseIndexManager& manager) : TQORIndex(manager) {}

    void Build(TQORCursor* cursor, TQORIndexDef& indexDef) override;
    void Drop(int sessionID) override;
    void Clear(int sessionID) override;
    void Open(const TQORIndexDef& indexDef) override;
    void Rebuild(TQORCursor& cursor) override;
    // Mode current fails with 20053.
    void GetRecord(int sessionID, TQORRecordRequest& request, std::int32_t changeCounter,
                   TQORIndexPositionCache* cache) override;
    void GetRecordNear(int sessionID, TQORRecordRequest& request, std::int32_t changeCounter,
                       TQORIndexPositionCache* cache) override;
    std::unique_ptr<TQORIndexPath> NewKeyPath() const override {
        return std::make_unique<TQORBTreeIndexPath>();
    }
    bool FindRecordPath(int sessionID, const TQORRecordID& recordID, TQORIndexPath& path,
                        const std::uint8_t* recordBuffer) override;
    // 20051 / 20052 for paths of different trees or shapes.
    int ComparePaths(const TQORIndexPath& path1, const TQORIndexPath& path2) const override;
    std::int64_t GetPosition(int sessionID, const TQORRecordID& recordID,
                             const std::uint8_t* recordBuffer) override;
    // 20074 for an empty index, 20075 beyond the last entry.
    TQORRecordID SetPosition(int sessionID, std::int64_t n) override;
    void ApplyDistinct(int sessionID, TQORRecordBitmap& bitmap, std::int32_t fieldCount) override;
    std::unique_ptr<TQORIndexRangeState> NewRangeState() const override;
    // 20077 for a null state, 20078 for a first step on a started state.
    bool RangeScanStep(int sessionID, bool first, TQORIndexRangeState* state, TQORRecordID& recordID,
                       const TQORScanSearchCondition* lowerCondition,
                       const TQORScanSearchCondition* upperCondition, bool forward) override;
    int CompareRecords(const std::uint8_t* buffer1, const std::uint8_t* buffer2,
                       std::int32_t fieldCount) override;
    std::int64_t EstimateRange(int sessionID, const TQORScanSearchCondition* condition1,
                               const TQORScanSearchCondition* condition2, std::int64_t recordCount) override;
    bool CanInsert(int sessionID, const std::uint8_t* recordBuffer) override;
    bool CanUpdate(int sessionID, const std::uint8_t* oldBuffer, const std::uint8_t* newBuffer) override;
    void InsertRecord(int sessionID, const std::uint8_t* recordBuffer, const TQORRecordID& recordID) override;
    bool KeyUnchanged(const std::uint8_t* oldBuffer, const std::uint8_t* newBuffer) const override;
    // 20027 when the record has no entry.
    void DeleteRecord(int sessionID, const std::uint8_t* recordBuffer, const TQORRecordID& recordID) override;
    std::int32_t MaxNodeEntries() const override;
    std::int32_t KeySize() const override;
    TQORRecordID RecordIDAtPath(int sessionID, const TQORIndexPath& path) override;

    // For structure checks.
    const TQORBTree& Tree() const;
    const TQORRecordKeyRef& KeyRef() const;

private:
    class RangeState;

    // Builds the key description and the tree over the definition's root page.
    void Describe(const TQORIndexDef& indexDef);
    TQORBTree& CheckedTree() const;
    // Inserts an entry for every record of the table.
    void Fill(int sessionID);
    TQORBuffer KeyOf(const std::uint8_t* recordBuffer) const;
    TQORRecordID EntryRecordID(int sessionID, const TQORKeyPath& path) const;
    // Compares the entry at path with a record over `parts` columns, on full values when the key
    // alone cannot decide.
    int CompareEntry(int sessionID, const TQORKeyPath& path, const std::uint8_t* key,
                     const std::uint8_t* record, int parts) const;
    bool EntrySatisfies(int sessionID, const TQORKeyPath& path, const TQORScanSearchCondition& condition,
                        const std::uint8_t* conditionKey) const;
    // Places the path on the first (forward) or last entry that satisfies the condition.
    bool SeekCondition(int sessionID, const TQORScanSearchCondition& condition, const std::uint8_t* key,
                       bool forward, TQORKeyPath& path) const;
    // Reads the record the step arrived at and fills the request and the cache.
    void Arrive(int sessionID, const TQORKeyPath& path, TQORRecordRequest& request,
                std::int32_t changeCounter, TQORIndexPositionCache* cache);

    std::unique_ptr<TQORRecordKeyRef> keyRef_;
    std::unique_ptr<TQORBTree> tree_;
};

// Makes record indexes for an index manager.
std::unique_ptr<TQORIndex> QORMakeRecordIndex(TQORBaseIndexManager& manager);
