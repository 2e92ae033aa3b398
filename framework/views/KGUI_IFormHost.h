// A form as the details view sees it, without widgets: its window handle and its controls by name,
// each with its old control type name ("TextBox", "CheckBox", "SSDBCombo", "CommandButton", "Label",
// "PictureBox", "SSDBGrid" ...), Tag, visibility, enabled and locked state, caption, the Cancel
// property of a button, the selected text of a text control, the focus, button clicks, and the public
// members of the window ("ctlObjects", "Expressions", "AppObjects", "formPages", "AppObj") read and
// written by name. Window code implements it over Qt widgets (KGUI_QtFormHost); tests use a fake.
//
// Every member that names a control does nothing (or answers an empty value) for a name the form
// does not have.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include "platform/widgets/SSFontSpec.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <QStringList>
#include <functional>

class KGUI_IFormHost {
public:
    virtual ~KGUI_IFormHost() = default;

    // The window itself (visibility, unloading); it may also offer KGUI_IFormEvents.
    virtual KGUI_WindowPtr Window() const = 0;

    // The controls of the form in their order; with a container's name, the controls inside it.
    virtual QStringList ControlNames(const QString& container = QString()) const = 0;
    virtual bool HasControl(const QString& name) const = 0;
    virtual QString ControlType(const QString& name) const = 0;
    // The object a control object or a sub-view binds to: a window handle for ordinary controls (its
    // className is the control's type name), the grid object for a grid. Nothing for a missing name.
    virtual rt::ObjectPtr Control(const QString& name) const = 0;

    virtual QString Tag(const QString& name) const = 0;
    virtual void setTag(const QString& name, const QString& tag) = 0;
    virtual bool ControlVisible(const QString& name) const = 0;
    virtual void setControlVisible(const QString& name, bool visible) = 0;
    virtual bool ControlEnabled(const QString& name) const = 0;
    virtual void setControlEnabled(const QString& name, bool enabled) = 0;
    virtual bool Locked(const QString& name) const = 0;
    virtual void setLocked(const QString& name, bool locked) = 0;
    virtual QString Caption(const QString& name) const = 0;
    virtual void setCaption(const QString& name, const QString& caption) = 0;
    // The button answers the Escape key.
    virtual void setCancel(const QString& name, bool cancel) = 0;
    virtual QString ToolTipText(const QString& name) const = 0;

    // The selected text of a text control; false when the control has none (a label, a button).
    virtual bool SelText(const QString& name, QString& text) const = 0;
    virtual bool setSelText(const QString& name, const QString& text) = 0;

    // The control that has the focus (empty for none) and moving the focus to a control.
    virtual QString ActiveControl() const = 0;
    virtual void FocusControl(const QString& name) = 0;

    // A click on the command button runs handler; an empty handler disconnects.
    virtual void setClickHandler(const QString& name, std::function<void()> handler) = 0;

    // Where a control lies, in twips, within its container (or the window): left, top, width, height.
    struct ControlGeometry {
        double Left = 0;
        double Top = 0;
        double Width = 0;
        double Height = 0;
    };
    // Zero for a missing name or a form that does not know where its controls lie.
    virtual ControlGeometry Geometry(const QString& name) const { return {}; }
    // The font a control shows its text in; parts the form does not know are left unset.
    virtual SSFontSpec ControlFont(const QString& name) const { return {}; }
    // The container (frame, picture box) a control lies in; empty when it lies on the window itself.
    virtual QString ControlContainer(const QString& name) const { return {}; }

    // Public members of the window by name; Empty when the window has no such member.
    virtual rt::Variant Member(const QString& name) const = 0;
    virtual void setMember(const QString& name, const rt::Variant& value) = 0;
};

using KGUI_IFormHostPtr = std::shared_ptr<KGUI_IFormHost>;
