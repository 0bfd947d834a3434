#pragma once
// A subquery as the parser leaves it: where its SELECT starts in the lexer it was parsed from
// (command and token index) and the parsed SELECT with its set operations. It runs through the
// runner of the row source its node is bound to (query execution's operators); a subquery bound to
// no such source raises 30040 "Not implemented yet".
#include <memory>

#include "engine/sql/expr/QORSubquery.h"

class TQORSQLUnion;

class TQORParsedSubquery : public TQORSubquery {
public:
    TQORParsedSubquery(int commandIndex, int tokenIndex, std::shared_ptr<const TQORSQLUnion> select);

    int CommandIndex() const { return commandIndex_; }
    int TokenIndex() const { return tokenIndex_; }
    const TQORSQLUnion& Select() const { return *select_; }

    // Correlated when it names a table qualifier that none of its own table references carries
    // (an unqualified outer column is only found when the query runs).
    bool IsCorrelated() const override { return correlated_; }
    TQORFieldDataType ResultDataType() const override { return fdtNone; }
    std::int32_t ResultDataSize() const override { return 0; }
    // Uncorrelated: anywhere. Correlated: where the runner finds the outer columns it reads.
    bool CanEvaluateAt(const TQORExprRowSource& source) const override;
    TQORSubqueryResult& Execute() override;
    void BindOuter(const TQORExprRowSource& source) override { outer_ = &source; }

private:
    int commandIndex_;
    int tokenIndex_;
    std::shared_ptr<const TQORSQLUnion> select_;
    bool correlated_;
    const TQORExprRowSource* outer_ = nullptr;
    std::unique_ptr<TQORSubqueryResult> result_;
};
