// The framework library's registration entry: its public classes by identifier ("Orvo2.<Class>").
// Creating the first object of the library runs the library's main procedure.
#include "framework/core/Commands.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsTracer.h"
#include "framework/core/modCommands.h"
#include "platform/runtime/Components.h"

RT_REGISTRATION_ENTRY
{
    auto add = [&](const char* name, std::function<rt::ObjectPtr()> make) {
        registry.registerClass(QStringLiteral("Orvo2.") + QLatin1String(name), [make] {
            modCommands::EnsureMain();
            return make();
        });
    };
    add("Commands", [] { return rt::ObjectPtr(Commands::create()); });
    add("clsApplication", [] { return rt::ObjectPtr(clsApplication::create()); });
    add("clsTracer", [] { return rt::ObjectPtr(std::make_shared<clsTracer>()); });
}
