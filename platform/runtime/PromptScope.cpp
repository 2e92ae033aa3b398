/*
 * Keeps one process-wide callback, which Enter() runs to get the object its caller holds during a
 * prompt.
 */
#include "platform/runtime/PromptScope.h"

namespace rt {

namespace {

PromptScope::Scope& scope()
{
    static PromptScope::Scope s;
    return s;
}

}  // namespace

void PromptScope::Set(Scope s)
{
    scope() = std::move(s);
}

std::shared_ptr<void> PromptScope::Enter()
{
    // Called through a copy, so a callback that calls Set() does not destroy itself while running.
    const Scope s = scope();
    return s ? s() : nullptr;
}

}  // namespace rt
