#include "engine/sql/operators/QORAORows.h"

TQORAORows::TQORAORows(TQORExecContext& context, const std::vector<TQORFieldDef>& columns, std::string qualifier,
                       std::vector<TQORRow> rows)
    : TQORAO(context), qualifier_(std::move(qualifier)), rows_(std::move(rows)) {
    for (const TQORFieldDef& def : columns)
        AddColumn(qualifier_, def);
}

bool TQORAORows::Fetch() {
    if (next_ >= rows_.size()) return false;
    row_ = rows_[next_++];
    return true;
}

void TQORAORows::Explain(std::string& out, int depth) const {
    Indent(out, depth);
    out += "derived table " + qualifier_ + " of " + std::to_string(rows_.size()) + " row(s)";
    ExplainConditions(out);
    out += "\n";
}
