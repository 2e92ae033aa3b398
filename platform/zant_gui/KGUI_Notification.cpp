#include "platform/zant_gui/KGUI_Notification.h"

const rt::MemberTable* KGUI_Notification::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<KGUI_Notification>(QStringLiteral("Notify"), [](KGUI_Notification& self, rt::Args& a) {
            self.Notify(a.isEmpty() ? QString() : a[0].toString());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
