/*
 * A base-table operator that turns each record of its cursor into a row. The constructor declares
 * one column per cursor field under the qualifier, Open moves the cursor to its start, and each
 * Fetch copies every field of the next found record into row_, column i from field i.
 */
#include "engine/sql/operators/QORAOTable.h"

#include "engine/sql/operators/QORRowValues.h"

TQORAOTable::TQORAOTable(TQORExecContext& context, std::unique_ptr<TQORCursor> cursor, std::string qualifier)
    : TQORAO(context), cursor_(std::move(cursor)), qualifier_(std::move(qualifier)) {
    const TQORFieldDefs& fields = cursor_->FieldDefs;
    for (std::int32_t i = 0; i < fields.Count(); ++i)
        AddColumn(qualifier_, fields.Field(i));
}

void TQORAOTable::Open() {
    cursor_->First();
}

bool TQORAOTable::Fetch() {
    if (cursor_->GetRecord(grmNext) != grrFound) return false;
    row_.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i)
        row_[i] = QORReadRowValue(*cursor_, static_cast<std::int32_t>(i));
    return true;
}

void TQORAOTable::Explain(std::string& out, int depth) const {
    Indent(out, depth);
    out += "table " + cursor_->TableName;
    // The alias is printed only when it differs from the table name; the comparison is exact, so
    // an alias differing only in case is still shown.
    if (qualifier_ != cursor_->TableName) out += " as " + qualifier_;
    out += ", natural order";
    ExplainConditions(out);
    out += "\n";
}
