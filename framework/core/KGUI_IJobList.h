// What the framework uses of the job list frmJobs, created by name through the object factory: it is
// shown modeless, owned by the main window, initialised and brought back from minimised.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QString>

class KGUI_IJobList : public KGUI_Window {
public:
    // Window states, numbered as before.
    enum WindowStates : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

    static QString typeName() { return QStringLiteral("frmJobs"); }

    // Lists the jobs and starts the window's own refresh.
    virtual void Init() = 0;
    virtual int WindowState() const = 0;
    virtual void setWindowState(int state) = 0;
    virtual void ShowModeless(const KGUI_WindowPtr& owner) = 0;
};
