/*
 * Turns a CHECK condition into lower and upper bounds for one column. AddCondition hands the
 * condition tree to a reader that walks AND nodes. For each comparison or BETWEEN on the column,
 * the reader evaluates the other side as a constant, converts it to the column's type and narrows
 * MinValue or MaxValue through NarrowMin and NarrowMax. Any node it cannot read as a bound throws
 * 30039 with the condition's text. Bounds narrowed before the throw stay narrowed.
 */
#include "engine/sql/commands/QORCheckBounds.h"

#include <utility>

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprNodeComparison.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/expr/QORExpression.h"
#include "platform/os/QORCaseMapping.h"

namespace {

class TQORCheckReader {
public:
    TQORCheckReader(TQORCheckBounds& bounds, const TQORParsedExpression& condition, const std::string& column,
                    TQORBaseDataType baseType)
        : bounds_(bounds), text_(condition.Text), column_(column), baseType_(baseType) {}

    void Read(TQORExprNode& node) {
        const TQORExprKind kind = node.Kind();
        if (kind == ekAnd) {
            for (int i = 0; i < node.ChildCount(); ++i)
                Read(node.Child(i));
            return;
        }
        // A BETWEEN of any other shape goes on to the comparison checks below.
        if (kind == ekBetween && node.ChildCount() == 3 && IsColumn(node.Child(0))) {
            TQORCheckBounds::NarrowMin(bounds_.MinValue, Bound(node.Child(1), 0));
            TQORCheckBounds::NarrowMax(bounds_.MaxValue, Bound(node.Child(2), 0));
            return;
        }
        // Any kind outside the comparisons, NOT EQUAL, or a comparison without exactly two
        // children gives no bound and is refused.
        if (kind < ekEqual || kind > ekLessOrEqual || kind == ekNotEqual || node.ChildCount() != 2) Refuse();
        TQORExprKind comparison = kind;
        TQORExprNode* value = &node.Child(1);
        if (!IsColumn(node.Child(0))) {
            // v <= column reads as column >= v.
            if (!IsColumn(node.Child(1))) Refuse();
            value = &node.Child(0);
            // Mirroring lets the switch always read column-op-value: 5 < c becomes c > 5. When
            // both sides are the column, the other side is a field, and Bound refuses it.
            comparison = TQORExprNodeComparison::Mirrored(kind);
        }
        switch (comparison) {
        case ekEqual:
            TQORCheckBounds::NarrowMin(bounds_.MinValue, Bound(*value, 0));
            TQORCheckBounds::NarrowMax(bounds_.MaxValue, Bound(*value, 0));
            break;
        case ekGreaterOrEqual:
            TQORCheckBounds::NarrowMin(bounds_.MinValue, Bound(*value, 0));
            break;
        case ekGreater:
            // Example: c > 5 on an integer column gives a minimum of 6.
            TQORCheckBounds::NarrowMin(bounds_.MinValue, Bound(*value, 1));
            break;
        case ekLessOrEqual:
            TQORCheckBounds::NarrowMax(bounds_.MaxValue, Bound(*value, 0));
            break;
        // Here column < v lowers the upper bound by one: c < 10 on an integer column gives a
        // maximum of 9.
        default:
            TQORCheckBounds::NarrowMax(bounds_.MaxValue, Bound(*value, -1));
            break;
        }
    }

private:
    bool IsColumn(const TQORExprNode& node) const {
        const auto* field = dynamic_cast<const TQORExprNodeField*>(&node);
        // Only the field name is compared, case-insensitively; a table name on the field is
        // ignored.
        return field && TQORCaseMapping::SameText(field->FieldName(), column_);
    }

    // Whether the subtree can be evaluated without a record or a query.
    static bool IsConstant(const TQORExprNode& node) {
        // A field, a subquery or an aggregate needs a record or a query, so neither that node nor
        // any subtree holding it is constant.
        if (dynamic_cast<const TQORExprNodeField*>(&node) ||
            dynamic_cast<const TQORExprNodeSubquery*>(&node) || node.HasAggregates())
            return false;
        for (int i = 0; i < node.ChildCount(); ++i)
            if (!IsConstant(node.Child(i))) return false;
        return true;
    }

    // The value of a bound in the column's type, moved by step for a strict comparison.
    TQORVariant Bound(TQORExprNode& node, int step) {
        // Refused before evaluating, so GetValue never runs on a node that needs a record.
        if (QORHasSubquery(node) || !IsConstant(node)) Refuse();
        TQORVariant value = node.GetValue();
        // A NULL bound such as c >= NULL is refused, not read as no bound.
        if (value.IsNull()) Refuse();
        // Converted first, so the bound is compared with others in the column's own type.
        value.ConvertTo(baseType_);
        if (step == 0) return value;
        // A strict comparison needs a next value, which only integer types have; c > 1.5 on a
        // float column is refused.
        if (!QORIsIntegerType(baseType_)) Refuse();
        TQORVariant one;
        one.SetAsLargeInt(step);
        value.Add(one);
        // Converted back after the addition, so the bound keeps the column's type whatever type
        // Add leaves.
        value.ConvertTo(baseType_);
        return value;
    }

    [[noreturn]] void Refuse() const {
        throw EQORException(30039, QORErrorTexts::kNotImplementedYetS, "CHECK " + text_);
    }

    TQORCheckBounds& bounds_;
    const std::string& text_;
    const std::string& column_;
    TQORBaseDataType baseType_;
};

} // namespace

void TQORCheckBounds::AddCondition(const TQORParsedExpression& condition, const std::string& column,
                                   TQORBaseDataType baseType) {
    TQORCheckReader reader(*this, condition, column, baseType);
    // A condition without a tree or root adds no bound and raises nothing.
    if (!condition.Tree || !condition.Tree->Root()) return;
    reader.Read(*condition.Tree->Root());
}

void TQORCheckBounds::NarrowMin(TQORVariant& bound, const TQORVariant& value) {
    if (value.IsNull()) return;
    // A null bound means none yet, so the first value is taken as it is; c >= 3 AND c >= 7 leaves
    // a minimum of 7.
    if (bound.IsNull() || value.Compare(bound, false, false, false) == QOR_CMP_GREATER) bound = value;
}

void TQORCheckBounds::NarrowMax(TQORVariant& bound, const TQORVariant& value) {
    if (value.IsNull()) return;
    // c <= 10 AND c BETWEEN 0 AND 8 leaves a maximum of 8; bounds that cross, as in c > 5 AND c <
    // 3, are kept as they are.
    if (bound.IsNull() || value.Compare(bound, false, false, false) == QOR_CMP_LESS) bound = value;
}
