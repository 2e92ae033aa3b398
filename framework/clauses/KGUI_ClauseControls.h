// Registers the clause controls and their dialogs with the component registry, as the framework
// library's other user controls are: "Orvo2.Edit_DataClause", "Orvo2.Edit_FixedClause", "Orvo2.Edit_BreakByClause",
// "Orvo2.Edit_ListOfValues", "Orvo2.Edit_Infiles", "Orvo2.Edit_OutFile" (each a control handle that
// answers the clause-control members by name), "Orvo2.frmSelectValues", "Orvo2.frmSelectBoolean"
// and "Orvo2.frmEditExpression"; and the enquiry editor that hosts them, "Orvo2.frmEditQuery".
#pragma once

namespace rt {
class ComponentRegistry;
}

class KGUI_ClauseControls {
public:
    static void Register(rt::ComponentRegistry& registry, const char* libraryName = "Orvo2");
};
