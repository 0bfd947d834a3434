#pragma once
// "+" (an n-ary sum; a subtracted term is a negation child), unary "-", "*" and "/" over the
// value arithmetic of TQORVariant (common type, NULL rules, overflow and division errors).
#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeArithmetic : public TQORExprNode {
public:
    TQORExprNodeArithmetic(TQORExprKind kind, Ptr child1, Ptr child2 = {}, Ptr child3 = {})
        : TQORExprNode(kind, 1, 0, std::move(child1), std::move(child2), std::move(child3)) {}

    // A failing operation leaves a NULL result, never a half-computed one.
    const TQORVariant& GetValue() override;

private:
    void Compute();
};
