/*
 * An operator over rows already held in a row store: each given column is registered under the one
 * qualifier, and Explain adds the row count only when execution is not plan-only.
 */
#include "engine/sql/operators/QORAORows.h"

TQORAORows::TQORAORows(TQORExecContext& context, const std::vector<TQORFieldDef>& columns,
                       std::string qualifier, std::unique_ptr<TQORRowStore> rows)
    : TQORAO(context), qualifier_(std::move(qualifier)), rows_(std::move(rows)) {
    for (const TQORFieldDef& def : columns)
        AddColumn(qualifier_, def);
}

void TQORAORows::Explain(std::string& out, int depth) const {
    Indent(out, depth);
    out += "derived table " + qualifier_;
    if (!context_.PlanOnly) out += " of " + std::to_string(rows_->Count()) + " row(s)";
    ExplainConditions(out);
    out += "\n";
}
