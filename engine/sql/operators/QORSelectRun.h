#pragma once
// Builds and runs the operators of one SELECT: a leaf per table reference (a base table, a derived
// table run first, a nested join), joins of them, each WHERE conjunct placed on the deepest
// operator that can evaluate it (equalities between the two sides of a join become its merge
// keys), grouping or the select list on top, and ORDER BY resolved against the select list (a key
// found only among the input's columns becomes a hidden column). The rows come out after
// DISTINCT, ORDER BY and TOP, either all kept (Collect) or handed on as they come (Stream).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORAOTableExpr.h"
#include "engine/sql/operators/QORQueryTables.h"
#include "engine/sql/operators/QORRowSet.h"

class TQORAOJoin;
class TQORSQLSelect;
class TQORSQLUnion;
struct TQORSelectListItem;
struct TQORTableReference;

class TQORSelectRun {
public:
    // Runs a nested query (a derived table) in the same execution.
    using TRunQuery = std::function<TQORRowSet(const TQORSQLUnion&)>;

    TQORSelectRun(const TQORSQLSelect& select, TQORExecContext& context, TQORQueryTables& tables,
                  TRunQuery runQuery, std::string& explain)
        : select_(select), context_(context), tables_(tables), runQuery_(std::move(runQuery)),
          explain_(explain) {}

    TQORRowSet Run(const std::vector<TQORSortKey>* order) {
        Build(order);
        return Collect();
    }

    // Builds the operators and adds their plan to the explain text; ORDER BY keys are resolved
    // against the select list.
    void Build(const std::vector<TQORSortKey>* order);
    // The rows after DISTINCT, ORDER BY and TOP; none when only the plan is wanted.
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
    // GROUP BY may name the alias of a select-list expression without aggregates: such
    // expressions are computed below the grouping, beside the input's columns, and grouped on.
    std::unique_ptr<TQORAO> ComputeGroupedExpressions(std::unique_ptr<TQORAO> from);
    bool GroupsByAlias(const TQORSelectListItem& item) const;
    // The select list as output items over source (expressions bound to it).
    std::vector<TQOROutputItem> SelectItems(const TQORAO& input, const TQORExprRowSource& source);
    void CheckGrouped(const std::vector<TQOROutputItem>& items, const TQORAO& input,
                      const std::vector<int>& groupColumns) const;
    // ORDER BY as sort columns over items; a key found only in source becomes a hidden item.
    std::vector<TQORSortColumn> ResolveOrder(const std::vector<TQORSortKey>& keys,
                                             std::vector<TQOROutputItem>& items,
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
    std::vector<const TQORSelectListItem*> groupedAliases_; // computed below the grouping
    // DISTINCT orders the rows on the visible ORDER BY columns and then every other visible
    // column, so that equal rows meet.
    std::vector<TQORSortColumn> DistinctOrder() const;
};
