/*
 * Ties names to factory functions in the component registry, so that a caller holding only a
 * string can create a clause control or one of the dialogs. The six clause controls go through one
 * template that pairs a new widget with its presenter in an Edit_ClauseHandle. Three windows come
 * from their own create functions, and two dialogs are wrapped in a KGUI_ControlHandle. Each
 * factory makes a fresh object on every call, so two requests for the same name never share a
 * widget.
 */
#include "framework/clauses/KGUI_ClauseControls.h"
#include "framework/clauses/Edit_BreakByClause.h"
#include "framework/clauses/Edit_BreakByClausePresenter.h"
#include "framework/clauses/Edit_ClauseHandle.h"
#include "framework/clauses/Edit_DataClause.h"
#include "framework/clauses/Edit_DataClausePresenter.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_FixedClausePresenter.h"
#include "framework/clauses/Edit_Infiles.h"
#include "framework/clauses/Edit_InfilesPresenter.h"
#include "framework/clauses/Edit_OutFile.h"
#include "framework/clauses/Edit_OutFilePresenter.h"
#include "framework/clauses/frmEditExpression.h"
#include "framework/clauses/frmSelectBoolean.h"
#include "framework/views/KGUI_ControlHandle.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/Edit_ListOfValuesPresenter.h"
#include "framework/clauses/KGUI_SelectValuesWindow.h"
#include "framework/views/KGUI_EditQueryWindow.h"
#include "framework/views/KGUI_SpecifyParamsWindow.h"
#include "platform/runtime/Components.h"

namespace {

// Control must be default-constructible and offer presenter(), which has to return something
// Edit_ClauseHandle::create accepts. A new clause control that meets this needs just one more
// registration line below.
template <class Control>
rt::ObjectPtr makeClauseControl()
{
    // The widget is made without a parent and is passed straight to the handle. A host that wants
    // it inside a window sets the parent later, as frmSelectValues::SetParam does.
    auto* control = new Control;
    return Edit_ClauseHandle::create(control, control->presenter());
}

}  // namespace

void KGUI_ClauseControls::Register(rt::ComponentRegistry& registry, const char* libraryName)
{
    // With the default library name the prefix is "Orvo2.", giving for example
    // "Orvo2.Edit_Infiles". frmSelectValues::SetParam has "Orvo2.Edit_" fixed in its code, so
    // controls registered under another library name are not found by the picker.
    const QString prefix = QLatin1String(libraryName) + QLatin1Char('.');
    registry.registerClass(prefix + QStringLiteral("Edit_DataClause"), [] { return makeClauseControl<Edit_DataClause>(); });
    registry.registerClass(prefix + QStringLiteral("Edit_FixedClause"), [] { return makeClauseControl<Edit_FixedClause>(); });
    registry.registerClass(prefix + QStringLiteral("Edit_BreakByClause"), [] { return makeClauseControl<Edit_BreakByClause>(); });
    // The part after "Edit_" is the type name a caller hands to the picker: "ListOfValues" leads
    // to this entry. Renaming an entry therefore breaks callers without a compile error.
    registry.registerClass(prefix + QStringLiteral("Edit_ListOfValues"), [] { return makeClauseControl<Edit_ListOfValues>(); });
    registry.registerClass(prefix + QStringLiteral("Edit_Infiles"), [] { return makeClauseControl<Edit_Infiles>(); });
    registry.registerClass(prefix + QStringLiteral("Edit_OutFile"), [] { return makeClauseControl<Edit_OutFile>(); });
    // The enquiry editor, which hosts the data, filter and group-by controls.
    registry.registerClass(prefix + QStringLiteral("frmEditQuery"), [] { return rt::ObjectPtr(KGUI_EditQueryWindow::create()); });
    // The parameter window, which hosts a clause control per parameter the user must give.
    registry.registerClass(prefix + QStringLiteral("frmSpecifyParams"), [] { return rt::ObjectPtr(KGUI_SpecifyParamsWindow::create()); });
    // This creates the handle and not the bare dialog, so the object a caller holds outlives the
    // dialog's Unload.
    registry.registerClass(prefix + QStringLiteral("frmSelectValues"),
                           [] { return rt::ObjectPtr(KGUI_SelectValuesWindow::create()); });
    // The yes/no and expression dialogs: window handles over the dialogs, which go with the handle
    // until a caller gives them an owner.
    registry.registerClass(prefix + QStringLiteral("frmSelectBoolean"),
                           [] { return rt::ObjectPtr(KGUI_ControlHandle::create(new frmSelectBoolean)); });
    registry.registerClass(prefix + QStringLiteral("frmEditExpression"),
                           [] { return rt::ObjectPtr(KGUI_ControlHandle::create(new frmEditExpression)); });
}
