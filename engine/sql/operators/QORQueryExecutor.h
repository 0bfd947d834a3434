#pragma once
// Runs a parsed query (a TQORSQLUnion: SELECTs under set operations) and hands back its result
// as a read-only work table, with the display names of its columns and a text that explains how
// it was executed. Base tables and work tables come from the caller (TQORQueryTables).
//
// Execution builds a tree of operators per SELECT (tables, joins, grouping, the select list),
// places each WHERE conjunct on the deepest operator that can evaluate it, turns equalities
// between the two sides of a join into merge keys, and finishes the rows of each SELECT with
// DISTINCT, ORDER BY and TOP before the set operations combine them. Whatever an operator must
// keep (a join's right side, rows to group or sort, a derived table) stays in memory only up to
// the execution's limits and goes on in work tables beyond them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORCursor.h"
#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORQueryTables.h"
#include "engine/sql/operators/QORRowSet.h"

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

// Also the runner of the query's subqueries: each runs with the enclosing query's current row
// visible to its expressions, once when uncorrelated, else for every row that needs it.
class TQORQueryExecutor : public TQORSubqueryRunner {
public:
    // Operators keep rows in memory up to a tenth of the memory available now (and up to the
    // memory row limit); beyond that they move them to work tables.
    explicit TQORQueryExecutor(TQORQueryTables& tables);

    // A flag the caller may set from another thread to stop a running query (20357).
    void SetCancelFlag(const std::atomic<bool>* cancel) { context_.Cancel = cancel; }
    // How many rows an operator (a join's side, grouping, sorting, DISTINCT, a set operation, a
    // derived table or subquery) keeps in memory before it moves them to work tables.
    void SetMemoryRowLimit(std::int64_t rows) { context_.MemoryRowLimit = rows; }
    // How often and how long to wait for the tables' read locks.
    void SetLockRetry(const TQORLockRetry& retry) { context_.LockRetry = retry; }
    // A live result only where it delivers the rows in the order a work table of the query would:
    // an ORDER BY that an index with further columns would answer (ordering ties by them) gives a
    // work table instead. For callers that only read the result and promise the same output.
    void SetLiveOnlyInWorkTableOrder(bool only) { liveOnlyInWorkTableOrder_ = only; }
    // Called every few thousand rows read with the count so far.
    void SetProgress(std::function<void(std::int64_t rowsRead)> progress) {
        context_.Progress = std::move(progress);
    }

    // With requestLive, a query of one base table without joins, grouping, computed columns,
    // TOP, INTO or subqueries gives a live result: the table's own cursor with WHERE as its SQL
    // filter, ORDER BY and DISTINCT through an index (an existing one that matches, else a
    // temporary one), and the select list as its projection. Edits through it change the table.
    // The filter is the query's WHERE expression: the parsed query must outlive the cursor.
    TQORQueryResult Execute(const TQORSQLUnion& query, bool requestLive = false);
    // The live result of a SELECT over one base table whose WHERE has no subquery (what UPDATE
    // and DELETE find their records with); 30039 for any other.
    TQORQueryResult ExecuteTableSelect(const TQORSQLSelect& select);
    // How Execute would run the query, without running it: the same text as the result's
    // Explain. The operators are built (so a query that cannot run raises as it would), but no
    // row is read and nothing is made: no work table, temporary index or INTO table.
    std::string Explain(const TQORSQLUnion& query, bool requestLive = false);
    // The rows of a query without a result table (what a subquery needs); the executor must
    // outlive them.
    TQORRowSet Run(const TQORSQLUnion& query) { return Run(query, context_, explain_); }

    // TQORSubqueryRunner.
    std::unique_ptr<TQORSubqueryResult> Run(const TQORSubquery& subquery,
                                            const TQORExprRowSource& outer) override;
    bool CanEvaluateAt(const TQORSubquery& subquery, const TQORExprRowSource& source) override;

private:
    TQORQueryResult Perform(const TQORSQLUnion& query, bool requestLive);
    // The live result of a single-table query; without a cursor when liveOnlyInWorkTableOrder_
    // turns it down.
    TQORQueryResult ExecuteLive(const TQORSQLSelect& select, const std::vector<TQORSortKey>& order);
    // Copies the result rows into the INTO table (10403 when a row cannot be copied).
    void CopyInto(TQORQueryResult& result, const TQORIntoTarget& into);
    TQORRowSet Run(const TQORSQLUnion& query, TQORExecContext& context, std::string& explain);
    TQORRowSet RunNode(const TQORQueryExprNode& node, const std::vector<TQORSortKey>* order,
                       TQORExecContext& context, std::string& explain);

    TQORQueryTables& tables_;
    TQORExecContext context_;
    std::string explain_;
    bool liveOnlyInWorkTableOrder_ = false;
};
