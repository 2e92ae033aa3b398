// The open windows for the data refresh queue, read from the window handles: the interface object's
// open-window list, each window's published members when it has them ("WindowState", "MDIChild",
// "ctlObjects" ...), else the toolkit object behind the handle through its properties and named
// children (no widget header is needed).
#pragma once

#include "framework/core/KGUI_IRefreshWindows.h"

class KGUI_RefreshWindows : public KGUI_IRefreshWindows {
public:
    QVector<KGUI_WindowPtr> OpenForms() override;
    KGUI_WindowPtr ActiveChild() override;
    bool Visible(const KGUI_WindowPtr& window) override;
    int WindowState(const KGUI_WindowPtr& window) override;
    bool IsMdiChild(const KGUI_WindowPtr& window) override;
    QString UniqueId(const KGUI_WindowPtr& window) override;
    QStringList ControlNames(const KGUI_WindowPtr& window) override;
    bool HasControl(const KGUI_WindowPtr& window, const QString& controlName) override;
    int CurrentTab(const KGUI_WindowPtr& window) override;
    rt::Variant Member(const KGUI_WindowPtr& window, const QString& name) override;
    // Nothing: the toolkit repaints refreshed windows by itself, and a keystroke of code 0 would reach
    // whatever text box has the focus.
    void SendNullKey(const KGUI_WindowPtr&) override {}
};
