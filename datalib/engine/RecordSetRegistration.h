// Registers the record classes of the data library ("Zant_Lib.QX_RecordSet", "Zant_Lib.QX_RSEdit",
// "Zant_Lib.ObjGeneral") so that the database service and the windows can create them by class name
// through the object factory. Called from the library's registration entry.
#pragma once

namespace rt {
class ComponentRegistry;
}

void RegisterRecordSetClasses(rt::ComponentRegistry& registry);
