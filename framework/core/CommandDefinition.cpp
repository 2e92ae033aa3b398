/*
 * Looks up a command in the engine's collection and copies what the framework needs into a plain
 * value, so callers keep no engine object. A QX_Command is read through its fields and another
 * object through its members' names; both ways feed the same loop over the parameter types.
 */
#include "framework/core/CommandDefinition.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"

std::optional<CommandDefinition> CommandDefinition::Find(const QString& name)
{
    const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    // A missing collection, an empty name and an unknown name all give nothing, as does an entry
    // that holds no object; callers cannot tell these apart.
    if (!commands || name.isEmpty() || !commands->Exists(name))
        return std::nullopt;
    const rt::ObjectPtr obj = commands->Item(rt::Variant(name)).toObject();
    if (!obj)
        return std::nullopt;
    CommandDefinition def;
    rt::Variant types;
    if (const auto command = std::dynamic_pointer_cast<QX_Command>(obj)) {
        // The commands table's own rows are read as they are; any other object by its members' names.
        def.Name = command->Name;
        def.Caption = command->Caption;
        def.Enabled = command->Enabled;
        def.isRemote = command->isRemote;
        def.objectName = command->objectName;
        if (command->ParmTypes)
            types = rt::Variant(command->ParmTypes);
    } else {
        auto read = [&](const char* member) {
            // Stays empty when the member is missing or its getter fails, so one absent member
            // does not spoil the rest.
            rt::Variant value;
            rt::tryRun([&] { value = rt::CallByName(obj, QLatin1String(member), rt::CallType::Get); });
            return value;
        };
        def.Name = read("Name").toString();
        def.Caption = read("Caption").toString();
        const rt::Variant enabled = read("Enabled");
        // An object that does not state Enabled counts as enabled, in line with the field's
        // default.
        def.Enabled = enabled.isEmpty() || enabled.toBool();
        def.isRemote = read("isRemote").toBool();
        def.objectName = read("objectName").toString();
        types = read("ParmTypes");
    }
    if (types.isObject())
        if (const auto list = types.as<rt::Collection>())
            for (const rt::Variant& type : *list) {
                const QString text = type.toString().trimmed();
                // Stops at the first blank instead of skipping it, so the list has no gaps: "A", "
                // ", "B" gives just "A".
                if (text.isEmpty())
                    break;
                def.ParmTypes << text;
            }
    return def;
}
