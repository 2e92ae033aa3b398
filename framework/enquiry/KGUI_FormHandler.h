// The form handler of a framework window (results windows, detail windows, the enquiry editor, the
// parameter window). Bound to its window by Initialise, it handles the window's events: at Load it
// registers the window in the open-window list under a new key ("obj_000001" and up) and binds the
// window's menus and buttons to the framework's command handler; a user's attempt to close the window
// becomes the delayed command "cmdClose"; Unload unregisters and unbinds; resizing and closing ask for
// an automatic window arrangement; "cmdFreeze" protects the window from the open-window limit.
//
// The window's events reach the handler through KGUI_IFormEvents when the window offers it; a window
// may also call the Form_ procedures itself. Every event step ignores its own errors.
#pragma once

#include "framework/core/KGUI_IFormHandler.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <memory>

class KGUI_CommandRedirector;

class KGUI_FormHandler : public rt::Object, public KGUI_IFormHandler {
public:
    KGUI_FormHandler();
    ~KGUI_FormHandler() override;
    static std::shared_ptr<KGUI_FormHandler> create() { return std::make_shared<KGUI_FormHandler>(); }

    // The window's key in the open-window list; set at the window's Load.
    QString UniqueId() const { return uniqueId_; }
    void setUniqueId(const QString& id) { uniqueId_ = id; }
    // True once the window is frozen; it never goes back.
    bool Frozen() const override { return frozen_; }
    void setFrozen(bool frozen) { frozen_ = frozen; }
    // A public flag without behaviour of its own.
    bool Saved() const { return saved_; }
    void setSaved(bool saved) { saved_ = saved; }

    // "cmdFreeze" (any case) freezes the window and disables its "cmdFreeze" control: true. Any other
    // command: false.
    bool ExecCommand(const QString& cmd, const QString& params) override;
    // Binds the handler to its window: the window's formHandler becomes this handler, its events reach
    // the handler and its key preview is switched on. Traced; nothing for nothing; never raises.
    void Initialise(const KGUI_WindowPtr& frm);
    // Binds the window's menus and buttons to the command handler again (for controls made since Load).
    void RefreshCommands();

    // The window bound; nothing before Initialise and after Unload.
    KGUI_WindowPtr Form() const { return myForm_.lock(); }

    // ---- Event procedures of the window
    void Form_Load();
    // Mode 1 (the program unloads the window) lets it go. Any other mode cancels the close, moves the
    // focus to the button "cmdClose" and, when the focus got there (or the active control cannot be
    // read), leaves the delayed command "cmdClose" for the idle routine.
    void Form_QueryUnload(bool& Cancel, int UnloadMode);
    void Form_Unload();
    // Asks for an automatic arrangement unless the window is maximised.
    void Form_Resize();
    // Passes a key other than Escape to the window's control "MdiExtend1", guarded against re-entry.
    void Form_KeyDown(int& KeyCode, int Shift);

    // A new window key: "obj_" and a counter of the run, with at least six digits.
    static QString NewWindowKey();

    QString className() const override { return QStringLiteral("KGUI_FormHandler"); }
    const rt::MemberTable* memberTable() const override;

private:
    void connectEvents(const KGUI_WindowPtr& frm);
    void setFormHandlerOf(const KGUI_WindowPtr& frm, const std::shared_ptr<KGUI_IFormHandler>& handler);

    QString uniqueId_;
    bool frozen_ = false;
    bool saved_ = false;
    std::weak_ptr<KGUI_Window> myForm_;
    QString key_;
    std::unique_ptr<KGUI_CommandRedirector> redirector_;
    bool passingKey_ = false;
    rt::ScopedConnection onLoad_, onQueryUnload_, onUnload_, onResize_, onKeyDown_;
};
