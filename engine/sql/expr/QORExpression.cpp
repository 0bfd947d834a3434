/*
 * Owns an expression tree and serves the cursor engine's search interface. It binds field nodes to
 * a record, a cursor or an operator, then prepares the tree. When it evaluates the root, a NULL
 * result reads as FALSE. It also builds simple comparison trees for field conditions and locates.
 * For index use it flattens the top-level AND conjuncts and turns the ones an index can answer
 * into key conditions, extended column by column. It then takes the used conjuncts out of the
 * tree, keeping each with its parent and index on a stack. Those conjuncts must go back in reverse
 * order, and SetRoot discards the stack.
 */
#include "engine/sql/expr/QORExpression.h"

#include <algorithm>
#include <functional>

#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORIndexDefs.h"
#include "engine/core/QORScanSearchCondition.h"
#include "engine/sql/expr/QORExprNodeBoolean.h"
#include "engine/sql/expr/QORExprNodeComparison.h"
#include "engine/sql/expr/QORExprNodeConst.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "platform/os/QORCaseMapping.h"

namespace {

TQORVariant& FalseValue() {
    // One FALSE value per thread is built once. GetValue returns it by address, so the returned
    // pointer stays valid after the call.
    static thread_local TQORVariant value = [] {
        TQORVariant v(bdtLogical);
        v.SetAsBoolean(false);
        return v;
    }();
    return value;
}

bool AnyNode(const TQORExprNode& node, const std::function<bool(const TQORExprNode&)>& test) {
    if (test(node)) return true;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (AnyNode(node.Child(i), test)) return true;
    return false;
}

// Only AND nodes are opened. An OR or comparison is one conjunct as a whole, so (a AND (b AND c))
// gives a, b and c.
void CollectConjuncts(TQORExprNode& node, std::vector<TQORExprNode*>& out) {
    if (node.Kind() != ekAnd) {
        out.push_back(&node);
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        CollectConjuncts(node.Child(i), out);
}

// The AND node (below start) that holds node as a direct child, with its index.
bool FindAndParent(TQORExprNode& start, const TQORExprNode* node, TQORExprNode*& parent, int& index) {
    // Only AND nodes are searched. A node under an OR or another operator is never found, so it is
    // never removed.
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
    // The removed conjuncts go back into the tree before the members are destroyed.
    RestoreConjuncts();
}

void TQORExpression::SetRoot(TQORExprNode::Ptr root) {
    // The entries hold parent pointers into the old tree, so they are dropped before that tree is
    // destroyed.
    removed_.clear();
    root_.reset();
    root_ = std::move(root);
}

const TQORVariant* TQORExpression::GetValue(bool allowNull) {
    if (!root_) return nullptr;
    const TQORVariant& value = root_->GetValue();
    // Filters treat an unknown result as not true. For example, a NULL comparison gives FALSE
    // unless the caller asks to see the NULL.
    if (value.IsNull() && !allowNull) return &FalseValue();
    return &value;
}

bool TQORExpression::GetBooleanValue() {
    const TQORVariant* value = GetValue(false);
    if (!value) throw EQORException(30110);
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
    root_->Prepare();
}

void TQORExpression::BindToCursor(TQORCursor& cursor) {
    // record_ is set before binding because the field nodes keep its address. SetRecord and IsTrue
    // change it afterwards.
    cursor_ = &cursor;
    record_ = cursor.RecordBuffer.get();
    if (!root_) return;
    root_->BindToCursor(cursor, &record_);
    root_->Prepare();
}

void TQORExpression::BindToRecord(const std::uint8_t* record, const TQORFieldDefs& fieldDefs,
                                  TQORRecordBlobReader* blobs) {
    record_ = record;
    if (!root_) return;
    root_->BindToRecord(&record_, fieldDefs, blobs);
    root_->Prepare();
}

TQORFieldDataType TQORExpression::GetDataType() const {
    if (!root_) return fdtNone;
    return root_->GetDataType();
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
    // An AND with no children is what remains once every conjunct of an AND root has been removed.
    return !root_ || (root_->Kind() == ekAnd && root_->ChildCount() == 0);
}

bool TQORExpression::IsSingleField() const {
    return dynamic_cast<const TQORExprNodeField*>(root_.get()) != nullptr;
}

bool TQORExpression::ContainsField(std::string_view fieldName) const {
    return root_ && AnyNode(*root_, [&](const TQORExprNode& node) {
               const auto* field = dynamic_cast<const TQORExprNodeField*>(&node);
               return field && TQORCaseMapping::SameText(field->FieldName(), fieldName);
           });
}

void TQORExpression::GetFieldName(std::string& tableName, std::string& fieldName) const {
    const auto* field = dynamic_cast<const TQORExprNodeField*>(root_.get());
    if (!field) throw EQORException(30198);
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
        // If the push failed after ReleaseChild or the move of root_, the node would be lost.
        // Reserving first leaves only the push, which cannot fail.
        removed_.reserve(removed_.size() + 1); // so that the push below cannot fail
        // Removing the root leaves root_ empty, so GetValue returns nullptr until it is restored.
        if (root_.get() == node) {
            removed_.push_back({nullptr, 0, std::move(root_)});
            continue;
        }
        TQORExprNode* parent = nullptr;
        int index = 0;
        // A node that is not a direct child of an AND reachable from the root is skipped.
        if (!FindAndParent(*root_, node, parent, index)) continue;
        removed_.push_back({parent, index, parent->ReleaseChild(index)});
    }
}

// Conjuncts go back in reverse order of removal, so that every index refers to the child list
// as it was when the node left it. Reinserting cannot allocate: each child list still has the
// capacity the node occupied.
void TQORExpression::RestoreLast() noexcept {
    // The last entry is always the most recent removal, so its index matches the parent's current
    // child list.
    auto& entry = removed_.back();
    if (entry.parent)
        entry.parent->InsertChild(entry.index, std::move(entry.node));
    else
        root_ = std::move(entry.node);
    removed_.pop_back();
}

void TQORExpression::RestoreConjuncts() noexcept {
    while (!removed_.empty())
        RestoreLast();
}

void TQORExpression::RemoveConjunct(TQORExpressionNode* node) {
    RemoveConjuncts({static_cast<TQORExprNode*>(node)});
}

void TQORExpression::RestoreConjunct(TQORExpressionNode* handle) {
    auto* node = static_cast<TQORExprNode*>(handle);
    // Only an entry still in the stack can be restored. A node not removed, or restored already,
    // is ignored.
    auto entry = std::find_if(removed_.begin(), removed_.end(),
                              [&](const Removed& r) { return r.node.get() == node; });
    if (entry == removed_.end()) return;
    // Conjuncts removed after this one come out again once it is back in place.
    std::vector<TQORExprNode*> later;
    // Example: after removing A, B and C in that order, restoring B first restores C and then B. C
    // is then taken out again, so only B returns.
    for (auto it = entry + 1; it != removed_.end(); ++it)
        later.push_back(it->node.get());
    const auto keep = static_cast<std::size_t>(entry - removed_.begin());
    while (removed_.size() > keep)
        RestoreLast();
    RemoveConjuncts(later);
}

namespace {

bool AnyConjunct(const TQORExprNode& node) {
    // The search descends through ANDs and succeeds at the first non-AND node, so an AND tree
    // emptied of all its conjuncts counts as none left.
    if (node.Kind() != ekAnd) return true;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (AnyConjunct(node.Child(i))) return true;
    return false;
}

} // namespace

bool TQORExpression::HasConjunctsLeft() const {
    return root_ && AnyConjunct(*root_);
}

bool TQORExpression::IsTrue(TQORCursor& cursor, const std::uint8_t* recordBuffer) {
    // The bound field nodes read this buffer through record_, so no rebinding is needed per row.
    record_ = recordBuffer;
    // When index conditions have taken out every conjunct, each row reaching here already
    // satisfies them.
    if (!HasConjunctsLeft()) return true;
    return GetBooleanValue();
}

void TQORExpression::MatchIndexes(TQORCursor& cursor, const TQORIndexDefs& indexDefs,
                                  TQORScanSearchConditionArray& conditions) {
    ExtractSearchConditions(cursor, indexDefs, conditions);
}

bool TQORExpression::ExtendByConjunct(TQORCursor& cursor, const TQORIndexDef& index,
                                      TQORScanSearchCondition& condition) {
    // The next index column is the one after those already in the condition. A condition on two
    // fields tries column 2 and stops once all index columns are used.
    const int position = condition.FieldCount();
    if (position >= static_cast<int>(index.Columns.size())) return false;
    for (auto* conjunct : Conjuncts())
        if (conjunct->CanUseIndexColumn(position, condition.Operation() == kopEqual, cursor, index)) {
            conjunct->ExtendSearchCondition(condition, cursor, this);
            return true;
        }
    return false;
}

bool TQORExpression::ExtendKeyCondition(TQORCursor& cursor, const TQORIndexDef& index,
                                        TQORScanSearchCondition& condition) {
    return ExtendByConjunct(cursor, index, condition);
}

void TQORExpression::ExtractSearchConditions(TQORCursor& cursor, const TQORIndexDefs& indexDefs,
                                             TQORScanSearchConditionArray& conditions) {
    // A conjunct may yield one condition per index whose first column it can use.
    for (auto* conjunct : Conjuncts())
        for (std::int32_t i = 0; i < indexDefs.Count(); ++i) {
            const TQORIndexDef& index = indexDefs.Index(i);
            if (!conjunct->CanUseIndexColumn(0, false, cursor, index)) continue;
            conjunct->AddSearchCondition(conditions, cursor, index, this);
            // The condition just added by the conjunct is the last one in the array.
            auto& added = conditions[conditions.Count() - 1];
            // The condition is extended column by column until no conjunct fits the next column or
            // the index runs out.
            while (ExtendByConjunct(cursor, index, added)) {
            }
        }
}

void TQORExpression::RemoveUsedConjuncts(const TQORScanSearchCondition& condition) {
    std::vector<TQORExprNode*> nodes;
    // A condition can list conjuncts of several expressions, and only the ones belonging to this
    // expression are removed here.
    for (std::size_t i = 0; i < condition.ConjunctNodes().size(); ++i)
        if (condition.ConjunctExpressions()[i] == this)
            nodes.push_back(static_cast<TQORExprNode*>(condition.ConjunctNodes()[i]));
    RemoveConjuncts(nodes);
}

void TQORExpression::BuildFieldCondition(TQORCursor& cursor, const std::string& fieldName,
                                         const TQORVariant& value, TQORExprKind kind) {
    // The three false flags turn off case-insensitive matching, partial matching and the strict
    // NULL rule. The field name is unqualified.
    SetRoot(std::make_unique<TQORExprNodeComparison>(kind, false, false, false,
                                                     std::make_unique<TQORExprNodeField>("", fieldName),
                                                     std::make_unique<TQORExprNodeConst>(value)));
    BindToCursor(cursor);
}

void TQORExpression::BuildLocate(TQORCursor& cursor, const std::string& keyFields,
                                 const std::vector<TQORVariant>& keyValues, bool partialKey,
                                 bool caseInsensitive) {
    std::vector<std::string> names;
    // The split keeps empty entries: "a;;b" gives three names, and an empty string gives one empty
    // name.
    for (std::size_t start = 0;;) {
        const auto end = keyFields.find(';', start);
        names.push_back(keyFields.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (names.size() != keyValues.size())
        throw EQORException(30112,
                            static_cast<int>(names.size()), static_cast<int>(keyValues.size()));
    std::vector<TQORExprNode::Ptr> comparisons;
    for (std::size_t i = 0; i < names.size(); ++i) {
        TQORVariant value = keyValues[i];
        const auto index = cursor.FieldDefs.IndexOfName(names[i]);
        // Only a non-NULL number given for a known date or time field is converted. Any other
        // value is compared as given.
        if (index >= 0 && !value.IsNull() && value.IsNumeric()) {
            const auto type = cursor.FieldDefs.Field(index).BaseType;
            if (QORIsDateTimeType(type)) {
                // The number is read as a platform date-time value and then converted to the
                // field's own date or time type.
                const double platformValue = value.AsFloat();
                value.Clear(bdtDateTime);
                value.SetAsDateTime(platformValue);
                value.ConvertTo(type);
            }
        }
        comparisons.push_back(std::make_unique<TQORExprNodeComparison>(
            ekEqual, caseInsensitive, partialKey, false, std::make_unique<TQORExprNodeField>("", names[i]),
            std::make_unique<TQORExprNodeConst>(value)));
    }
    // A single key needs no AND, so the comparison itself becomes the root.
    if (comparisons.size() == 1) {
        SetRoot(std::move(comparisons[0]));
    } else {
        // The AND node is given the same case flag as its comparisons.
        auto all = std::make_unique<TQORExprNodeBoolean>(ekAnd, caseInsensitive);
        for (auto& c : comparisons)
            all->AddChild(std::move(c));
        SetRoot(std::move(all));
    }
    BindToCursor(cursor);
}
