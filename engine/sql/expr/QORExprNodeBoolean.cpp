/*
 * Evaluates the connectives and predicates in three-valued logic: each helper returns
 * std::optional<bool>, and GetValue stores it in value_ as a LOGICAL value, or as a logical NULL
 * for nullopt. IS NULL and IS NOT NULL on a column of the cursor can also drive an index:
 * CanUseIndexColumn accepts the column, then AddSearchCondition starts a scan condition or
 * ExtendSearchCondition adds to one.
 */
#include "engine/sql/expr/QORExprNodeBoolean.h"

#include "engine/core/QORCommonType.h"
#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"
#include "engine/core/QORIndexDef.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/expr/QORLikeMatcher.h"
#include "engine/sql/expr/QORSearchConditionBuilder.h"

namespace {

// Unknown stays unknown under negation, so NOT IN, NOT BETWEEN and NOT LIKE over a NULL outcome
// are NULL too.
std::optional<bool> Negate(std::optional<bool> v) {
    if (!v) return std::nullopt;
    return !*v;
}

} // namespace

TQORExprNodeBoolean::TQORExprNodeBoolean(TQORExprKind kind, bool caseInsensitive, Ptr child1, Ptr child2,
                                         Ptr child3)
    : TQORExprNode(kind, caseInsensitive ? 1 : 0, 0, std::move(child1), std::move(child2),
                   std::move(child3)) {}

const TQORVariant& TQORExprNodeBoolean::GetValue() {
    std::optional<bool> result;
    switch (kind_) {
    case ekNot:
        result = Not();
        break;
    case ekAnd:
        result = And();
        break;
    case ekOr:
        result = Or();
        break;
    case ekIn:
        result = In();
        break;
    case ekNotIn:
        result = Negate(In());
        break;
    case ekExists: {
        // EXISTS needs a subquery child; any other child raises the same 30116 as an unsupported
        // kind.
        auto* subquery = dynamic_cast<TQORExprNodeSubquery*>(&Child(0));
        if (!subquery) throw EQORException(30116, KindName());
        result = subquery->HasRows();
        break;
    }
    case ekBetween:
        result = Between();
        break;
    case ekNotBetween:
        result = Negate(Between());
        break;
    case ekLike:
        result = Like();
        break;
    case ekNotLike:
        result = Negate(Like());
        break;
    case ekIsNull:
        result = Child(0).GetValue().IsNull();
        break;
    case ekIsNotNull:
        result = !Child(0).GetValue().IsNull();
        break;
    default:
        throw EQORException(30116, KindName());
    }
    if (result)
        value_.SetAsBoolean(*result);
    else
        value_.Clear(bdtLogical);
    return value_;
}

std::optional<bool> TQORExprNodeBoolean::Not() {
    const auto& v = Child(0).GetValue();
    if (v.IsNull()) return std::nullopt;
    return !v.AsBoolean();
}

// FALSE wins over NULL, NULL over TRUE.
std::optional<bool> TQORExprNodeBoolean::And() {
    // Starting at TRUE, a NULL child only lowers the result to unknown: TRUE, NULL gives NULL,
    // while TRUE, NULL, FALSE gives FALSE.
    std::optional<bool> result = true;
    for (auto& child : children_) {
        const auto& v = child->GetValue();
        if (v.IsNull())
            result.reset();
        else if (!v.AsBoolean())
            return false;
    }
    return result;
}

// TRUE wins over NULL, NULL over FALSE.
std::optional<bool> TQORExprNodeBoolean::Or() {
    // Starting at FALSE: FALSE, NULL gives NULL, while FALSE, NULL, TRUE gives TRUE.
    std::optional<bool> result = false;
    for (auto& child : children_) {
        const auto& v = child->GetValue();
        if (v.IsNull())
            result.reset();
        else if (v.AsBoolean())
            return true;
    }
    return result;
}

// A value list compares case-insensitively whatever the expression's setting; a NULL item never
// matches.
std::optional<bool> TQORExprNodeBoolean::In() {
    // Only a two-child IN can be the subquery form; Contains then decides, giving TRUE or FALSE
    // and never NULL, whatever the tested value.
    if (ChildCount() == 2)
        if (auto* subquery = dynamic_cast<TQORExprNodeSubquery*>(&Child(1)))
            return subquery->Contains(Child(0).GetValue());
    const auto& tested = Child(0).GetValue();
    if (tested.IsNull()) return std::nullopt;
    for (int i = 1; i < ChildCount(); ++i)
        if (tested.Compare(Child(i).GetValue(), true, false, true) == QOR_CMP_EQUAL) return true;
    return false;
}

std::optional<bool> TQORExprNodeBoolean::Between() {
    const auto& value = Child(0).GetValue();
    const auto& low = Child(1).GetValue();
    const auto& high = Child(2).GetValue();
    // Both ends are inclusive and, as with IN, compared case-insensitively whatever the setting: 5
    // BETWEEN 5 AND 7 is TRUE, and so is 'b' BETWEEN 'A' AND 'C'.
    if (value.IsNull() || low.IsNull() || high.IsNull()) return std::nullopt;
    const int fromLow = value.Compare(low, true, false, true);
    if (fromLow != QOR_CMP_EQUAL && fromLow != QOR_CMP_GREATER) return false;
    const int fromHigh = value.Compare(high, true, false, true);
    return fromHigh == QOR_CMP_EQUAL || fromHigh == QOR_CMP_LESS;
}

// A NULL pattern gives NULL; a NULL value is matched as an empty string (the engine keeps no
// empty strings, so an emptied column is NULL and "%" still matches it).
std::optional<bool> TQORExprNodeBoolean::Like() {
    const auto& value = Child(0).GetValue();
    const auto& pattern = Child(1).GetValue();
    if (pattern.IsNull()) return std::nullopt;
    // A NULL value takes the pattern's type, so the pattern alone settles the common type then.
    const auto valueType = value.IsNull() ? pattern.DataType() : value.DataType();
    const auto common = CommonType(valueType, pattern.DataType(), false);
    // Only a string common type can be matched; anything else raises 30120.
    if (!QORIsStringType(common)) throw EQORException(30120, "LIKE");
    if (QORIsWideType(common))
        return TQORLikeMatcher::Match(value.IsNull() ? std::u16string() : value.AsWideString(),
                                      pattern.AsWideString(), TQORLikeMatcher::EscapeOf(escapeText_),
                                      CaseInsensitive());
    return TQORLikeMatcher::Match(value.IsNull() ? std::string() : value.AsString(), pattern.AsString(),
                                  TQORLikeMatcher::EscapeOf(escapeText_), CaseInsensitive());
}

const TQORExprNodeField* TQORExprNodeBoolean::NullTestedField() const {
    // A field is returned only for IS NULL or IS NOT NULL with one child that is a field node; all
    // else gives nullptr.
    if ((kind_ != ekIsNull && kind_ != ekIsNotNull) || ChildCount() != 1) return nullptr;
    return dynamic_cast<const TQORExprNodeField*>(&Child(0));
}

bool TQORExprNodeBoolean::CanUseIndexColumn(int position, bool afterEquality, const TQORCursor& cursor,
                                            const TQORIndexDef& index) const {
    const auto* field = NullTestedField();
    if (!field || QORIsBlobType(field->BaseType())) return false;
    if (!TQORSearchConditionBuilder::NamesIndexColumn(*field, position, cursor, index)) return false;
    // With index (a, b), a = 1 AND b IS NULL can use b, but b IS NOT NULL cannot, nor can a b IS
    // NULL that has no equality before it.
    return position == 0 || (kind_ == ekIsNull && afterEquality);
}

void TQORExprNodeBoolean::AddSearchCondition(TQORScanSearchConditionArray& conditions, TQORCursor& cursor,
                                             const TQORIndexDef& index, TQORSearchExpression* owner) {
    // No key column raises 20255; a test on no field, or on another cursor's field, raises 20254.
    if (index.Columns.empty()) throw EQORException(20255);
    const auto* field = NullTestedField();
    if (!field || field->Cursor() != &cursor) throw EQORException(20254);
    // The operation comes from the test's kind and from whether the first index column is
    // descending.
    TQORSearchConditionBuilder::Add(conditions, cursor, index,
                                    TQORSearchConditionBuilder::Operation(kind_, index.Columns[0].Descending),
                                    *field, TQORVariant(field->BaseType()), owner, this);
}

void TQORExprNodeBoolean::ExtendSearchCondition(TQORScanSearchCondition& condition, TQORCursor& cursor,
                                                TQORSearchExpression* owner) {
    const auto* field = NullTestedField();
    if (!field || field->Cursor() != &cursor) throw EQORException(20254);
    // Adds this column's test to a condition begun on earlier index columns of the same cursor.
    TQORSearchConditionBuilder::Extend(condition, cursor, *field, TQORVariant(field->BaseType()), owner,
                                       this);
}
