#include "engine/sql/operators/QORQueryExecutor.h"

#include <algorithm>

#include "engine/core/QORAssert.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/operators/QORAOGroupBy.h"
#include "engine/sql/operators/QORAOJoin.h"
#include "engine/sql/operators/QORAORows.h"
#include "engine/sql/operators/QORAOTable.h"
#include "engine/sql/operators/QORAOTableExpr.h"
#include "engine/sql/operators/QORRowOrder.h"
#include "engine/sql/operators/QORRowValues.h"
#include "engine/sql/operators/QORSortedRows.h"
#include "engine/sql/parser/QORParsedSubquery.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "platform/os/QORCaseMapping.h"

namespace {

using TRunQuery = std::function<TQORRowSet(const TQORSQLUnion&)>;

// The result column of an expression. A subquery's type is known only from its rows: such a
// column keeps fdtNone until the values tell (TypeFromValues).
TQORFieldDef TypedFieldDef(const std::string& name, const TQORExpression& expression) {
    try {
        return QORResultFieldDef(name, expression.GetDataType(), expression.GetDataSize());
    } catch (const EQORException& error) {
        if (error.Code() != 30283) throw;
    }
    TQORFieldDef def;
    def.Name = name;
    return def;
}

// Result column names: a repeated name (compared case-insensitively) gets "_" and the smallest
// number that makes it unique.
void MakeNamesUnique(std::vector<TQORFieldDef>& columns) {
    std::vector<std::string> taken;
    auto isTaken = [&](const std::string& name) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const std::string& other) { return TQORCaseMapping::SameText(other, name); });
    };
    for (TQORFieldDef& column : columns) {
        if (isTaken(column.Name)) {
            int suffix = 1;
            while (isTaken(column.Name + "_" + std::to_string(suffix)))
                ++suffix;
            column.Name += "_" + std::to_string(suffix);
        }
        taken.push_back(column.Name);
    }
}

int FindColumnOrThrow(const TQORExprRowSource& source, const std::string& tableName, const std::string& fieldName) {
    bool ambiguous = false;
    const int column = source.FindColumn(tableName, fieldName, ambiguous);
    if (column < 0) throw EQORException(10305, tableName.empty() ? fieldName : tableName + "." + fieldName);
    return column;
}

// Builds and runs the operators of one SELECT.
class TSelectRun {
public:
    TSelectRun(const TQORSQLSelect& select, TQORExecContext& context, TQORQueryTables& tables, TRunQuery runQuery,
               std::string& explain)
        : select_(select), context_(context), tables_(tables), runQuery_(std::move(runQuery)), explain_(explain) {}

    TQORRowSet Run(const std::vector<TQORSortKey>* order) {
        Build(order);
        return Collect();
    }

    // Builds the operators; ORDER BY keys are resolved against the select list.
    void Build(const std::vector<TQORSortKey>* order);
    // The rows after DISTINCT, ORDER BY and TOP, held in memory.
    TQORRowSet Collect();
    // Whether the rows can go straight to their work table as they come: no DISTINCT and no
    // TOP after an order, and every ORDER BY key a column of the result.
    bool CanStream() const;
    // The result's columns, named uniquely.
    std::vector<TQORFieldDef> ResultColumns() const;
    // The alias of each result column, else its name as the select list gave it.
    std::vector<std::string> DisplayNames() const;
    const std::vector<TQORSortColumn>& Order() const { return order_; }
    // Hands every result row to sink, skipping the rows before TOP's first and stopping after
    // TOP's count.
    void Stream(const std::function<void(const TQORRow&)>& sink);

private:
    std::unique_ptr<TQORAO> BuildFrom();
    std::unique_ptr<TQORAO> BuildReference(const TQORTableReference& reference);
    std::unique_ptr<TQORAO> BuildPrimary(const TQORTableReference& reference);
    std::unique_ptr<TQORAO> Join(const TQORTableReference& described, std::unique_ptr<TQORAO> left,
                                 std::unique_ptr<TQORAO> right);
    bool Place(TQORAO& op, TQORExprNode& conjunct);
    bool TryKeyPair(TQORAOJoin& join, TQORExprNode& conjunct);
    bool NeedsGrouping() const;
    // The select list as output items over source (expressions bound to it).
    std::vector<TQOROutputItem> SelectItems(const TQORAO& input, const TQORExprRowSource& source);
    void CheckGrouped(const std::vector<TQOROutputItem>& items, const TQORAO& input,
                      const std::vector<int>& groupColumns) const;
    // ORDER BY as sort columns over items; a key found only in source becomes a hidden item.
    std::vector<TQORSortColumn> ResolveOrder(const std::vector<TQORSortKey>& keys, std::vector<TQOROutputItem>& items,
                                             const TQORExprRowSource& source) const;

    const TQORSQLSelect& select_;
    std::unique_ptr<TQORAO> top_;
    std::vector<TQOROutputItem> items_;
    std::vector<TQORSortColumn> order_;
    std::size_t visible_ = 0;
    std::vector<TQORCursor*> opened_; // the base tables, locked while the rows are read
    TQORExecContext& context_;
    TQORQueryTables& tables_;
    TRunQuery runQuery_;
    std::string& explain_;
    int expressionCount_ = 0;
};

std::unique_ptr<TQORAO> TSelectRun::BuildPrimary(const TQORTableReference& reference) {
    if (reference.Derived) {
        TQORRowSet rows = runQuery_(*reference.Derived);
        return std::make_unique<TQORAORows>(context_, rows.Columns, reference.Alias, std::move(rows.Rows));
    }
    if (reference.Nested) return BuildReference(*reference.Nested);
    std::unique_ptr<TQORCursor> cursor;
    try {
        cursor = tables_.OpenTable(reference.DatabaseName, reference.TableName, reference.InMemory);
    } catch (const EQORException& error) {
        throw EQORException(10303, reference.TableName, int(reference.InMemory), std::string(error.what()));
    }
    auto table = std::make_unique<TQORAOTable>(context_, std::move(cursor), reference.Qualifier());
    opened_.push_back(&table->Cursor());
    return table;
}

std::unique_ptr<TQORAO> TSelectRun::BuildReference(const TQORTableReference& reference) {
    std::unique_ptr<TQORAO> result = BuildPrimary(reference);
    for (const TQORTableReference* described = &reference; described->Joined; described = described->Joined.get())
        result = Join(*described, std::move(result), BuildPrimary(*described->Joined));
    return result;
}

std::unique_ptr<TQORAO> TSelectRun::Join(const TQORTableReference& described, std::unique_ptr<TQORAO> left,
                                         std::unique_ptr<TQORAO> right) {
    TQORAOJoinKind kind = TQORAOJoinKind::Inner;
    switch (described.JoinKind) {
    case TQORJoinKind::Left: kind = TQORAOJoinKind::Left; break;
    case TQORJoinKind::Right: kind = TQORAOJoinKind::Right; break;
    case TQORJoinKind::Full: kind = TQORAOJoinKind::Full; break;
    default: kind = described.Cross ? TQORAOJoinKind::Cross : TQORAOJoinKind::Inner; break;
    }
    auto join = std::make_unique<TQORAOJoin>(context_, kind, std::move(left), std::move(right));
    // USING and NATURAL: key pairs of equal names.
    std::vector<std::string> names = described.Using;
    if (described.Natural)
        for (const TQORAOColumn& column : join->Right().Columns()) {
            bool ambiguous = false;
            if (join->Left().FindColumn("", column.Def.Name, ambiguous) >= 0) names.push_back(column.Def.Name);
        }
    for (const std::string& name : names)
        join->AddKeyPair(FindColumnOrThrow(join->Left(), "", name), FindColumnOrThrow(join->Right(), "", name));
    if (!described.On) return join;
    const bool outer = kind == TQORAOJoinKind::Left || kind == TQORAOJoinKind::Right || kind == TQORAOJoinKind::Full;
    for (TQORExprNode* conjunct : described.On.Tree->Conjuncts()) {
        if (!outer) {
            if (!Place(*join, *conjunct)) throw EQORException(20270);
        } else if (!TryKeyPair(*join, *conjunct)) {
            if (!conjunct->CanEvaluateAt(*join)) throw EQORException(20270);
            join->AddOnCondition(*conjunct);
        }
    }
    return join;
}

bool TSelectRun::TryKeyPair(TQORAOJoin& join, TQORExprNode& conjunct) {
    if (!conjunct.IsJoinCondition(join.Left(), join.Right())) return false;
    const auto& a = static_cast<const TQORExprNodeField&>(conjunct.Child(0));
    const auto& b = static_cast<const TQORExprNodeField&>(conjunct.Child(1));
    bool ambiguous = false;
    const bool aLeft = join.Left().FindColumn(a.TableName(), a.FieldName(), ambiguous) >= 0;
    const TQORExprNodeField& leftField = aLeft ? a : b;
    const TQORExprNodeField& rightField = aLeft ? b : a;
    join.AddKeyPair(join.Left().FindColumn(leftField.TableName(), leftField.FieldName(), ambiguous),
                    join.Right().FindColumn(rightField.TableName(), rightField.FieldName(), ambiguous));
    return true;
}

// Places a conjunct as deep as it can be evaluated. Conditions never move below a join into the
// side whose unmatched rows the join pads with NULLs: there they would drop rows that the join
// must keep.
bool TSelectRun::Place(TQORAO& op, TQORExprNode& conjunct) {
    if (auto* join = dynamic_cast<TQORAOJoin*>(&op)) {
        const TQORAOJoinKind kind = join->Kind();
        const bool inner = kind == TQORAOJoinKind::Cross || kind == TQORAOJoinKind::Inner;
        if ((inner || kind == TQORAOJoinKind::Left) && conjunct.CanEvaluateAt(join->Left()))
            return Place(join->Left(), conjunct);
        if ((inner || kind == TQORAOJoinKind::Right) && conjunct.CanEvaluateAt(join->Right()))
            return Place(join->Right(), conjunct);
        if (inner && TryKeyPair(*join, conjunct)) return true;
    }
    if (!conjunct.CanEvaluateAt(op)) return false;
    op.AddCondition(conjunct);
    return true;
}

std::unique_ptr<TQORAO> TSelectRun::BuildFrom() {
    std::unique_ptr<TQORAO> result;
    for (const TQORTableReference& reference : select_.TableReferences) {
        std::unique_ptr<TQORAO> next = BuildReference(reference);
        result = result ? std::make_unique<TQORAOJoin>(context_, TQORAOJoinKind::Cross, std::move(result),
                                                       std::move(next))
                        : std::move(next);
    }
    if (!result) throw EQORException(10337, 0);
    if (select_.Where)
        for (TQORExprNode* conjunct : select_.Where.Tree->Conjuncts())
            if (!Place(*result, *conjunct)) throw EQORException(30144);
    return result;
}

bool TSelectRun::NeedsGrouping() const {
    if (!select_.GroupBy.empty()) return true;
    if (select_.Having && select_.Having.Tree->HasAggregates()) return true;
    if (select_.SelectAll) return false;
    return std::any_of(select_.SelectList.begin(), select_.SelectList.end(), [](const TQORSelectListItem& item) {
        return item.IsExpression && item.Expression && item.Expression.Tree->HasAggregates();
    });
}

std::vector<TQOROutputItem> TSelectRun::SelectItems(const TQORAO& input, const TQORExprRowSource& source) {
    std::vector<TQOROutputItem> items;
    auto passThrough = [&](int column) {
        const TQORAOColumn& inputColumn = input.Columns()[std::size_t(column)];
        items.push_back({inputColumn.TableName, inputColumn.Def, column, nullptr});
    };
    if (select_.SelectAll)
        for (int column = 0; column < input.ColumnCount(); ++column)
            passThrough(column);
    for (const TQORSelectListItem& item : select_.SelectList) {
        if (item.AllColumns) {
            const std::size_t before = items.size();
            for (int column = 0; column < input.ColumnCount(); ++column)
                if (TQORCaseMapping::SameText(input.Columns()[std::size_t(column)].TableName, item.TableName))
                    passThrough(column);
            if (items.size() == before) throw EQORException(10305, item.TableName + ".*");
            continue;
        }
        if (!item.IsExpression) {
            passThrough(FindColumnOrThrow(input, item.TableName, item.FieldName));
            if (!item.Alias.empty()) items.back().Def.Name = item.Alias;
            continue;
        }
        TQORExpression& expression = *item.Expression.Tree;
        expression.BindToOperator(source);
        const std::string name = item.Alias.empty() ? "Expr" + std::to_string(++expressionCount_) : item.Alias;
        items.push_back({"", TypedFieldDef(name, expression), -1, expression.Root()});
    }
    return items;
}

void TSelectRun::CheckGrouped(const std::vector<TQOROutputItem>& items, const TQORAO& input,
                              const std::vector<int>& groupColumns) const {
    std::string groupFields;
    for (int column : groupColumns)
        groupFields += input.Columns()[std::size_t(column)].Def.Name + ";";
    for (const TQOROutputItem& item : items) {
        if (item.Expression) {
            if (!item.Expression->HasAggregates() && !item.Expression->UsesOnlyFields(groupFields))
                throw EQORException(20269, item.Def.Name, item.Def.Name);
            continue;
        }
        if (std::find(groupColumns.begin(), groupColumns.end(), item.InputColumn) == groupColumns.end()) {
            const TQORAOColumn& column = input.Columns()[std::size_t(item.InputColumn)];
            throw EQORException(10342, column.TableName, column.Def.Name, item.InputColumn, column.Def.Name);
        }
    }
}

std::vector<TQORSortColumn> TSelectRun::ResolveOrder(const std::vector<TQORSortKey>& keys,
                                                     std::vector<TQOROutputItem>& items,
                                                     const TQORExprRowSource& source) const {
    const int visible = static_cast<int>(items.size());
    std::vector<TQORSortColumn> order;
    for (const TQORSortKey& key : keys) {
        int column = -1;
        if (key.ColumnNumber > 0) {
            if (key.ColumnNumber > visible) throw EQORException(20243, key.ColumnNumber);
            column = key.ColumnNumber - 1;
        }
        for (int i = 0; column < 0 && i < visible; ++i) {
            const TQOROutputItem& item = items[std::size_t(i)];
            if (TQORCaseMapping::SameText(item.Def.Name, key.ColumnName) &&
                (key.TableName.empty() || TQORCaseMapping::SameText(item.TableName, key.TableName)))
                column = i;
        }
        if (column < 0) {
            bool ambiguous = false;
            const int input = source.FindColumn(key.TableName, key.ColumnName, ambiguous);
            if (input < 0) throw EQORException(30195, key.ColumnName);
            items.push_back({key.TableName, source.ColumnDef(input), input, nullptr});
            column = static_cast<int>(items.size()) - 1;
        }
        order.push_back({column, key.Descending});
    }
    return order;
}

void TSelectRun::Build(const std::vector<TQORSortKey>* orderKeys) {
    std::unique_ptr<TQORAO> from = BuildFrom();
    if (NeedsGrouping()) {
        std::vector<int> groupColumns;
        for (std::size_t i = 0; i < select_.GroupBy.size(); ++i) {
            const TQORColumnName& name = select_.GroupBy[i];
            bool ambiguous = false;
            const int column = from->FindColumn(name.TableName, name.FieldName, ambiguous);
            if (column < 0) throw EQORException(20245, name.TableName, name.FieldName, int(i), 0);
            groupColumns.push_back(column);
        }
        const TQORAO& input = *from;
        auto group = std::make_unique<TQORAOGroupBy>(context_, std::move(from), groupColumns);
        items_ = SelectItems(input, group->InputView());
        CheckGrouped(items_, input, groupColumns);
        visible_ = items_.size();
        if (orderKeys) order_ = ResolveOrder(*orderKeys, items_, group->InputView());
        if (select_.Having)
            for (TQORExprNode* conjunct : select_.Having.Tree->Conjuncts()) {
                if (!conjunct->CanEvaluateAt(group->InputView())) throw EQORException(20244);
                group->AddHaving(*conjunct);
            }
        group->SetItems(items_);
        top_ = std::move(group);
    } else {
        if (select_.Having) throw EQORException(20244);
        items_ = SelectItems(*from, *from);
        visible_ = items_.size();
        if (orderKeys) order_ = ResolveOrder(*orderKeys, items_, *from);
        top_ = std::make_unique<TQORAOTableExpr>(context_, std::move(from), items_);
    }
    top_->Explain(explain_, 1);
}

std::vector<TQORFieldDef> TSelectRun::ResultColumns() const {
    std::vector<TQORFieldDef> columns;
    for (std::size_t i = 0; i < visible_; ++i)
        columns.push_back(items_[i].Def);
    MakeNamesUnique(columns);
    return columns;
}

std::vector<std::string> TSelectRun::DisplayNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < visible_; ++i)
        names.push_back(items_[i].Def.Name);
    return names;
}

bool TSelectRun::CanStream() const {
    const bool typed = std::all_of(items_.begin(), items_.end(),
                                   [](const TQOROutputItem& item) { return item.Def.FieldType != fdtNone; });
    return typed && !select_.Distinct && (select_.Top < 0 || order_.empty()) && items_.size() == visible_;
}

void TSelectRun::Stream(const std::function<void(const TQORRow&)>& sink) {
    const std::int64_t first = select_.TopSecond > 1 ? select_.TopSecond : 1;
    const std::int64_t end = select_.Top >= 0 ? first + select_.Top : -1;
    std::int64_t number = 0;
    TQORQueryTableLocks locks(opened_, context_.LockRetry);
    top_->Open();
    while ((end < 0 || number + 1 < end) && top_->Next())
        if (++number >= first) sink(top_->Row());
    locks.Release();
}

TQORRowSet TSelectRun::Collect() {
    TQORRowSet result;
    TQORQueryTableLocks locks(opened_, context_.LockRetry);
    top_->Open();
    while (top_->Next())
        result.Rows.push_back(top_->Row());
    locks.Release();
    if (select_.Distinct) QORRemoveDuplicateRows(result.Rows, static_cast<int>(visible_));
    QORSortRows(result.Rows, order_);
    if (select_.Top >= 0) {
        const std::size_t first = select_.TopSecond > 1 ? std::size_t(select_.TopSecond - 1) : 0;
        const std::size_t end = std::min(result.Rows.size(), first + std::size_t(select_.Top));
        result.Rows = first < end ? std::vector<TQORRow>(std::make_move_iterator(result.Rows.begin() + long(first)),
                                                         std::make_move_iterator(result.Rows.begin() + long(end)))
                                  : std::vector<TQORRow>{};
    }
    for (TQORRow& row : result.Rows)
        row.resize(visible_);
    result.Columns = ResultColumns();
    result.DisplayNames = DisplayNames();
    return result;
}

int FindInRowSet(const TQORRowSet& rows, const std::string& name) {
    for (std::size_t i = 0; i < rows.Columns.size(); ++i)
        if (TQORCaseMapping::SameText(rows.Columns[i].Name, name)) return static_cast<int>(i);
    return -1;
}

// The CORRESPONDING column pairs (left, right): the BY list, or the names both sides have.
std::vector<std::pair<int, int>> CorrespondingColumns(const TQORRowSet& left, const TQORRowSet& right,
                                                      const std::vector<std::string>& by) {
    std::vector<std::pair<int, int>> columns;
    if (!by.empty()) {
        for (const std::string& name : by) {
            const int l = FindInRowSet(left, name), r = FindInRowSet(right, name);
            if (l < 0 || r < 0) throw EQORException(10305, name);
            columns.emplace_back(l, r);
        }
        return columns;
    }
    for (const TQORFieldDef& column : left.Columns) {
        const int r = FindInRowSet(right, column.Name);
        if (r >= 0) columns.emplace_back(FindInRowSet(left, column.Name), r);
    }
    return columns;
}

void Project(TQORRowSet& set, const std::vector<int>& columns) {
    TQORRowSet projected;
    for (int column : columns) {
        projected.Columns.push_back(set.Columns[std::size_t(column)]);
        projected.DisplayNames.push_back(set.DisplayNames[std::size_t(column)]);
    }
    for (TQORRow& row : set.Rows) {
        TQORRow out;
        for (int column : columns)
            out.push_back(std::move(row[std::size_t(column)]));
        projected.Rows.push_back(std::move(out));
    }
    set = std::move(projected);
}

// A subquery's rows as the expression nodes ask for them.
class TQORRowSetResult : public TQORSubqueryResult {
public:
    explicit TQORRowSetResult(TQORRowSet rows) : rows_(std::move(rows)) {}

    int FieldCount() const override { return static_cast<int>(rows_.Columns.size()); }
    std::int64_t RowCount() const override { return static_cast<std::int64_t>(rows_.Rows.size()); }
    void GetValue(std::int64_t row, int column, TQORVariant& value) override {
        value = rows_.Rows.at(std::size_t(row)).at(std::size_t(column));
    }
    bool FindRow(TQORExprKind kind, const TQORVariant& value) override {
        return std::any_of(rows_.Rows.begin(), rows_.Rows.end(), [&](const TQORRow& row) {
            const int order = QORCompareValues(row.at(0), value);
            switch (kind) {
            case ekEqual: return order == 0;
            case ekNotEqual: return order != 0;
            case ekGreater: return order > 0;
            case ekLess: return order < 0;
            case ekGreaterOrEqual: return order >= 0;
            case ekLessOrEqual: return order <= 0;
            default: return false;
            }
        });
    }

private:
    TQORRowSet rows_;
};

} // namespace

TQORRowSet TQORQueryExecutor::Run(const TQORSQLUnion& query, TQORExecContext& context, std::string& explain) {
    return RunNode(*query.Root, &query.SortKeys, context, explain);
}

std::unique_ptr<TQORSubqueryResult> TQORQueryExecutor::Run(const TQORSubquery& subquery,
                                                           const TQORExprRowSource& outer) {
    TQORExecContext context = context_;
    context.Outer = &outer;
    std::string explain; // a subquery's plan is not part of the query's explain text
    TQORRowSet rows = Run(dynamic_cast<const TQORParsedSubquery&>(subquery).Select(), context, explain);
    context_.RowsRead = context.RowsRead;
    return std::make_unique<TQORRowSetResult>(std::move(rows));
}

bool TQORQueryExecutor::CanEvaluateAt(const TQORSubquery& subquery, const TQORExprRowSource& source) {
    const auto& parsed = dynamic_cast<const TQORParsedSubquery&>(subquery);
    for (const std::string& qualifier : parsed.Select().OuterQualifiers())
        if (!source.HasQualifier(qualifier)) return false;
    return true;
}

TQORRowSet TQORQueryExecutor::RunNode(const TQORQueryExprNode& node, const std::vector<TQORSortKey>* order,
                                      TQORExecContext& context, std::string& explain) {
    if (node.Kind == TQORSetOperation::None) {
        TSelectRun run(*node.Select, context, tables_,
                       [this, &context, &explain](const TQORSQLUnion& query) { return Run(query, context, explain); },
                       explain);
        return run.Run(order);
    }
    TQORRowSet result = RunSetOperation(node, context, explain);
    if (order && !order->empty()) {
        std::vector<TQORSortColumn> columns;
        for (const TQORSortKey& key : *order) {
            int column = -1;
            if (key.ColumnNumber > 0) {
                if (key.ColumnNumber > static_cast<int>(result.Columns.size()))
                    throw EQORException(20243, key.ColumnNumber);
                column = key.ColumnNumber - 1;
            }
            if (column < 0) column = FindInRowSet(result, key.ColumnName);
            if (column < 0) throw EQORException(30195, key.ColumnName);
            columns.push_back({column, key.Descending});
        }
        QORSortRows(result.Rows, columns);
    }
    return result;
}

TQORRowSet TQORQueryExecutor::RunSetOperation(const TQORQueryExprNode& node, TQORExecContext& context,
                                               std::string& explain) {
    TQORRowSet left = RunNode(*node.Left, nullptr, context, explain);
    TQORRowSet right = RunNode(*node.Right, nullptr, context, explain);
    if (node.Corresponding) {
        const auto pairs = CorrespondingColumns(left, right, node.CorrespondingBy);
        if (pairs.empty()) throw EQORException(10337, 0);
        std::vector<int> leftColumns, rightColumns;
        for (const auto& [l, r] : pairs) {
            leftColumns.push_back(l);
            rightColumns.push_back(r);
        }
        Project(left, leftColumns);
        Project(right, rightColumns);
    }
    if (left.Columns.size() != right.Columns.size())
        throw EQORException(10338, static_cast<int>(left.Columns.size()), static_cast<int>(right.Columns.size()));
    for (std::size_t i = 0; i < left.Columns.size(); ++i)
        if (QORIsStringFieldType(left.Columns[i].FieldType) && right.Columns[i].Size > left.Columns[i].Size)
            left.Columns[i].SetFieldType(left.Columns[i].FieldType, right.Columns[i].Size);

    const int width = static_cast<int>(left.Columns.size());
    TQORRowSet result;
    result.Columns = left.Columns;
    result.DisplayNames = left.DisplayNames;
    if (node.Kind == TQORSetOperation::Union) {
        result.Rows = std::move(left.Rows);
        for (TQORRow& row : right.Rows)
            result.Rows.push_back(std::move(row));
        if (!node.All) QORRemoveDuplicateRows(result.Rows, width);
        explain += std::string("  union") + (node.All ? " all" : "") + "\n";
        return result;
    }
    // INTERSECT and EXCEPT walk both sides in the order of all their columns, run by run.
    const std::vector<TQORSortColumn> order = QORAllColumnsOrder(width);
    QORSortRows(left.Rows, order);
    QORSortRows(right.Rows, order);
    const bool intersect = node.Kind == TQORSetOperation::Intersect;
    std::size_t l = 0, r = 0;
    while (l < left.Rows.size()) {
        context.CountRow();
        std::size_t leftEnd = l + 1;
        while (leftEnd < left.Rows.size() && QORCompareRows(left.Rows[l], left.Rows[leftEnd], order) == 0)
            ++leftEnd;
        while (r < right.Rows.size() && QORCompareRows(right.Rows[r], left.Rows[l], order) < 0)
            ++r;
        std::size_t rightEnd = r;
        while (rightEnd < right.Rows.size() && QORCompareRows(right.Rows[rightEnd], left.Rows[l], order) == 0)
            ++rightEnd;
        const std::size_t inLeft = leftEnd - l, inRight = rightEnd - r;
        std::size_t keep = 0;
        if (intersect)
            keep = node.All ? std::min(inLeft, inRight) : (inRight > 0 ? 1 : 0);
        else
            keep = node.All ? (inLeft > inRight ? inLeft - inRight : 0) : (inRight == 0 ? 1 : 0);
        for (std::size_t i = 0; i < keep; ++i)
            result.Rows.push_back(left.Rows[l]);
        l = leftEnd;
        r = rightEnd;
    }
    explain += std::string(intersect ? "  intersect" : "  except") + (node.All ? " all" : "") + "\n";
    return result;
}

namespace {

// Fills the result's work table with the rows of run as they come; with an order, the table
// gets an index over the order columns and the cursor reads through it.
void StreamToWorkTable(TSelectRun& run, TQORQueryTables& tables, TQORExecContext& context,
                       TQORQueryResult& result, std::string& explain) {
    TQORFieldDefs fields;
    for (const TQORFieldDef& column : run.ResultColumns()) {
        const TQORFieldDef def = QORResultFieldDef(column.Name, column.FieldType, column.Size);
        fields.AddField(def.Name, def.FieldType, def.Size);
    }
    result.DisplayNames = run.DisplayNames();
    TQORIndexDefs indexes;
    const std::string indexName = "TEMPORARY_INDEX_1";
    if (!run.Order().empty()) {
        auto index = std::make_unique<TQORIndexDef>();
        index->Name = indexName;
        for (const TQORSortColumn& key : run.Order()) {
            const TQORFieldDef& field = fields.Field(key.Column);
            TQORIndexColumn column{field.Name, key.Descending, false};
            if (QORIsStringFieldType(field.FieldType)) column.MaxIndexedSize = field.Size;
            index->Columns.push_back(column);
        }
        indexes.Add(std::move(index));
        explain += ", ordered through index " + indexName;
    }
    explain.insert(0, "work table filled as rows come");
    result.Cursor = tables.CreateWorkTable(fields, indexes);
    TQORCursor& cursor = *result.Cursor;
    run.Stream([&](const TQORRow& row) {
        context.CountRow();
        QORAppendRow(cursor, row);
    });
    if (!run.Order().empty()) cursor.SetIndexName(indexName);
    cursor.First();
}

} // namespace

namespace {

bool HasSubquery(const TQORExprNode& node) {
    if (dynamic_cast<const TQORExprNodeSubquery*>(&node)) return true;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (HasSubquery(node.Child(i))) return true;
    return false;
}

bool CanBeLive(const TQORSQLSelect& select, const TQORSQLUnion& query) {
    if (select.TableReferences.size() != 1 || select.Top >= 0 || !select.GroupBy.empty() || select.Having ||
        !query.Into.TableName.empty())
        return false;
    const TQORTableReference& reference = select.TableReferences[0];
    if (reference.Joined || reference.Derived || reference.Nested) return false;
    if (select.Where && select.Where.Tree->Root() && HasSubquery(*select.Where.Tree->Root())) return false;
    return std::all_of(select.SelectList.begin(), select.SelectList.end(),
                       [](const TQORSelectListItem& item) { return !item.IsExpression; });
}

} // namespace

TQORQueryResult TQORQueryExecutor::ExecuteLive(const TQORSQLSelect& select, const std::vector<TQORSortKey>& keys) {
    const TQORTableReference& reference = select.TableReferences[0];
    TQORQueryResult result;
    result.Cursor = tables_.OpenTable(reference.DatabaseName, reference.TableName, reference.InMemory);
    TQORCursor& cursor = *result.Cursor;
    const TQORFieldDefs& fields = cursor.FieldDefs;
    result.Explain = "live result on table " + reference.TableName;

    // The select list: the projected fields and their display names.
    std::vector<std::string> names, aliases;
    for (const TQORSelectListItem& item : select.SelectList) {
        if (!item.TableName.empty() && !TQORCaseMapping::SameText(item.TableName, reference.Qualifier()))
            throw EQORException(30327, item.TableName, reference.Alias, reference.TableName);
        if (item.AllColumns) {
            for (std::int32_t i = 0; i < fields.Count(); ++i) {
                names.push_back(fields.Field(i).Name);
                aliases.push_back(fields.Field(i).Name);
            }
            continue;
        }
        if (!fields.FindByName(item.FieldName)) throw EQORException(10305, item.FieldName);
        names.push_back(item.FieldName);
        aliases.push_back(item.Alias.empty() ? item.FieldName : item.Alias);
    }
    if (select.SelectAll)
        for (std::int32_t i = 0; i < fields.Count(); ++i)
            result.DisplayNames.push_back(fields.Field(i).Name);
    else
        result.DisplayNames = aliases;

    if (select.Where && !select.Where.Tree->IsEmpty()) {
        select.Where.Tree->BindToCursor(cursor);
        cursor.SetSQLFilter(select.Where.Tree.get());
        result.Explain += ", WHERE as the cursor's filter";
    }

    // ORDER BY over table fields, always case-sensitive; DISTINCT adds the other listed fields.
    std::vector<std::string> orderFields, directions, caseModes;
    for (const TQORSortKey& key : keys) {
        std::string name = key.ColumnName;
        if (key.ColumnNumber > 0) {
            const auto& visible = select.SelectAll ? result.DisplayNames : names;
            if (key.ColumnNumber > static_cast<int>(visible.size())) throw EQORException(20243, key.ColumnNumber);
            name = visible[std::size_t(key.ColumnNumber - 1)];
        } else {
            const auto alias = std::find_if(aliases.begin(), aliases.end(),
                                            [&](const std::string& a) { return TQORCaseMapping::SameText(a, name); });
            if (alias != aliases.end()) name = names[std::size_t(alias - aliases.begin())];
        }
        if (!fields.FindByName(name)) throw EQORException(30195, key.ColumnName);
        orderFields.push_back(name);
        directions.push_back(key.Descending ? "DESC" : "ASC");
        caseModes.push_back("CASE");
    }
    if (select.Distinct) {
        const auto& listed = select.SelectAll ? result.DisplayNames : names;
        for (const std::string& name : listed)
            if (std::none_of(orderFields.begin(), orderFields.end(),
                             [&](const std::string& f) { return TQORCaseMapping::SameText(f, name); })) {
                orderFields.push_back(name);
                directions.push_back("ASC");
                caseModes.push_back("CASE");
            }
    }
    if (!orderFields.empty()) {
        std::string indexName;
        const bool created = cursor.CreateTemporaryIndex(orderFields, directions, caseModes, indexName);
        cursor.SetIndexName(indexName);
        result.Explain += (created ? ", order through temporary index " : ", order through index ") + indexName;
    }
    if (select.Distinct) {
        cursor.DistinctFieldCount = static_cast<std::int32_t>(orderFields.size());
        result.Explain += ", distinct on " + std::to_string(orderFields.size()) + " field(s)";
    }
    if (!select.SelectAll) cursor.SetProjection(names, aliases);
    result.Explain += "\n";
    result.ReadOnly = false;
    cursor.First();
    return result;
}

TQORQueryResult TQORQueryExecutor::ExecuteTableSelect(const TQORSQLSelect& select) {
    const TQORTableReference& table = select.TableReferences[0];
    const bool single = select.TableReferences.size() == 1 && !table.Joined && !table.Derived && !table.Nested;
    if (!single || (select.Where && select.Where.Tree->Root() && HasSubquery(*select.Where.Tree->Root())))
        throw EQORException(30039, QORErrorTexts::kNotImplementedYetS, std::string("a subquery in this WHERE"));
    return ExecuteLive(select, {});
}

TQORQueryResult TQORQueryExecutor::Execute(const TQORSQLUnion& query, bool requestLive) {
    if (requestLive && query.Root->Kind == TQORSetOperation::None && CanBeLive(*query.Root->Select, query))
        return ExecuteLive(*query.Root->Select, query.SortKeys);
    explain_.clear();
    TQORQueryResult result;
    // INTO MEMORY IMMEDIATE fills the target itself, in the result's order.
    const TQORIntoTarget& into = query.Into;
    const bool immediate = into.Immediate && !into.TableName.empty();
    TQORRowSet rows;
    if (query.Root->Kind == TQORSetOperation::None) {
        TSelectRun run(*query.Root->Select, context_, tables_,
                       [this](const TQORSQLUnion& derived) { return Run(derived, context_, explain_); }, explain_);
        run.Build(&query.SortKeys);
        if (!immediate && run.CanStream()) {
            std::string header;
            StreamToWorkTable(run, tables_, context_, result, header);
            result.Explain = header + "\n" + explain_;
            if (!query.Into.TableName.empty()) {
                CopyInto(result, query.Into);
                result.ReadOnly = false;
            }
            return result;
        }
        rows = run.Collect();
    } else {
        rows = Run(query);
    }
    explain_.insert(0, "work table filled from rows held in memory\n");
    // String columns are as wide as their widest value: a computed column's reported size is
    // only an estimate.
    TQORFieldDefs fields;
    for (std::size_t i = 0; i < rows.Columns.size(); ++i) {
        const TQORFieldDef& column = rows.Columns[i];
        const TQORFieldDataType type = column.FieldType != fdtNone ? column.FieldType : QORTypeFromValues(rows.Rows, i);
        std::int32_t size = column.Size;
        if (QORIsStringFieldType(type))
            for (const TQORRow& row : rows.Rows)
                size = std::max(size, row[i].StringLength() + 1);
        const TQORFieldDef def = QORResultFieldDef(column.Name, type, size);
        fields.AddField(def.Name, def.FieldType, def.Size);
    }
    result.Cursor = immediate ? tables_.CreateIntoTable(into.DatabaseName, into.TableName, into.InMemory, fields)
                              : tables_.CreateWorkTable(fields, TQORIndexDefs());
    for (const TQORRow& row : rows.Rows) {
        context_.CountRow();
        QORAppendRow(*result.Cursor, row);
    }
    result.Cursor->First();
    result.DisplayNames = std::move(rows.DisplayNames);
    result.Explain = explain_;
    if (!into.TableName.empty()) {
        if (!immediate) CopyInto(result, into);
        result.ReadOnly = false;
    }
    return result;
}

void TQORQueryExecutor::CopyInto(TQORQueryResult& result, const TQORIntoTarget& into) {
    TQORCursor& source = *result.Cursor;
    std::unique_ptr<TQORCursor> target =
        tables_.CreateIntoTable(into.DatabaseName, into.TableName, into.InMemory, source.FieldDefs);
    try {
        source.First();
        while (source.GetRecord(grmNext) == grrFound) {
            context_.CountRow();
            target->InitRecordBuffer(target->RecordBuffer.get(), false);
            for (std::int32_t i = 0; i < source.FieldDefs.Count(); ++i)
                QORWriteRowValue(*target, i, QORReadRowValue(source, i));
            if (target->Post(true) != 0) throw EQORException(10403, std::string("the record was not stored"));
        }
    } catch (const EQORException& error) {
        if (error.Code() == 10403 || error.Code() == 20357) throw;
        throw EQORException(10403, std::string(error.what()));
    }
    source.First();
}
