#pragma once
// What the cursor engine needs from a filter or search expression. The expression layer sits
// above the table engine; it implements this to let cursors evaluate filters on record buffers
// and to turn top-level conjuncts on indexed columns into key conditions.
#include <cstdint>

class TQORCursor;
class TQORIndexDefs;
class TQORExpressionNode;
class TQORScanSearchConditionArray;
class TQORScanSearchCondition;
class TQORIndexDef;

class TQORSearchExpression {
public:
    virtual ~TQORSearchExpression() = default;

    // True when what is left of the expression holds for the record (NULL is not true).
    virtual bool IsTrue(TQORCursor& cursor, const std::uint8_t* recordBuffer) = 0;
    // Adds a key condition for every top-level conjunct that one of the indexes can answer; each
    // added condition stands for its conjunct (this expression and the conjunct's node).
    virtual void MatchIndexes(TQORCursor& cursor, const TQORIndexDefs& indexDefs,
                              TQORScanSearchConditionArray& conditions) = 0;
    // Extends a key condition on index by an equality on the index's next column when a conjunct
    // provides one (the condition then stands for it too); true when it did.
    virtual bool ExtendKeyCondition(TQORCursor& cursor, const TQORIndexDef& index,
                                    TQORScanSearchCondition& condition) = 0;
    // Takes a conjunct out of the expression for the duration of a scan, and puts it back.
    virtual void RemoveConjunct(TQORExpressionNode* node) = 0;
    virtual void RestoreConjunct(TQORExpressionNode* node) = 0;
    // False once every conjunct has been taken out.
    virtual bool HasConjunctsLeft() const = 0;
};
