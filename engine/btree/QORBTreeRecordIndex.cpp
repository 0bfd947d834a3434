/*
 * Implements a record index on a B-tree whose keys are built from record buffers by a
 * TQORRecordKeyRef and whose leaf values are 6-byte record IDs. Describe, reached through Build or
 * Open, creates both the key description and the tree; until then every call that goes through
 * CheckedTree fails with 20045. Each search for one record passes that record's buffer and the
 * session as context, so ties on truncated key parts are settled on full values. Results go back
 * through TQORRecordRequest and an optional position cache. Paths must be TQORBTreeIndexPath
 * objects; PathOf rejects any other kind.
 */
#include "engine/btree/QORBTreeRecordIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/QORBaseIndexManager.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBitmap.h"
#include "engine/core/QORTableData.h"
#include "engine/core/QORUndoGuard.h"

// Factory that gives the base index manager this B-tree implementation.
std::unique_ptr<TQORIndex> QORMakeRecordIndex(TQORBaseIndexManager& manager) {
    return std::make_unique<TQORBTreeRecordIndex>(manager);
}

// A range scan: the path of the entry delivered last, the keys of both bounds, and whether the
// scan has run out.
class TQORBTreeRecordIndex::RangeState : public TQORIndexRangeState {
public:
    // Position of the entry delivered last; each later step moves from here.
    TQORKeyPath Path;
    // Built from the conditions' record buffers on the first step and kept, so later steps compare
    // against them without rebuilding.
    TQORBuffer LowerKey;
    TQORBuffer UpperKey;
    // Set when the start seek finds nothing, a step runs off the tree or an entry fails the far
    // bound; later steps then return false without moving.
    bool Done = false;
};

namespace {
// Every operation other than the four comparisons, equality included, maps to Equal.
TQORBTreeOperation TreeOperation(TQORKeyOperation operation) {
    switch (operation) {
    case kopLess:
        return TQORBTreeOperation::Less;
    case kopGreater:
        return TQORBTreeOperation::Greater;
    case kopLessEqual:
        return TQORBTreeOperation::LessOrEqual;
    case kopGreaterEqual:
        return TQORBTreeOperation::GreaterOrEqual;
    default:
        return TQORBTreeOperation::Equal;
    }
}

// A path from another index implementation fails with 20052 instead of being misread.
TQORKeyPath& PathOf(TQORIndexPath& path) {
    auto* own = dynamic_cast<TQORBTreeIndexPath*>(&path);
    if (!own) throw EQORException(20052);
    return own->Path;
}

const TQORKeyPath& PathOf(const TQORIndexPath& path) {
    const auto* own = dynamic_cast<const TQORBTreeIndexPath*>(&path);
    if (!own) throw EQORException(20052);
    return own->Path;
}
} // namespace

// Fails with 20044 on a table without fields. The old tree is destroyed before keyRef_ is replaced
// because it was built over the old key description.
void TQORBTreeRecordIndex::Describe(const TQORIndexDef& indexDef) {
    TQORTableData& table = manager_.TableData();
    const TQORFieldDefs& fields = table.FieldManager().FieldDefs();
    if (fields.Count() == 0) throw EQORException(20044);
    tree_.reset();
    keyRef_ = std::make_unique<TQORRecordKeyRef>(fields, indexDef, table);
    tree_ = std::make_unique<TQORBTree>(manager_.PageManagerFor(indexDef), *keyRef_, indexDef.RootPageNo);
}

TQORBTree& TQORBTreeRecordIndex::CheckedTree() const {
    if (!tree_) throw EQORException(20045);
    return *tree_;
}

const TQORBTree& TQORBTreeRecordIndex::Tree() const {
    return CheckedTree();
}

const TQORRecordKeyRef& TQORBTreeRecordIndex::KeyRef() const {
    CheckedTree();
    return *keyRef_;
}

TQORBuffer TQORBTreeRecordIndex::KeyOf(const std::uint8_t* recordBuffer) const {
    TQORBuffer key = QORAllocateBuffer(std::size_t(keyRef_->KeySize()));
    keyRef_->BuildKey(recordBuffer, key.get());
    return key;
}

// The copy's RootPageNo is set to -1 before Describe, so the tree starts without a root and Create
// supplies one; that root is also written back to the caller's definition. Without a cursor the
// index is created empty under the system session.
void TQORBTreeRecordIndex::Build(TQORCursor* cursor, TQORIndexDef& indexDef) {
    indexDef_.Assign(indexDef);
    indexDef_.RootPageNo = -1;
    Describe(indexDef_);
    const int sessionID = cursor ? cursor->SessionID() : QOR_SYSTEM_SESSION;
    indexDef_.RootPageNo = tree_->Create(sessionID);
    indexDef.RootPageNo = indexDef_.RootPageNo;
    if (!cursor) return;
    // The guard's action drops the new tree and sets both root page numbers back to -1.
    TQORUndoGuard drop([&] {
        tree_->Drop(sessionID);
        indexDef_.RootPageNo = indexDef.RootPageNo = -1;
    });
    Fill(sessionID);
}

// Reads records in storage order. The request starts BeforeFirst, and each grmNext call continues
// from the record ID that the previous call left in the request. The loop ends on any result other
// than grrFound. A missing or empty record manager leaves the index empty.
void TQORBTreeRecordIndex::Fill(int sessionID) {
    TQORBaseRecordManager* records = manager_.TableData().RecordManager();
    if (!records || records->RecordCount() == 0) return;
    TQORBuffer buffer = QORAllocateBuffer(std::size_t(keyRef_->RecordSize()), true);
    TQORRecordRequest request;
    request.Mode = grmNext;
    request.BeforeFirst = true;
    request.RecordBuffer = buffer.get();
    // A unique index built over records that already repeat a key would promise what it cannot keep.
    const bool unique = indexDef_.Unique || indexDef_.Primary;
    for (;;) {
        records->GetRecord(sessionID, request);
        if (request.Result != grrFound) return;
        // Checked before the insert, so each record is tested against the entries of the records
        // read before it.
        if (unique && !CanInsert(sessionID, buffer.get()))
            throw EQORException(20355,
                                indexDef_.Name);
        InsertRecord(sessionID, buffer.get(), request.RecordID);
    }
}

void TQORBTreeRecordIndex::Drop(int sessionID) {
    CheckedTree().Drop(sessionID);
    indexDef_.RootPageNo = -1;
}

void TQORBTreeRecordIndex::Clear(int sessionID) {
    CheckedTree().Clear(sessionID);
}

void TQORBTreeRecordIndex::Open(const TQORIndexDef& indexDef) {
    indexDef_.Assign(indexDef);
    Describe(indexDef_);
}

void TQORBTreeRecordIndex::Rebuild(TQORCursor& cursor) {
    const int sessionID = cursor.SessionID();
    TQORBTree& tree = CheckedTree();
    // A tree that was never created gets a root; an existing one is emptied before it is refilled.
    if (tree.RootPageNo() < 0)
        indexDef_.RootPageNo = tree.Create(sessionID);
    else
        tree.Clear(sessionID);
    Fill(sessionID);
}

// Reads only the entry's value, which is the 6-byte record ID.
TQORRecordID TQORBTreeRecordIndex::EntryRecordID(int sessionID, const TQORKeyPath& path) const {
    std::uint8_t value[QOR_RECORD_ID_SIZE];
    CheckedTree().ReadEntry(sessionID, path, nullptr, value);
    return TQORRecordID::Read(value);
}

// Loads the record into the request buffer when there is one, and fails with 20170 when the entry
// names a record that cannot be read. The cache keeps the path, record ID, index and change
// counter, so the next GetRecord from this record skips the key lookup while the counter stays the
// same.
void TQORBTreeRecordIndex::Arrive(int sessionID, const TQORKeyPath& path, TQORRecordRequest& request,
                                  std::int32_t changeCounter, TQORIndexPositionCache* cache) {
    const TQORRecordID recordID = EntryRecordID(sessionID, path);
    if (request.RecordBuffer && !manager_.TableData().ReadRecord(sessionID, recordID, request.RecordBuffer))
        throw EQORException(20170);
    request.RecordID = recordID;
    request.BeforeFirst = false;
    request.AfterLast = false;
    request.Result = grrFound;
    if (cache) {
        // A cache path of another kind is replaced by a fresh B-tree path before the assignment.
        if (!dynamic_cast<TQORBTreeIndexPath*>(cache->Path.get())) cache->Path = NewKeyPath();
        PathOf(*cache->Path) = path;
        cache->RecordID = recordID;
        cache->IndexID = indexDef_.ObjectID;
        cache->ChangeCounter = changeCounter;
    }
}

void TQORBTreeRecordIndex::GetRecord(int sessionID, TQORRecordRequest& request, std::int32_t changeCounter,
                                     TQORIndexPositionCache* cache) {
    // Only stepping modes are served here; grmCurrent fails with 20053.
    if (request.Mode == grmCurrent)
        throw EQORException(20053);
    TQORBTree& tree = CheckedTree();
    const bool forward = request.Mode == grmNext;
    TQORKeyPath path;
    bool found;
    if (request.BeforeFirst || request.AfterLast) {
        // A request already past the end in its own direction stops here: forward from AfterLast
        // gives grrEndReached, and backward from BeforeFirst gives grrBeginningReached. Any other
        // flag combination starts at the first or the last entry.
        if (request.BeforeFirst == !forward && request.AfterLast == forward) {
            request.Result = forward ? grrEndReached : grrBeginningReached;
            return;
        }
        found = forward ? tree.GotoFirst(sessionID, path) : tree.GotoLast(sessionID, path);
        if (!found) {
            request.Result = grrEndReached; // an empty index
            return;
        }
    } else {
        if (cache && cache->Matches(indexDef_.ObjectID, request.RecordID, changeCounter)) {
            path = PathOf(*cache->Path);
        } else {
            // The stored record gives the key of the current entry; a record that is gone is
            // passed by its key in the request's buffer.
            TQORBuffer stored = QORAllocateBuffer(std::size_t(keyRef_->RecordSize()), true);
            if (!manager_.TableData().ReadRecord(sessionID, request.RecordID, stored.get())) {
                GetRecordNear(sessionID, request, changeCounter, cache);
                return;
            }
            TQORBTreeIndexPath located;
            // The stored key together with the record ID finds this record's own entry;
            // grrRecordNotFound means the index holds no such entry.
            if (!FindRecordPath(sessionID, request.RecordID, located, stored.get())) {
                request.Result = grrRecordNotFound;
                return;
            }
            path = located.Path;
        }
        found = forward ? tree.Next(sessionID, path) : tree.Prior(sessionID, path);
    }
    // The flags are set so that the next call in the same direction stops early at the end check
    // above.
    if (!found) {
        request.Result = forward ? grrEndReached : grrBeginningReached;
        request.AfterLast = forward;
        request.BeforeFirst = !forward;
        return;
    }
    Arrive(sessionID, path, request, changeCounter, cache);
}

// Finds the neighbour of a record that has no entry, using the key built from the request's record
// buffer. Without a buffer there is no key to search with.
void TQORBTreeRecordIndex::GetRecordNear(int sessionID, TQORRecordRequest& request,
                                         std::int32_t changeCounter, TQORIndexPositionCache* cache) {
    if (request.Mode == grmCurrent)
        throw EQORException(20053);
    if (!request.RecordBuffer) {
        request.Result = grrRecordNotFound;
        return;
    }
    const bool forward = request.Mode == grmNext;
    const TQORBuffer key = KeyOf(request.RecordBuffer);
    std::uint8_t recordID[QOR_RECORD_ID_SIZE];
    request.RecordID.Write(recordID);
    const TQORRecordKeyContext context{request.RecordBuffer, sessionID};
    // The search names the record ID and settles truncated ties on the buffer's full values.
    // SeekBeyond then lands beyond the place that key and record ID take, in the scan direction.
    const TQORBTreeSearchKey search{key.get(), keyRef_->PartCount(), recordID, true, &context};
    TQORKeyPath path;
    if (!CheckedTree().SeekBeyond(sessionID, search, forward, path)) {
        request.Result = forward ? grrEndReached : grrBeginningReached;
        request.AfterLast = forward;
        request.BeforeFirst = !forward;
        return;
    }
    Arrive(sessionID, path, request, changeCounter, cache);
}

bool TQORBTreeRecordIndex::FindRecordPath(int sessionID, const TQORRecordID& recordID, TQORIndexPath& path,
                                          const std::uint8_t* recordBuffer) {
    // Naming the record ID makes at most one entry match; the found path is written into the
    // caller's path.
    TQORKeyPath& keyPath = PathOf(path);
    TQORBTree& tree = CheckedTree();
    const TQORBuffer key = KeyOf(recordBuffer);
    std::uint8_t id[QOR_RECORD_ID_SIZE];
    recordID.Write(id);
    const TQORRecordKeyContext context{recordBuffer, sessionID};
    return tree.Find(sessionID, {key.get(), keyRef_->PartCount(), id, true, &context}, keyPath);
}

int TQORBTreeRecordIndex::ComparePaths(const TQORIndexPath& path1, const TQORIndexPath& path2) const {
    return TQORKeyPath::Compare(PathOf(path1), PathOf(path2));
}

std::int64_t TQORBTreeRecordIndex::GetPosition(int sessionID, const TQORRecordID& recordID,
                                               const std::uint8_t* recordBuffer) {
    TQORBTreeIndexPath path;
    // -1 when the record has no entry; otherwise the tree's position for the path.
    if (!FindRecordPath(sessionID, recordID, path, recordBuffer)) return -1;
    return tree_->GetPosition(sessionID, path.Path);
}

TQORRecordID TQORBTreeRecordIndex::SetPosition(int sessionID, std::int64_t n) {
    TQORKeyPath path;
    CheckedTree().SetPosition(sessionID, n, path);
    return EntryRecordID(sessionID, path);
}

TQORRecordID TQORBTreeRecordIndex::RecordIDAtPath(int sessionID, const TQORIndexPath& path) {
    return EntryRecordID(sessionID, PathOf(path));
}

// The sign gives the entry's order against the given key. Only a tie on a truncated part reads the
// entry's record, and then the full fields are compared with record over the same parts.
int TQORBTreeRecordIndex::CompareEntry(int sessionID, const TQORKeyPath& path, const std::uint8_t* key,
                                       const std::uint8_t* record, int parts) const {
    const TQORBuffer entryKey = QORAllocateBuffer(std::size_t(keyRef_->KeySize()));
    std::uint8_t entryID[QOR_RECORD_ID_SIZE];
    CheckedTree().ReadEntry(sessionID, path, entryKey.get(), entryID);
    bool truncatedTie = false;
    const int c = keyRef_->CompareKeys(entryKey.get(), key, parts, truncatedTie);
    if (c != 0 || !truncatedTie) return c;
    const TQORBuffer entryRecord = QORAllocateBuffer(std::size_t(keyRef_->RecordSize()), true);
    keyRef_->ReadRecord(sessionID, entryID, entryRecord.get());
    return keyRef_->CompareRecords(entryRecord.get(), record, parts);
}

bool TQORBTreeRecordIndex::EntrySatisfies(int sessionID, const TQORKeyPath& path,
                                          const TQORScanSearchCondition& condition,
                                          const std::uint8_t* conditionKey) const {
    // The condition's record buffer supplies the full values when a truncated tie has to be
    // settled.
    return QORKeyOperationHolds(condition.Operation(), CompareEntry(sessionID, path, conditionKey,
                                                                    condition.Key(), condition.FieldCount()));
}

bool TQORBTreeRecordIndex::SeekCondition(int sessionID, const TQORScanSearchCondition& condition,
                                         const std::uint8_t* key, bool forward, TQORKeyPath& path) const {
    // Ties on a cut prefix are settled on the condition's full values, so the seek lands on the
    // first (or last) entry whose full value satisfies the condition.
    const TQORRecordKeyContext context{condition.Key(), sessionID};
    return CheckedTree().Seek(
        sessionID, {TreeOperation(condition.Operation()), key, condition.FieldCount(), true, &context}, forward,
        path);
}

std::unique_ptr<TQORIndexRangeState> TQORBTreeRecordIndex::NewRangeState() const {
    return std::make_unique<RangeState>();
}

bool TQORBTreeRecordIndex::RangeScanStep(int sessionID, bool first, TQORIndexRangeState* state,
                                         TQORRecordID& recordID,
                                         const TQORScanSearchCondition* lowerCondition,
                                         const TQORScanSearchCondition* upperCondition, bool forward) {
    // Fails with 20077 without a state, and with 20078 for a state of another kind, a second first
    // step, or a later step before any first step.
    if (!state) throw EQORException(20077);
    auto* range = dynamic_cast<RangeState*>(state);
    if (!range || (first && range->Started)) throw EQORException(20078);
    TQORBTree& tree = CheckedTree();
    // Example: a forward scan starts at the lower bound and ends at the upper bound; a backward
    // scan swaps them.
    const TQORScanSearchCondition* start = forward ? lowerCondition : upperCondition;
    const TQORScanSearchCondition* end = forward ? upperCondition : lowerCondition;
    if (first) {
        range->Started = true;
        range->Done = false;
        range->LowerKey = lowerCondition ? KeyOf(lowerCondition->Key()) : nullptr;
        range->UpperKey = upperCondition ? KeyOf(upperCondition->Key()) : nullptr;
        const std::uint8_t* startKey = forward ? range->LowerKey.get() : range->UpperKey.get();
        // Without a start bound the scan begins at the first or last entry of the tree.
        const bool found = start     ? SeekCondition(sessionID, *start, startKey, forward, range->Path)
                           : forward ? tree.GotoFirst(sessionID, range->Path)
                                     : tree.GotoLast(sessionID, range->Path);
        range->Done = !found;
    } else if (!range->Started) {
        throw EQORException(20078);
    } else if (!range->Done) {
        range->Done = !(forward ? tree.Next(sessionID, range->Path) : tree.Prior(sessionID, range->Path));
    }
    if (range->Done) return false;
    // The entries that satisfy both bounds are one run in key order: the scan ends at the
    // first entry beyond the far bound.
    const std::uint8_t* endKey = forward ? range->UpperKey.get() : range->LowerKey.get();
    if (end && !EntrySatisfies(sessionID, range->Path, *end, endKey)) {
        range->Done = true;
        return false;
    }
    recordID = EntryRecordID(sessionID, range->Path);
    return true;
}

int TQORBTreeRecordIndex::CompareRecords(const std::uint8_t* buffer1, const std::uint8_t* buffer2,
                                         std::int32_t fieldCount) {
    CheckedTree();
    return keyRef_->CompareRecords(buffer1, buffer2, fieldCount);
}

std::int64_t TQORBTreeRecordIndex::EstimateRange(int sessionID, const TQORScanSearchCondition* condition1,
                                                 const TQORScanSearchCondition* condition2,
                                                 std::int64_t recordCount) {
    const TQORBTree& tree = CheckedTree();
    // The bound that limits from below ("=", ">", ">=") and the one that limits from above.
    if (condition1 && ConditionDirection(*condition1) > 0) std::swap(condition1, condition2);
    if (condition2 && ConditionDirection(*condition2) < 0) condition2 = nullptr;
    TQORKeyPath first, last;
    // The buffer from KeyOf is a temporary that lives until the end of the full expression, so it
    // outlives the seek that reads it.
    const bool hasFirst =
        condition1 ? SeekCondition(sessionID, *condition1, KeyOf(condition1->Key()).get(), true, first)
                   : tree.GotoFirst(sessionID, first);
    const bool hasLast =
        condition2 ? SeekCondition(sessionID, *condition2, KeyOf(condition2->Key()).get(), false, last)
                   : tree.GotoLast(sessionID, last);
    if (!hasFirst || !hasLast || recordCount <= 0) return 0;
    // Example: Fraction values of 0.2 and 0.7 with 1000 records give 500. The clamp keeps the
    // result within 0..recordCount when the paths cross or rounding overshoots.
    const double estimate = std::round((last.Fraction() - first.Fraction()) * double(recordCount));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(estimate), 0, recordCount);
}

// Walks the entries in index order; position counts every entry, so bit n belongs to the nth
// entry, and the walk stops at the end of the tree or of the bitmap. Each set bit is compared with
// the last kept entry over fieldCount parts and cleared when equal. Example: set bits on keys A,
// A, B leave bits on the first A and on B.
void TQORBTreeRecordIndex::ApplyDistinct(int sessionID, TQORRecordBitmap& bitmap, std::int32_t fieldCount) {
    const TQORBTree& tree = CheckedTree();
    TQORBitsArray& bits = bitmap.Bits();
    const auto keySize = std::size_t(keyRef_->KeySize());
    TQORBuffer keptKey = QORAllocateBuffer(keySize);
    TQORBuffer entryKey = QORAllocateBuffer(keySize);
    std::uint8_t keptID[QOR_RECORD_ID_SIZE];
    std::uint8_t entryID[QOR_RECORD_ID_SIZE];
    bool haveKept = false;
    TQORKeyPath path;
    std::int64_t position = 0;
    for (bool more = tree.GotoFirst(sessionID, path); more && position < bits.Size();
         more = tree.Next(sessionID, path), ++position) {
        if (!bits.Get(position)) continue;
        tree.ReadEntry(sessionID, path, entryKey.get(), entryID);
        if (haveKept) {
            bool truncatedTie = false;
            int c = keyRef_->CompareKeys(entryKey.get(), keptKey.get(), fieldCount, truncatedTie);
            // A tie on a truncated part is settled by reading both records and comparing their
            // full fields.
            if (c == 0 && truncatedTie) {
                const TQORBuffer a = QORAllocateBuffer(std::size_t(keyRef_->RecordSize()), true);
                const TQORBuffer b = QORAllocateBuffer(std::size_t(keyRef_->RecordSize()), true);
                keyRef_->ReadRecord(sessionID, entryID, a.get());
                keyRef_->ReadRecord(sessionID, keptID, b.get());
                c = keyRef_->CompareRecords(a.get(), b.get(), fieldCount);
            }
            if (c == 0) {
                bits.Set(position, false);
                continue;
            }
        }
        // Swapping the buffers makes this entry the kept one without a copy; the old kept buffer
        // becomes scratch space for the next read.
        std::swap(keptKey, entryKey);
        std::memcpy(keptID, entryID, sizeof keptID);
        haveKept = true;
    }
}

bool TQORBTreeRecordIndex::CanInsert(int sessionID, const std::uint8_t* recordBuffer) {
    // An index that is neither unique nor primary accepts every record. Otherwise any entry equal
    // on all parts is a duplicate.
    if (!indexDef_.Unique && !indexDef_.Primary) return true;
    const TQORBTree& tree = CheckedTree();
    const TQORBuffer key = KeyOf(recordBuffer);
    // The seek settles ties on a cut prefix on the full values: it finds only an equal full value.
    const TQORRecordKeyContext context{recordBuffer, sessionID};
    TQORKeyPath path;
    return !tree.Seek(sessionID, {TQORBTreeOperation::Equal, key.get(), keyRef_->PartCount(), true, &context},
                      true, path);
}

bool TQORBTreeRecordIndex::CanUpdate(int sessionID, const std::uint8_t* oldBuffer,
                                     const std::uint8_t* newBuffer) {
    CheckedTree();
    // A record whose key fields do not change would find its own entry as a duplicate, so it is
    // accepted without a search.
    if (keyRef_->CompareRecords(oldBuffer, newBuffer, keyRef_->PartCount()) == 0) return true;
    return CanInsert(sessionID, newBuffer);
}

bool TQORBTreeRecordIndex::KeyUnchanged(const std::uint8_t* oldBuffer, const std::uint8_t* newBuffer) const {
    return KeyRef().SameKeyColumns(oldBuffer, newBuffer);
}

void TQORBTreeRecordIndex::InsertRecord(int sessionID, const std::uint8_t* recordBuffer,
                                        const TQORRecordID& recordID) {
    TQORBTree& tree = CheckedTree();
    const TQORBuffer key = KeyOf(recordBuffer);
    std::uint8_t id[QOR_RECORD_ID_SIZE];
    recordID.Write(id);
    const TQORRecordKeyContext context{recordBuffer, sessionID};
    // The record ID places the entry among entries with equal keys and is also stored as the
    // entry's value.
    tree.Insert(sessionID, {key.get(), keyRef_->PartCount(), id, true, &context}, id);
}

void TQORBTreeRecordIndex::DeleteRecord(int sessionID, const std::uint8_t* recordBuffer,
                                        const TQORRecordID& recordID) {
    TQORBTree& tree = CheckedTree();
    const TQORBuffer key = KeyOf(recordBuffer);
    std::uint8_t id[QOR_RECORD_ID_SIZE];
    recordID.Write(id);
    const TQORRecordKeyContext context{recordBuffer, sessionID};
    // 20027 when the tree has no entry for this key and record ID.
    if (!tree.Delete(sessionID, {key.get(), keyRef_->PartCount(), id, true, &context}))
        throw EQORException(20027);
}

std::int32_t TQORBTreeRecordIndex::MaxNodeEntries() const {
    // Goes through CheckedTree, so it fails with 20045 before Describe has run.
    return CheckedTree().MaxNodeEntries();
}

std::int32_t TQORBTreeRecordIndex::KeySize() const {
    CheckedTree();
    return keyRef_->KeySize();
}
