/*
 * Adds the key only when it is absent and uses held_ to remember that there is nothing to remove,
 * so only the guard that added a key takes it out.
 */
#include "datalib/engine/QX_ResourceGuard.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "platform/runtime/RuntimeError.h"

QX_ResourceGuard::QX_ResourceGuard(const QString& key) : key_(key), resources_(QX_RuleSupport::resources())
{
    held_ = resources_->Exists(key_);
    if (!held_)
        resources_->Add(rt::Variant(key_), key_);
}

void QX_ResourceGuard::release()
{
    if (held_)
        return;
    // Set before the removal, so that the destructor's call after an early release does nothing.
    held_ = true;
    rt::tryRun([&] {
        if (resources_->Exists(key_))
            resources_->Remove(rt::Variant(key_));
    });
}

