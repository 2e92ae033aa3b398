// The notification object through which the clause controls of the parameter window tell it that a
// value changed.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class KGUI_Notification : public rt::Object {
public:
    static std::shared_ptr<KGUI_Notification> create() { return std::make_shared<KGUI_Notification>(); }

    // Called by a clause control after its value changed; raises Changed with the control's name.
    void Notify(const QString& controlName) { Changed.raise(controlName); }
    rt::Event<QString> Changed;

    QString className() const override { return QStringLiteral("KGUI_Notification"); }
    const rt::MemberTable* memberTable() const override;
};

using KGUI_NotificationPtr = std::shared_ptr<KGUI_Notification>;
