#pragma once
// The seam between a subquery node and query execution. Query execution builds the subquery's
// SELECT from its text, runs it under the owning query (with the outer row visible to a
// correlated one) and answers questions about the result through TQORSubqueryResult.
#include <cstdint>
#include <memory>

#include "engine/core/QORDataTypes.h"
#include "engine/core/QORVariant.h"
#include "engine/sql/expr/QORExprKind.h"

class TQORExprRowSource;

class TQORSubqueryResult {
public:
    virtual ~TQORSubqueryResult() = default;
    virtual int FieldCount() const = 0;
    virtual std::int64_t RowCount() const = 0;
    // Sets value to the given column of the given row (both 0-based).
    virtual void GetValue(std::int64_t row, int column, TQORVariant& value) = 0;
    // Whether some row satisfies "first column <kind> value" under the non-strict NULL rule
    // (NULL equals NULL and sorts below every value), case-sensitively. kind is a comparison kind.
    virtual bool FindRow(TQORExprKind kind, const TQORVariant& value) = 0;
};

class TQORSubquery;

// Runs subqueries for the query that evaluates them: the operators of query execution hand it
// out as the row source's runner, so a subquery bound to an operator can run under that query.
class TQORSubqueryRunner {
public:
    virtual ~TQORSubqueryRunner() = default;
    // Runs subquery with outer as the source of the columns it reads from the enclosing query.
    virtual std::unique_ptr<TQORSubqueryResult> Run(const TQORSubquery& subquery, const TQORExprRowSource& outer) = 0;
    // Whether every column that subquery reads from outside is provided by source.
    virtual bool CanEvaluateAt(const TQORSubquery& subquery, const TQORExprRowSource& source) = 0;
};

class TQORSubquery {
public:
    virtual ~TQORSubquery() = default;
    // A correlated subquery reads the outer row and must run again for every evaluation.
    virtual bool IsCorrelated() const = 0;
    // The field data type and size of the first result column, known from the SELECT itself.
    virtual TQORFieldDataType ResultDataType() const = 0;
    virtual std::int32_t ResultDataSize() const = 0;
    // Whether every column the subquery reads from outside is provided by source.
    virtual bool CanEvaluateAt(const TQORExprRowSource& source) const = 0;
    // Builds and runs the subquery; the result stays valid until the next Execute or until the
    // subquery is destroyed.
    virtual TQORSubqueryResult& Execute() = 0;
    // The row source that the enclosing expression is bound to: the outer row of a correlated
    // subquery, and the runner it executes with.
    virtual void BindOuter(const TQORExprRowSource& source) {}
};
