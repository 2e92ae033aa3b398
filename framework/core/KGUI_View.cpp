/*
 * Keeps menu items, buttons and the main window's caption in step with what the active window can
 * do. UpdateStandardMenus takes the active window as command handler, passes each edit and print
 * command to SetCommandState, and then derives the two separators from the visibility that
 * results. Window arrangement is only flagged in the shared FrameworkState.
 */
#include "framework/core/KGUI_View.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_ISession.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace KGUI_View {

namespace {

bool hasItem(const KGUI_WindowPtr& window, const QString& name)
{
    return window && window->HasItem(name);
}

}  // namespace

void SetCommandState(const std::shared_ptr<QX_ICommandHandler>& cmdHandler, const QString& name)
{
    rt::tryRun([&] {
        KGUI_Interface& gui = KGUI_Interface::instance();
        KGUI_WindowPtr owner = gui.MainWindow();
        // The main window wins when both windows have the item; if neither has it, nothing
        // changes.
        if (!hasItem(owner, name)) {
            owner = gui.ActiveWindow();
            if (!hasItem(owner, name))
                return;
        }
        if (!cmdHandler) {
            owner->setItemEnabled(name, false);
            owner->setItemVisible(name, false);
            return;
        }
        switch (cmdHandler->Assess(name, QString())) {
        case cmdAvailable:
            owner->setItemVisible(name, true);
            owner->setItemEnabled(name, true);
            break;
        case cmdDisabled:
            owner->setItemVisible(name, true);
            owner->setItemEnabled(name, false);
            break;
        case -1:  // True: the handler leaves the item as it is
            break;
        // Answer 2 lands here together with any value not listed above, so an unexpected answer
        // hides the item.
        default:
            owner->setItemEnabled(name, false);
            owner->setItemVisible(name, false);
            break;
        }
        // Pending events are processed after each assessed item, but not on the early returns
        // above.
        rt::HostServices::eventPump().processEvents();
    });
}

void UpdateStandardMenus()
{
    KGUI_Interface& gui = KGUI_Interface::instance();
    std::shared_ptr<QX_ICommandHandler> handler;
    // An active window that is no command handler leaves this null, and SetCommandState then
    // disables and hides the items.
    rt::tryRun([&] { handler = std::dynamic_pointer_cast<QX_ICommandHandler>(gui.ActiveWindow()); });
    for (const char* name : {"cmdEditCopy", "cmdEditCopySpecial", "cmdEditPaste", "cmdPrint", "cmdPrintPreview"})
        SetCommandState(handler, QLatin1String(name));
    rt::tryRun([&] {
        const KGUI_WindowPtr main = gui.MainWindow();
        if (!main)
            return;
        auto visible = [&](const char* name) { return main->ItemVisible(QLatin1String(name)); };
        // Read only after the loop above, which may have changed these items. With cmdPrint and
        // cmdCloseDatabase visible both parts are true and Menu_Print shows; with cmdPrint alone
        // it stays hidden.
        const bool filePart = visible("Menu_Dynamic_File2") || visible("Menu_Dynamic_File1") || visible("cmdCloseDatabase");
        const bool printPart = visible("cmdPrintPreview") || visible("cmdPrint");
        main->setItemVisible(QStringLiteral("Menu_Print"), filePart && printPart);
        main->setItemVisible(QStringLiteral("Menu_Exit"), visible("cmdPrint") || visible("cmdCloseDatabase") ||
                                                              visible("Menu_Dynamic_File2") ||
                                                              visible("Menu_Dynamic_File1"));
    });
}

void ArrangeWindows()
{
    // Repeated calls before the flag is consumed amount to one request.
    FrameworkState::instance().ArrangePending = true;
}

void SetMainCaption()
{
    if (const auto session = KGUI_ISession::Current()) {
        session->SetMainCaption();
        return;
    }
    if (auto main = KGUI_Interface::instance().MainWindow())
        main->setCaption(FrameworkState::instance().AppTitle);
}

}  // namespace KGUI_View
