/*
 * Ties three record class names to captureless factories, each handing its class's create() result
 * back as an rt::ObjectPtr, so a caller that asks by name needs no concrete type.
 */
#include "datalib/engine/RecordSetRegistration.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/QX_RecordSet.h"
#include "platform/runtime/Components.h"

void RegisterRecordSetClasses(rt::ComponentRegistry& registry)
{
    registry.registerClass(QStringLiteral("Zant_Lib.QX_RecordSet"), [] { return rt::ObjectPtr(QX_RecordSet::create()); });
    registry.registerClass(QStringLiteral("Zant_Lib.QX_RSEdit"), [] { return rt::ObjectPtr(QX_RSEdit::create()); });
    registry.registerClass(QStringLiteral("Zant_Lib.ObjGeneral"), [] { return rt::ObjectPtr(ObjGeneral::create()); });
}
