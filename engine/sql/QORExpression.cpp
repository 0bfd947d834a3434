/*
 * Implements an expression as a thin owner of its node tree: most operations forward to the root
 * and answer nullptr, false, fdtNone or 0 when there is none. An index search calls
 * RemoveConjuncts to detach top-level AND terms, recording parent, position and the owned node in
 * removed_. RestoreConjuncts puts them back in reverse order, and the destructor calls it so
 * detached nodes rejoin the tree before it is destroyed. SetRoot discards the removed conjuncts
 * together with the old tree.
 */
#include "engine/sql/QORExpression.h"

#include <algorithm>
#include <functional>

#include "engine/core/QORException.h"
#include "engine/sql/QORExprNodeField.h"
#include "platform/os/QORCaseMapping.h"

namespace {

TQORVariant& FalseValue() {
    // One FALSE per thread, built once on first use, so GetValue can return its address without
    // allocating and threads never share it.
    static thread_local TQORVariant value = [] {
        TQORVariant v(bdtLogical);
        v.SetAsBoolean(false);
        return v;
    }();
    return value;
}

// Depth-first and pre-order; the walk stops at the first node the test accepts.
bool AnyNode(const TQORExprNode& node, const std::function<bool(const TQORExprNode&)>& test) {
    if (test(node)) return true;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (AnyNode(node.Child(i), test)) return true;
    return false;
}

void CollectConjuncts(TQORExprNode& node, std::vector<TQORExprNode*>& out) {
    // A non-AND node ends the descent, so an OR keeps its children as one conjunct: AND(a, AND(b,
    // c), OR(d, e)) gives a, b, c and OR(d, e).
    if (node.Kind() != ekAnd) {
        out.push_back(&node);
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        CollectConjuncts(node.Child(i), out);
}

// The AND node (below start) that holds node as a direct child, with its index.
bool FindAndParent(TQORExprNode& start, const TQORExprNode* node, TQORExprNode*& parent, int& index) {
    // Descends only through AND nodes, so a node below any other kind of node is never found and
    // RemoveConjuncts skips it.
    if (start.Kind() != ekAnd) return false;
    for (int i = 0; i < start.ChildCount(); ++i) {
        if (&start.Child(i) == node) {
            parent = &start;
            index = i;
            return true;
        }
        if (FindAndParent(start.Child(i), node, parent, index)) return true;
    }
    return false;
}

} // namespace

TQORExpression::~TQORExpression() {
    RestoreConjuncts();
}

void TQORExpression::SetRoot(TQORExprNode::Ptr root) {
    // Cleared first: the entries own the removed nodes and point at parents inside the old tree,
    // which is destroyed next.
    removed_.clear();
    root_.reset();
    root_ = std::move(root);
}

const TQORVariant* TQORExpression::GetValue(bool allowNull) {
    if (!root_) return nullptr;
    const TQORVariant& value = root_->GetValue();
    if (value.IsNull() && !allowNull) return &FalseValue();
    return &value;
}

bool TQORExpression::GetBooleanValue() {
    const TQORVariant* value = GetValue(false);
    // GetValue(false) turns a NULL into FALSE, so only a missing root reaches this exception.
    if (!value) throw EQORException(30110, "Value is Null");
    return value->AsBoolean();
}

void TQORExpression::RefreshSubquery() {
    if (root_) root_->RefreshSubquery();
}

const TQORVariant* TQORExpression::GetRowValue(int index) {
    return root_ ? root_->GetRowValue(index) : nullptr;
}

bool TQORExpression::HasAggregates() const {
    return root_ && root_->HasAggregates();
}

bool TQORExpression::IsCountAll() const {
    return root_ && root_->IsCountAll();
}

void TQORExpression::ResetAggregates() {
    if (root_) root_->ResetAggregates();
}

void TQORExpression::AccumulateAggregates() {
    if (root_) root_->AccumulateAggregates();
}

void TQORExpression::SetRowCount(std::int64_t count) {
    if (root_) root_->SetRowCount(count);
}

void TQORExpression::BindToOperator(const TQORExprRowSource& source) {
    if (!root_) return;
    root_->BindToOperator(source);
    // Prepare runs only after the tree is bound to its source; BindToRecord keeps the same order.
    root_->Prepare();
}

void TQORExpression::BindToRecord(const std::uint8_t* record, const TQORFieldDefs& fieldDefs,
                                  TQORRecordBlobReader* blobs) {
    if (!root_) return;
    root_->BindToRecord(record, fieldDefs, blobs);
    root_->Prepare();
}

TQORFieldDataType TQORExpression::GetDataType() const {
    return root_ ? root_->GetDataType() : fdtNone;
}

std::int32_t TQORExpression::GetDataSize() const {
    return root_ ? root_->GetDataSize() : 0;
}

std::int32_t TQORExpression::GetPrecision() const {
    return root_ ? root_->GetPrecision() : 0;
}

void TQORExpression::ResolveAliases(const std::vector<TQORExprAlias>& aliases) {
    if (root_) root_->ResolveAliases(aliases);
}

bool TQORExpression::IsEmpty() const {
    // An AND without children is what RemoveConjuncts leaves when it takes out every term; it
    // counts as empty, as TRUE would.
    return !root_ || (root_->Kind() == ekAnd && root_->ChildCount() == 0);
}

bool TQORExpression::IsSingleField() const {
    // Only the root is checked; a field inside a larger expression does not make it a single
    // field.
    return dynamic_cast<const TQORExprNodeField*>(root_.get()) != nullptr;
}

bool TQORExpression::ContainsField(std::string_view fieldName) const {
    // Searches the whole tree, below nodes of any kind; only the field name is compared, never its
    // table name.
    return root_ && AnyNode(*root_, [&](const TQORExprNode& node) {
               const auto* field = dynamic_cast<const TQORExprNodeField*>(&node);
               return field && TQORCaseMapping::SameText(field->FieldName(), fieldName);
           });
}

void TQORExpression::GetFieldName(std::string& tableName, std::string& fieldName) const {
    const auto* field = dynamic_cast<const TQORExprNodeField*>(root_.get());
    if (!field) throw EQORException(30198, "Node is not field");
    tableName = field->TableName();
    fieldName = field->FieldName();
}

std::vector<TQORExprNode*> TQORExpression::Conjuncts() const {
    std::vector<TQORExprNode*> conjuncts;
    if (root_) CollectConjuncts(*root_, conjuncts);
    return conjuncts;
}

void TQORExpression::RemoveConjuncts(const std::vector<TQORExprNode*>& nodes) {
    for (auto* node : nodes) {
        if (!root_ || !node) continue;
        // If the reserve throws, nothing has been detached yet, so no node is ever out of the tree
        // without an entry that owns it.
        removed_.reserve(removed_.size() + 1); // so that the push below cannot fail
        if (root_.get() == node) {
            // Removing the root leaves root_ null, so IsEmpty is true and every later node in the
            // list is skipped by the check above.
            removed_.push_back({nullptr, 0, std::move(root_)});
            continue;
        }
        TQORExprNode* parent = nullptr;
        int index = 0;
        // Only direct children of ANDs reached through ANDs from the root are found: in a OR b
        // neither a nor b is, and both are ignored.
        if (!FindAndParent(*root_, node, parent, index)) continue;
        // The entry keeps the node's position in its parent's list as it stands at this moment,
        // which the reverse order of restoring relies on.
        removed_.push_back({parent, index, parent->ReleaseChild(index)});
    }
}

void TQORExpression::RestoreConjuncts() noexcept {
    // In reverse order, so that every index refers to the list as it was when the node left it.
    // Reinserting cannot allocate: each child list still has the capacity the node occupied.
    while (!removed_.empty()) {
        auto& entry = removed_.back();
        if (entry.parent)
            entry.parent->InsertChild(entry.index, std::move(entry.node));
        else
            root_ = std::move(entry.node);
        removed_.pop_back();
    }
}
