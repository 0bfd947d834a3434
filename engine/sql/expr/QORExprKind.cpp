/*
 * Maps the kinds that have an operator or function spelling to the text that messages show through
 * KindName. Every other kind, such as IN, BETWEEN, CAST and the date and numeric functions, falls
 * to "unknown".
 */
#include "engine/sql/expr/QORExprKind.h"

std::string_view QORExprKindName(TQORExprKind kind) {
    switch (kind) {
    case ekEqual:
        return "=";
    case ekNotEqual:
        return "<>";
    case ekGreater:
        return ">";
    case ekLess:
        return "<";
    case ekGreaterOrEqual:
        return ">=";
    case ekLessOrEqual:
        return "<=";
    case ekNot:
        return "NOT";
    case ekAnd:
        return "AND";
    case ekOr:
        return "OR";
    case ekLike:
        return "LIKE";
    case ekNotLike:
        return "NOT LIKE";
    case ekIsNull:
        return "IS NULL";
    case ekIsNotNull:
        return "IS NOT NULL";
    case ekPlus:
        return "+";
    // ekMinus is unary negation but prints as "-" like subtraction would.
    case ekMinus:
        return "-";
    case ekMultiply:
        return "*";
    case ekDivide:
        return "/";
    case ekConcatenate:
        return "||";
    case ekUpper:
        return "UPPER";
    case ekLower:
        return "LOWER";
    case ekTrim:
        return "TRIM";
    case ekLTrim:
        return "LTRIM";
    case ekRTrim:
        return "RTRIM";
    case ekSum:
        return "SUM";
    case ekAvg:
        return "AVG";
    case ekMin:
        return "MIN";
    case ekMax:
        return "MAX";
    case ekCount:
        return "COUNT";
    // COUNT(*) has its own spelling, so messages tell it apart from COUNT of a column.
    case ekCountAll:
        return "COUNT(*)";
    default:
        return "unknown";
    }
}
