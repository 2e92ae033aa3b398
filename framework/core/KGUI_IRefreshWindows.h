// The open windows as the data refresh queue reads them: which windows are open, whether a window can
// be seen (visible, its state, a child of the main window, the main window's active child), its
// controls, the current page of its tab control and its public members by name. Every read may raise
// when the window cannot answer; the queue decides what an unreadable answer counts as. The window
// layer implements it over window handles (KGUI_RefreshWindows); tests use a fake.
#pragma once

#include "platform/runtime/Variant.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <QStringList>
#include <QVector>

class KGUI_IRefreshWindows {
public:
    // Window states, numbered as before.
    enum WindowStates : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

    virtual ~KGUI_IRefreshWindows() = default;

    // The open windows, oldest first.
    virtual QVector<KGUI_WindowPtr> OpenForms() = 0;
    // The main window's active child window; nothing when there is none.
    virtual KGUI_WindowPtr ActiveChild() = 0;

    virtual bool Visible(const KGUI_WindowPtr& window) = 0;
    virtual int WindowState(const KGUI_WindowPtr& window) = 0;
    // True for a child window of the main window, or for a window holding the extender "MDIExtend1".
    virtual bool IsMdiChild(const KGUI_WindowPtr& window) = 0;
    // The window's key in the open-window list (its form handler's UniqueId).
    virtual QString UniqueId(const KGUI_WindowPtr& window) = 0;

    virtual QStringList ControlNames(const KGUI_WindowPtr& window) = 0;
    virtual bool HasControl(const KGUI_WindowPtr& window, const QString& controlName) = 0;
    // The current tab (0 for the first) of the window's tab control "SSTab1"; raises when it has none.
    virtual int CurrentTab(const KGUI_WindowPtr& window) = 0;
    // A public member of the window ("ctlObject", "ctlObjects", "NoRequery", "formPages"); raises 438
    // when the window has no such member.
    virtual rt::Variant Member(const KGUI_WindowPtr& window, const QString& name) = 0;

    // Sends a keystroke of character code 0 to the window, after refreshes have run.
    virtual void SendNullKey(const KGUI_WindowPtr& window) = 0;
};
