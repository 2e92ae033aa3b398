#include "framework/clauses/KGUI_ClauseControls.h"
#include "framework/clauses/Edit_ClauseHandle.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/Edit_ListOfValuesPresenter.h"
#include "framework/clauses/KGUI_SelectValuesWindow.h"
#include "platform/runtime/Components.h"

namespace {

template <class Control>
rt::ObjectPtr makeClauseControl()
{
    auto* control = new Control;
    return Edit_ClauseHandle::create(control, control->presenter());
}

}  // namespace

void KGUI_ClauseControls::Register(rt::ComponentRegistry& registry, const char* libraryName)
{
    const QString prefix = QLatin1String(libraryName) + QLatin1Char('.');
    registry.registerClass(prefix + QStringLiteral("Edit_ListOfValues"), [] { return makeClauseControl<Edit_ListOfValues>(); });
    registry.registerClass(prefix + QStringLiteral("frmSelectValues"),
                           [] { return rt::ObjectPtr(KGUI_SelectValuesWindow::create()); });
}
