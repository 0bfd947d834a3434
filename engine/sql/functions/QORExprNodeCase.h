#pragma once
// CASE and COALESCE.
//   Simple CASE: the input, then WHEN value / THEN result pairs; the first WHEN value equal to the
//   input (NULL equals NULL, ignoring case) selects its result.
//   Searched CASE: WHEN condition / THEN result pairs; the first TRUE condition selects.
//   Without a selection the result is the ELSE value, or NULL without ELSE.
//   COALESCE: the first argument that is not NULL, or NULL.
// Children, in order: [input] when1 then1 when2 then2 ... [else] for CASE, the arguments for
// COALESCE.
#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeCase : public TQORExprNode {
public:
    // A CASE with no WHEN pairs yet; AddWhen adds them in order.
    TQORExprNodeCase(Ptr input, Ptr elseValue);
    // A COALESCE of the given arguments.
    explicit TQORExprNodeCase(std::vector<Ptr> coalesceItems);

    void AddWhen(Ptr when, Ptr then);

    const TQORVariant& GetValue() override;
    // The common field type of the result expressions (THEN values and ELSE, or the arguments);
    // an untyped NULL constant among them fits any type. 30283 when there is none.
    TQORFieldDataType GetDataType() const override;
    // The largest size among the result expressions.
    std::int32_t GetDataSize() const override;

    bool IsCoalesce() const { return kind_ == ekCoalesce; }

private:
    int FirstPair() const { return hasInput_ ? 1 : 0; }
    int PairEnd() const { return ChildCount() - (hasElse_ ? 1 : 0); }
    // The child whose value is the result, -1 for NULL.
    int Selected();
    std::vector<int> ResultChildren() const;

    bool hasInput_ = false;
    bool hasElse_ = false;
};
