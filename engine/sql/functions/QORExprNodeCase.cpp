/*
 * Evaluates CASE and COALESCE by choosing one child index in Selected and copying that child's
 * value. All operands sit in one flat child list: hasInput_ and hasElse_ mark an optional first
 * input and last ELSE. FirstPair and PairEnd bound the WHEN/THEN pairs between them. AddWhen keeps
 * new pairs in front of ELSE, and ResultChildren gives the type and size code the same result
 * slots that Selected can pick.
 */
#include "engine/sql/functions/QORExprNodeCase.h"

#include "engine/core/QORCommonType.h"
#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprNodeConst.h"

TQORExprNodeCase::TQORExprNodeCase(Ptr input, Ptr elseValue) : TQORExprNode(ekCase) {
    hasInput_ = input != nullptr;
    hasElse_ = elseValue != nullptr;
    if (input) AddChild(std::move(input));
    if (elseValue) AddChild(std::move(elseValue));
}

TQORExprNodeCase::TQORExprNodeCase(std::vector<Ptr> coalesceItems) : TQORExprNode(ekCoalesce) {
    for (auto& item : coalesceItems)
        AddChild(std::move(item));
}

void TQORExprNodeCase::AddWhen(Ptr when, Ptr then) {
    // Both inserts use the same index, so WHEN lands before THEN; with children [input, else],
    // PairEnd is 1 and the list becomes [input, when, then, else].
    const int at = PairEnd();
    InsertChild(at, std::move(then));
    InsertChild(at, std::move(when));
}

int TQORExprNodeCase::Selected() {
    if (IsCoalesce()) {
        for (int i = 0; i < ChildCount(); ++i)
            if (!Child(i).GetValue().IsNull()) return i;
        return -1;
    }
    const TQORVariant* input = hasInput_ ? &Child(0).GetValue() : nullptr;
    // Stepping by 2 with i + 1 < PairEnd visits only complete pairs.
    for (int i = FirstPair(); i + 1 < PairEnd(); i += 2) {
        const auto& when = Child(i).GetValue();
        const bool selected = input ? input->Compare(when, false, false, true) == QOR_CMP_EQUAL
                                    : !when.IsNull() && when.AsBoolean();
        if (selected) return i + 1;
    }
    // ELSE is always the last child.
    return hasElse_ ? ChildCount() - 1 : -1;
}

const TQORVariant& TQORExprNodeCase::GetValue() {
    // Only the chosen result child is evaluated; COALESCE stops evaluating at the first argument
    // that is not NULL.
    const int selected = Selected();
    if (selected < 0)
        value_.Clear();
    else
        value_.Assign(Child(selected).GetValue(), true);
    return value_;
}

std::vector<int> TQORExprNodeCase::ResultChildren() const {
    std::vector<int> results;
    if (IsCoalesce()) {
        for (int i = 0; i < ChildCount(); ++i)
            results.push_back(i);
        return results;
    }
    for (int i = FirstPair() + 1; i < PairEnd(); i += 2)
        results.push_back(i);
    if (hasElse_) results.push_back(ChildCount() - 1);
    return results;
}

namespace {

// The keyword NULL without a type: it fits any result type.
bool IsUntypedNull(const TQORExprNode& node) {
    const auto* constant = dynamic_cast<const TQORExprNodeConst*>(&node);
    return constant && constant->Value().DataType() == bdtNone;
}

} // namespace

TQORFieldDataType TQORExprNodeCase::GetDataType() const {
    TQORFieldDataType type = fdtNone;
    bool first = true;
    for (const int i : ResultChildren()) {
        // If every result is an untyped NULL, type stays fdtNone and 30283 is raised.
        if (IsUntypedNull(Child(i))) continue;
        const auto childType = Child(i).GetDataType();
        type = first ? childType : CommonFieldType(type, childType, false);
        first = false;
        // An fdtNone common type means the types do not combine, so the loop stops there.
        if (type == fdtNone) break;
    }
    if (type == fdtNone) throw EQORException(30283);
    return type;
}

std::int32_t TQORExprNodeCase::GetDataSize() const {
    std::int32_t size = 0;
    for (const int i : ResultChildren())
        size = std::max(size, Child(i).GetDataSize());
    return size;
}
