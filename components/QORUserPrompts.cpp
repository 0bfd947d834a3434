/*
 * Holds the installed prompts in an atomic pointer; while none is installed, QORUserPrompts
 * returns a built-in default.
 */
#include "components/QORUserPrompts.h"

#include <atomic>

namespace {
TQORUserPrompts defaultPrompts;
std::atomic<TQORUserPrompts*> installed{nullptr};
} // namespace

void QORSetUserPrompts(TQORUserPrompts* prompts) {
    installed = prompts;
}

TQORUserPrompts& QORUserPrompts() {
    TQORUserPrompts* prompts = installed;
    return prompts ? *prompts : defaultPrompts;
}
