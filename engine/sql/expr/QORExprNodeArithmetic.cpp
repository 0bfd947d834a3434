/*
 * Evaluates arithmetic nodes by copying the first child's value into value_ and folding the later
 * children in with TQORVariant's Add, Multiply or Divide; minus negates its one child.
 */
#include "engine/sql/expr/QORExprNodeArithmetic.h"

#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"

const TQORVariant& TQORExprNodeArithmetic::GetValue() {
    // Clearing value_ through this guard is what leaves a NULL result when Compute throws partway.
    TQORUndoGuard clear([&] { value_.Clear(); });
    Compute();
    return value_;
}

void TQORExprNodeArithmetic::Compute() {
    switch (kind_) {
    case ekPlus:
        value_.Assign(Child(0).GetValue(), true);
        for (int i = 1; i < ChildCount(); ++i)
            value_.Add(Child(i).GetValue());
        return;
    case ekMinus:
        value_.Assign(Child(0).GetValue(), true);
        value_.Negate();
        return;
    case ekMultiply:
        value_.Assign(Child(0).GetValue(), true);
        for (int i = 1; i < ChildCount(); ++i)
            value_.Multiply(Child(i).GetValue());
        return;
    case ekDivide:
        value_.Assign(Child(0).GetValue(), true);
        value_.Divide(Child(1).GetValue());
        return;
    default:
        throw EQORException(30121, KindName());
    }
}
