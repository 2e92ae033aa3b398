// The mail-merge library's registration entry: the start-up step runs here, before any object of the
// library serves, then its one public class is registered by identifier.
#include "mailmerge/MailMerge.h"
#include "mailmerge/modGlobals.h"
#include "platform/runtime/Components.h"

RT_REGISTRATION_ENTRY
{
    CBkMailMerge::modGlobals::Main();
    registry.registerClass(QStringLiteral("CBkMailMerge.MailMerge"), [] {
        CBkMailMerge::modGlobals::EnsureMain();
        return rt::ObjectPtr(CBkMailMerge::MailMerge::create());
    });
}
