// A control as the control objects see it, without widgets: its name, type name ("TextBox",
// "CheckBox", "TextBox1", "TextButton", "SSDBCombo", "OptionButton" or another), tag, text and
// selection, check value, look, lock state, label and events. Window code gives each bound control a
// handle that also implements this (KGUI_QtBoundControl over Qt widgets; fakes in tests). Lengths are
// twips; colours are the old colour numbers (0x00BBGGRR, or 0x800000nn for a system colour).
#pragma once

#include "platform/widgets/SSFontSpec.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class SSDBCombo;

class KGUI_BoundControl {
public:
    // The old system colour of window backgrounds.
    static constexpr std::uint32_t vbWindowBackground = 0x80000005u;

    virtual ~KGUI_BoundControl() = default;

    virtual QString ControlName() const = 0;
    virtual QString ControlType() const = 0;
    virtual QString Tag() const = 0;

    // ---- Text boxes
    virtual QString Text() const { return QString(); }
    virtual void setText(const QString& text) { (void)text; }
    // The text changed since the flag was last cleared.
    virtual bool DataChanged() const { return false; }
    virtual void setDataChanged(bool changed) { (void)changed; }
    virtual int MaxLength() const { return 0; }
    virtual void setMaxLength(int length) { (void)length; }
    virtual bool MultiLine() const { return false; }
    virtual int SelStart() const { return 0; }
    virtual void setSelStart(int start) { (void)start; }
    virtual int SelLength() const { return 0; }
    virtual void setSelLength(int length) { (void)length; }

    // ---- Check boxes: 0 unchecked, 1 checked, 2 greyed
    virtual int CheckValue() const { return 0; }
    virtual void setCheckValue(int value) { (void)value; }

    // ---- Look and state
    virtual std::uint32_t BackColor() const = 0;
    virtual void setBackColor(std::uint32_t colour) = 0;
    // The back colour of the control's container.
    virtual std::uint32_t ContainerBackColor() const = 0;
    virtual std::uint32_t ForeColor() const = 0;
    virtual void setForeColor(std::uint32_t colour) = 0;
    virtual SSFontSpec ControlFont() const = 0;
    // Parts not set keep their value.
    virtual void setControlFont(const SSFontSpec& font) = 0;
    virtual QString ToolTipText() const = 0;
    virtual void setToolTipText(const QString& text) = 0;
    // False for controls without a Locked property (check boxes, labels).
    virtual bool HasLocked() const { return false; }
    virtual bool Locked() const { return false; }
    virtual void setLocked(bool locked) { (void)locked; }
    virtual bool ControlEnabled() const = 0;
    virtual void setControlEnabled(bool enabled) = 0;
    virtual bool TabStop() const = 0;
    virtual void setTabStop(bool tabStop) = 0;
    virtual double ControlWidth() const = 0;
    virtual void FocusControl() = 0;
    // Makes the label "lbl_" + the control's name in the same container bold or not; false when there
    // is no such label.
    virtual bool setLabelBold(bool bold) = 0;
    virtual void Beep() = 0;

    // The data-widgets combo behind a control of type "SSDBCombo"; nothing for other controls.
    virtual std::shared_ptr<SSDBCombo> Combo() const { return nullptr; }

    // ---- Events: the control calls these; arguments by reference, so a handler may change them
    // (a key code or character set to 0 is dropped).
    struct Handlers {
        std::function<void()> GotFocus;
        std::function<void()> LostFocus;
        std::function<void()> Click;
        std::function<void()> DblClick;
        // TextBox1 and TextButton: the user left the field.
        std::function<void()> Change;
        std::function<void(int& keyCode, int shift)> KeyDown;
        std::function<void(int& keyAscii)> KeyPress;
    };
    // Replaces the handlers; empty handlers disconnect.
    virtual void setHandlers(Handlers handlers) = 0;

    // ---- Lock state as the utility module sets it (errors ignored)
    // Read-only: no tab stop; a check box or option button is disabled, a data-widgets combo disabled
    // and given its container's back colour; any other control locked with its container's back colour.
    static void LockControl(KGUI_BoundControl& control);
    // Editable: tab stop; a check box or option button enabled; any other control unlocked with the
    // window background colour.
    static void UnlockControl(KGUI_BoundControl& control);

    // The bound control behind a window handle: the handle itself when it implements this contract,
    // else what the installed resolver makes of it (window code resolves its toolkit controls);
    // nothing otherwise.
    using Resolver = std::function<std::shared_ptr<KGUI_BoundControl>(const KGUI_WindowPtr& handle)>;
    static std::shared_ptr<KGUI_BoundControl> From(const KGUI_WindowPtr& handle);
    static void setResolver(Resolver resolver);
};

using KGUI_BoundControlPtr = std::shared_ptr<KGUI_BoundControl>;
