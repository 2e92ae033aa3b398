/*
 * Wraps a new control in a window handle that deletes the control only while it has no parent.
 */
#include "framework/views/KGUI_ControlHandle.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QWidget>

KGUI_ControlHandle::KGUI_ControlHandle(QWidget* control) : KGUI_QtWindow(control), control_(control)
{
    if (control)
        setTypeName(control->property("controlType").toString());
}

KGUI_ControlHandle::~KGUI_ControlHandle()
{
    // The QPointer turns null once Qt destroys the widget, so a control already gone is not
    // deleted twice.
    if (control_ && !control_->parent())
        delete control_.data();
}

std::shared_ptr<KGUI_ControlHandle> KGUI_ControlHandle::create(QWidget* control)
{
    auto handle = std::make_shared<KGUI_ControlHandle>(control);
    if (control)
        KGUI_Interface::instance().RegisterHandle(control, handle);
    return handle;
}
