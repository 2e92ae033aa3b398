#include "framework/core/FrameworkHooks.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_LibGlobals.h"

FrameworkHooks& FrameworkHooks::instance()
{
    static FrameworkHooks hooks;
    return hooks;
}

void FrameworkHooks::reset()
{
    // The generic editor for an entity stored in a table of its own name; nothing otherwise.
    MakeRecordEditor = [](const QString& entity) {
        const auto objects = QX_LibGlobals::DB_Objects();
        if (entity.isEmpty() || !objects || !objects->item(entity))
            return rt::ObjectPtr();
        auto editor = ObjGeneral::create();
        editor->tableName = entity;
        editor->entName = entity;
        return rt::ObjectPtr(editor);
    };
}
