// The contract of a control object: binds one control to one data member and shows its value.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>

class KGUI_IControlObject {
public:
    virtual ~KGUI_IControlObject() = default;
    // Binds the control ctl to the data member Field (a QX_DataMember).
    virtual void Connect(const rt::ObjectPtr& Field, const KGUI_WindowPtr& ctl) = 0;
    virtual void Disconnect() = 0;
    // The control's name.
    virtual QString Name() const = 0;
    // Shows the member's value again.
    virtual void Refresh() = 0;
};
