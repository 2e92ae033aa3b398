// What the status services need of the wait window frmWait: its message, its Cancel button and the
// stop request the button sets. The window is created by name ("frmWait") through the object factory.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QString>

class KGUI_IWaitWindow : public KGUI_Window {
public:
    // True once the user pressed Cancel or Escape.
    virtual bool StopProcessing() const = 0;
    virtual void setStopProcessing(bool stop) = 0;
    // The message shown.
    virtual void DisplayText(const QString& msg) = 0;
    virtual QString Text() const = 0;
    // Shows or hides the Cancel button and the label "Hit Esc or press Cancel to stop processing".
    virtual void setCancelVisible(bool visible) = 0;
    // Shows the window modeless, owned by owner (nothing: no owner); raises 373 when it cannot be shown
    // with that owner.
    virtual void ShowModeless(const KGUI_WindowPtr& owner) = 0;
};
