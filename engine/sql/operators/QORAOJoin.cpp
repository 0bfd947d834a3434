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
    return std::any_of(keys.begin(), keys.end(), [&](int key) { return row[std::size_t(key)].IsNull(); });
}

void TQORAOJoin::Open() {
    left_->Open();
    right_->Open();
    rightRows_.clear();
    while (right_->Next())
        rightRows_.push_back(right_->Row());
    if (HasKeys()) {
        std::vector<TQORSortColumn> order;
        for (int key : rightKeys_)
            order.push_back({key, false});
        QORSortRows(rightRows_, order);
    }
    rightMatched_.assign(rightRows_.size(), false);
    haveLeft_ = false;
    leftDone_ = false;
    rightRest_ = 0;
}

void TQORAOJoin::FindCandidates() {
    const TQORRow& left = left_->Row();
    if (!HasKeys()) {
        candidate_ = 0;
        candidateEnd_ = rightRows_.size();
        return;
    }
    candidate_ = candidateEnd_ = 0;
    if (KeyHasNull(left, leftKeys_)) return;
    // Compares a right row's keys with the left row's, column by column.
    auto compare = [&](const TQORRow& right) {
        for (std::size_t i = 0; i < leftKeys_.size(); ++i) {
            const int result = QORCompareValues(right[std::size_t(rightKeys_[i])], left[std::size_t(leftKeys_[i])]);
            if (result != 0) return result;
        }
        return 0;
    };
    const auto first = std::partition_point(rightRows_.begin(), rightRows_.end(),
                                            [&](const TQORRow& right) { return compare(right) < 0; });
    const auto last =
        std::partition_point(first, rightRows_.end(), [&](const TQORRow& right) { return compare(right) == 0; });
    candidate_ = std::size_t(first - rightRows_.begin());
    candidateEnd_ = std::size_t(last - rightRows_.begin());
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
            if (!left_->Next()) {
                leftDone_ = true;
                break;
            }
            haveLeft_ = true;
            leftMatched_ = false;
            FindCandidates();
        }
        while (candidate_ < candidateEnd_) {
            const std::size_t index = candidate_++;
            context_.CountRow();
            Compose(&left_->Row(), &rightRows_[index]);
            if (!PairMatches()) continue;
            leftMatched_ = true;
            rightMatched_[index] = true;
            return true;
        }
        haveLeft_ = false;
        if (keepLeft && !leftMatched_) {
            Compose(&left_->Row(), nullptr);
            return true;
        }
    }
    if (!keepRight) return false;
    while (rightRest_ < rightRows_.size()) {
        const std::size_t index = rightRest_++;
        if (rightMatched_[index]) continue;
        Compose(nullptr, &rightRows_[index]);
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
