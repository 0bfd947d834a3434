#pragma once
// What the parsers of one statement share while they call each other (the statement parser for
// clauses, the expression parser for conditions and values, the statement parser again for a
// subquery): the count of nested rules, so that deeply nested parentheses, subqueries, derived
// tables and set operations end with 30507 instead of exhausting the stack.
#include <unordered_set>

#include "engine/core/QORException.h"
#include "engine/sql/lexer/QORToken.h"

struct TQORParseContext {
    static constexpr int kMaxNesting = 256;
    int Nesting = 0;
    // The parameter tokens whose value the statement used as a name (of a table, column, alias),
    // so that the printed text writes them as names, not as literals.
    std::unordered_set<const TQORToken*> NameParameters;
};

// Holds one level of nesting for as long as it lives; 30507 beyond kMaxNesting, at the token.
class TQORParseNesting {
public:
    TQORParseNesting(TQORParseContext& context, const TQORToken& at) : context_(context) {
        if (context_.Nesting >= TQORParseContext::kMaxNesting)
            throw EQORException(30507, TQORParseContext::kMaxNesting, at.Line, at.Column);
        ++context_.Nesting;
    }
    ~TQORParseNesting() { --context_.Nesting; }
    TQORParseNesting(const TQORParseNesting&) = delete;
    TQORParseNesting& operator=(const TQORParseNesting&) = delete;

private:
    TQORParseContext& context_;
};
