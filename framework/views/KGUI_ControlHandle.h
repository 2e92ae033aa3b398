// The handle the object factory gives for a control made by identifier ("Orvo2.TextBox1"): the window
// handle over the new control, answering the control's type name. Until the caller places the control
// in a window, the handle owns it, so a control nobody placed goes with its handle.
#pragma once

#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QPointer>

class QWidget;

class KGUI_ControlHandle : public KGUI_QtWindow {
public:
    explicit KGUI_ControlHandle(QWidget* control);
    ~KGUI_ControlHandle() override;
    // A handle for a new control, registered as the control's handle with the interface object.
    static std::shared_ptr<KGUI_ControlHandle> create(QWidget* control);

    QWidget* control() const { return control_.data(); }

private:
    QPointer<QWidget> control_;
};
