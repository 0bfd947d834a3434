#pragma once
// An index of a table, opened from its definition: the cursor engine, the table data and the
// constraint checks reach every index through these operations. The B-tree record index is the
// implementation; it keeps its own copy of the definition and works through the index manager's
// page managers.
#include <cstdint>
#include <memory>

#include "engine/core/QORBaseRecordManager.h"
#include "engine/core/QORIndexDef.h"
#include "engine/core/QORIndexPath.h"
#include "engine/core/QORIndexPositionCache.h"
#include "engine/core/QORScanSearchCondition.h"

class TQORBaseIndexManager;
class TQORCursor;
class TQORRecordBitmap;

class TQORIndex {
public:
    explicit TQORIndex(TQORBaseIndexManager& manager) : manager_(manager) {}
    virtual ~TQORIndex() = default;
    TQORIndex(const TQORIndex&) = delete;
    TQORIndex& operator=(const TQORIndex&) = delete;

    // Creates the tree (its root page number goes into indexDef) and, with a cursor, fills it
    // from every record of the table.
    virtual void Build(TQORCursor* cursor, TQORIndexDef& indexDef) = 0;
    virtual void Drop(int sessionID) = 0;
    virtual void Clear(int sessionID) = 0;
    virtual void Open(const TQORIndexDef& indexDef) = 0;
    virtual void Rebuild(TQORCursor& cursor) = 0;
    // One step (next or prior) in index order from the request's record; reads the record.
    virtual void GetRecord(int sessionID, TQORRecordRequest& request, std::int32_t changeCounter,
                           TQORIndexPositionCache* cache) = 0;
    // The same step when the current record is gone: positions by the key in request's buffer.
    virtual void GetRecordNear(int sessionID, TQORRecordRequest& request, std::int32_t changeCounter,
                               TQORIndexPositionCache* cache) = 0;
    virtual std::unique_ptr<TQORIndexPath> NewKeyPath() const = 0;
    // The path of the record's entry (key from recordBuffer, then the record ID); false if absent.
    virtual bool FindRecordPath(int sessionID, const TQORRecordID& recordID, TQORIndexPath& path,
                                const std::uint8_t* recordBuffer) = 0;
    virtual int ComparePaths(const TQORIndexPath& path1, const TQORIndexPath& path2) const = 0;
    // 1-based position in index order, -1 when the record is not in the index.
    virtual std::int64_t GetPosition(int sessionID, const TQORRecordID& recordID,
                                     const std::uint8_t* recordBuffer) = 0;
    // The record at the 1-based position n.
    virtual TQORRecordID SetPosition(int sessionID, std::int64_t n) = 0;
    // Keeps only the first set entry of every run of entries equal on the first fieldCount keys.
    virtual void ApplyDistinct(int sessionID, TQORRecordBitmap& bitmap, std::int32_t fieldCount) = 0;
    virtual std::unique_ptr<TQORIndexRangeState> NewRangeState() const = 0;
    // Positions at the first entry within the bounds on the first call (first = true), then
    // steps; false once no entry is left within the bounds. Either bound may be null.
    virtual bool RangeScanStep(int sessionID, bool first, TQORIndexRangeState* state, TQORRecordID& recordID,
                               const TQORScanSearchCondition* lowerCondition,
                               const TQORScanSearchCondition* upperCondition, bool forward) = 0;
    // -1, 0, +1 comparing the keys of two record buffers on the first fieldCount columns.
    virtual int CompareRecords(const std::uint8_t* buffer1, const std::uint8_t* buffer2,
                               std::int32_t fieldCount) = 0;
    // ">" and ">=" give -1, "<" and "<=" +1, "=" 0.
    static int ConditionDirection(const TQORScanSearchCondition& condition);
    // Estimated number of entries between two bounds (either may be null), 0..recordCount.
    virtual std::int64_t EstimateRange(int sessionID, const TQORScanSearchCondition* condition1,
                                       const TQORScanSearchCondition* condition2,
                                       std::int64_t recordCount) = 0;
    virtual bool CanInsert(int sessionID, const std::uint8_t* recordBuffer) = 0;
    virtual bool CanUpdate(int sessionID, const std::uint8_t* oldBuffer, const std::uint8_t* newBuffer) = 0;
    // True when a record's entry is the same for both buffers (equal bytes in every key column),
    // so that an update changing only other columns need not touch the index.
    virtual bool KeyUnchanged(const std::uint8_t* oldBuffer, const std::uint8_t* newBuffer) const = 0;
    // Entry (key of the record buffer, record ID) for the given record.
    virtual void InsertRecord(int sessionID, const std::uint8_t* recordBuffer,
                              const TQORRecordID& recordID) = 0;
    virtual void DeleteRecord(int sessionID, const std::uint8_t* recordBuffer,
                              const TQORRecordID& recordID) = 0;
    virtual std::int32_t MaxNodeEntries() const = 0;
    // The byte size of one key (for costing scans).
    virtual std::int32_t KeySize() const = 0;
    virtual TQORRecordID RecordIDAtPath(int sessionID, const TQORIndexPath& path) = 0;

    const TQORIndexDef& IndexDef() const { return indexDef_; }
    TQORIndexDef& IndexDef() { return indexDef_; }
    TQORBaseIndexManager& Manager() const { return manager_; }
    std::int32_t RootPageNo() const { return indexDef_.RootPageNo; }

protected:
    TQORBaseIndexManager& manager_;
    TQORIndexDef indexDef_;
};

using TQORIndexFactory = std::unique_ptr<TQORIndex> (*)(TQORBaseIndexManager& manager);
