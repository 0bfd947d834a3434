#pragma once
// The operator kind of an expression node (one byte). Comparison and connective kinds come first
// so that a kind can be classified by range; the numbering is internal and never stored.
#include <cstdint>
#include <string_view>

using TQORExprKind = std::uint8_t;

enum : TQORExprKind {
    ekNone = 0, // constants, fields, subqueries
    // comparisons
    ekEqual,
    ekNotEqual,
    ekGreater,
    ekLess,
    ekGreaterOrEqual,
    ekLessOrEqual,
    // connectives and predicates
    ekNot,
    ekAnd,
    ekOr,
    ekLike,
    ekNotLike,
    ekIsNull,
    ekIsNotNull,
    ekIn,
    ekNotIn,
    ekExists,
    ekBetween,
    ekNotBetween,
    // arithmetic
    ekPlus,
    ekMinus, // unary negation
    ekMultiply,
    ekDivide,
    // string functions
    ekConcatenate,
    ekUpper,
    ekLower,
    ekTrim,
    ekLTrim,
    ekRTrim,
    ekLength,
    ekPosition,
    ekSubstring,
    // aggregates
    ekSum,
    ekAvg,
    ekMin,
    ekMax,
    ekCount,
    ekCountAll,
    // conversions and conditionals
    ekCast,
    ekCase,
    ekCoalesce,
    // date functions
    ekCurrentTimestamp,
    ekCurrentDate,
    ekCurrentTime,
    ekToDate,
    ekToString,
    ekExtract,
    // system functions
    ekLastAutoinc,
    ekMimeToBin,
    ekRowNum,
    // numeric functions
    ekAbs,
    ekAcos,
    ekAsin,
    ekAtan,
    ekCeil,
    ekCos,
    ekExp,
    ekFloor,
    ekLog,
    ekPower,
    ekRand,
    ekRound,
    ekSign,
    ekSin,
    ekSqr,
    ekSqrt,
};

constexpr bool QORIsComparisonKind(TQORExprKind kind) {
    return kind >= ekEqual && kind <= ekLessOrEqual;
}

// The name that messages show for a kind; "unknown" for the kinds that have none.
std::string_view QORExprKindName(TQORExprKind kind);
