/*
 * Builds the error a component raises about itself, prefixed with its non-empty name and ": ".
 */
#include "platform/dataset/QORDatabaseError.h"

#include "platform/dataset/QORComponent.h"

EDatabaseError QORComponentError(const std::string& message, const TComponent* component) {
    if (component && !component->Name().empty()) return EDatabaseError(component->Name() + ": " + message);
    return EDatabaseError(message);
}
