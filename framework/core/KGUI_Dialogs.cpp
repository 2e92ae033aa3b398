/*
 * Shows dialogs while keeping the wait window from covering them or the main window from staying
 * locked. ShowDialog and PutWaitWindowAside share one guard object: the first holds it for the
 * length of a call, the second hands it to the caller. The function that really shows a window is
 * installed through setShower.
 */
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
    // A static inside the function is created on first use, so setShower may run before other
    // globals of the program are ready.
    static KGUI_Dialogs::Shower s;
    return s;
}

bool& focusing()
{
    static bool busy = false;
    return busy;
}

// The wait window hidden and the main window enabled while a dialog or prompt is up; both back when
// it goes, while the same wait window is still loaded and the program still busy (the status may
// have ended while the prompt was up).
class WaitWindowAside {
public:
    WaitWindowAside()
    {
        wait_ = FrameworkState::instance().WaitWindow;
        rt::tryRun([&] { aside_ = KGUI_Interface::instance().Busy() && wait_ && wait_->Visible(); });
        if (aside_)
            rt::runIgnoringErrors({
                [] { KGUI_MainWindowLock::HoldForWaitWindow(false); },
                [&] { wait_->Hide(); },
            });
    }
    ~WaitWindowAside() { restore(); }
    WaitWindowAside(const WaitWindowAside&) = delete;
    WaitWindowAside& operator=(const WaitWindowAside&) = delete;

    bool putAside() const { return aside_; }
    // Shows the wait window again (once); true when it did.
    bool restore()
    {
        if (!aside_)
            return false;
        // Cleared before anything else, so the destructor does nothing after an explicit
        // restore().
        aside_ = false;
        if (!KGUI_Interface::instance().Busy() || FrameworkState::instance().WaitWindow != wait_)
            return false;
        rt::runIgnoringErrors({
            [&] { wait_->Show(); },
            [] { KGUI_MainWindowLock::HoldForWaitWindow(true); },
        });
        return true;
    }

private:
    std::shared_ptr<KGUI_IWaitWindow> wait_;
    bool aside_ = false;
};

}  // namespace

void KGUI_Dialogs::setShower(Shower s)
{
    shower() = std::move(s);
}

void KGUI_Dialogs::ShowDialog(const KGUI_WindowPtr& window, bool modal)
{
    if (!window)
        return;
    FrameworkState& fs = FrameworkState::instance();
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    // Must exist before the window is shown; its destructor covers the exits that do not reach
    // restore().
    WaitWindowAside aside;
    rt::tryRun([&] {
        const KGUI_WindowPtr owner = fs.WaitWithoutOwner ? nullptr : main;
        if (shower())
            shower()(window, modal, owner);
        else
            window->Show();
    });
    // restore() is called by hand because its answer matters: events are processed only when the
    // wait window really came back.
    if (aside.restore())
        rt::tryRun([] {
            if (auto app = QX_LibGlobals::QX_Application())
                app->CheckEvents();
        });
}

std::shared_ptr<void> KGUI_Dialogs::PutWaitWindowAside()
{
    auto aside = std::make_shared<WaitWindowAside>();
    // Null means there was nothing to put aside. Otherwise the wait window returns when the last
    // copy of the handle is released.
    return aside->putAside() ? aside : nullptr;
}

void KGUI_Dialogs::FocusMainWindow()
{
    // Setting the focus can trigger events that lead back here; the flag ends such a nested call
    // at once.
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
