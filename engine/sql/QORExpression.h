#pragma once
// One condition or computed value: owns its tree of nodes, the options the parser copies into
// its nodes, and the bookkeeping of conjuncts that an index search has taken out for the
// duration of a scan.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/QORExprNode.h"

class TQORExpression {
public:
    TQORExpression() = default;
    TQORExpression(const TQORExpression&) = delete;
    TQORExpression& operator=(const TQORExpression&) = delete;
    ~TQORExpression();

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
    void BindToRecord(const std::uint8_t* record, const TQORFieldDefs& fieldDefs,
                      TQORRecordBlobReader* blobs = nullptr);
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

    TQORExprNode::Ptr root_;
    std::vector<Removed> removed_;
};
