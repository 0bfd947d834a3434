#pragma once
// Concatenation and the string functions. Narrow strings are UTF-8 and wide strings UTF-16;
// lengths and positions count characters (code points), never bytes or code units. An argument
// that is not of a string type is converted to STRING first.
//
// Kinds and children, in argument order:
//   ekConcatenate  a || b || ...: the first value (as a string), then every further child appended
//                  with TQORVariant::Add (a NULL operand adds nothing). AddChild appends operands.
//   ekUpper, ekLower            (s): case mapped with the engine's fixed locale; wide stays wide
//   ekTrim, ekLTrim, ekRTrim    (s): spaces and control characters (up to U+0020) removed at
//                               both ends, the left end, the right end
//   ekLength       (s): INTEGER character count; 0 for NULL
//   ekPosition     (sought, searched): INTEGER 1-based character position of the first occurrence,
//                  0 when absent, when sought is empty or either is NULL; narrow and wide mix
//   ekSubstring    (s, start [, length]): the characters from start (1-based; below 1 counts as 1)
//                  on, length of them or to the end; a negative length takes none
// UPPER, LOWER, the trims and SUBSTRING give NULL for NULL (SUBSTRING also for a NULL start or
// length), and the engine keeps no empty strings, so an empty result is NULL as well.
#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeStringFunction : public TQORExprNode {
public:
    TQORExprNodeStringFunction(TQORExprKind kind, Ptr child1, Ptr child2 = {}, Ptr child3 = {})
        : TQORExprNode(kind, 1, 0, std::move(child1), std::move(child2), std::move(child3)) {}

    // A kind that the node does not compute raises 30121 "Unknown operator: '%s'".
    const TQORVariant& GetValue() override;
    // LENGTH and POSITION: INTEGER. The others: the string type of their (first) argument, wide
    // when an operand of a concatenation is wide; STRING for a non-string argument.
    TQORFieldDataType GetDataType() const override;
    // The size of the argument (the sum over a concatenation's operands); a non-string operand
    // counts the width of its longest text.
    std::int32_t GetDataSize() const override;

private:
    void Compute();
    // SUBSTRING's part of UTF-8 text, by the start and length children.
    std::string_view Substring(std::string_view text) const;
};
