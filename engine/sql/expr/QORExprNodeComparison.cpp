/*
 * Evaluates comparisons to TRUE or FALSE from one TQORVariant::Compare code, and quantified ones
 * by searching a subquery for a row. The rest serves the planner: Prepare narrows a wide constant
 * compared with a narrow column, IsJoinCondition spots an equality of two fields from opposite row
 * sources, and for a cursor column against a constant CanUseIndexColumn decides whether an index
 * column can answer it, before AddSearchCondition starts a scan condition or ExtendSearchCondition
 * adds to one. ColumnAndConstant puts each such test in the form seen from the column.
 */
#include "engine/sql/expr/QORExprNodeComparison.h"

#include "engine/core/QORCommonType.h"
#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORIndexDef.h"
#include "engine/sql/expr/QORExprNodeConst.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/expr/QORExprRowSource.h"
#include "engine/sql/expr/QORSearchConditionBuilder.h"
#include "platform/os/QORCollation.h"

// flag1_ keeps the case rule and flag2_ the partial flag, as the accessors read them.
TQORExprNodeComparison::TQORExprNodeComparison(TQORExprKind kind, bool caseInsensitive, bool partial,
                                               bool strictNullCompare, Ptr left, Ptr right,
                                               std::uint8_t quantifier)
    : TQORExprNode(kind, caseInsensitive ? 1 : 0, partial ? 1 : 0, std::move(left), std::move(right)),
      strictNullCompare_(strictNullCompare), quantifier_(quantifier) {}

void TQORExprNodeComparison::Prepare() {
    TQORExprNode::Prepare();
    // Only a two-child comparison is rewritten, with the field on either side; a field not yet
    // bound leaves the constant as it is.
    if (ChildCount() != 2) return;
    auto* field = dynamic_cast<TQORExprNodeField*>(&Child(0));
    auto* constant = dynamic_cast<TQORExprNodeConst*>(&Child(1));
    if (!field || !constant) {
        field = dynamic_cast<TQORExprNodeField*>(&Child(1));
        constant = dynamic_cast<TQORExprNodeConst*>(&Child(0));
    }
    if (!field || !constant || !field->IsBound()) return;
    // Converting here turns the constant narrow once, so each row compares a narrow column with a
    // narrow constant.
    if (!QORIsAnsiStringFieldType(field->GetDataType()) || !constant->Value().IsWide()) return;
    TQORVariant narrow(constant->Value());
    narrow.ConvertTo(bdtString);
    constant->SetValue(std::move(narrow));
}

bool TQORExprNodeComparison::Satisfies(TQORExprKind kind, int code, bool strictNullCompare) {
    switch (kind) {
    case ekEqual:
        return code == QOR_CMP_EQUAL;
    case ekNotEqual:
        // A NULL operand gives a code that is neither LESS nor GREATER, so strict "<>" is FALSE
        // for it; without strictness any code but EQUAL satisfies "<>".
        return strictNullCompare ? code == QOR_CMP_LESS || code == QOR_CMP_GREATER : code != QOR_CMP_EQUAL;
    case ekGreater:
        return code == QOR_CMP_GREATER;
    case ekLess:
        return code == QOR_CMP_LESS;
    case ekGreaterOrEqual:
        return code == QOR_CMP_EQUAL || code == QOR_CMP_GREATER;
    case ekLessOrEqual:
        return code == QOR_CMP_EQUAL || code == QOR_CMP_LESS;
    default:
        throw EQORException(30117, std::string(QORExprKindName(kind)));
    }
}

// Swaps the sides: ">=" becomes "<=", while "=" and "<>" stay as they are.
TQORExprKind TQORExprNodeComparison::Mirrored(TQORExprKind kind) {
    switch (kind) {
    case ekGreater:
        return ekLess;
    case ekLess:
        return ekGreater;
    case ekGreaterOrEqual:
        return ekLessOrEqual;
    case ekLessOrEqual:
        return ekGreaterOrEqual;
    default:
        return kind;
    }
}

TQORExprKind TQORExprNodeComparison::Negated(TQORExprKind kind) {
    switch (kind) {
    case ekEqual:
        return ekNotEqual;
    case ekNotEqual:
        return ekEqual;
    case ekLess:
        return ekGreaterOrEqual;
    case ekGreaterOrEqual:
        return ekLess;
    case ekGreater:
        return ekLessOrEqual;
    case ekLessOrEqual:
        return ekGreater;
    default:
        return kind;
    }
}

const TQORVariant& TQORExprNodeComparison::GetValue() {
    const TQORVariant& left = Child(0).GetValue();
    bool result;
    // A quantified comparison hands its right child to Quantified as a subquery instead of reading
    // its value.
    if (quantifier_ != qqNone) {
        result = Quantified(left);
    } else {
        const TQORVariant& right = Child(1).GetValue();
        // The flags passed are the NULL rule, the partial length rule and the case rule.
        const int code = left.Compare(right, strictNullCompare_, Partial(), CaseInsensitive());
        result = Satisfies(kind_, code, strictNullCompare_);
    }
    value_.SetAsBoolean(result);
    return value_;
}

// "value op ALL/ANY (subquery)": the subquery's result is searched for a row satisfying the
// mirrored comparison "row op' value"; ALL holds when no row satisfies the negation. An empty
// result makes both FALSE.
bool TQORExprNodeComparison::Quantified(const TQORVariant& left) {
    auto* subquery = dynamic_cast<TQORExprNodeSubquery*>(&Child(1));
    if (!subquery) throw EQORException(30117, KindName());
    Satisfies(kind_, QOR_CMP_EQUAL, false); // rejects a kind that is no comparison
    if (!subquery->HasRows()) return false;
    const TQORExprKind mirrored = Mirrored(kind_);
    if (quantifier_ == qqAny) return subquery->FindRow(mirrored, left);
    // For x > ALL the mirrored kind is "<" and its negation ">=", so ALL holds when no row is >=
    // x: with rows 3 and 7, x = 10 gives TRUE and x = 5 gives FALSE. x > ANY asks for a row < x.
    return !subquery->FindRow(Negated(mirrored), left);
}

bool TQORExprNodeComparison::IsJoinCondition(const TQORExprRowSource& left,
                                             const TQORExprRowSource& right) const {
    // Only an unquantified equality of two field nodes can join.
    if (kind_ != ekEqual || quantifier_ != qqNone || ChildCount() != 2) return false;
    const auto* a = dynamic_cast<const TQORExprNodeField*>(&Child(0));
    const auto* b = dynamic_cast<const TQORExprNodeField*>(&Child(1));
    if (!a || !b) return false;
    // Whether the field resolves to a column of source; an ambiguous name raises 10404 for the
    // left source and 10405 for the right.
    auto side = [](const TQORExprNodeField& field, const TQORExprRowSource& source, int ambiguousCode) {
        bool ambiguous = false;
        const int column = source.FindColumn(field.TableName(), field.FieldName(), ambiguous);
        if (ambiguous)
            throw EQORException(ambiguousCode, QORErrorTexts::kAmbiguousFieldReferenceToS, field.FieldName());
        return column >= 0;
    };
    const bool aLeft = side(*a, left, 10404), aRight = side(*a, right, 10405);
    const bool bLeft = side(*b, left, 10404), bRight = side(*b, right, 10405);
    // Each field must resolve on exactly one side, and the two on opposite sides: with L and R as
    // sources, L.id = R.id joins, while L.id = L.x or a name found in both sources does not.
    return (aLeft && !aRight && bRight && !bLeft) || (aRight && !aLeft && bLeft && !bRight);
}

bool TQORExprNodeComparison::ColumnAndConstant(const TQORExprNodeField*& field,
                                               const TQORExprNodeConst*& constant, TQORExprKind& kind) const {
    if (quantifier_ != qqNone || ChildCount() != 2) return false;
    field = dynamic_cast<const TQORExprNodeField*>(&Child(0));
    constant = dynamic_cast<const TQORExprNodeConst*>(&Child(1));
    kind = kind_;
    if (!field || !constant) {
        field = dynamic_cast<const TQORExprNodeField*>(&Child(1));
        constant = dynamic_cast<const TQORExprNodeConst*>(&Child(0));
        kind = Mirrored(kind_);
    }
    return field && constant;
}

namespace {

// Whether comparing value with a column of type columnType orders like the column's own values,
// which the index keys hold: the comparison's common type is the column's, both are strings of
// one width, or both are integers and value fits the column's type.
bool ComparesInColumnType(TQORBaseDataType columnType, const TQORVariant& value,
                          const TQORVariant& asColumn) {
    const auto valueType = value.DataType();
    if (CommonType(columnType, valueType, true) == columnType) return true;
    if (QORIsStringType(columnType) && QORIsStringType(valueType))
        return QORIsWideType(columnType) == QORIsWideType(valueType);
    if (QORIsIntegerType(columnType) && QORIsIntegerType(valueType))
        return asColumn.Compare(value, true, false, false) == QOR_CMP_EQUAL;
    return false;
}

} // namespace

bool TQORExprNodeComparison::PrefixBounds(const TQORExprNodeField& field, const TQORVariant& value,
                                          TQORVariant& lower, TQORVariant& upper) {
    const TQORBaseDataType type = field.BaseType();
    // A NULL value, a non-string column or a width that differs from the value's gives no range.
    if (value.IsNull() || !QORIsStringType(type) || QORIsWideType(type) != value.IsWide()) return false;
    std::int32_t upperLength = 0;
    if (value.IsWide()) {
        std::u16string low, high;
        // The collation supplies both bounds; AddSearchCondition uses lower with ">=" and upper
        // with "<".
        TQORCollation::PrefixRange(value.AsWideString(), low, high);
        lower.SetAsWideString(low);
        upper.SetAsWideString(high);
        upperLength = static_cast<std::int32_t>(high.size());
    } else {
        std::string low, high;
        TQORCollation::PrefixRange(value.AsString(), low, high);
        lower.SetAsString(low);
        upper.SetAsString(high);
        upperLength = static_cast<std::int32_t>(high.size());
    }
    lower.ConvertTo(type);
    upper.ConvertTo(type);
    // The bound must reach the key whole: a cut one would no longer end with the greatest weight.
    return upperLength < field.GetDataSize();
}

bool TQORExprNodeComparison::CanUseIndexColumn(int position, bool afterEquality, const TQORCursor& cursor,
                                               const TQORIndexDef& index) const {
    const TQORExprNodeField* field;
    const TQORExprNodeConst* constant;
    TQORExprKind kind;
    if (!ColumnAndConstant(field, constant, kind)) return false;
    if (!TQORSearchConditionBuilder::NamesIndexColumn(*field, position, cursor, index)) return false;
    const TQORBaseDataType type = field->BaseType();
    if (Partial()) {
        // "Begins with" narrows a walk of an index with the same case rule to a range; the
        // comparison's own length rule holds only with the column on the left.
        TQORVariant lower, upper;
        return kind_ == ekEqual && &Child(0) == field && position == 0 &&
               index.Columns[0].CaseInsensitive == CaseInsensitive() &&
               PrefixBounds(*field, constant->Value(), lower, upper);
    }
    // Blob columns, kinds that are no comparison and "<>" never use an index.
    if (QORIsBlobType(type) || !QORIsComparisonKind(kind) || kind == ekNotEqual) return false;
    // With index (a, b), a = 1 AND b = 2 can use b, while b > 2, or a > 1 AND b = 2, cannot.
    if (position > 0 && (kind != ekEqual || !afterEquality)) return false;
    // A string column whose case rule differs from the comparison's is usable only in the
    // narrowing case of NarrowsCaseInsensitiveColumn.
    if (QORIsStringType(type) && CaseRuleDiffers(index.Columns[static_cast<std::size_t>(position)]) &&
        !NarrowsCaseInsensitiveColumn(position, kind, index))
        return false;
    const TQORVariant& value = constant->Value();
    // A NULL constant is usable only without strictness, where NULL equals NULL and sorts below
    // every value.
    if (value.IsNull()) return !strictNullCompare_;
    if (strictNullCompare_ && (kind == ekLess || kind == ekLessOrEqual)) return false;
    TQORVariant asColumn(value);
    // A constant with no value in the column's type leaves the comparison to the row test.
    try {
        asColumn.ConvertTo(type);
    } catch (const EQORException&) {
        return false;
    }
    if (!ComparesInColumnType(type, value, asColumn)) return false;
    if (QORIsStringType(type)) {
        // A text as long as the column may have been cut in the key.
        const std::int32_t length = asColumn.IsWide() ? asColumn.DataSize() / 2 - 1 : asColumn.DataSize() - 1;
        if (length >= field->GetDataSize()) return false;
    }
    return true;
}

void TQORExprNodeComparison::AddSearchCondition(TQORScanSearchConditionArray& conditions, TQORCursor& cursor,
                                                const TQORIndexDef& index, TQORSearchExpression* owner) {
    if (index.Columns.empty()) throw EQORException(20057);
    const TQORExprNodeField* field;
    const TQORExprNodeConst* constant;
    TQORExprKind kind;
    if (!ColumnAndConstant(field, constant, kind) || field->Cursor() != &cursor) throw EQORException(20054);
    // A prefix equality becomes two loose conditions, ">= lower" and "< upper", given no owner or
    // node, since each row is still tested.
    if (Partial()) {
        TQORVariant lower, upper;
        if (!PrefixBounds(*field, constant->Value(), lower, upper)) throw EQORException(20054);
        const bool descending = index.Columns[0].Descending;
        TQORSearchConditionBuilder::AddLoose(
            conditions, cursor, index, TQORSearchConditionBuilder::Operation(ekGreaterOrEqual, descending),
            *field, lower);
        TQORSearchConditionBuilder::AddLoose(conditions, cursor, index,
                                             TQORSearchConditionBuilder::Operation(ekLess, descending),
                                             *field, upper);
        return;
    }
    // With a differing case rule the index can only bound the entries equal to the value under its
    // own rule, so the condition is a loose equality and the row test decides.
    if (QORIsStringType(field->BaseType()) && CaseRuleDiffers(index.Columns[0])) {
        TQORSearchConditionBuilder::AddLoose(conditions, cursor, index, kopEqual, *field, constant->Value());
        return;
    }
    // kind is seen from the column, and the first index column's direction sets the operation.
    TQORSearchConditionBuilder::Add(conditions, cursor, index,
                                    TQORSearchConditionBuilder::Operation(kind, index.Columns[0].Descending),
                                    *field, constant->Value(), owner, this);
}

bool TQORExprNodeComparison::FixesIndexColumn(int position, const TQORCursor& cursor,
                                              const TQORIndexDef& index) const {
    const TQORExprNodeField* field;
    const TQORExprNodeConst* constant;
    TQORExprKind kind;
    if (kind_ != ekEqual || Partial() || !ColumnAndConstant(field, constant, kind)) return false;
    // CanUseIndexColumn is asked with afterEquality true, as if every earlier column were already
    // fixed.
    if (constant->Value().IsNull() || !CanUseIndexColumn(position, true, cursor, index)) return false;
    // A case-insensitive equality with 'abc' on a case-sensitive column accepts 'abc' and 'ABC',
    // two index values, so it fixes the column only when the index column ignores case too.
    return !CaseInsensitive() || index.Columns[static_cast<std::size_t>(position)].CaseInsensitive;
}

bool TQORExprNodeComparison::CaseRuleDiffers(const TQORIndexColumn& column) const {
    return column.CaseInsensitive != CaseInsensitive();
}

bool TQORExprNodeComparison::NarrowsCaseInsensitiveColumn(int position, TQORExprKind kind,
                                                          const TQORIndexDef& index) const {
    // Texts equal with case are equal without it (the case-insensitive collation is the same one
    // at a lower strength), so the entries equal to the value ignoring case hold every row the
    // comparison accepts; the comparison still tests each of them. Only a first column gives
    // such a range: it cannot be extended by the columns behind it.
    return position == 0 && kind == ekEqual && !CaseInsensitive() && index.Columns[0].CaseInsensitive;
}

void TQORExprNodeComparison::ExtendSearchCondition(TQORScanSearchCondition& condition, TQORCursor& cursor,
                                                   TQORSearchExpression* owner) {
    const TQORExprNodeField* field;
    const TQORExprNodeConst* constant;
    TQORExprKind kind;
    if (!ColumnAndConstant(field, constant, kind) || field->Cursor() != &cursor) throw EQORException(20055);
    // The constant's value is added to a condition begun on earlier index columns of this cursor.
    TQORSearchConditionBuilder::Extend(condition, cursor, *field, constant->Value(), owner, this);
}
