#pragma once
// A literal or a bound parameter value: the node's value is the constant itself.
#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeConst : public TQORExprNode {
public:
    explicit TQORExprNodeConst(const TQORVariant& value) : TQORExprNode(ekNone) { value_ = value; }

    const TQORVariant& GetValue() override { return value_; }
    TQORFieldDataType GetDataType() const override;
    // The length of a string constant in bytes (narrow) or code units (wide); 0 otherwise.
    std::int32_t GetDataSize() const override;
    bool CanEvaluateAt(const TQORExprRowSource&) const override { return true; }

    // Replaces the constant (a comparison adapts its constant to a narrow column once).
    void SetValue(TQORVariant value) { value_ = std::move(value); }
};
