/*
 * Passes an unload request on to the form behind the window; when the cast to it fails, nothing
 * happens.
 */
#include "contacts/app/SwitchboardWindow.h"

#include "contacts/app/frmSwitchboard.h"

namespace Clientbook {

SwitchboardWindow::SwitchboardWindow(frmSwitchboard* form) : KGUI_QtWindow(form)
{
    setTypeName(QStringLiteral("frmSwitchboard"));
}

void SwitchboardWindow::Unload()
{
    if (auto* form = qobject_cast<frmSwitchboard*>(qObject()))
        form->Unload();
}

}  // namespace Clientbook
