#pragma once
// The base of every expression node. A node owns its children (destroying a node destroys its
// subtree) and one result value that GetValue overwrites on every evaluation; callers read that
// value and must not keep it beyond the next evaluation. The virtual operations are declared in
// their slot order.
//
// The two flag bytes mean caseInsensitive and partial for comparisons and LIKE; other nodes set
// them to 1 and 0 and never read them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORVariant.h"
#include "engine/sql/expr/QORExprKind.h"

class TQORCursor;
class TQORExprRowSource;
class TQORIndexDef;
class TQORRecordBlobReader;
class TQORScanSearchCondition;
class TQORScanSearchConditionArray;
class TQORSearchExpression;

// The handle under which the cursor engine keeps the conjuncts a key condition stands for.
class TQORExpressionNode {
protected:
    ~TQORExpressionNode() = default;
};

// A select-list alias that stands for a plain column.
struct TQORExprAlias {
    std::string Alias;
    std::string TableName;
    std::string FieldName;
};

class TQORExprNode : public TQORExpressionNode {
public:
    using Ptr = std::unique_ptr<TQORExprNode>;

    explicit TQORExprNode(TQORExprKind kind, std::uint8_t flag1 = 1, std::uint8_t flag2 = 0, Ptr child1 = {},
                          Ptr child2 = {}, Ptr child3 = {});
    TQORExprNode(const TQORExprNode&) = delete;
    TQORExprNode& operator=(const TQORExprNode&) = delete;
    virtual ~TQORExprNode() = default;

    // 0: once after binding. 1: evaluates against the current row into the node's value.
    virtual void Prepare();
    virtual const TQORVariant& GetValue() = 0;
    // 2, 3: subquery results; a node without one has no row value (nullptr).
    virtual void RefreshSubquery() {}
    virtual const TQORVariant* GetRowValue(int index);
    // 4..8: aggregate accumulation, driven by the grouping operator.
    virtual bool HasAggregates() const;
    virtual bool IsCountAll() const { return false; }
    virtual void ResetAggregates();
    virtual void AccumulateAggregates();
    virtual void SetRowCount(std::int64_t count) {}
    // 9..11: binding the field nodes to their row source. For a cursor and a record buffer the
    // nodes read the record that *record points to at each evaluation, so the pointer (owned by
    // the expression) may move from buffer to buffer; blobs (optional) reads MEMO and WIDEMEMO.
    virtual void BindToOperator(const TQORExprRowSource& source);
    virtual void BindToCursor(TQORCursor& cursor, const std::uint8_t* const* record);
    virtual void BindToRecord(const std::uint8_t* const* record, const TQORFieldDefs& fieldDefs,
                              TQORRecordBlobReader* blobs);
    // 12..14: the result's field data type, string size and precision.
    virtual TQORFieldDataType GetDataType() const;
    virtual std::int32_t GetDataSize() const;
    virtual std::int32_t GetPrecision() const { return 0; }
    // 15: whether the node can be evaluated on the rows of source.
    virtual bool CanEvaluateAt(const TQORExprRowSource& source) const;
    // 16..18: index search conditions. Whether the node can answer index column position of
    // index (afterEquality: the condition built so far is an equality); appending a new key
    // condition on index to conditions; extending condition by the node's value at its next
    // column. owner is the expression the node belongs to.
    virtual bool CanUseIndexColumn(int position, bool afterEquality, const TQORCursor& cursor,
                                   const TQORIndexDef& index) const {
        return false;
    }
    virtual void AddSearchCondition(TQORScanSearchConditionArray& conditions, TQORCursor& cursor,
                                    const TQORIndexDef& index, TQORSearchExpression* owner) {}
    virtual void ExtendSearchCondition(TQORScanSearchCondition& condition, TQORCursor& cursor,
                                       TQORSearchExpression* owner) {}
    // 19: an equality between a column of left and a column of right.
    virtual bool IsJoinCondition(const TQORExprRowSource& left, const TQORExprRowSource& right) const {
        return false;
    }
    // 20, 21: select-list aliases; whether every field node names one of the ";"-separated fields.
    virtual void ResolveAliases(const std::vector<TQORExprAlias>& aliases);
    virtual bool UsesOnlyFields(std::string_view fieldList) const;

    TQORExprKind Kind() const { return kind_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TQORExprNode& Child(int index) const { return *children_[static_cast<std::size_t>(index)]; }
    void AddChild(Ptr child) { children_.push_back(std::move(child)); }
    Ptr ReleaseChild(int index);
    void InsertChild(int index, Ptr child);
    const TQORVariant& Value() const { return value_; }

protected:
    // The message argument for this node's kind.
    std::string KindName() const { return std::string(QORExprKindName(kind_)); }

    std::vector<Ptr> children_;
    TQORExprKind kind_;
    TQORVariant value_;
    std::uint8_t flag1_;
    std::uint8_t flag2_;
};
