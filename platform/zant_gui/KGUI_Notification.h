// The notification object that every clause control creates and exposes: the host window listens to
// DataChanged (the control's value changed) and DblClick (a double click in one of its lists).
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class KGUI_Notification : public rt::Object {
public:
    static std::shared_ptr<KGUI_Notification> create() { return std::make_shared<KGUI_Notification>(); }

    // Raised by NotifyDblClick: a double click in a list of the control.
    rt::Event<> DblClick;
    // Raised by NotifyDataChanged: the control's value changed.
    rt::Event<> DataChanged;

    void NotifyDblClick() { DblClick.raise(); }
    void NotifyDataChanged() { DataChanged.raise(); }

    QString className() const override { return QStringLiteral("KGUI_Notification"); }
    const rt::MemberTable* memberTable() const override;
};

using KGUI_NotificationPtr = std::shared_ptr<KGUI_Notification>;
