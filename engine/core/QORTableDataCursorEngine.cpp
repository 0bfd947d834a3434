// The cursor engine of the table data: navigation, record numbers and counts under filters and
// ranges, key search and condition-driven search with record bitmaps.
#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORKeyConditionMerge.h"
#include "engine/core/QORPageManager.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORSearchExpression.h"
#include "engine/core/QORTableData.h"

// With no range or no index, every record passes. Each bound compares the record's leading columns
// (the bound's field count) with the bound key. An exclusive start of 10 rejects a record whose
// key is 10 (r == 0), while an inclusive start accepts it.
bool TQORTableData::PassesRange(TQORCursor& cursor) {
    if (!cursor.HasRange() || !cursor.HasIndex()) return true;
    TQORIndex& index = indexManager_->GetIndex(cursor.IndexID);
    const std::uint8_t* record = cursor.RecordBuffer.get();
    if (cursor.RangeStartKey) {
        const int r = index.CompareRecords(record, cursor.RangeStartKey.get(), cursor.RangeStartFieldCount);
        if (cursor.RangeStartExclusive ? r <= 0 : r < 0) return false;
    }
    if (cursor.RangeEndKey) {
        const int r = index.CompareRecords(record, cursor.RangeEndKey.get(), cursor.RangeEndFieldCount);
        if (cursor.RangeEndExclusive ? r >= 0 : r > 0) return false;
    }
    return true;
}

bool TQORTableData::PassesFilters(TQORCursor& cursor) {
    // The cheap range test runs first, then the two filter expressions, and the callback last.
    if (!PassesRange(cursor)) return false;
    const std::uint8_t* record = cursor.RecordBuffer.get();
    if (cursor.Filter && !cursor.Filter->IsTrue(cursor, record)) return false;
    if (cursor.SQLFilter && !cursor.SQLFilter->IsTrue(cursor, record)) return false;
    if (cursor.FilterCallback) {
        // The callback gets a copy, so it cannot alter the cursor's buffer. The copy's BLOBs are
        // released whatever the answer.
        TQORBuffer copy = cursor.AllocRecordBuffer();
        std::memcpy(copy.get(), record, static_cast<std::size_t>(cursor.RecordBufferSize));
        const bool accepted = cursor.FilterCallback(cursor, copy.get());
        ReleaseRecordBLOBs(copy.get());
        if (!accepted) return false;
    }
    return true;
}

namespace {
// Takes the conjuncts that the driving conditions answer out of their expressions for the
// duration of a scan and puts them back afterwards, also when the scan fails.
class TConjunctsTakenOut {
public:
    // Removes each conjunct that the condition answers from its expression and records the pair,
    // so that scans do not test those conjuncts again per record.
    void TakeOut(const TQORScanSearchCondition& condition) {
        for (std::size_t i = 0; i < condition.ConjunctNodes().size(); ++i) {
            condition.ConjunctExpressions()[i]->RemoveConjunct(condition.ConjunctNodes()[i]);
            taken_.emplace_back(condition.ConjunctExpressions()[i], condition.ConjunctNodes()[i]);
        }
    }
    // Restores the conjuncts in reverse order of removal. The destructor calls this, so the
    // expressions are whole again even when a scan throws.
    void PutBack() {
        while (!taken_.empty()) {
            taken_.back().first->RestoreConjunct(taken_.back().second);
            taken_.pop_back();
        }
    }
    ~TConjunctsTakenOut() { PutBack(); }

private:
    std::vector<std::pair<TQORSearchExpression*, TQORExpressionNode*>> taken_;
};

// Copies the values (and null flags) of the index's first count columns from one record buffer
// to another.
void CopyKeyColumns(const TQORFieldDefs& fields, const TQORIndexDef& index, std::int32_t count,
                    const std::uint8_t* source, std::uint8_t* target) {
    // Stops at count or at the end of the index's columns. A column whose name matches no field is
    // skipped, and the null flag is copied together with the bytes.
    for (std::int32_t c = 0; c < count && c < static_cast<std::int32_t>(index.Columns.size()); ++c) {
        const std::int32_t fieldNo = fields.IndexOfName(index.Columns[std::size_t(c)].FieldName);
        if (fieldNo < 0) continue;
        const TQORFieldDef& field = fields.Field(fieldNo);
        std::memcpy(target + field.MemoryOffset, source + field.MemoryOffset,
                    std::size_t(field.MemoryDataSize));
        SetFieldNull(IsFieldNull(fieldNo, source), fieldNo, target);
    }
}

} // namespace

// The conditions of one search and the one or two of them that drive the scan.
struct TQORTableData::SearchPlan {
    TQORScanSearchConditionArray Conditions;
    bool Empty = false;                // contradictory conditions: nothing can pass
    std::vector<std::int32_t> Driving; // positions in Conditions
    std::int32_t DriverIndexID = -1;   // -1: no driver, visit records in the cursor's order

    // Returns the first driving condition bounding the given side: -1 for the lower side, 1 for
    // the upper. A condition of direction 0, such as an equality, bounds both sides, so for a
    // single equality Bound(-1) and Bound(1) return the same pointer.
    const TQORScanSearchCondition* Bound(int direction) const {
        for (const std::int32_t i : Driving) {
            const int d = TQORIndex::ConditionDirection(Conditions[i]);
            if (d == direction || d == 0) return &Conditions[i];
        }
        return nullptr;
    }
    bool IsDriving(std::int32_t i) const {
        return std::find(Driving.begin(), Driving.end(), i) != Driving.end();
    }
};

// Compares the record with the condition's key over the condition's leading columns, and the
// operation judges the sign. With kopGreaterEqual, for example, a comparison of 0 holds.
bool TQORTableData::KeyConditionHolds(const TQORScanSearchCondition& condition,
                                      const std::uint8_t* recordBuffer) {
    TQORIndex& index = indexManager_->GetIndex(condition.IndexID());
    return QORKeyOperationHolds(condition.Operation(),
                                index.CompareRecords(recordBuffer, condition.Key(), condition.FieldCount()));
}

// Conditions are merged one index at a time. Within an index, each new condition is checked
// against every kept condition it is compatible with and may replace or narrow several of them. A
// new condition that no kept one took in is kept as well.
bool TQORTableData::MergeConditions(TQORScanSearchConditionArray& conditions) {
    // Key conditions index by index, in the order in which their indexes first occur.
    std::vector<std::int32_t> indexOrder;
    // Collects the indexes in order of first occurrence. For [K(idx2), E, K(idx1), K(idx2)] the
    // output is [merged idx2, merged idx1, E]: key conditions grouped by index, followed by all
    // expressions.
    for (std::int32_t i = 0; i < conditions.Count(); ++i)
        if (conditions[i].IsKey() &&
            std::find(indexOrder.begin(), indexOrder.end(), conditions[i].IndexID()) == indexOrder.end())
            indexOrder.push_back(conditions[i].IndexID());
    TQORScanSearchConditionArray merged;
    for (const std::int32_t indexID : indexOrder) {
        TQORIndex& index = indexManager_->GetIndex(indexID);
        std::vector<TQORScanSearchCondition> kept;
        for (std::int32_t i = 0; i < conditions.Count(); ++i) {
            const TQORScanSearchCondition& added = conditions[i];
            if (!added.IsKey() || added.IndexID() != indexID) continue;
            bool takenIn = false;
            for (TQORScanSearchCondition& k : kept) {
                if (!QORKeyConditionsCompatible(k.Operation(), k.FieldCount(), added.Operation(),
                                                added.FieldCount()))
                    continue;
                const int r =
                    index.CompareRecords(k.Key(), added.Key(), std::min(k.FieldCount(), added.FieldCount()));
                switch (QORMergeKeyConditions(k.Operation(), added.Operation(), r, k.FieldCount(),
                                              added.FieldCount())) {
                case TQORMergeOutcome::Empty:
                    // A contradiction returns before the move at the end, so conditions are left
                    // as they came in.
                    return false;
                case TQORMergeOutcome::KeepBoth:
                    // KeepBoth skips setting takenIn, so if no other kept condition takes the new
                    // one in, it is added as a separate condition.
                    continue;
                case TQORMergeOutcome::KeepKept:
                    break;
                case TQORMergeOutcome::TakeNew:
                    k = added;
                    break;
                case TQORMergeOutcome::TakeFewer:
                    if (added.FieldCount() < k.FieldCount()) k = added;
                    break;
                case TQORMergeOutcome::TakeMore:
                    if (added.FieldCount() > k.FieldCount()) k = added;
                    break;
                case TQORMergeOutcome::TakeMoreEqual:
                    if (added.FieldCount() > k.FieldCount()) k = added;
                    k.SetOperation(kopEqual);
                    break;
                }
                takenIn = true;
            }
            if (!takenIn) kept.push_back(added);
        }
        // Of identical conditions only the last stays.
        for (std::size_t i = 0; i < kept.size(); ++i) {
            bool later = false;
            for (std::size_t j = i + 1; j < kept.size() && !later; ++j)
                later = kept[j].Operation() == kept[i].Operation() &&
                        kept[j].FieldCount() == kept[i].FieldCount() &&
                        index.CompareRecords(kept[j].Key(), kept[i].Key(), kept[i].FieldCount()) == 0;
            if (!later) merged.Add(kept[i]);
        }
    }
    for (std::int32_t i = 0; i < conditions.Count(); ++i)
        if (conditions[i].IsExpression()) merged.Add(conditions[i]);
    conditions = std::move(merged);
    return true;
}

// Only a temporary index that is the cursor's own is refreshed. After a rebuild the cached
// positions may no longer hold, so the cache is invalidated.
void TQORTableData::RefreshCursorIndex(TQORCursor& cursor) {
    if (!cursor.HasIndex()) return;
    const auto* def = static_cast<const TQORIndexDef*>(indexManager_->IndexDefs().FindByID(cursor.IndexID));
    if (def && def->Temporary) {
        bool rebuilt = false;
        indexManager_->RefreshTemporaryIndexes(cursor, rebuilt);
        if (!rebuilt) return;
        cursor.PositionCache.Invalidate();
        // The rebuilt pages belong to the cursor's session like those of any other change.
        CommitUnlessInTransaction(&cursor);
    }
}

// Index order passes the record manager's change counter and the cursor's position cache to the
// index. A step counts as a read only when it found a record and filled a buffer.
void TQORTableData::StepInCursorOrder(TQORCursor& cursor, TQORRecordRequest& request) {
    if (cursor.HasIndex())
        indexManager_->GetIndex(cursor.IndexID)
            .GetRecord(cursor.SessionID(), request, recordManager_->ChangeCounter(), &cursor.PositionCache);
    else
        recordManager_->GetRecord(cursor.SessionID(), request);
    if (request.Result == grrFound && request.RecordBuffer) ++recordReads_;
}

// Gathers everything a search must satisfy: an explicit key condition, the search expression, both
// filters and the cursor's range. A key condition needs the cursor's index (20258).
void TQORTableData::CollectConditions(TQORCursor& cursor, TQORSearchExpression* searchExpression,
                                      const TQORScanSearchCondition* keyCondition, bool atEdge, bool forward,
                                      TQORScanSearchConditionArray& conditions) {
    if (keyCondition) {
        if (!cursor.HasIndex()) throw EQORException(20258);
        conditions.AddCopy(*keyCondition);
    }
    if (searchExpression) conditions.AddExpression(searchExpression);
    if (cursor.Filter) conditions.AddExpression(cursor.Filter);
    if (cursor.SQLFilter) conditions.AddExpression(cursor.SQLFilter);
    // Key conditions use the key buffer's size when the cursor has one, and the record buffer's
    // size otherwise.
    const std::int32_t keySize = cursor.KeyBufferSize > 0 ? cursor.KeyBufferSize : cursor.RecordBufferSize;
    if (cursor.HasIndex()) {
        if (cursor.RangeStartKey)
            conditions.Add(TQORScanSearchCondition::MakeKey(
                cursor.RangeStartExclusive ? kopGreater : kopGreaterEqual, cursor.RangeStartKey.get(),
                keySize, cursor.RangeStartFieldCount, cursor.IndexID, false));
        if (cursor.RangeEndKey)
            conditions.Add(TQORScanSearchCondition::MakeKey(
                cursor.RangeEndExclusive ? kopLess : kopLessEqual, cursor.RangeEndKey.get(), keySize,
                cursor.RangeEndFieldCount, cursor.IndexID, false));
        // A distinct cursor skips the rest of the current group.
        if (cursor.IsDistinct() && !atEdge)
            conditions.Add(TQORScanSearchCondition::MakeKey(
                forward ? kopGreater : kopLess, cursor.SecondBuffer.get(), cursor.RecordBufferSize,
                cursor.DistinctFieldCount, cursor.IndexID, false));
    }
}

// Expressions first contribute index-matched key conditions, which are appended to the list.
void TQORTableData::MatchIndexes(TQORCursor& cursor, TQORScanSearchConditionArray& conditions) {
    const TQORIndexDefs& indexDefs = indexManager_->IndexDefs();
    TQORScanSearchConditionArray found;
    for (std::int32_t i = 0; i < conditions.Count(); ++i)
        if (conditions[i].IsExpression()) conditions[i].Expression()->MatchIndexes(cursor, indexDefs, found);
    for (std::int32_t i = 0; i < found.Count(); ++i)
        conditions.Add(found[i]);
    // Explicit key conditions on indexes of two or more columns grow by equalities on the next
    // column as long as an expression provides one.
    for (std::int32_t i = 0; i < conditions.Count(); ++i) {
        TQORScanSearchCondition& condition = conditions[i];
        if (!condition.IsKey() || condition.StandsForConjuncts() || condition.Loose()) continue;
        const auto* def = static_cast<const TQORIndexDef*>(indexDefs.FindByID(condition.IndexID()));
        if (!def || def->Columns.size() < 2) continue;
        bool extended = true;
        while (extended && condition.FieldCount() < static_cast<std::int32_t>(def->Columns.size())) {
            extended = false;
            for (std::int32_t j = 0; j < conditions.Count() && !extended; ++j)
                if (conditions[j].IsExpression())
                    extended = conditions[j].Expression()->ExtendKeyCondition(cursor, *def, condition);
        }
    }
}

// Picks the key conditions, one or an opposite-direction pair on the same index, that will drive
// the scan, or none for a walk in the cursor's order. Non-driving key conditions that stand for
// conjuncts or are loose are then dropped, and the driving positions are renumbered.
TQORTableData::SearchPlan TQORTableData::ChoosePlan(TQORCursor& cursor,
                                                    TQORScanSearchConditionArray& conditions, bool fromEdge) {
    SearchPlan plan;
    plan.Conditions = std::move(conditions);
    TQORScanSearchConditionArray& list = plan.Conditions;
    const TQORIndexDefs& indexDefs = indexManager_->IndexDefs();
    const TQORFieldDefs& fields = fieldManager_->FieldDefs();
    std::vector<std::int32_t> keys;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (list[i].IsKey()) keys.push_back(i);

    std::vector<std::int32_t> chosen;
    // A unique single-column equality drives outright.
    for (const std::int32_t i : keys) {
        const auto* def = static_cast<const TQORIndexDef*>(indexDefs.FindByID(list[i].IndexID()));
        if (list[i].Operation() != kopEqual || !def || def->Columns.size() != 1) continue;
        const TQORMetaObjectDef* field = fields.FindByName(def->Columns[0].FieldName);
        const bool autoinc =
            field && QORIsAutoincFieldType(static_cast<const TQORFieldDef*>(field)->FieldType);
        if (def->Unique || def->Primary || autoinc) {
            chosen = {i};
            break;
        }
    }
    // A single key condition on the cursor's own index is chosen directly, because scanning it
    // follows the cursor's order.
    if (chosen.empty() && keys.size() == 1 && list[keys[0]].IndexID() == cursor.IndexID) chosen = {keys[0]};
    if (chosen.empty() && !keys.empty()) {
        // Costs are counted in pages. The page size is the page manager's data size (at least 1),
        // or 4096 without a page manager.
        const double pageSize = pageManager_ ? std::max(1, pageManager_->DataSize()) : 4096.0;
        const double recordCount = static_cast<double>(recordManager_->RecordCount());
        // Reports whether records must still be read once the candidate's conjuncts are taken out.
        // The taken-out conjuncts come back when out goes out of scope at the end of each call.
        auto readsNeeded = [&](const std::vector<std::int32_t>& candidate) {
            if (cursor.FilterCallback) return true;
            TConjunctsTakenOut out;
            for (const std::int32_t i : candidate)
                out.TakeOut(list[i]);
            for (std::int32_t i = 0; i < list.Count(); ++i) {
                if (std::find(candidate.begin(), candidate.end(), i) != candidate.end()) continue;
                // A loose condition that does not drive is dropped; its conjunct is counted below.
                if (list[i].IsKey() && !list[i].StandsForConjuncts() && !list[i].Loose()) return true;
                if (list[i].IsExpression() && list[i].Expression()->HasConjunctsLeft()) return true;
            }
            return false;
        };
        // Estimates the range's entry count n. Key pages are n * (KeySize + 6) / pageSize, so n =
        // 1000 with KeySize 10 at 4096 gives about 3.9 pages. Record pages are added when reads
        // are needed or the index is not the cursor's; for 200-byte records that is about 48.8
        // more. Another index also pays its key pages a second time.
        auto cost = [&](const std::vector<std::int32_t>& candidate) {
            const TQORScanSearchCondition* lower = nullptr;
            const TQORScanSearchCondition* upper = nullptr;
            for (const std::int32_t i : candidate) {
                const int d = TQORIndex::ConditionDirection(list[i]);
                if (d <= 0) lower = &list[i];
                if (d >= 0) upper = &list[i];
            }
            TQORIndex& index = indexManager_->GetIndex(list[candidate[0]].IndexID());
            const double n = static_cast<double>(
                index.EstimateRange(cursor.SessionID(), lower, upper, recordManager_->RecordCount()));
            const double keyPages = n * (index.KeySize() + 6) / pageSize;
            const bool otherIndex = cursor.HasIndex() && cursor.IndexID != list[candidate[0]].IndexID();
            double total = keyPages;
            if (readsNeeded(candidate) || otherIndex) total += n * StoredRecordSize() / pageSize;
            if (otherIndex) total += keyPages;
            return total;
        };
        double best = recordCount;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            std::vector<std::vector<std::int32_t>> candidates = {{keys[k]}};
            // Two adjacent key conditions on the same index whose directions multiply to a
            // negative value, such as x > 5 and x < 10, are also costed as one bounded range.
            if (k + 1 < keys.size() && list[keys[k]].IndexID() == list[keys[k + 1]].IndexID() &&
                TQORIndex::ConditionDirection(list[keys[k]]) *
                        TQORIndex::ConditionDirection(list[keys[k + 1]]) <
                    0)
                candidates.push_back({keys[k], keys[k + 1]});
            for (const auto& candidate : candidates) {
                const double c = cost(candidate);
                if (c < best) {
                    best = c;
                    chosen = candidate;
                }
            }
        }
        // The chosen driver is dropped when walking from the cursor's approximate position is
        // cheaper. For example, 10000 records, a cursor near 9990 and an index cost 10, which
        // beats any driver costing more.
        if (!chosen.empty()) {
            std::int64_t approx = 0;
            if (!fromEdge && !cursor.BeforeFirst && !cursor.AfterLast)
                approx = std::max<std::int64_t>(
                    0, recordManager_->GetApproxRecordNo(cursor.SessionID(), cursor.RecordID));
            const double scanned = recordCount - static_cast<double>(approx);
            const double fullScan = cursor.HasIndex() ? scanned : scanned * StoredRecordSize() / pageSize;
            if (fullScan < best) chosen.clear();
        }
    }

    // Key conditions that stand for conjuncts, or narrow the scan for them, and do not drive are
    // dropped: their conjuncts are evaluated as part of their expressions.
    TQORScanSearchConditionArray kept;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const bool driving = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
        if (list[i].IsKey() && (list[i].StandsForConjuncts() || list[i].Loose()) && !driving) continue;
        // The driving index is recorded as the condition's position in kept before it is added.
        if (driving) plan.Driving.push_back(kept.Count());
        kept.Add(std::move(list[i]));
    }
    plan.Conditions = std::move(kept);
    if (!plan.Driving.empty()) plan.DriverIndexID = plan.Conditions[plan.Driving[0]].IndexID();
    return plan;
}

// Runs a plan. Without a bitmap it returns the passing record nearest the current one in the
// requested direction. With a bitmap it marks every passing record, always forward from the edge.
TQORSearchResult TQORTableData::Execute(TQORCursor& cursor, SearchPlan& plan, TQORRecordBitmap* bitmap,
                                        bool forward, bool fromEdge) {
    const int sessionID = cursor.SessionID();
    TQORSearchResult result;
    if (bitmap) forward = fromEdge = true;
    const std::size_t recordSize = static_cast<std::size_t>(RecordSize());
    TQORBuffer scratch = QORAllocateBuffer(recordSize, true);
    TQORScanSearchConditionArray& list = plan.Conditions;

    // Per-record tests are needed when there is a callback, a non-driving key condition, or an
    // expression that still has conjuncts. Otherwise a record from the driving range passes
    // without being read.
    bool needsTest = static_cast<bool>(cursor.FilterCallback);
    for (std::int32_t i = 0; i < list.Count() && !needsTest; ++i)
        needsTest = plan.IsDriving(i) ? false
                    : list[i].IsKey() ? true
                                      : list[i].Expression()->HasConjunctsLeft();
    auto passes = [&](const std::uint8_t* record) {
        for (std::int32_t i = 0; i < list.Count(); ++i) {
            if (plan.IsDriving(i)) continue;
            const TQORScanSearchCondition& condition = list[i];
            if (condition.IsKey() ? !KeyConditionHolds(condition, record)
                                  : condition.Expression()->HasConjunctsLeft() &&
                                        !condition.Expression()->IsTrue(cursor, record))
                return false;
        }
        if (!cursor.FilterCallback) return true;
        TQORBuffer copy = cursor.AllocRecordBuffer();
        std::memcpy(copy.get(), record,
                    std::min<std::size_t>(recordSize, std::size_t(cursor.RecordBufferSize)));
        const bool accepted = cursor.FilterCallback(cursor, copy.get());
        ReleaseRecordBLOBs(copy.get());
        return accepted;
    };
    // A record ID that came from an index but cannot be read fails the search with 20170.
    auto read = [&](const TQORRecordID& recordID) {
        if (!ReadRecord(sessionID, recordID, scratch.get())) throw EQORException(20170);
        ++recordReads_;
    };
    TQORIndex* cursorIndex = cursor.HasIndex() ? &indexManager_->GetIndex(cursor.IndexID) : nullptr;
    // A natural-order bitmap takes its position from the record ID, while an index-ordered one
    // uses the position it was given. A negative position is ignored, and the bitmap grows to fit
    // larger ones.
    auto mark = [&](const TQORRecordID& recordID, std::int64_t position) {
        if (!bitmap->IndexOrdered) position = RecordIDToPosition(recordID);
        if (position < 0) return;
        if (position >= bitmap->Bits().Size()) bitmap->Resize(position + 1);
        bitmap->Bits().Set(position, true);
    };

    if (plan.DriverIndexID == -1) {
        // No driver: visit the records one at a time in the cursor's order.
        TQORRecordRequest request;
        request.Mode = forward ? grmNext : grmPrior;
        request.RecordID = cursor.RecordID;
        request.RecordBuffer = scratch.get();
        // From an edge, a forward walk starts before the first record and a backward walk after
        // the last. Otherwise the walk continues from the cursor's flags and its record.
        request.BeforeFirst = fromEdge ? forward : cursor.BeforeFirst;
        request.AfterLast = fromEdge ? !forward : cursor.AfterLast;
        if (!fromEdge) std::memcpy(scratch.get(), cursor.RecordBuffer.get(), recordSize);
        // In bitmap mode the walk is forward from the edge, so ordinal is the record's 0-based
        // place in the cursor's order and serves as its index-ordered position.
        for (std::int64_t ordinal = 0;; ++ordinal) {
            StepInCursorOrder(cursor, request);
            if (request.Result != grrFound) return result;
            if (!passes(scratch.get())) continue;
            if (!bitmap) return {true, request.RecordID};
            mark(request.RecordID, ordinal);
        }
    }

    TQORIndex& driver = indexManager_->GetIndex(plan.DriverIndexID);
    const TQORScanSearchCondition* lower = plan.Bound(-1);
    const TQORScanSearchCondition* upper = plan.Bound(1);
    const bool ownIndex = cursorIndex && plan.DriverIndexID == cursor.IndexID;
    std::unique_ptr<TQORIndexRangeState> state = driver.NewRangeState();
    TQORRecordID recordID;

    // Order of (record a, id a) against (record b, id b) in the cursor's order: the order of the
    // full values in its index (which the index walk follows), then record IDs.
    const std::int32_t cursorIndexFields =
        cursorIndex ? static_cast<std::int32_t>(cursorIndex->IndexDef().Columns.size()) : 0;
    // Ties in the index values are broken by record ID, so two different records never compare
    // equal in index order. Natural order leaves the comparison to the record manager.
    auto compareInCursorOrder = [&](const std::uint8_t* a, const TQORRecordID& idA, const std::uint8_t* b,
                                    const TQORRecordID& idB) {
        if (cursorIndex) {
            const int r = cursorIndex->CompareRecords(a, b, cursorIndexFields);
            if (r != 0) return r;
            return idA < idB ? -1 : idA == idB ? 0 : 1;
        }
        return recordManager_->CompareRecordIDs(idA, idB);
    };
    const bool currentKnown = !fromEdge && !cursor.BeforeFirst && !cursor.AfterLast;

    if (ownIndex && !bitmap) {
        // The cursor's own index: scan its range from the starting point in the requested direction.
        const TQORScanSearchCondition* startBound = forward ? lower : upper;
        const TQORScanSearchCondition* endBound = forward ? upper : lower;
        // When the current record satisfies the start bound, stepping on from it in index order
        // finds the next record directly. The first record failing the end bound ends the walk,
        // because every later one lies beyond it too.
        if (currentKnown && (!startBound || KeyConditionHolds(*startBound, cursor.RecordBuffer.get()))) {
            TQORRecordRequest request;
            request.Mode = forward ? grmNext : grmPrior;
            request.RecordID = cursor.RecordID;
            request.RecordBuffer = scratch.get();
            std::memcpy(scratch.get(), cursor.RecordBuffer.get(), recordSize);
            for (;;) {
                StepInCursorOrder(cursor, request);
                if (request.Result != grrFound) return result;
                if (endBound && !KeyConditionHolds(*endBound, scratch.get())) return result;
                if (passes(scratch.get())) return {true, request.RecordID};
            }
        }
        // The current record, if any, lies outside the range: the scan starts at the range's
        // start. It must still not deliver the current record or one before it, should the range
        // and the start bound's test ever disagree; every search moves on. Outside a range of
        // equal leading columns a record stands where its other columns place it among the
        // range's records: an edit that changed only those columns leaves its neighbours as
        // they were.
        const std::uint8_t* current = cursor.RecordBuffer.get();
        TQORBuffer anchor;
        // For an equality range, the current record's leading columns are replaced with the
        // equality key. A current record (a=3, b=7) with range a=5 becomes (5, 7), so a forward
        // scan skips range records up to (5, 7) and returns the next one.
        if (currentKnown && lower && lower == upper && lower->Operation() == kopEqual) {
            anchor = QORAllocateBuffer(recordSize);
            std::memcpy(anchor.get(), current, recordSize);
            CopyKeyColumns(fieldManager_->FieldDefs(), driver.IndexDef(), lower->FieldCount(), lower->Key(),
                           anchor.get());
            current = anchor.get();
        }
        const int sign = forward ? 1 : -1;
        for (bool first = true;
             driver.RangeScanStep(sessionID, first, state.get(), recordID, lower, upper, forward);
             first = false) {
            // A record is read when it must be tested or compared with the current one.
            if (needsTest || currentKnown) read(recordID);
            if (currentKnown &&
                sign * compareInCursorOrder(scratch.get(), recordID, current, cursor.RecordID) <= 0)
                continue;
            if (!needsTest || passes(scratch.get())) return {true, recordID};
        }
        return result;
    }

    // Another index (or a bitmap rebuild): scan the whole range and pick the passing record
    // nearest to the current one in the cursor's order.
    // Equal keys of a one-column index are in record-ID order, so searching forward the first
    // passing record after the current one is the nearest; backward (from the end too) it is not.
    const bool equalityShortcut = !bitmap && !cursorIndex && lower == upper && lower &&
                                  lower->Operation() == kopEqual && forward &&
                                  driver.IndexDef().Columns.size() == 1;
    TQORBuffer best;
    std::optional<TQORRecordID> bestID;
    std::int64_t ownPosition = -1;
    // The range is always walked forward, and the best record found so far is kept. Backward
    // searches get their nearest record through the comparisons below rather than the walk
    // direction.
    for (bool first = true; driver.RangeScanStep(sessionID, first, state.get(), recordID, lower, upper, true);
         first = false) {
        if (bitmap) {
            // Walking the cursor's own index, an entry's position follows from the one before:
            // only the first entry is read to find its position, the rest only when tested.
            const bool positionFollows = ownIndex && ownPosition >= 0;
            // Along the cursor's own index, each entry's position is one more than the previous
            // entry's, so only the first entry has to be read to find its position. GetPosition's
            // answer is reduced by 1 to give the bit.
            const bool needRecord = needsTest || (bitmap->IndexOrdered && !positionFollows);
            if (needRecord) read(recordID);
            std::int64_t position = -1;
            if (bitmap->IndexOrdered)
                position = positionFollows ? ownPosition + 1
                                           : cursorIndex->GetPosition(sessionID, recordID, scratch.get()) - 1;
            ownPosition = position;
            if (!needsTest || passes(scratch.get())) mark(recordID, position);
            continue;
        }
        const bool needRecord = needsTest || cursorIndex;
        // In record-ID order candidates are rejected before any read. Forward, with the current
        // record at 50 and the best so far at 80, a record at 60 is read, and if it passes it
        // becomes the best.
        if (!cursorIndex) {
            // Record-ID order: decide before reading.
            const int sign = forward ? 1 : -1;
            if (currentKnown && sign * recordManager_->CompareRecordIDs(recordID, cursor.RecordID) <= 0)
                continue;
            if (bestID && sign * recordManager_->CompareRecordIDs(recordID, *bestID) >= 0) continue;
        }
        if (needRecord) read(recordID);
        if (needsTest && !passes(scratch.get())) continue;
        if (equalityShortcut) return {true, recordID};
        // In index order the record must be read before it can be placed. The best record's values
        // are copied, because scratch is overwritten on the next step.
        if (cursorIndex) {
            const int sign = forward ? 1 : -1;
            if (currentKnown && sign * compareInCursorOrder(scratch.get(), recordID,
                                                            cursor.RecordBuffer.get(), cursor.RecordID) <=
                                    0)
                continue;
            if (bestID && sign * compareInCursorOrder(scratch.get(), recordID, best.get(), *bestID) >= 0)
                continue;
            if (!best) best = QORAllocateBuffer(recordSize);
            std::memcpy(best.get(), scratch.get(), recordSize);
        }
        bestID = recordID;
    }
    if (bestID) return {true, *bestID};
    return result;
}

// Recomputes which records the cursor's filters and range let through. The change counter is taken
// at the start, and the bitmap is index-ordered exactly when the cursor has an index.
void TQORTableData::RebuildBitmap(TQORCursor& cursor, TQORRecordBitmap& bitmap) {
    bitmap.Clear();
    bitmap.ChangeCounter = recordManager_->ChangeCounter();
    bitmap.IndexOrdered = cursor.HasIndex();
    const std::int64_t count = recordManager_->RecordCount();
    // An index-ordered bitmap has one bit per record, a natural-order one one bit per storage
    // position.
    bitmap.Resize(bitmap.IndexOrdered ? count : MaxRecordPosition(cursor.SessionID()));
    if (count > 0) {
        // Storage that supports it marks every bit at once when there is nothing to test and no
        // index order.
        if (CanMarkAllBits() && !cursor.NeedsSearch() && !cursor.HasIndex()) {
            bitmap.Bits().SetAll();
        } else {
            TQORScanSearchConditionArray conditions;
            // Collected as if at the edge, so the distinct skip condition is not added.
            // Contradictory conditions leave the bitmap empty.
            CollectConditions(cursor, nullptr, nullptr, true, true, conditions);
            MatchIndexes(cursor, conditions);
            if (MergeConditions(conditions)) {
                SearchPlan plan = ChoosePlan(cursor, conditions, true);
                TConjunctsTakenOut takenOut;
                for (const std::int32_t i : plan.Driving)
                    takenOut.TakeOut(plan.Conditions[i]);
                Execute(cursor, plan, &bitmap, true, true);
            }
            // Distinct is applied to the marked bits afterwards, and only for index-ordered
            // bitmaps.
            if (cursor.IsDistinct() && bitmap.IndexOrdered)
                indexManager_->GetIndex(cursor.IndexID)
                    .ApplyDistinct(cursor.SessionID(), bitmap, cursor.DistinctFieldCount);
        }
    }
    // Set even when the table is empty, so the bitmap is used rather than rebuilt the next time.
    bitmap.Active = true;
}

// Finds the next set bit after the current record's bit, or the first or last set bit from an
// edge, and turns it back into a record ID.
TQORSearchResult TQORTableData::AnswerFromBitmap(TQORCursor& cursor, TQORRecordBitmap& bitmap, bool forward,
                                                 bool fromEdge) {
    const int sessionID = cursor.SessionID();
    std::int64_t start = -1;
    if (!fromEdge) {
        if (bitmap.IndexOrdered) {
            // The stored record gives the key of the current entry, as in a step without search:
            // the cursor's buffer may hold another record (a dataset reads the next record into a
            // buffer of its own). A record that is gone is placed by the key in the buffer.
            TQORBuffer stored = cursor.AllocRecordBuffer();
            const bool read = ReadRecord(sessionID, cursor.RecordID, stored.get());
            // Index positions here are 1-based: a record at position 5 maps to bit 4, and bit 4
            // maps back through SetPosition(5). A negative position means the record cannot be
            // placed, so the answer is not found.
            const std::int64_t position =
                indexManager_->GetIndex(cursor.IndexID)
                    .GetPosition(sessionID, cursor.RecordID, read ? stored.get() : cursor.RecordBuffer.get());
            if (read) ReleaseRecordBLOBs(stored.get());
            if (position < 0) return {};
            start = position - 1;
        } else {
            start = RecordIDToPosition(cursor.RecordID);
        }
    }
    const std::int64_t bit = bitmap.Bits().FindSetBit(fromEdge, forward, start);
    if (bit < 0) return {};
    if (bitmap.IndexOrdered)
        return {true, indexManager_->GetIndex(cursor.IndexID).SetPosition(sessionID, bit + 1)};
    return {true, PositionToRecordID(bit)};
}

// Both the bitmap and the plan depend on the current index contents, so a stale temporary index is
// refreshed first.
TQORSearchResult TQORTableData::Search(TQORCursor& cursor, TQORSearchExpression* searchExpression,
                                       bool rebuildBitmap, TQORRecordBitmap* bitmap, bool forward,
                                       bool fromEdge, const TQORScanSearchCondition* keyCondition) {
    TQORTableLock lock(*this);
    if (!recordManager_) throw EQORException(10015);
    RefreshCursorIndex(cursor);
    if (bitmap) {
        const bool rebuild = rebuildBitmap || bitmap->IsStale() || !bitmap->Active;
        if (rebuild) RebuildBitmap(cursor, *bitmap);
        // A request that only asks for a rebuild returns not found after rebuilding.
        if (rebuildBitmap) return {};
        return AnswerFromBitmap(cursor, *bitmap, forward, fromEdge);
    }
    if (recordManager_->RecordCount() == 0) return {};
    TQORScanSearchConditionArray conditions;
    // A search starting from an edge, or from a cursor standing at one, counts as at the edge, so
    // the distinct skip condition is not added.
    CollectConditions(cursor, searchExpression, keyCondition,
                      fromEdge || cursor.BeforeFirst || cursor.AfterLast, forward, conditions);
    MatchIndexes(cursor, conditions);
    if (!MergeConditions(conditions)) return {};
    SearchPlan plan = ChoosePlan(cursor, conditions, fromEdge);
    // The driving conjuncts stay out while Execute runs and are put back when takenOut is
    // destroyed on return.
    TConjunctsTakenOut takenOut;
    for (const std::int32_t i : plan.Driving)
        takenOut.TakeOut(plan.Conditions[i]);
    return Execute(cursor, plan, nullptr, forward, fromEdge);
}

TQORGetRecordResult TQORTableData::GetRecord(TQORCursor& cursor, TQORGetRecordMode mode) {
    TQORTableLock lock(*this);
    if (!recordManager_) throw EQORException(10016);
    const int sessionID = cursor.SessionID();
    // An empty table reports grrEndReached for every mode, grmCurrent included.
    if (recordManager_->RecordCount() == 0) return grrEndReached;
    if (mode == grmCurrent) {
        if (!ReadRecord(sessionID, cursor.RecordID, cursor.RecordBuffer.get())) return grrRecordNotFound;
        // With filters or ranges in force, a current record that no longer passes them counts as
        // not found.
        if (cursor.NeedsSearch() && !PassesFilters(cursor)) return grrRecordNotFound;
        return grrFound;
    }
    const bool forward = mode == grmNext;
    if (cursor.NeedsSearch()) {
        // A cursor already past the end in the walk's direction stays there without searching.
        if (forward && cursor.AfterLast) return grrEndReached;
        if (!forward && cursor.BeforeFirst) return grrBeginningReached;
        const bool fromEdge = cursor.BeforeFirst || cursor.AfterLast;
        // A step from a record in index order starts at that record's key: the buffer the caller
        // reads into need not hold the record (a dataset reads into a fresh buffer of its ring).
        if (!fromEdge && cursor.HasIndex()) ReadRecord(sessionID, cursor.RecordID, cursor.RecordBuffer.get());
        // A record that an edit took out of the filter has no place among the bitmap's records:
        // the search finds its neighbours from its key.
        TQORRecordBitmap* bitmap = cursor.RecordBitmap.get();
        // The bitmap is skipped for a current record that no longer passes, so the search finds
        // its neighbours from its key.
        if (bitmap && !fromEdge && cursor.HasIndex() && !PassesFilters(cursor)) bitmap = nullptr;
        const TQORSearchResult found = Search(cursor, nullptr, false, bitmap, forward, fromEdge, nullptr);
        if (found.Found && ReadRecord(sessionID, found.RecordID, cursor.RecordBuffer.get())) {
            cursor.RecordID = found.RecordID;
            cursor.BeforeFirst = cursor.AfterLast = false;
            return grrFound;
        }
        // When nothing passes, or the found record cannot be read, the cursor moves to the edge it
        // was walking toward.
        cursor.AfterLast = forward;
        cursor.BeforeFirst = !forward;
        return forward ? grrEndReached : grrBeginningReached;
    }
    RefreshCursorIndex(cursor);
    TQORRecordRequest request;
    request.Mode = mode;
    request.RecordID = cursor.RecordID;
    request.RecordBuffer = cursor.RecordBuffer.get();
    request.BeforeFirst = cursor.BeforeFirst;
    request.AfterLast = cursor.AfterLast;
    StepInCursorOrder(cursor, request);
    // The record ID changes only when a record was found, but the edge flags are taken over from
    // the request in every case.
    if (request.Result == grrFound) cursor.RecordID = request.RecordID;
    cursor.BeforeFirst = request.BeforeFirst;
    cursor.AfterLast = request.AfterLast;
    return request.Result;
}

std::int64_t TQORTableData::CountInCursorOrder(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    if (!recordManager_) throw EQORException(10015);
    // Without a search, or with one but no bitmap, this is the record manager's total count.
    if (!cursor.NeedsSearch() || !cursor.RecordBitmap) return recordManager_->RecordCount();
    TQORRecordBitmap& bitmap = *cursor.RecordBitmap;
    if (bitmap.IsStale() || !bitmap.Active) Search(cursor, nullptr, true, &bitmap, true, true, nullptr);
    return bitmap.CountSet();
}

std::int64_t TQORTableData::GetRecNo(TQORCursor& cursor) {
    TQORTableLock lock(*this);
    // A cursor at either edge, or an empty view, has no record number and gets -1.
    if (cursor.BeforeFirst || cursor.AfterLast || CountInCursorOrder(cursor) == 0) return -1;
    const int sessionID = cursor.SessionID();
    if (cursor.NeedsSearch() && cursor.RecordBitmap) {
        TQORRecordBitmap& bitmap = *cursor.RecordBitmap;
        if (!bitmap.IndexOrdered) return bitmap.RankOf(cursor.RecordID);
        const std::int64_t position = indexManager_->GetIndex(cursor.IndexID)
                                          .GetPosition(sessionID, cursor.RecordID, cursor.RecordBuffer.get());
        // In index order the 1-based position becomes a 0-based bit, and the bitmap's rank of that
        // bit is the record number.
        return position < 0 ? -1 : bitmap.RankOfPosition(position - 1);
    }
    if (cursor.HasIndex())
        return indexManager_->GetIndex(cursor.IndexID)
            .GetPosition(sessionID, cursor.RecordID, cursor.RecordBuffer.get());
    return GetRecNoNatural(cursor);
}

void TQORTableData::SetRecNo(TQORCursor& cursor, std::int64_t recNo) {
    TQORTableLock lock(*this);
    const std::int64_t count = CountInCursorOrder(cursor);
    if (count == 0) return;
    // Out-of-range numbers are clamped. With 50 visible records, 80 becomes 50 and 0 becomes 1.
    recNo = std::clamp<std::int64_t>(recNo, 1, count);
    const int sessionID = cursor.SessionID();
    TQORRecordID recordID;
    if (cursor.NeedsSearch() && cursor.RecordBitmap) {
        TQORRecordBitmap& bitmap = *cursor.RecordBitmap;
        // Select returns the bit of the recNo-th set bit. That bit is turned into a record ID
        // through the index or through the storage position.
        const std::int64_t bit = bitmap.Bits().Select(recNo - 1);
        recordID = bitmap.IndexOrdered
                       ? indexManager_->GetIndex(cursor.IndexID).SetPosition(sessionID, bit + 1)
                       : PositionToRecordID(bit);
    } else if (cursor.HasIndex()) {
        RefreshCursorIndex(cursor);
        recordID = indexManager_->GetIndex(cursor.IndexID).SetPosition(sessionID, recNo);
    } else {
        SetRecNoNatural(cursor, recNo);
        return;
    }
    // If the record cannot be read, the cursor stays where it was.
    if (ReadRecord(sessionID, recordID, cursor.RecordBuffer.get())) {
        cursor.RecordID = recordID;
        cursor.BeforeFirst = cursor.AfterLast = false;
    }
}

bool TQORTableData::FindKey(TQORCursor& cursor, TQORKeyOperation operation) {
    const std::int32_t keySize = cursor.KeyBufferSize > 0 ? cursor.KeyBufferSize : cursor.RecordBufferSize;
    // Builds a key condition from the cursor's key buffer on its index. The search runs forward
    // from the edge, so the first matching record in cursor order is returned. A cursor without an
    // index fails with 20258.
    const TQORScanSearchCondition condition = TQORScanSearchCondition::MakeKey(
        operation, cursor.KeyBuffer.get(), keySize, cursor.KeyFieldCount, cursor.IndexID, false);
    TQORTableLock lock(*this);
    const TQORSearchResult found = Search(cursor, nullptr, false, nullptr, true, true, &condition);
    if (!found.Found || !ReadRecord(cursor.SessionID(), found.RecordID, cursor.RecordBuffer.get()))
        return false;
    cursor.RecordID = found.RecordID;
    cursor.BeforeFirst = cursor.AfterLast = false;
    return true;
}

bool TQORTableData::LocateRecord(TQORCursor& cursor, TQORSearchExpression* expression) {
    // A null expression fails with 10272. The search starts at the beginning and moves forward, so
    // the first matching record in cursor order is found.
    if (!expression) throw EQORException(10272);
    TQORTableLock lock(*this);
    const TQORSearchResult found = Search(cursor, expression, false, nullptr, true, true, nullptr);
    if (!found.Found || !ReadRecord(cursor.SessionID(), found.RecordID, cursor.RecordBuffer.get()))
        return false;
    cursor.RecordID = found.RecordID;
    cursor.BeforeFirst = cursor.AfterLast = false;
    return true;
}
