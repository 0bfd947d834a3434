/*
 * Turns one parsed SELECT into an operator tree and runs it. Build makes the FROM tree (tables,
 * derived tables, joins), with WHERE conjuncts pushed down by Place, then adds grouping or a plain
 * projection. It fixes items_, whose first visible_ entries are the select list and whose further
 * ones are ORDER BY columns outside it. After Build, Stream sends rows straight to a sink when
 * CanStream holds. Collect instead gathers them into row stores to sort, drop repeats, apply TOP
 * and cut hidden columns. Both read under read locks on the base tables opened while building.
 */
#include "engine/sql/operators/QORSelectRun.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/operators/QORAOGroupBy.h"
#include "engine/sql/operators/QORAOJoin.h"
#include "engine/sql/operators/QORAORows.h"
#include "engine/sql/operators/QORAOTable.h"
#include "engine/sql/operators/QORQueryTableLocks.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "platform/os/QORCaseMapping.h"

namespace {

// The result column of an expression. A subquery's type is known only from its rows: such a
// column keeps fdtNone until the values tell (TypeFromValues).
TQORFieldDef TypedFieldDef(const std::string& name, const TQORExpression& expression) {
    try {
        // Only error 30283 becomes an untyped column, which CanStream then refuses; every other
        // error propagates.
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
        // Example: columns A, a, A_1 become A, a_1, A_1_1. a_1 is free when a comes, but then A_1
        // clashes with a_1.
        if (isTaken(column.Name)) {
            int suffix = 1;
            while (isTaken(column.Name + "_" + std::to_string(suffix)))
                ++suffix;
            column.Name += "_" + std::to_string(suffix);
        }
        taken.push_back(column.Name);
    }
}

int FindColumnOrThrow(const TQORExprRowSource& source, const std::string& tableName,
                      const std::string& fieldName) {
    bool ambiguous = false;
    // ambiguous is not examined; only a missing column raises 10305.
    const int column = source.FindColumn(tableName, fieldName, ambiguous);
    if (column < 0) throw EQORException(10305, tableName.empty() ? fieldName : tableName + "." + fieldName);
    return column;
}

} // namespace

std::unique_ptr<TQORAO> TQORSelectRun::BuildPrimary(const TQORTableReference& reference) {
    if (reference.Derived) {
        // runQuery_ runs the derived table to the end; its finished rows feed a row-source
        // operator under the alias.
        TQORRowSet rows = runQuery_(*reference.Derived);
        return std::make_unique<TQORAORows>(context_, rows.Columns, reference.Alias, std::move(rows.Rows));
    }
    // A parenthesized reference with its own joins becomes a whole subtree.
    if (reference.Nested) return BuildReference(*reference.Nested);
    std::unique_ptr<TQORCursor> cursor;
    try {
        cursor = tables_.OpenTable(reference.DatabaseName, reference.TableName, reference.InMemory);
    } catch (const EQORException& error) {
        // Any open failure is reported as 10303 with the table, the InMemory flag and the first
        // message.
        throw EQORException(10303, reference.TableName, int(reference.InMemory), std::string(error.what()));
    }
    auto table = std::make_unique<TQORAOTable>(context_, std::move(cursor), reference.Qualifier());
    // Only base-table cursors are recorded; these are the tables Stream and Collect lock.
    opened_.push_back(&table->Cursor());
    return table;
}

std::unique_ptr<TQORAO> TQORSelectRun::BuildReference(const TQORTableReference& reference) {
    std::unique_ptr<TQORAO> result = BuildPrimary(reference);
    // Joins fold to the left: A JOIN B JOIN C becomes (A join B) join C. Each step takes its kind
    // and conditions from the reference whose Joined is the new right side.
    for (const TQORTableReference* described = &reference; described->Joined;
         described = described->Joined.get())
        result = Join(*described, std::move(result), BuildPrimary(*described->Joined));
    return result;
}

std::unique_ptr<TQORAO> TQORSelectRun::Join(const TQORTableReference& described, std::unique_ptr<TQORAO> left,
                                            std::unique_ptr<TQORAO> right) {
    TQORAOJoinKind kind = TQORAOJoinKind::Inner;
    switch (described.JoinKind) {
    case TQORJoinKind::Left:
        kind = TQORAOJoinKind::Left;
        break;
    case TQORJoinKind::Right:
        kind = TQORAOJoinKind::Right;
        break;
    case TQORJoinKind::Full:
        kind = TQORAOJoinKind::Full;
        break;
    default:
        kind = described.Cross ? TQORAOJoinKind::Cross : TQORAOJoinKind::Inner;
        break;
    }
    auto join = std::make_unique<TQORAOJoin>(context_, kind, std::move(left), std::move(right));
    // USING and NATURAL: key pairs of equal names.
    std::vector<std::string> names = described.Using;
    // NATURAL adds every right column whose name the left side also has, after any USING names.
    if (described.Natural)
        for (const TQORAOColumn& column : join->Right().Columns()) {
            bool ambiguous = false;
            if (join->Left().FindColumn("", column.Def.Name, ambiguous) >= 0)
                names.push_back(column.Def.Name);
        }
    for (const std::string& name : names)
        join->AddKeyPair(FindColumnOrThrow(join->Left(), "", name),
                         FindColumnOrThrow(join->Right(), "", name));
    // Without ON the join is keyed only by the USING or NATURAL pairs, if any.
    if (!described.On) return join;
    const bool outer =
        kind == TQORAOJoinKind::Left || kind == TQORAOJoinKind::Right || kind == TQORAOJoinKind::Full;
    // For inner and cross joins an ON conjunct may be pushed anywhere inside the join, as a WHERE
    // conjunct is. For outer joins it stays on this join as a key pair or an ON condition.
    for (TQORExprNode* conjunct : described.On.Tree->Conjuncts()) {
        if (!outer) {
            // Raises 20270 when the conjunct cannot be evaluated anywhere within this join.
            if (!Place(*join, *conjunct)) throw EQORException(20270);
        } else if (!TryKeyPair(*join, *conjunct)) {
            if (!conjunct->CanEvaluateAt(*join)) throw EQORException(20270);
            join->AddOnCondition(*conjunct);
        }
    }
    return join;
}

bool TQORSelectRun::TryKeyPair(TQORAOJoin& join, TQORExprNode& conjunct) {
    if (!conjunct.IsJoinCondition(join.Left(), join.Right())) return false;
    // These casts rely on IsJoinCondition having accepted the conjunct for these two sides.
    const auto& a = static_cast<const TQORExprNodeField&>(conjunct.Child(0));
    const auto& b = static_cast<const TQORExprNodeField&>(conjunct.Child(1));
    bool ambiguous = false;
    // Whichever field is found on the left side becomes the left key, so b.x = a.y pairs like a.y
    // = b.x.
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
bool TQORSelectRun::Place(TQORAO& op, TQORExprNode& conjunct) {
    if (auto* join = dynamic_cast<TQORAOJoin*>(&op)) {
        const TQORAOJoinKind kind = join->Kind();
        const bool inner = kind == TQORAOJoinKind::Cross || kind == TQORAOJoinKind::Inner;
        // Inner and cross joins push into either side, a left join only into its left, a right
        // join only into its right, and a full join into neither.
        if ((inner || kind == TQORAOJoinKind::Left) && conjunct.CanEvaluateAt(join->Left()))
            return Place(join->Left(), conjunct);
        if ((inner || kind == TQORAOJoinKind::Right) && conjunct.CanEvaluateAt(join->Right()))
            return Place(join->Right(), conjunct);
        // A conjunct spanning both sides of an inner join becomes a key pair when TryKeyPair
        // accepts it; otherwise it falls through to a condition on the join itself.
        if (inner && TryKeyPair(*join, conjunct)) return true;
    }
    // false makes the caller raise its own error (20270 or 30144) when op cannot evaluate the
    // conjunct.
    if (!conjunct.CanEvaluateAt(op)) return false;
    op.AddCondition(conjunct);
    return true;
}

std::unique_ptr<TQORAO> TQORSelectRun::BuildFrom() {
    std::unique_ptr<TQORAO> result;
    for (const TQORTableReference& reference : select_.TableReferences) {
        std::unique_ptr<TQORAO> next = BuildReference(reference);
        // Comma-separated references are cross-joined left to right. Place can later turn WHERE
        // equalities across them into key pairs.
        result = result ? std::make_unique<TQORAOJoin>(context_, TQORAOJoinKind::Cross, std::move(result),
                                                       std::move(next))
                        : std::move(next);
    }
    if (!result) throw EQORException(10337, 0);
    // WHERE is placed only once the whole FROM tree exists, so a conjunct can reach any table in
    // it.
    if (select_.Where)
        for (TQORExprNode* conjunct : select_.Where.Tree->Conjuncts())
            if (!Place(*result, *conjunct)) throw EQORException(30144);
    return result;
}

bool TQORSelectRun::GroupsByAlias(const TQORSelectListItem& item) const {
    // Matches by address, not by name, against the select-list items recorded in groupedAliases_.
    return std::find(groupedAliases_.begin(), groupedAliases_.end(), &item) != groupedAliases_.end();
}

std::unique_ptr<TQORAO> TQORSelectRun::ComputeGroupedExpressions(std::unique_ptr<TQORAO> from) {
    for (const TQORColumnName& name : select_.GroupBy) {
        bool ambiguous = false;
        // A qualified GROUP BY name, or one the input already has, is left to Build's plain
        // lookup. Only bare unknown names may be select-list aliases.
        if (!name.TableName.empty() || from->FindColumn("", name.FieldName, ambiguous) >= 0) continue;
        // The alias must belong to a non-aggregate expression not already taken, so a repeated
        // GROUP BY name adds its expression once.
        for (const TQORSelectListItem& item : select_.SelectList)
            if (item.IsExpression && item.Expression && !item.Expression.Tree->HasAggregates() &&
                TQORCaseMapping::SameText(item.Alias, name.FieldName) && !GroupsByAlias(item)) {
                groupedAliases_.push_back(&item);
                break;
            }
    }
    if (groupedAliases_.empty()) return from;
    std::vector<TQOROutputItem> items;
    for (int column = 0; column < from->ColumnCount(); ++column) {
        const TQORAOColumn& input = from->Columns()[std::size_t(column)];
        // Every input column passes through at its own position, so column numbers stay valid;
        // alias expressions are appended after them.
        items.push_back({input.TableName, input.Def, column, nullptr});
    }
    for (const TQORSelectListItem* item : groupedAliases_) {
        TQORExpression& expression = *item->Expression.Tree;
        // Bound to the FROM operator, before grouping, so the value is computed for each input
        // row.
        expression.BindToOperator(*from);
        items.push_back({"", TypedFieldDef(item->Alias, expression), -1, expression.Root()});
    }
    return std::make_unique<TQORAOTableExpr>(context_, std::move(from), std::move(items));
}

bool TQORSelectRun::NeedsGrouping() const {
    // Grouping is needed for GROUP BY, for a HAVING with aggregates, or for an aggregate select
    // item. A HAVING without aggregates and without GROUP BY takes the plain path, where Build
    // raises 20244.
    if (!select_.GroupBy.empty()) return true;
    if (select_.Having && select_.Having.Tree->HasAggregates()) return true;
    // When SelectAll is set the select-list items are not checked for aggregates.
    if (select_.SelectAll) return false;
    return std::any_of(
        select_.SelectList.begin(), select_.SelectList.end(), [](const TQORSelectListItem& item) {
            return item.IsExpression && item.Expression && item.Expression.Tree->HasAggregates();
        });
}

std::vector<TQOROutputItem> TQORSelectRun::SelectItems(const TQORAO& input, const TQORExprRowSource& source) {
    std::vector<TQOROutputItem> items;
    auto passThrough = [&](int column) {
        const TQORAOColumn& inputColumn = input.Columns()[std::size_t(column)];
        items.push_back({inputColumn.TableName, inputColumn.Def, column, nullptr});
    };
    // SelectAll passes every input column; any list items follow them.
    if (select_.SelectAll)
        for (int column = 0; column < input.ColumnCount(); ++column)
            passThrough(column);
    for (const TQORSelectListItem& item : select_.SelectList) {
        if (item.AllColumns) {
            const std::size_t before = items.size();
            for (int column = 0; column < input.ColumnCount(); ++column)
                if (TQORCaseMapping::SameText(input.Columns()[std::size_t(column)].TableName, item.TableName))
                    passThrough(column);
            // A t.* that matches no column raises 10305 with the text t.*.
            if (items.size() == before) throw EQORException(10305, item.TableName + ".*");
            continue;
        }
        // Plain columns, and expressions already computed under their alias for GROUP BY, pass
        // through. A given alias renames the output.
        if (!item.IsExpression || GroupsByAlias(item)) {
            passThrough(item.IsExpression ? FindColumnOrThrow(input, "", item.Alias)
                                          : FindColumnOrThrow(input, item.TableName, item.FieldName));
            if (!item.Alias.empty()) items.back().Def.Name = item.Alias;
            continue;
        }
        TQORExpression& expression = *item.Expression.Tree;
        expression.BindToOperator(source);
        // Unnamed expressions are numbered Expr1, Expr2 and so on through expressionCount_, which
        // is shared by every call on this run.
        const std::string name =
            item.Alias.empty() ? "Expr" + std::to_string(++expressionCount_) : item.Alias;
        items.push_back({"", TypedFieldDef(name, expression), -1, expression.Root()});
    }
    return items;
}

void TQORSelectRun::CheckGrouped(const std::vector<TQOROutputItem>& items, const TQORAO& input,
                                 const std::vector<int>& groupColumns) const {
    std::string groupFields;
    for (int column : groupColumns)
        groupFields += input.Columns()[std::size_t(column)].Def.Name + ";";
    for (const TQOROutputItem& item : items) {
        if (item.Expression) {
            // An expression without aggregates must use only grouped fields; an expression with
            // aggregates passes as it is.
            if (!item.Expression->HasAggregates() && !item.Expression->UsesOnlyFields(groupFields))
                throw EQORException(20269, item.Def.Name, item.Def.Name);
            continue;
        }
        // A pass-through column must itself be a group column; otherwise 10342 names it.
        if (std::find(groupColumns.begin(), groupColumns.end(), item.InputColumn) == groupColumns.end()) {
            const TQORAOColumn& column = input.Columns()[std::size_t(item.InputColumn)];
            throw EQORException(10342, column.TableName, column.Def.Name, item.InputColumn, column.Def.Name);
        }
    }
}

std::vector<TQORSortColumn> TQORSelectRun::ResolveOrder(const std::vector<TQORSortKey>& keys,
                                                        std::vector<TQOROutputItem>& items,
                                                        const TQORExprRowSource& source) const {
    const int visible = static_cast<int>(items.size());
    std::vector<TQORSortColumn> order;
    for (const TQORSortKey& key : keys) {
        int column = -1;
        if (key.ColumnNumber > 0) {
            // Numbers count only the visible items: ORDER BY 3 over two items raises 20243.
            if (key.ColumnNumber > visible) throw EQORException(20243, key.ColumnNumber);
            column = key.ColumnNumber - 1;
        }
        // A name first matches an output column by its output name, and by table when one is
        // given.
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
            // Failing that, the input column is appended as a hidden item past visible_, which
            // Collect later cuts off.
            items.push_back({key.TableName, source.ColumnDef(input), input, nullptr});
            column = static_cast<int>(items.size()) - 1;
        }
        order.push_back({column, key.Descending});
    }
    return order;
}

void TQORSelectRun::Build(const std::vector<TQORSortKey>* orderKeys) {
    std::unique_ptr<TQORAO> from = BuildFrom();
    if (NeedsGrouping()) {
        from = ComputeGroupedExpressions(std::move(from));
        std::vector<int> groupColumns;
        for (std::size_t i = 0; i < select_.GroupBy.size(); ++i) {
            const TQORColumnName& name = select_.GroupBy[i];
            bool ambiguous = false;
            const int column = from->FindColumn(name.TableName, name.FieldName, ambiguous);
            if (column < 0) throw EQORException(20245, name.TableName, name.FieldName, int(i), 0);
            groupColumns.push_back(column);
        }
        const TQORAO& input = *from;
        // input still refers to the FROM tree after the group operator takes ownership of it.
        auto group = std::make_unique<TQORAOGroupBy>(context_, std::move(from), groupColumns);
        items_ = SelectItems(input, group->InputView());
        CheckGrouped(items_, input, groupColumns);
        // visible_ is fixed before ResolveOrder can append hidden items.
        visible_ = items_.size();
        if (orderKeys) order_ = ResolveOrder(*orderKeys, items_, group->InputView());
        if (select_.Having)
            for (TQORExprNode* conjunct : select_.Having.Tree->Conjuncts()) {
                // A HAVING conjunct must be evaluable on the group's input view; otherwise 20244.
                if (!conjunct->CanEvaluateAt(group->InputView())) throw EQORException(20244);
                group->AddHaving(*conjunct);
            }
        // SetItems comes after ResolveOrder, so the group also produces the hidden ORDER BY items.
        group->SetItems(items_);
        top_ = std::move(group);
    } else {
        if (select_.Having) throw EQORException(20244);
        items_ = SelectItems(*from, *from);
        visible_ = items_.size();
        if (orderKeys) order_ = ResolveOrder(*orderKeys, items_, *from);
        // The plain path projects items_ straight from the FROM tree, the same tree the
        // expressions were bound to.
        top_ = std::make_unique<TQORAOTableExpr>(context_, std::move(from), items_);
    }
    top_->Explain(explain_, 1);
}

std::vector<TQORFieldDef> TQORSelectRun::ResultColumns() const {
    std::vector<TQORFieldDef> columns;
    for (std::size_t i = 0; i < visible_; ++i)
        columns.push_back(items_[i].Def);
    // Only the result columns are made unique; DisplayNames keeps the names as written.
    MakeNamesUnique(columns);
    return columns;
}

std::vector<std::string> TQORSelectRun::DisplayNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < visible_; ++i)
        names.push_back(items_[i].Def.Name);
    return names;
}

bool TQORSelectRun::CanStream() const {
    const bool typed = std::all_of(items_.begin(), items_.end(),
                                   [](const TQOROutputItem& item) { return item.Def.FieldType != fdtNone; });
    // Streaming requires every item typed, no DISTINCT, no hidden items, and an empty order_
    // whenever TOP is set.
    return typed && !select_.Distinct && (select_.Top < 0 || order_.empty()) && items_.size() == visible_;
}

void TQORSelectRun::Stream(const std::function<void(const TQORRow&)>& sink) {
    TQORRowWindow window(select_.TopSecond, select_.Top);
    // The locks cover the whole read. If reading or the sink throws, the destructor releases them
    // without reporting unlock errors.
    TQORQueryTableLocks locks(opened_, context_.LockRetry);
    top_->Open();
    // take starts as Skip so the loop is entered; once the window says Stop, no further row is
    // read.
    for (TQORTake take = TQORTake::Skip; take != TQORTake::Stop && top_->Next();) {
        take = window.Next();
        if (take == TQORTake::Add) sink(top_->Row());
    }
    // Unlock failures surface as 20226 here and as 20227 in Collect.
    locks.Release(20226);
}

std::vector<TQORSortColumn> TQORSelectRun::DistinctOrder() const {
    std::vector<TQORSortColumn> order;
    std::vector<bool> taken(visible_, false);
    // Keys on visible columns come first in their own direction, then every remaining visible
    // column ascending, so equal rows become adjacent. Keys on hidden columns are left out. With
    // three visible columns and order_ {2 desc, 4}, the result is {2 desc, 0, 1}.
    for (const TQORSortColumn& key : order_)
        if (std::size_t(key.Column) < visible_ && !taken[std::size_t(key.Column)]) {
            order.push_back(key);
            taken[std::size_t(key.Column)] = true;
        }
    for (std::size_t column = 0; column < visible_; ++column)
        if (!taken[column]) order.push_back({static_cast<int>(column), false});
    return order;
}

TQORRowSet TQORSelectRun::Collect() {
    TQORRowSet result;
    result.Columns = ResultColumns();
    result.DisplayNames = DisplayNames();
    std::vector<TQORFieldDef> itemDefs;
    for (const TQOROutputItem& item : items_)
        itemDefs.push_back(item.Def);
    const bool distinct = select_.Distinct;
    const bool hidden = items_.size() > visible_; // ORDER BY on columns outside the select list
    auto rows = std::make_unique<TQORRowStore>(context_, itemDefs, distinct ? DistinctOrder() : order_);
    // PlanOnly skips reading, but the empty store is still finished, so its reads are valid.
    if (!context_.PlanOnly) {
        // Without DISTINCT and ORDER BY, TOP stops reading once it has its rows.
        std::int64_t limit = -1;
        if (!distinct && order_.empty() && select_.Top >= 0)
            limit = std::max<std::int64_t>(select_.TopSecond, 1) - 1 + select_.Top;
        TQORQueryTableLocks locks(opened_, context_.LockRetry);
        top_->Open();
        // The count is checked before Next, so no row past the limit is fetched.
        while ((limit < 0 || rows->Count() < limit) && top_->Next())
            rows->Add(top_->Row());
        locks.Release(20227);
    }
    rows->Finish();
    TQORRunStarts starts(static_cast<int>(visible_));
    // Here the first store is sorted by DistinctOrder, repeats of the visible columns are dropped,
    // and the survivors are sorted again by the full order_.
    if (distinct && hidden) {
        // Repeats go first; then the order, which needs the hidden columns.
        rows = QORCopyRows(*rows, std::make_unique<TQORRowStore>(context_, itemDefs, order_),
                           [&](TQORRow& row) { return starts.IsNew(row) ? TQORTake::Add : TQORTake::Skip; });
    }
    // With nothing to cut, drop or window, the sorted store is the result itself.
    if (!distinct && !hidden && select_.Top < 0) {
        result.Rows = std::move(rows);
        return result;
    }
    // Without hidden columns the DistinctOrder store already has repeats adjacent, so they are
    // dropped in this final copy.
    const bool dropRepeats = distinct && !hidden;
    TQORRowWindow window(select_.TopSecond, select_.Top);
    result.Rows =
        QORCopyRows(*rows, std::make_unique<TQORRowStore>(context_, result.Columns), [&](TQORRow& row) {
            // Repeats are skipped before the window counts, so TOP counts distinct rows.
            if (dropRepeats && !starts.IsNew(row)) return TQORTake::Skip;
            const TQORTake take = window.Next();
            // Cutting to visible_ drops the hidden ORDER BY columns once they have served the
            // sort.
            row.resize(visible_);
            return take;
        });
    return result;
}
