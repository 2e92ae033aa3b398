/*
 * Makes the two control objects creatable by name and installs services for prompting, the session
 * and the window layer. Register hands over factories, each giving an object from the class's
 * create function when called. InstallServices acts at once, on the application object that exists
 * at that moment.
 */
#include "framework/views/KGUI_ControlsSetup.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/core/SessionHooks.h"
#include "framework/views/KGUI_CtlObjGeneral.h"
#include "framework/views/KGUI_CtlObjSherCombo.h"
#include "framework/views/KGUI_LoginDialogs.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/modPrint.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include <QApplication>

void KGUI_ControlsSetup::Register(rt::ComponentRegistry& registry, const char* libraryName)
{
    const QString prefix = QLatin1String(libraryName) + QLatin1Char('.');
    registry.registerClass(prefix + QStringLiteral("KGUI_CtlObjGeneral"),
                           [] { return rt::ObjectPtr(KGUI_CtlObjGeneral::create()); });
    registry.registerClass(prefix + QStringLiteral("KGUI_CtlObjSherCombo"),
                           [] { return rt::ObjectPtr(KGUI_CtlObjSherCombo::create()); });
}

void KGUI_ControlsSetup::InstallServices()
{
    KGUI_ParamPrompting::Install();
    SessionHooks::instance().GetFileRefArea = [] { KGUI_ViewHelpers::GetFileRefArea(); };
    // The cast gives null when there is no application object or only a QCoreApplication, so such
    // a program gets just the two steps above.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        KGUI_ViewWidgets::Install();
        modPrint::instance();  // the print layer
        KGUI_LoginDialogs::Install();
    }
}
