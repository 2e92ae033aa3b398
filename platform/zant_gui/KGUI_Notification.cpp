/*
 * Makes both notify methods callable by name through the runtime's member table, where they raise
 * the same events as direct calls.
 */
#include "platform/zant_gui/KGUI_Notification.h"

const rt::MemberTable* KGUI_Notification::memberTable() const
{
    // Built on the first call, then shared by all instances.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<KGUI_Notification>(QStringLiteral("NotifyDblClick"), [](KGUI_Notification& self, rt::Args&) {
            self.NotifyDblClick();
            return rt::Variant();
        });
        t.method<KGUI_Notification>(QStringLiteral("NotifyDataChanged"), [](KGUI_Notification& self, rt::Args&) {
            self.NotifyDataChanged();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
