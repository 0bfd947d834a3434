#pragma once
// Decides whether a column's default text is an expression and keeps the parsed expression.
//
// A default is an expression when its text is one value expression with nothing after it, its
// root is no field reference and none of the root's direct operands is one, and its value as text
// differs from the text itself. So a bare word (abc, read as a field), the number 12 (its value
// reads back as 12) and a plain text stay constants, while NOW, 1+1 and 'abc' are expressions,
// evaluated anew for every record that takes the default.
#include <memory>

#include "engine/core/QORFieldDef.h"

// The parser installed with QORSetDefaultExpressionParser: the expression of an expression
// default, or nothing for a plain one. Never raises: a text that does not parse is plain.
std::unique_ptr<TQORDefaultExpression> QORParseDefaultExpression(const TQORVariant& defaultValue);
