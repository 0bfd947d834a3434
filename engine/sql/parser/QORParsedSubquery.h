#pragma once
// A subquery as the parser leaves it: where its SELECT starts in the lexer it was parsed from
// (command and token index) and the parsed SELECT with its set operations. Building the operators
// and running them is query execution's; until then running one raises 30040 "Not implemented yet".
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
    bool CanEvaluateAt(const TQORExprRowSource&) const override { return false; }
    TQORSubqueryResult& Execute() override;

private:
    int commandIndex_;
    int tokenIndex_;
    std::shared_ptr<const TQORSQLUnion> select_;
    bool correlated_;
};
