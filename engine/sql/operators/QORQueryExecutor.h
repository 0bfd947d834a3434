#pragma once
// Runs a parsed query (a TQORSQLUnion: SELECTs under set operations) and hands back its result
// as a read-only work table, with the display names of its columns and a text that explains how
// it was executed. Base tables and work tables come from the caller (TQORQueryTables).
//
// Execution builds a tree of operators per SELECT (tables, joins, grouping, the select list),
// places each WHERE conjunct on the deepest operator that can evaluate it, turns equalities
// between the two sides of a join into merge keys, and finishes the rows of each SELECT with
// DISTINCT, ORDER BY and TOP before the set operations combine them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORCursor.h"
#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORQueryTables.h"

class TQORSQLUnion;
class TQORSQLSelect;
struct TQORQueryExprNode;
struct TQORSortKey;
struct TQORIntoTarget;

struct TQORQueryResult {
    // The work table holding the result rows, positioned before its first record. Its field
    // names are the result's unique column names.
    std::unique_ptr<TQORCursor> Cursor;
    bool ReadOnly = true;
    std::vector<std::string> DisplayNames;
    std::string Explain;
};

// The rows of a query expression with their column definitions and display names.
struct TQORRowSet {
    std::vector<TQORFieldDef> Columns;
    std::vector<std::string> DisplayNames;
    std::vector<TQORRow> Rows;
};

// Also the runner of the query's subqueries: each runs with the enclosing query's current row
// visible to its expressions, once when uncorrelated, else for every row that needs it.
class TQORQueryExecutor : public TQORSubqueryRunner {
public:
    explicit TQORQueryExecutor(TQORQueryTables& tables) : tables_(tables) {
        context_.Runner = this;
        context_.Tables = &tables;
    }

    // A flag the caller may set from another thread to stop a running query (20357).
    void SetCancelFlag(const std::atomic<bool>* cancel) { context_.Cancel = cancel; }
    // How many rows grouping keeps in memory before it moves them to a work table.
    void SetMemoryRowLimit(std::int64_t rows) { context_.MemoryRowLimit = rows; }
    // How often and how long to wait for the tables' read locks.
    void SetLockRetry(const TQORLockRetry& retry) { context_.LockRetry = retry; }
    // Called every few thousand rows read with the count so far.
    void SetProgress(std::function<void(std::int64_t rowsRead)> progress) { context_.Progress = std::move(progress); }

    // With requestLive, a query of one base table without joins, grouping, computed columns,
    // TOP, INTO or subqueries gives a live result: the table's own cursor with WHERE as its SQL
    // filter, ORDER BY and DISTINCT through an index (an existing one that matches, else a
    // temporary one), and the select list as its projection. Edits through it change the table.
    // The filter is the query's WHERE expression: the parsed query must outlive the cursor.
    TQORQueryResult Execute(const TQORSQLUnion& query, bool requestLive = false);
    // The live result of a SELECT over one base table whose WHERE has no subquery (what UPDATE
    // and DELETE find their records with); 30039 for any other.
    TQORQueryResult ExecuteTableSelect(const TQORSQLSelect& select);
    // The rows of a query without a work table (what a subquery needs).
    TQORRowSet Run(const TQORSQLUnion& query) { return Run(query, context_, explain_); }

    // TQORSubqueryRunner.
    std::unique_ptr<TQORSubqueryResult> Run(const TQORSubquery& subquery, const TQORExprRowSource& outer) override;
    bool CanEvaluateAt(const TQORSubquery& subquery, const TQORExprRowSource& source) override;

private:
    // The live result of a single-table query, or an empty result when the query is not one.
    TQORQueryResult ExecuteLive(const TQORSQLSelect& select, const std::vector<TQORSortKey>& order);
    // Copies the result rows into the INTO table (10403 when a row cannot be copied).
    void CopyInto(TQORQueryResult& result, const TQORIntoTarget& into);
    TQORRowSet Run(const TQORSQLUnion& query, TQORExecContext& context, std::string& explain);
    TQORRowSet RunNode(const TQORQueryExprNode& node, const std::vector<TQORSortKey>* order,
                       TQORExecContext& context, std::string& explain);
    TQORRowSet RunSetOperation(const TQORQueryExprNode& node, TQORExecContext& context, std::string& explain);

    TQORQueryTables& tables_;
    TQORExecContext context_;
    std::string explain_;
};
