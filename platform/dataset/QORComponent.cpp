/*
 * Maintains owner lists. Construction registers with the owner; destruction deletes owned
 * components from the back of the list, then leaves the owner's list.
 */
#include "platform/dataset/QORComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->Insert(*this);
}

TComponent::~TComponent() {
    // Set first so that owned components being freed can see the owner is going away.
    destroying_ = true;
    // Each owned component removes itself from the list while it is destroyed.
    while (!components_.empty()) delete components_.back();
    if (owner_) owner_->Remove(*this);
}

void TComponent::Insert(TComponent& component) {
    components_.push_back(&component);
    ComponentInserted(component);
}

void TComponent::Remove(TComponent& component) {
    const auto found = std::find(components_.begin(), components_.end(), &component);
    // Removing a component that is not in the list does nothing.
    if (found == components_.end()) return;
    components_.erase(found);
    ComponentRemoved(component);
}
