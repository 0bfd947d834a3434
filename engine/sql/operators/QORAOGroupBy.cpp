/*
 * Groups rows by sorting the whole input on the group columns into a row store in Open, then
 * walking the store so that each run of equal group values is one group. For each group, the
 * aggregates of the items and HAVING conditions are reset and then accumulated row by row, with
 * the input view showing the row just taken. After the group's last row, the items are computed
 * through the view.
 */
#include "engine/sql/operators/QORAOGroupBy.h"

#include "engine/core/QORException.h"
#include "engine/sql/operators/QORRowOrder.h"

TQORAOGroupBy::TQORAOGroupBy(TQORExecContext& context, std::unique_ptr<TQORAO> input, std::vector<int> groupColumns)
    : TQORAO(context), input_(std::move(input)), groupColumns_(std::move(groupColumns)) {}

void TQORAOGroupBy::SetItems(std::vector<TQOROutputItem> items) {
    items_ = std::move(items);
    columns_.clear();
    for (const TQOROutputItem& item : items_)
        AddColumn(item.TableName, item.Def);
}

void TQORAOGroupBy::AddHaving(TQORExprNode& conjunct) {
    conjunct.BindToOperator(view_);
    conjunct.Prepare();
    having_.push_back(&conjunct);
}

void TQORAOGroupBy::TInputView::GetColumnValue(int column, TQORVariant& value) const {
    if (column >= kOuterColumn) {
        owner_.input_->GetColumnValue(column, value);
        return;
    }
    // current_ is null while an empty ungrouped query is answered, so any plain column read at
    // that point raises.
    if (!owner_.current_ || column < 0 || column >= static_cast<int>(owner_.current_->size()))
        throw EQORException(10307, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount, column,
                            owner_.input_->ColumnCount());
    value = (*owner_.current_)[std::size_t(column)];
}

void TQORAOGroupBy::ForEachNode(void (TQORExprNode::*operation)()) {
    for (const TQOROutputItem& item : items_)
        if (item.Expression) (item.Expression->*operation)();
    for (TQORExprNode* condition : having_)
        (condition->*operation)();
}

void TQORAOGroupBy::Open() {
    input_->Open();
    std::vector<TQORSortColumn> order;
    for (int column : groupColumns_)
        order.push_back({column, false});
    sorted_ = std::make_unique<TQORRowStore>(context_, QORColumnDefs(input_->Columns()), order);
    while (input_->Next())
        sorted_->Add(input_->Row());
    sorted_->Finish();
    // The first sorted row is read ahead; anyRow_ remembers whether the input had any row at all.
    havePending_ = sorted_->Next(pending_);
    anyRow_ = havePending_;
    current_ = nullptr;
    emptyGroupDone_ = false;
}

bool TQORAOGroupBy::AccumulateGroup() {
    if (!havePending_) {
        // No rows: only an ungrouped query answers, with the aggregates of an empty group.
        if (!groupColumns_.empty() || emptyGroupDone_ || anyRow_) return false;
        emptyGroupDone_ = true;
        ForEachNode(&TQORExprNode::ResetAggregates);
        current_ = nullptr;
        return true;
    }
    const std::vector<TQORSortColumn>& order = sorted_->Order();
    ForEachNode(&TQORExprNode::ResetAggregates);
    current_ = &currentRow_;
    do {
        context_.CountRow();
        // The swap moves the read-ahead row into currentRow_, which the view shows while the
        // aggregates accumulate, and reuses the old row's buffer for the next read.
        std::swap(currentRow_, pending_);
        ForEachNode(&TQORExprNode::AccumulateAggregates);
        havePending_ = sorted_->Next(pending_);
    } while (havePending_ && QORCompareRows(currentRow_, pending_, order) == 0);
    return true;
}

bool TQORAOGroupBy::Fetch() {
    while (AccumulateGroup()) {
        bool accepted = true;
        for (TQORExprNode* condition : having_)
            if (!QORIsTrue(*condition)) {
                accepted = false;
                break;
            }
        if (!accepted) continue;
        QORComputeItems(items_, view_, row_);
        return true;
    }
    return false;
}

void TQORAOGroupBy::Explain(std::string& out, int depth) const {
    Indent(out, depth);
    out += groupColumns_.empty() ? "aggregate over all rows" : "group by";
    for (std::size_t i = 0; i < groupColumns_.size(); ++i)
        out += std::string(i ? ", " : " ") + input_->Columns()[std::size_t(groupColumns_[i])].Def.Name;
    if (!having_.empty()) out += ", " + std::to_string(having_.size()) + " HAVING condition(s)";
    out += "\n";
    input_->Explain(out, depth + 1);
}
