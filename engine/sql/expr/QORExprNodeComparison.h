#pragma once
// "=", "<>", "<", ">", "<=", ">=" and their quantified forms (ALL, ANY, SOME) against a subquery.
// The result is always TRUE or FALSE, never NULL. With strictNullCompare every comparison that
// involves NULL is FALSE ("<>" included); without it NULL equals NULL and sorts below every value.
// partial compares only as many characters as the right operand has.
#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeConst;
class TQORExprNodeField;
struct TQORIndexColumn;

enum : std::uint8_t { qqNone = 0, qqAll = 1, qqAny = 2 };

class TQORExprNodeComparison : public TQORExprNode {
public:
    TQORExprNodeComparison(TQORExprKind kind, bool caseInsensitive, bool partial, bool strictNullCompare,
                           Ptr left, Ptr right, std::uint8_t quantifier = qqNone);

    // A narrow string column compared with a wide constant: the constant becomes narrow once.
    void Prepare() override;
    const TQORVariant& GetValue() override;
    TQORFieldDataType GetDataType() const override { return fdtLogical; }
    std::int32_t GetDataSize() const override { return 0; }
    // A column of the cursor against a constant, compared in the column's own type and order,
    // so that the index delivers exactly the rows the comparison accepts: with strictNullCompare a
    // NULL constant and "<", "<=" (which an index range would answer with the NULL rows too) are
    // left to the row test. A partial equality ("begins with") on a string column narrows a walk
    // of the index to a range and is still tested on each row, and so does a case-sensitive
    // string equality on the first column of an index that ignores case.
    bool CanUseIndexColumn(int position, bool afterEquality, const TQORCursor& cursor,
                           const TQORIndexDef& index) const override;
    void AddSearchCondition(TQORScanSearchConditionArray& conditions, TQORCursor& cursor,
                            const TQORIndexDef& index, TQORSearchExpression* owner) override;
    void ExtendSearchCondition(TQORScanSearchCondition& condition, TQORCursor& cursor,
                               TQORSearchExpression* owner) override;
    bool IsJoinCondition(const TQORExprRowSource& left, const TQORExprRowSource& right) const override;
    // Whether every row this comparison accepts holds one and the same value in the index column
    // at position, as the index compares it: an equality of that column with a non-NULL constant,
    // compared in the column's type, whole (not partial), and with case unless the index column
    // ignores case too.
    bool FixesIndexColumn(int position, const TQORCursor& cursor, const TQORIndexDef& index) const;

    bool CaseInsensitive() const { return flag1_ != 0; }
    void SetCaseInsensitive(bool value) { flag1_ = value ? 1 : 0; }
    bool Partial() const { return flag2_ != 0; }
    bool StrictNullCompare() const { return strictNullCompare_; }
    std::uint8_t Quantifier() const { return quantifier_; }

    // Whether a Compare code satisfies kind (30117 for a kind that is no comparison).
    static bool Satisfies(TQORExprKind kind, int code, bool strictNullCompare);
    // The kind of "b op' a" that states the same as "a op b".
    static TQORExprKind Mirrored(TQORExprKind kind);
    // The kind that states the opposite of kind.
    static TQORExprKind Negated(TQORExprKind kind);

private:
    bool Quantified(const TQORVariant& left);
    // Whether the index column orders strings by another case rule than this comparison's.
    bool CaseRuleDiffers(const TQORIndexColumn& column) const;
    // Whether this comparison, of another case rule than the index column at position, can still
    // narrow a walk of the index to the entries equal to its value ignoring case.
    bool NarrowsCaseInsensitiveColumn(int position, TQORExprKind kind, const TQORIndexDef& index) const;
    // The range of the column's values that can begin with value, in the column's type; false
    // when there is none to use (not a string column, or a bound that does not fit the column).
    static bool PrefixBounds(const TQORExprNodeField& field, const TQORVariant& value, TQORVariant& lower,
                             TQORVariant& upper);
    // The column and constant sides, and the kind as seen from the column ("5 < x" is "x > 5").
    bool ColumnAndConstant(const TQORExprNodeField*& field, const TQORExprNodeConst*& constant,
                           TQORExprKind& kind) const;

    bool strictNullCompare_;
    std::uint8_t quantifier_;
};
