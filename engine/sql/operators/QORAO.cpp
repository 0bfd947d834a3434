/*
 * Runs the row loop shared by the operators and their row-source side. Next pulls candidate rows
 * from the subclass's Fetch, counts each one in the shared context, and keeps only rows on which
 * every condition is true. A column lookup searches this operator's own columns first and then,
 * through the context's Outer source, the enclosing query's columns, whose numbers are offset by
 * kOuterColumn.
 */
#include "engine/sql/operators/QORAO.h"

#include "engine/core/QORException.h"
#include "platform/os/QORCaseMapping.h"

void TQORExecContext::CheckCancel() const {
    if (Cancel && Cancel->load(std::memory_order_relaxed)) throw EQORException(20357);
}

void TQORExecContext::CountRow() {
    CheckCancel();
    ++RowsRead;
    if (Progress && RowsRead % 4096 == 0) Progress(RowsRead);
}

bool QORIsTrue(TQORExprNode& node) {
    const TQORVariant& value = node.GetValue();
    return !value.IsNull() && value.AsBoolean();
}

bool TQORAO::Next() {
    while (Fetch()) {
        // Every fetched row counts, including rows the conditions reject, so cancellation is still
        // checked while a filter rejects everything.
        context_.CountRow();
        bool accepted = true;
        for (TQORExprNode* condition : conditions_)
            if (!QORIsTrue(*condition)) {
                accepted = false;
                break;
            }
        if (accepted) return true;
    }
    return false;
}

void TQORAO::AddCondition(TQORExprNode& conjunct) {
    conjunct.BindToOperator(*this);
    conjunct.Prepare();
    conditions_.push_back(&conjunct);
}

void TQORAO::ExplainConditions(std::string& out) const {
    if (!conditions_.empty()) out += " with " + std::to_string(conditions_.size()) + " condition(s)";
}

int TQORAO::FindColumn(std::string_view tableName, std::string_view fieldName, bool& ambiguous) const {
    int found = kNoColumn;
    ambiguous = false;
    for (int i = 0; i < ColumnCount(); ++i) {
        const TQORAOColumn& column = columns_[std::size_t(i)];
        if (!TQORCaseMapping::SameText(column.Def.Name, fieldName)) continue;
        if (!tableName.empty() && !TQORCaseMapping::SameText(column.TableName, tableName)) continue;
        // A second column with the same name, and the same qualifier when one is given, makes the
        // reference ambiguous; found keeps the first match. For example, t.id and u.id looked up
        // as plain id.
        if (found != kNoColumn) {
            ambiguous = true;
            break;
        }
        found = i;
    }
    // The outer row is asked only when none of this operator's columns match. Its column n comes
    // back as kOuterColumn + n, and the outer lookup sets ambiguous itself.
    if (found == kNoColumn && context_.Outer) {
        const int outer = context_.Outer->FindColumn(tableName, fieldName, ambiguous);
        if (outer != kNoColumn) found = kOuterColumn + outer;
    }
    return found;
}

bool TQORAO::HasQualifier(std::string_view tableName) const {
    for (const TQORAOColumn& column : columns_)
        if (TQORCaseMapping::SameText(column.TableName, tableName)) return true;
    return context_.Outer && context_.Outer->HasQualifier(tableName);
}

const TQORFieldDef& TQORAO::ColumnDef(int column) const {
    // Numbers at or above kOuterColumn go to the outer source only when there is one; without it
    // they fall through to the range check and raise.
    if (column >= kOuterColumn && context_.Outer) return context_.Outer->ColumnDef(column - kOuterColumn);
    if (column < 0 || column >= ColumnCount())
        throw EQORException(10306, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount, column, ColumnCount());
    return columns_[std::size_t(column)].Def;
}

void TQORAO::GetColumnValue(int column, TQORVariant& value) const {
    if (column >= kOuterColumn && context_.Outer) {
        context_.Outer->GetColumnValue(column - kOuterColumn, value);
        return;
    }
    if (column < 0 || column >= static_cast<int>(row_.size()))
        throw EQORException(10307, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount, column,
                            static_cast<int>(row_.size()));
    value = row_[std::size_t(column)];
}

void TQORAO::AddColumn(std::string tableName, const TQORFieldDef& def) {
    columns_.push_back({std::move(tableName), def});
}
