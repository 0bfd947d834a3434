#pragma once
// A subquery as the expression parser leaves it: where its SELECT starts in the lexer the
// expression was parsed from (command and token index), so that the statement layer, which keeps
// that lexer, can build and run it from its text. Until that layer builds subqueries, running one
// raises 30040 "Not implemented yet".
#include "engine/sql/expr/QORSubquery.h"

class TQORPendingSubquery : public TQORSubquery {
public:
    TQORPendingSubquery(int commandIndex, int tokenIndex)
        : commandIndex_(commandIndex), tokenIndex_(tokenIndex) {}

    int CommandIndex() const { return commandIndex_; }
    int TokenIndex() const { return tokenIndex_; }

    // Nothing is known about the SELECT before it is built.
    bool IsCorrelated() const override { return false; }
    TQORFieldDataType ResultDataType() const override { return fdtNone; }
    std::int32_t ResultDataSize() const override { return 0; }
    bool CanEvaluateAt(const TQORExprRowSource&) const override { return false; }
    TQORSubqueryResult& Execute() override;

private:
    int commandIndex_;
    int tokenIndex_;
};
