// Modal dialogs under the busy state, and the focus of the main window. While the wait window is up
// (the busy flag set), a dialog would sit behind it with the main window disabled: ShowDialog hides
// the wait window and enables the main window for as long as the dialog is shown, and puts both back
// afterwards. How a window is shown (modal, owned) is the window layer's: it installs its shower; the
// default shows the window without waiting.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <functional>
#include <memory>

class KGUI_Dialogs {
public:
    // Shows window (modal: returns once it is hidden again), owned by owner (nothing: no owner).
    using Shower = std::function<void(const KGUI_WindowPtr& window, bool modal, const KGUI_WindowPtr& owner)>;

    // Shows the window owned by the main window (no owner once an owned wait window was refused).
    // Errors are ignored.
    static void ShowDialog(const KGUI_WindowPtr& window, bool modal);
    // While a prompt waits for the user (a dialog, a message or input box): the wait window hidden
    // and the main window enabled, as ShowDialog does, until the answer goes; then, while the same
    // wait window is still loaded and the program busy, it shows again and holds the main window.
    // Nothing when no wait window shows. Errors are ignored.
    static std::shared_ptr<void> PutWaitWindowAside();
    // The focus goes to the wait window when it is visible, else to the main window; guarded against
    // re-entry; errors ignored.
    static void FocusMainWindow();

    // Nothing puts the default back.
    static void setShower(Shower shower);
};
