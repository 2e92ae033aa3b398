// A framework window as its form handler (KGUI_FormHandler) sees it: the events the window raises
// (Load, QueryUnload, Unload, Resize, KeyDown) and the few members of the window the handler works
// with. Windows that offer it get their events handled by the handler bound to them; the handler's
// event procedures may also be called by a window directly.
#pragma once

#include "platform/runtime/Event.h"
#include <QString>
#include <memory>

class KGUI_IFormHandler;

class KGUI_IFormEvents {
public:
    // Window states, numbered as before.
    enum WindowStates : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
    // Unload modes of QueryUnload: the user (close box, system menu) or the program.
    enum UnloadModes : int { vbFormControlMenu = 0, vbFormCode = 1 };

    virtual ~KGUI_IFormEvents() = default;

    // ---- Events
    rt::Event<> Loaded;
    // Cancel (by reference) keeps the window open; the mode says who asked.
    rt::Event<bool&, int> QueryUnload;
    rt::Event<> Unloaded;
    rt::Event<> Resized;
    // KeyCode (by reference) and the shift state.
    rt::Event<int&, int> KeyDown;

    // ---- Members the handler uses
    // Loads the window (not shown): raises Loaded the first time.
    virtual void Load() = 0;
    // The public member formHandler.
    virtual void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& handler) = 0;
    // Key presses reach the window before its controls.
    virtual void setKeyPreview(bool on) = 0;
    // Moves the focus to the control of that name; false when the window has none.
    virtual bool FocusControl(const QString& name) = 0;
    // The name of the control that has the focus (empty for none); raises when it cannot be read.
    virtual QString ActiveControlName() const = 0;
    // Removes the controls created at run time; the controls of the design stay.
    virtual void RemoveRuntimeControls() = 0;
    virtual int WindowState() const = 0;
    virtual void setWindowState(int state) = 0;
    virtual bool HasControl(const QString& name) const = 0;
    // Passes a key press to the control of that name.
    virtual void ControlKeyDown(const QString& name, int keyCode, int shift) = 0;
    // Closes the window as the user does with its close box, made the active window first (restored
    // when minimised): QueryUnload sees the user's mode.
    virtual void CloseAsUser() {}
};
