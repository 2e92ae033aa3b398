#include "framework/core/KGUI_Dialogs.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IWaitWindow.h"
#include "framework/core/KGUI_MainWindowLock.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace {

KGUI_Dialogs::Shower& shower()
{
    static KGUI_Dialogs::Shower s;
    return s;
}

bool& focusing()
{
    static bool busy = false;
    return busy;
}

}  // namespace

void KGUI_Dialogs::setShower(Shower s)
{
    shower() = std::move(s);
}

void KGUI_Dialogs::ShowDialog(const KGUI_WindowPtr& window, bool modal)
{
    if (!window)
        return;
    KGUI_Interface& gui = KGUI_Interface::instance();
    FrameworkState& fs = FrameworkState::instance();
    const KGUI_WindowPtr main = gui.MainWindow();
    const std::shared_ptr<KGUI_IWaitWindow> wait = fs.WaitWindow;
    bool waitWasVisible = false;
    rt::tryRun([&] { waitWasVisible = gui.Busy() && wait && wait->Visible(); });
    if (waitWasVisible)
        rt::runIgnoringErrors({
            [&] { KGUI_MainWindowLock::HoldForWaitWindow(false); },
            [&] { wait->Hide(); },
        });
    rt::tryRun([&] {
        const KGUI_WindowPtr owner = fs.WaitWithoutOwner ? nullptr : main;
        if (shower())
            shower()(window, modal, owner);
        else
            window->Show();
    });
    // The same wait window, still loaded: the status may have ended while the dialog was up.
    if (waitWasVisible && gui.Busy() && fs.WaitWindow == wait)
        rt::runIgnoringErrors({
            [&] { wait->Show(); },
            [&] { KGUI_MainWindowLock::HoldForWaitWindow(true); },
            [&] { if (auto app = QX_LibGlobals::QX_Application()) app->CheckEvents(); },
        });
}

void KGUI_Dialogs::FocusMainWindow()
{
    if (focusing())
        return;
    focusing() = true;
    rt::tryRun([] {
        const auto wait = FrameworkState::instance().WaitWindow;
        if (wait && wait->Visible())
            wait->SetFocus();
        else if (const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow())
            main->SetFocus();
    });
    focusing() = false;
}
