#include "framework/core/FrameworkHooks.h"

FrameworkHooks& FrameworkHooks::instance()
{
    static FrameworkHooks hooks;
    return hooks;
}

void FrameworkHooks::reset()
{
    MakeRecordEditor = [](const QString&) { return rt::ObjectPtr(); };
}
