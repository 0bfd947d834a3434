#pragma once
// The connectives and predicates: NOT, AND, OR, IN and NOT IN (a value list or a subquery),
// EXISTS, BETWEEN and NOT BETWEEN, LIKE and NOT LIKE, IS NULL and IS NOT NULL. The result is a
// LOGICAL value that may be NULL (unknown) for NOT, AND, OR, IN, BETWEEN and a NULL LIKE pattern.
//
// Children: NOT one; AND and OR any number, walked in order and stopping at the first deciding
// child; IN the tested value then the list items (or one subquery); EXISTS the subquery; BETWEEN
// value, low, high; LIKE value, pattern; IS NULL the tested value.
#include <optional>
#include <string>

#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeField;

class TQORExprNodeBoolean : public TQORExprNode {
public:
    TQORExprNodeBoolean(TQORExprKind kind, bool caseInsensitive, Ptr child1 = {}, Ptr child2 = {},
                        Ptr child3 = {});

    const TQORVariant& GetValue() override;
    TQORFieldDataType GetDataType() const override { return fdtLogical; }
    std::int32_t GetDataSize() const override { return 0; }

    // IS NULL and IS NOT NULL on a column of the cursor.
    bool CanUseIndexColumn(int position, bool afterEquality, const TQORCursor& cursor,
                           const TQORIndexDef& index) const override;
    void AddSearchCondition(TQORScanSearchConditionArray& conditions, TQORCursor& cursor,
                            const TQORIndexDef& index, TQORSearchExpression* owner) override;
    void ExtendSearchCondition(TQORScanSearchCondition& condition, TQORCursor& cursor,
                               TQORSearchExpression* owner) override;

    bool CaseInsensitive() const { return flag1_ != 0; }
    // LIKE: the first character of the escape text escapes; an empty text means no escape.
    void SetEscapeText(std::string text) { escapeText_ = std::move(text); }
    const std::string& EscapeText() const { return escapeText_; }

private:
    // Each gives the outcome; nothing (std::nullopt) stands for NULL.
    std::optional<bool> Not();
    std::optional<bool> And();
    std::optional<bool> Or();
    std::optional<bool> In();
    std::optional<bool> Between();
    std::optional<bool> Like();
    const TQORExprNodeField* NullTestedField() const;

    std::string escapeText_;
};
