/*
 * The select-list operator: each Fetch advances the input, then builds the output row item by
 * item. An item with an expression is evaluated; any other item copies the input column it names.
 * Columns are declared in item order, so output column i is item i.
 */
#include "engine/sql/operators/QORAOTableExpr.h"

TQORAOTableExpr::TQORAOTableExpr(TQORExecContext& context, std::unique_ptr<TQORAO> input,
                                 std::vector<TQOROutputItem> items)
    : TQORAO(context), input_(std::move(input)), items_(std::move(items)) {
    for (const TQOROutputItem& item : items_)
        AddColumn(item.TableName, item.Def);
}

void QORComputeItems(const std::vector<TQOROutputItem>& items, const TQORExprRowSource& source, TQORRow& row) {
    row.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TQOROutputItem& item = items[i];
        // An expression takes precedence over InputColumn. GetValue takes no row, so the
        // expression reads its bound source, which must already sit on the current row; Fetch
        // calls Next before this.
        if (item.Expression)
            row[i] = item.Expression->GetValue();
        else
            source.GetColumnValue(item.InputColumn, row[i]);
    }
}

void TQORAOTableExpr::Open() {
    input_->Open();
}

bool TQORAOTableExpr::Fetch() {
    if (!input_->Next()) return false;
    QORComputeItems(items_, *input_, row_);
    return true;
}

void TQORAOTableExpr::Explain(std::string& out, int depth) const {
    Indent(out, depth);
    // Counts the items that carry an expression. For example, three items of which one is computed
    // print "select list of 3 column(s), 1 computed", and the input follows one level deeper.
    int computed = 0;
    for (const TQOROutputItem& item : items_)
        computed += item.Expression != nullptr;
    out += "select list of " + std::to_string(items_.size()) + " column(s), " + std::to_string(computed) +
           " computed";
    ExplainConditions(out);
    out += "\n";
    input_->Explain(out, depth + 1);
}
