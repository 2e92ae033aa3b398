// The handle the object factory gives for a clause control ("Orvo2.Edit_DataClause", ...): the
// control's window handle, which also publishes the clause-control members (DataSelected,
// DataDisplayed, Notification, GetTips, Disconnect, ParamSpec, MenuName, SelectType, ParamText and
// the controls' own extras) and passes each call by name to the control's logic. A member the
// control lacks raises 438, which hosts ignore. The control's buttons are its own, never items of the
// window it is placed on.
#pragma once

#include "framework/views/KGUI_ControlHandle.h"
#include "platform/runtime/Object.h"

class Edit_ClauseHandle : public KGUI_ControlHandle {
public:
    Edit_ClauseHandle(QWidget* control, rt::ObjectPtr presenter);
    static std::shared_ptr<Edit_ClauseHandle> create(QWidget* control, rt::ObjectPtr presenter);

    // The control's logic, which answers the members.
    const rt::ObjectPtr& presenter() const { return presenter_; }

    const rt::MemberTable* memberTable() const override;

private:
    rt::ObjectPtr presenter_;
};
