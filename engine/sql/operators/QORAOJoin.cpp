/*
 * Open reads the right input into a key-ordered store; when there are keys and that store has
 * spilled, it reads the left input into a sorted store too. Fetch then takes one left row at a
 * time and sets up its candidate right rows: a binary-searched range in memory, the run found by
 * the merge walk, or all right rows. It composes each pair, returns those that pass the ON
 * conditions, and flags matched right positions. After the left side ends, a right or full join
 * replays the right store to emit the rows never matched.
 */
#include "engine/sql/operators/QORAOJoin.h"

#include <algorithm>

TQORAOJoin::TQORAOJoin(TQORExecContext& context, TQORAOJoinKind kind, std::unique_ptr<TQORAO> left,
                       std::unique_ptr<TQORAO> right)
    : TQORAO(context), kind_(kind), left_(std::move(left)), right_(std::move(right)) {
    for (const TQORAOColumn& column : left_->Columns())
        AddColumn(column.TableName, column.Def);
    for (const TQORAOColumn& column : right_->Columns())
        AddColumn(column.TableName, column.Def);
}

void TQORAOJoin::AddKeyPair(int leftColumn, int rightColumn) {
    if (kind_ == TQORAOJoinKind::Cross) kind_ = TQORAOJoinKind::Inner; // pairs now need equal keys
    leftKeys_.push_back(leftColumn);
    rightKeys_.push_back(rightColumn);
}

void TQORAOJoin::AddOnCondition(TQORExprNode& conjunct) {
    conjunct.BindToOperator(*this);
    conjunct.Prepare();
    onConditions_.push_back(&conjunct);
}

bool TQORAOJoin::KeyHasNull(const TQORRow& row, const std::vector<int>& keys) const {
    // Applied to the left row only: a left row with a NULL key gets no candidates, so in an outer
    // join it appears only unmatched.
    return std::any_of(keys.begin(), keys.end(), [&](int key) { return row[std::size_t(key)].IsNull(); });
}

int TQORAOJoin::CompareKeys(const TQORRow& right, const TQORRow& left) const {
    // Key pairs compare in order and the first difference decides; the sign is that of the right
    // value against the left one.
    for (std::size_t i = 0; i < leftKeys_.size(); ++i) {
        const int result =
            QORCompareValues(right[std::size_t(rightKeys_[i])], left[std::size_t(leftKeys_[i])]);
        if (result != 0) return result;
    }
    return 0;
}

namespace {
std::vector<TQORSortColumn> KeyOrder(const std::vector<int>& keys) {
    std::vector<TQORSortColumn> order;
    for (int key : keys)
        order.push_back({key, false});
    return order;
}
} // namespace

void TQORAOJoin::Open() {
    left_->Open();
    right_->Open();
    rightRows_ =
        std::make_unique<TQORRowStore>(context_, QORColumnDefs(right_->Columns()), KeyOrder(rightKeys_));
    while (right_->Next())
        rightRows_->Add(right_->Row());
    rightRows_->Finish();
    // One flag per right row, indexed by its position in the store's order, which every way of
    // reading candidates reports.
    rightMatched_.assign(std::size_t(rightRows_->Count()), false);
    leftRows_.reset();
    run_.reset();
    haveRun_ = false;
    // Without keys, or with every right row in memory, the left input is streamed unsorted. Only a
    // spilled keyed join sorts the left side, so that both sides can be walked once in key order.
    if (HasKeys() && rightRows_->Spilled()) {
        leftRows_ =
            std::make_unique<TQORRowStore>(context_, QORColumnDefs(left_->Columns()), KeyOrder(leftKeys_));
        while (left_->Next())
            leftRows_->Add(left_->Row());
        leftRows_->Finish();
        run_ = std::make_unique<TQORRowStore>(context_, QORColumnDefs(right_->Columns()));
        haveNextRight_ = rightRows_->Next(nextRight_);
        nextRightPosition_ = 0;
    }
    haveLeft_ = false;
    leftDone_ = false;
    rightRestStarted_ = false;
    rightRest_ = 0;
}

bool TQORAOJoin::NextLeft() {
    if (leftRows_) {
        // Sorted left rows are copied into leftCopy_. Streamed rows are read in place: leftRow_
        // points at the input's row, which Next then refills.
        leftRow_ = &leftCopy_;
        return leftRows_->Next(leftCopy_);
    }
    leftRow_ = &left_->Row();
    return left_->Next();
}

void TQORAOJoin::FindCandidates() {
    candidates_ = nullptr;
    candidate_ = candidateEnd_ = candidateBase_ = 0;
    const std::vector<TQORRow>* memory = rightRows_->MemoryRows();
    if (!HasKeys()) {
        // Without keys every right row is a candidate: indexed directly in memory, or re-read from
        // the rewound store once it has spilled.
        candidateEnd_ = std::size_t(rightRows_->Count());
        if (!memory) {
            candidates_ = rightRows_.get();
            rightRows_->Rewind();
        }
        return;
    }
    if (KeyHasNull(*leftRow_, leftKeys_)) return;
    if (!memory) {
        FindRun();
        return;
    }
    const TQORRow& left = *leftRow_;
    // The memory rows are sorted on the right keys, so the rows equal to the left row form one
    // contiguous range. For example, right keys 1,2,2,3 and left key 2 give candidates from
    // position 1 up to, but not including, 3.
    const auto first = std::partition_point(
        memory->begin(), memory->end(), [&](const TQORRow& right) { return CompareKeys(right, left) < 0; });
    const auto last = std::partition_point(
        first, memory->end(), [&](const TQORRow& right) { return CompareKeys(right, left) == 0; });
    candidate_ = std::size_t(first - memory->begin());
    candidateEnd_ = std::size_t(last - memory->begin());
}

void TQORAOJoin::FindRun() {
    const TQORRow& left = *leftRow_;
    // Left rows arrive in key order, so a left row with the same keys as the previous one reuses
    // the stored run. Otherwise the walk skips right rows with smaller keys and collects the equal
    // ones.
    if (!haveRun_ || CompareKeys(runFirst_, left) != 0) {
        auto advance = [&] {
            haveNextRight_ = rightRows_->Next(nextRight_);
            ++nextRightPosition_;
        };
        while (haveNextRight_ && CompareKeys(nextRight_, left) < 0)
            advance();
        // runFirst_ keeps a copy of the run's first row, because the rows themselves are moved
        // into run_.
        run_->Clear();
        haveRun_ = haveNextRight_ && CompareKeys(nextRight_, left) == 0;
        if (haveRun_) {
            runFirst_ = nextRight_;
            runPosition_ = nextRightPosition_;
        }
        while (haveNextRight_ && CompareKeys(nextRight_, left) == 0) {
            run_->Add(std::move(nextRight_));
            advance();
        }
        run_->Finish();
    }
    if (!haveRun_) return;
    run_->Rewind();
    candidates_ = run_.get();
    // Run rows are numbered from the run's first position in the right order, so rightMatched_
    // flags the right row itself.
    candidateBase_ = runPosition_;
    candidateEnd_ = std::size_t(run_->Count());
}

bool TQORAOJoin::NextCandidate(const TQORRow*& row, std::size_t& position) {
    if (candidate_ >= candidateEnd_) return false;
    const std::size_t index = candidate_++;
    position = candidateBase_ + index;
    if (!candidates_) {
        row = &(*rightRows_->MemoryRows())[index];
        return true;
    }
    candidates_->Next(candidateRow_);
    row = &candidateRow_;
    return true;
}

void TQORAOJoin::Compose(const TQORRow* left, const TQORRow* right) {
    row_.clear();
    const std::size_t leftWidth = left_->Columns().size();
    for (std::size_t i = 0; i < leftWidth; ++i)
        row_.push_back(left ? (*left)[i] : QORNullOf(left_->Columns()[i].Def));
    for (std::size_t i = 0; i < right_->Columns().size(); ++i)
        row_.push_back(right ? (*right)[i] : QORNullOf(right_->Columns()[i].Def));
}

bool TQORAOJoin::PairMatches() {
    return std::all_of(onConditions_.begin(), onConditions_.end(),
                       [](TQORExprNode* condition) { return QORIsTrue(*condition); });
}

bool TQORAOJoin::Fetch() {
    const bool keepLeft = kind_ == TQORAOJoinKind::Left || kind_ == TQORAOJoinKind::Full;
    const bool keepRight = kind_ == TQORAOJoinKind::Right || kind_ == TQORAOJoinKind::Full;
    while (!leftDone_) {
        if (!haveLeft_) {
            if (!NextLeft()) {
                leftDone_ = true;
                break;
            }
            haveLeft_ = true;
            leftMatched_ = false;
            FindCandidates();
        }
        const TQORRow* right = nullptr;
        std::size_t position = 0;
        while (NextCandidate(right, position)) {
            // Each pair tried counts as a row read, so a large cross join can be cancelled even
            // while it returns nothing.
            context_.CountRow();
            Compose(leftRow_, right);
            if (!PairMatches()) continue;
            leftMatched_ = true;
            rightMatched_[position] = true;
            return true;
        }
        // This left row's candidates are used up, so the next pass takes a new left row. If the
        // left side is kept, an unmatched row is first returned padded.
        haveLeft_ = false;
        if (keepLeft && !leftMatched_) {
            Compose(leftRow_, nullptr);
            return true;
        }
    }
    if (!keepRight) return false;
    if (!rightRestStarted_) {
        rightRows_->Rewind();
        rightRestStarted_ = true;
    }
    // rightRest_ counts positions in the same order used to flag matches during the left pass.
    while (rightRows_->Next(candidateRow_)) {
        const std::size_t position = rightRest_++;
        if (rightMatched_[position]) continue;
        Compose(nullptr, &candidateRow_);
        return true;
    }
    return false;
}
void TQORAOJoin::Explain(std::string& out, int depth) const {
    static const char* const kNames[] = {"cross", "inner", "left outer", "right outer", "full outer"};
    Indent(out, depth);
    out += std::string(kNames[static_cast<int>(kind_)]) + " join, ";
    if (HasKeys()) {
        out += "merge on";
        for (std::size_t i = 0; i < leftKeys_.size(); ++i)
            out += std::string(i ? ", " : " ") + left_->Columns()[std::size_t(leftKeys_[i])].Def.Name + " = " +
                   right_->Columns()[std::size_t(rightKeys_[i])].Def.Name;
    } else {
        out += "every pair";
    }
    if (!onConditions_.empty()) out += ", " + std::to_string(onConditions_.size()) + " ON condition(s)";
    ExplainConditions(out);
    out += "\n";
    left_->Explain(out, depth + 1);
    right_->Explain(out, depth + 1);
}
