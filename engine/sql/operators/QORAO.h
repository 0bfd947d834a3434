#pragma once
// The base of the relational operators that execute a query. An operator delivers rows on demand
// (Open, then Next until it returns false); the values of the current row are in Row(). Its
// columns carry the table qualifier they are reached by, so that expressions bound to the
// operator (it is their row source) resolve "table.field" and "field" alike.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/QORFieldDef.h"
#include "engine/core/QORVariant.h"
#include "engine/sql/expr/QORExprNode.h"
#include "engine/sql/expr/QORExprRowSource.h"
#include "engine/sql/expr/QORSubquery.h"
#include "engine/sql/operators/QORQueryTableLocks.h"

using TQORRow = std::vector<TQORVariant>;
class TQORQueryTables;

// What every operator of one execution shares: the caller's stop request, checked once per row,
// and the count of rows read so far, reported to the progress callback now and then.
struct TQORExecContext {
    const std::atomic<bool>* Cancel = nullptr;
    // Runs the subqueries of the query's expressions.
    TQORSubqueryRunner* Runner = nullptr;
    // For a subquery: the enclosing query's current row, whose columns the operators offer after
    // their own (column numbers from kOuterColumn on).
    const TQORExprRowSource* Outer = nullptr;
    TQORLockRetry LockRetry;
    // Where rows that outgrow memory go (nullptr: they stay in memory), and how many rows and
    // bytes of them an operator keeps in memory before it moves them there.
    TQORQueryTables* Tables = nullptr;
    std::int64_t MemoryRowLimit = 100000;
    std::int64_t MemoryByteLimit = INT64_MAX;
    std::function<void(std::int64_t rowsRead)> Progress;
    std::int64_t RowsRead = 0;
    // Only the plan is wanted: the operators are built and explained, no row is read.
    bool PlanOnly = false;

    // Raises 20357 "Query execution cancelled" when the caller asked to stop.
    void CheckCancel() const;
    // Counts a row read, after CheckCancel.
    void CountRow();
};

struct TQORAOColumn {
    std::string TableName; // the qualifier the column is reached by (alias or table name)
    TQORFieldDef Def;
};

class TQORAO : public TQORExprRowSource {
public:
    // Column numbers from here on are the enclosing query's columns (minus this base).
    static constexpr int kOuterColumn = 1 << 20;

    explicit TQORAO(TQORExecContext& context) : context_(context) {}
    ~TQORAO() override = default;

    virtual void Open() = 0;
    // Moves to the next row that satisfies the operator's conditions; false at the end.
    bool Next();
    const TQORRow& Row() const { return row_; }
    const std::vector<TQORAOColumn>& Columns() const { return columns_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }

    // Conjuncts of a WHERE, ON or HAVING condition evaluated on this operator's rows; the nodes
    // stay owned by their expression and are bound to this operator here.
    void AddCondition(TQORExprNode& conjunct);
    bool HasConditions() const { return !conditions_.empty(); }

    // One line per operator, indented by depth, for the explain text.
    virtual void Explain(std::string& out, int depth) const = 0;

    // TQORExprRowSource.
    int FindColumn(std::string_view tableName, std::string_view fieldName, bool& ambiguous) const override;
    const TQORFieldDef& ColumnDef(int column) const override;
    void GetColumnValue(int column, TQORVariant& value) const override;
    bool IsGrouping() const override { return false; }
    TQORSubqueryRunner* SubqueryRunner() const override { return context_.Runner; }
    bool HasQualifier(std::string_view tableName) const override;

protected:
    // Fills row_ with the next candidate row; false at the end.
    virtual bool Fetch() = 0;
    void AddColumn(std::string tableName, const TQORFieldDef& def);
    static void Indent(std::string& out, int depth) { out.append(std::size_t(depth) * 2, ' '); }
    void ExplainConditions(std::string& out) const;

    TQORExecContext& context_;
    std::vector<TQORAOColumn> columns_;
    TQORRow row_;

private:
    std::vector<TQORExprNode*> conditions_;
};

// A condition's value as a truth: NULL and FALSE are not true.
bool QORIsTrue(TQORExprNode& node);
