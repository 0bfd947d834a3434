#pragma once
// Builds and extends the key conditions that expression conjuncts stand for. A key is a
// record-shaped buffer of the cursor's layout in which only the index's key fields matter.
#include "engine/core/QORScanSearchCondition.h"
#include "engine/core/QORVariant.h"
#include "engine/sql/expr/QORExprKind.h"

class TQORCursor;
class TQORExprNodeField;
class TQORExprNode;
class TQORIndexDef;
class TQORSearchExpression;

class TQORSearchConditionBuilder {
public:
    // The key operation of a comparison kind (or IS NULL / IS NOT NULL) on an index column of the
    // given direction: 1 equal, 2 before the key in index order, 3 after, 4 at or before, 5 at or after.
    static TQORKeyOperation Operation(TQORExprKind kind, bool descending);
    // Appends a condition on index covering its first column with value at field's column;
    // the condition stands for node of owner.
    static void Add(TQORScanSearchConditionArray& conditions, TQORCursor& cursor, const TQORIndexDef& index,
                    TQORKeyOperation operation, const TQORExprNodeField& field, const TQORVariant& value,
                    TQORSearchExpression* owner, TQORExprNode* node);
    // Appends a loose condition on index's first column: it narrows the scan and stands for no
    // conjunct.
    static void AddLoose(TQORScanSearchConditionArray& conditions, TQORCursor& cursor, const TQORIndexDef& index,
                         TQORKeyOperation operation, const TQORExprNodeField& field, const TQORVariant& value);
    // Writes value at field's column of condition's key, covers one more column and lets the
    // condition stand for node of owner too.
    static void Extend(TQORScanSearchCondition& condition, TQORCursor& cursor, const TQORExprNodeField& field,
                       const TQORVariant& value, TQORSearchExpression* owner, TQORExprNode* node);
    // Whether field names the index column at position, with the rule that a temporary index is
    // usable only by the session that owns it.
    static bool NamesIndexColumn(const TQORExprNodeField& field, int position, const TQORCursor& cursor,
                                 const TQORIndexDef& index);
};
