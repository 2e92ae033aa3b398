// The control object of a text box ("TextBox"), a check box ("CheckBox") and the framework's own text
// controls "TextBox1" and "TextButton": it shows a data member's value in the control (decoded for a
// coded field unless the control's Tag holds "Code"), turns what the user typed back into the
// member's value when the user leaves the field, shows whether the member may be edited or is
// mandatory, applies its style, and opens or browses file and web references from a TextButton.
//
// A rejected entry keeps the focus in the box. Reporting it takes the focus away again, so a second
// loss of the focus within the same second restores the stored value instead of reporting once more
// (text boxes and TextButtons). A member that may not be changed is never written: its check box is
// disabled, its text boxes are locked, and a reference can only be opened, not chosen.
#pragma once

#include "framework/core/KGUI_IGetTips.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_IControlObject.h"
#include <memory>

class KGUI_BoundControl;
class QX_DataMember;

class KGUI_CtlObjGeneral : public rt::Object, public KGUI_IControlObject, public KGUI_IGetTips {
public:
    static std::shared_ptr<KGUI_CtlObjGeneral> create() { return std::make_shared<KGUI_CtlObjGeneral>(); }
    ~KGUI_CtlObjGeneral() override;

    // KGUI_IControlObject. Field is the QX_DataMember; ctl a handle whose bound control
    // (KGUI_BoundControl::From) the object drives.
    void Connect(const rt::ObjectPtr& Field, const KGUI_WindowPtr& ctl) override;
    void Disconnect() override;
    QString Name() const override;
    // Also run on the member's RefreshScreen. Errors ignored.
    void Refresh() override;
    // KGUI_IGetTips: the field's tips.
    QString GetTips() override;

    // The control's events (the bound control's handlers call these).
    void GotFocus();
    void LostFocus();
    void Change();
    void Click();
    void DblClick();
    void KeyDown(int& keyCode, int shift);

    QString className() const override { return QStringLiteral("KGUI_CtlObjGeneral"); }
    const rt::MemberTable* memberTable() const override;

private:
    enum class Kind { None, TextBox, CheckBox, TextBox1, TextButton, Other };

    // Writes the typed text into the member; with timeTest a second attempt in the second of a
    // rejection restores the stored value instead.
    void commitText(bool timeTest);
    void selectAll();
    void browseReference();

    std::shared_ptr<QX_DataMember> mField;
    KGUI_WindowPtr handle_;
    std::shared_ptr<KGUI_BoundControl> ctl_;
    Kind kind_ = Kind::None;
    bool settingCheck_ = false;    // Refresh is writing the check box
    long long lastRejected_ = -1;  // second of the last rejected entry
    rt::ScopedConnection refreshScreen_;
};
