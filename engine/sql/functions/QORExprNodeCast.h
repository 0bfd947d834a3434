#pragma once
// CAST(value AS type [(size)]): the value converted to the base data type of the target field
// data type. A string target keeps at most the given number of characters (4096 without a size).
#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeCast : public TQORExprNode {
public:
    static constexpr std::int32_t kDefaultStringSize = 4096;

    // size (optional) is an expression giving the length of a string target in characters; a
    // NULL size is the default, a negative one keeps nothing.
    TQORExprNodeCast(TQORFieldDataType targetType, Ptr value, Ptr size = {});

    // A failing conversion leaves a NULL result.
    const TQORVariant& GetValue() override;
    TQORFieldDataType GetDataType() const override { return targetType_; }
    std::int32_t GetDataSize() const override;

private:
    std::int32_t StringSize() const;

    TQORFieldDataType targetType_;
};
