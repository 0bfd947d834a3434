/*
 * Decides once, when built, whether the subquery is correlated, from the outer qualifiers its
 * SELECT names. Execute runs it through the runner of the row source last given to BindOuter. With
 * no source bound, or a source without a runner, Execute raises 30040. The result it returns stays
 * owned here until the next Execute replaces it.
 */
#include "engine/sql/parser/QORParsedSubquery.h"

#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprRowSource.h"
#include "engine/sql/parser/QORSQLSelect.h"

TQORParsedSubquery::TQORParsedSubquery(int commandIndex, int tokenIndex,
                                       std::shared_ptr<const TQORSQLUnion> select)
    : commandIndex_(commandIndex), tokenIndex_(tokenIndex), select_(std::move(select)),
      correlated_(!select_->OuterQualifiers().empty()) {}

bool TQORParsedSubquery::CanEvaluateAt(const TQORExprRowSource& source) const {
    // An uncorrelated subquery reads no outer columns, so any row source will do.
    if (!correlated_) return true;
    TQORSubqueryRunner* runner = source.SubqueryRunner();
    return runner && runner->CanEvaluateAt(*this, source);
}

TQORSubqueryResult& TQORParsedSubquery::Execute() {
    TQORSubqueryRunner* runner = outer_ ? outer_->SubqueryRunner() : nullptr;
    if (!runner) throw EQORException(30040);
    result_ = runner->Run(*this, *outer_);
    return *result_;
}
