// Steps that the framework core runs on behalf of parts built later. Each part installs its step here
// when it is built; until then a step does nothing.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <functional>

class FrameworkHooks {
public:
    static FrameworkHooks& instance();

    // The generic record editor for an entity of the open database (nothing when the database has no
    // object of that name).
    std::function<rt::ObjectPtr(const QString& entity)> MakeRecordEditor;

    // Every step back to its default (tests).
    void reset();

private:
    FrameworkHooks() { reset(); }
};
