// The structure engine's registration entry: its one public class by identifier.
#include "platform/runtime/Components.h"
#include "schema/ConfigureLegacy.h"
#include "schema/Interface.h"
#include "schema/modConfigure.h"
#include "schema/modDBAlter.h"

RT_REGISTRATION_ENTRY
{
    modDBAlter::Install();
    modConfigure::Install();
    ConfigureLegacy::Install();
    registry.registerClass(QStringLiteral("Schemasmith.Interface"), [] { return rt::ObjectPtr(Interface::create()); });
}
