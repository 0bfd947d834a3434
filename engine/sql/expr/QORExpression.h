#pragma once
// One condition or computed value: owns its tree of nodes, the options the parser copies into
// its nodes, and the bookkeeping of conjuncts that an index search has taken out for the
// duration of a scan.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/QORSearchExpression.h"
#include "engine/sql/expr/QORExprNode.h"

class TQORExpression : public TQORSearchExpression {
public:
    TQORExpression() = default;
    TQORExpression(const TQORExpression&) = delete;
    TQORExpression& operator=(const TQORExpression&) = delete;
    ~TQORExpression() override;

    // Replaces the whole tree; the previous tree is destroyed first.
    void SetRoot(TQORExprNode::Ptr root);
    TQORExprNode* Root() const { return root_.get(); }

    bool CaseInsensitive = false;
    bool PartialCompare = false;
    bool StrictNullCompare = true;
    std::string DatabaseName;

    // The root's value, nullptr without a root. A NULL result reads as FALSE unless allowNull.
    const TQORVariant* GetValue(bool allowNull);
    // GetValue(false) as a Boolean; 30110 "Value is Null" without a root.
    bool GetBooleanValue();

    // The node operations, forwarded to the root when there is one. The bind operations prepare
    // the tree afterwards.
    void RefreshSubquery();
    const TQORVariant* GetRowValue(int index);
    bool HasAggregates() const;
    bool IsCountAll() const;
    void ResetAggregates();
    void AccumulateAggregates();
    void SetRowCount(std::int64_t count);
    void BindToOperator(const TQORExprRowSource& source);
    // Field nodes read the cursor's fields from the current record (SetRecord; the cursor's
    // record buffer at first).
    void BindToCursor(TQORCursor& cursor);
    void BindToRecord(const std::uint8_t* record, const TQORFieldDefs& fieldDefs,
                      TQORRecordBlobReader* blobs = nullptr);
    // The record buffer that bound field nodes read from now on.
    void SetRecord(const std::uint8_t* record) { record_ = record; }
    TQORCursor* Cursor() const { return cursor_; }
    TQORFieldDataType GetDataType() const;
    std::int32_t GetDataSize() const;
    std::int32_t GetPrecision() const;
    void ResolveAliases(const std::vector<TQORExprAlias>& aliases);

    // No root, or a root AND without children.
    bool IsEmpty() const;
    bool IsSingleField() const;
    // Whether a field node of the tree names the field (case-insensitive).
    bool ContainsField(std::string_view fieldName) const;
    // 30198 "Node is not field" when the root is not a field node.
    void GetFieldName(std::string& tableName, std::string& fieldName) const;

    // One comparison "field <kind> value" with the non-strict NULL rule, bound to the cursor.
    void BuildFieldCondition(TQORCursor& cursor, const std::string& fieldName, const TQORVariant& value,
                             TQORExprKind kind);
    // The search of a locate: field = value for every ";"-separated key field (an AND of them for
    // several), non-strict, partial and case-insensitive as asked, bound to the cursor (30112 when
    // the counts differ). A number given for a date or time field is a platform date-time value.
    void BuildLocate(TQORCursor& cursor, const std::string& keyFields,
                     const std::vector<TQORVariant>& keyValues, bool partialKey, bool caseInsensitive);

    // Appends a key condition for every top-level conjunct that an index of indexDefs can answer
    // on its first column, in conjunct order and then index order, each extended by equalities
    // (or IS NULL) of further conjuncts on the index's following columns.
    void ExtractSearchConditions(TQORCursor& cursor, const TQORIndexDefs& indexDefs,
                                 TQORScanSearchConditionArray& conditions);
    // Takes out the conjuncts of this expression that condition stands for.
    void RemoveUsedConjuncts(const TQORScanSearchCondition& condition);

    // The cursor engine's view (TQORSearchExpression).
    bool IsTrue(TQORCursor& cursor, const std::uint8_t* recordBuffer) override;
    void MatchIndexes(TQORCursor& cursor, const TQORIndexDefs& indexDefs,
                      TQORScanSearchConditionArray& conditions) override;
    bool ExtendKeyCondition(TQORCursor& cursor, const TQORIndexDef& index,
                            TQORScanSearchCondition& condition) override;
    void RemoveConjunct(TQORExpressionNode* node) override;
    void RestoreConjunct(TQORExpressionNode* node) override;
    bool HasConjunctsLeft() const override;

    // The top-level conjuncts: the root, or when it is an AND its children, nested ANDs flattened.
    std::vector<TQORExprNode*> Conjuncts() const;
    // Takes the given top-level conjuncts out of the tree (they stay owned by the expression) so
    // that they are not evaluated; an AND left without children is TRUE, a removed root leaves
    // the expression empty. Nodes that are not top-level conjuncts are ignored.
    void RemoveConjuncts(const std::vector<TQORExprNode*>& nodes);
    // Puts every removed conjunct back where it was. Never fails.
    void RestoreConjuncts() noexcept;
    bool HasRemovedConjuncts() const { return !removed_.empty(); }

private:
    struct Removed {
        TQORExprNode* parent; // nullptr for the root
        int index;
        TQORExprNode::Ptr node;
    };

    void RestoreLast() noexcept;
    // Extends condition (on index) by the first conjunct usable at its next column; true when one was.
    bool ExtendByConjunct(TQORCursor& cursor, const TQORIndexDef& index, TQORScanSearchCondition& condition);

    TQORExprNode::Ptr root_;
    std::vector<Removed> removed_;
    const std::uint8_t* record_ = nullptr;
    TQORCursor* cursor_ = nullptr;
};
