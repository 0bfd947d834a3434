/*
 * Gives the base node's default behaviour. Each operation a kind does not override is forwarded to
 * every child in order, so the leaves of a tree do the binding, aggregation and alias work. Checks
 * answer true only if every child does, and HasAggregates answers true if any child does. A node's
 * type is the common type of its children. ReleaseChild and InsertChild let a tree be rearranged
 * while ownership stays in unique pointers.
 */
#include "engine/sql/expr/QORExprNode.h"

#include "engine/core/QORCommonType.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"

TQORExprNode::TQORExprNode(TQORExprKind kind, std::uint8_t flag1, std::uint8_t flag2, Ptr child1, Ptr child2,
                           Ptr child3)
    : kind_(kind), flag1_(flag1), flag2_(flag2) {
    // Null children are skipped, so a node built with one argument has exactly one child.
    for (auto* child : {&child1, &child2, &child3})
        if (*child) children_.push_back(std::move(*child));
}

void TQORExprNode::Prepare() {
    for (auto& child : children_)
        child->Prepare();
}

const TQORVariant* TQORExprNode::GetRowValue(int index) {
    // A base node has no subquery and so no row value.
    return nullptr;
}

bool TQORExprNode::HasAggregates() const {
    for (const auto& child : children_)
        if (child->HasAggregates()) return true;
    return false;
}

void TQORExprNode::ResetAggregates() {
    for (auto& child : children_)
        child->ResetAggregates();
}

void TQORExprNode::AccumulateAggregates() {
    for (auto& child : children_)
        child->AccumulateAggregates();
}

void TQORExprNode::BindToOperator(const TQORExprRowSource& source) {
    for (auto& child : children_)
        child->BindToOperator(source);
}

void TQORExprNode::BindToCursor(TQORCursor& cursor, const std::uint8_t* const* record) {
    for (auto& child : children_)
        child->BindToCursor(cursor, record);
}

void TQORExprNode::BindToRecord(const std::uint8_t* const* record, const TQORFieldDefs& fieldDefs,
                                TQORRecordBlobReader* blobs) {
    for (auto& child : children_)
        child->BindToRecord(record, fieldDefs, blobs);
}

TQORFieldDataType TQORExprNode::GetDataType() const {
    // Folds the children left to right: children of types A, B and C give
    // CommonFieldType(CommonFieldType(A, B), C). A node without children, or with incompatible
    // children, reaches fdtNone and raises 30283.
    TQORFieldDataType type = fdtNone;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const auto childType = children_[i]->GetDataType();
        type = i == 0 ? childType : CommonFieldType(type, childType, false);
        if (type == fdtNone) break;
    }
    if (type == fdtNone) throw EQORException(30283);
    return type;
}

std::int32_t TQORExprNode::GetDataSize() const {
    // Only + and || on strings have a size, the sum of their children's sizes (10 and 20 give 30);
    // every other case answers 0.
    if (kind_ != ekPlus && kind_ != ekConcatenate) return 0;
    if (!QORIsStringFieldType(GetDataType())) return 0;
    std::int32_t size = 0;
    for (const auto& child : children_)
        size += child->GetDataSize();
    return size;
}

bool TQORExprNode::CanEvaluateAt(const TQORExprRowSource& source) const {
    for (const auto& child : children_)
        if (!child->CanEvaluateAt(source)) return false;
    return true;
}

void TQORExprNode::ResolveAliases(const std::vector<TQORExprAlias>& aliases) {
    for (auto& child : children_)
        child->ResolveAliases(aliases);
}

bool TQORExprNode::UsesOnlyFields(std::string_view fieldList) const {
    for (const auto& child : children_)
        if (!child->UsesOnlyFields(fieldList)) return false;
    return true;
}

TQORExprNode::Ptr TQORExprNode::ReleaseChild(int index) {
    // index must name an existing child; the slot is erased, so later children shift down by one.
    auto child = std::move(children_[static_cast<std::size_t>(index)]);
    children_.erase(children_.begin() + index);
    return child;
}

void TQORExprNode::InsertChild(int index, Ptr child) {
    // index may equal ChildCount, which appends.
    children_.insert(children_.begin() + index, std::move(child));
}
