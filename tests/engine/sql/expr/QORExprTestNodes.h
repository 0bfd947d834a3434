/*
 * Helpers that build variants and expression nodes for the tests in a few characters each. Each
 * node builder returns an owning TQORExprNode::Ptr that a parent node or expression then takes
 * over. The variant builders set one typed value, and Null(type) gives a NULL of that type. Cmp,
 * Bool, Like and Arith put their flags into the order the node constructors take, and TruthOf
 * reads a node's result as one of three truth values.
 */
#pragma once
// Small builders for expression trees in tests (the parser builds them in the engine).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/expr/QORExprNodeBoolean.h"
#include "engine/sql/expr/QORExprNodeComparison.h"
#include "engine/sql/expr/QORExprNodeConst.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/functions/QORExprNodeArithmetic.h"

namespace qortest {

using Node = TQORExprNode::Ptr;

inline TQORVariant Str(std::string_view s) {
    TQORVariant v;
    v.SetAsString(s);
    return v;
}
inline TQORVariant WStr(std::u16string_view s) {
    TQORVariant v;
    v.SetAsWideString(s);
    return v;
}
inline TQORVariant Int(std::int32_t i) {
    TQORVariant v;
    v.SetAsInteger(i);
    return v;
}
inline TQORVariant Bool(bool b) {
    TQORVariant v;
    v.SetAsBoolean(b);
    return v;
}
// A variant built from a type alone; the tests use it as a NULL of that type.
inline TQORVariant Null(TQORBaseDataType type) {
    return TQORVariant(type);
}

inline Node C(const TQORVariant& v) {
    return std::make_unique<TQORExprNodeConst>(v);
}
inline Node F(std::string name) {
    // The first argument is left empty; only the column name is given.
    return std::make_unique<TQORExprNodeField>("", std::move(name));
}
// strict defaults to true; the constructor takes caseInsensitive, partial and strict in that
// order, unlike this helper's parameters.
inline Node Cmp(TQORExprKind kind, Node l, Node r, bool strict = true, bool caseInsensitive = false,
                bool partial = false) {
    return std::make_unique<TQORExprNodeComparison>(kind, caseInsensitive, partial, strict, std::move(l),
                                                    std::move(r));
}
// Shares its name with the variant builder Bool(bool); overload resolution picks by the arguments.
inline Node Bool(TQORExprKind kind, std::vector<Node> children, bool caseInsensitive = false) {
    auto node = std::make_unique<TQORExprNodeBoolean>(kind, caseInsensitive);
    for (auto& c : children)
        node->AddChild(std::move(c));
    return node;
}
// An empty escape text is passed on when the caller gives none.
inline Node Like(Node value, Node pattern, bool caseInsensitive = false, std::string escape = {},
                 bool negated = false) {
    auto node = std::make_unique<TQORExprNodeBoolean>(negated ? ekNotLike : ekLike, caseInsensitive,
                                                      std::move(value), std::move(pattern));
    node->SetEscapeText(std::move(escape));
    return node;
}
// b stays empty for one-operand kinds such as unary minus or UPPER.
inline Node Arith(TQORExprKind kind, Node a, Node b = {}) {
    return std::make_unique<TQORExprNodeArithmetic>(kind, std::move(a), std::move(b));
}
// Filled by push_back because an initializer list holds const elements, and unique_ptrs cannot be
// copied out of it.
template <typename... Nodes> std::vector<Node> List(Nodes&&... nodes) {
    std::vector<Node> list;
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

// The three truth values as a node's result reads them.
enum class Truth { False, True, Null };
// NULL is checked first, so a NULL logical value is never read as a boolean.
inline Truth TruthOf(const TQORVariant& v) {
    if (v.IsNull()) return Truth::Null;
    return v.AsBoolean() ? Truth::True : Truth::False;
}
inline const char* Name(Truth t) {
    return t == Truth::True ? "TRUE" : t == Truth::False ? "FALSE" : "NULL";
}

} // namespace qortest
