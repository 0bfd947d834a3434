#pragma once
// A column's CHECK (condition) as the bounds of the column's CHECK constraint: the constraint
// keeps a lowest and a highest value, so the condition must be a conjunction of comparisons of the
// column itself with values that need no record:
//   column >= v, column <= v, column = v (and the mirrored forms v <= column, ...),
//   column > v and column < v on integer columns (the bound moves by one),
//   column BETWEEN low AND high.
// Several comparisons narrow the bounds. A condition of any other shape cannot be kept and raises
// 30039 "Not implemented yet" with the condition's text; so does a strict comparison on a column
// that is not an integer. A null column passes, as the constraint lets a null value pass.
#include <string>

#include "engine/core/QORDataTypes.h"
#include "engine/core/QORVariant.h"
#include "engine/sql/parser/QORSQLCommand.h"

struct TQORCheckBounds {
    TQORVariant MinValue; // null: no lower bound
    TQORVariant MaxValue; // null: no upper bound

    // Narrows the bounds by the condition on the column (named column, of base type baseType).
    void AddCondition(const TQORParsedExpression& condition, const std::string& column,
                      TQORBaseDataType baseType);
    // Narrows a bound: the higher of two lower bounds, the lower of two upper bounds.
    static void NarrowMin(TQORVariant& bound, const TQORVariant& value);
    static void NarrowMax(TQORVariant& bound, const TQORVariant& value);
};
