// The contacts library's registration entry: its public classes by identifier ("Clientbook.<Class>").
// Creating the first object of the library runs its main procedure; every database the framework's
// session opens runs it again, so that the library's application object is in front for that database
// and the library state belongs to it.
#include "contacts/app/clsApplication.h"
#include "contacts/app/clsOperations.h"
#include "contacts/app/frmSelectRecord.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/clsEditComm.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "datalib/engine/QX_SessionEvents.h"
#include "platform/runtime/Components.h"

RT_REGISTRATION_ENTRY
{
    auto add = [&](const char* name, std::function<rt::ObjectPtr()> make) {
        registry.registerClass(QStringLiteral("Clientbook.") + QLatin1String(name), [make] {
            Clientbook::modGlobals::EnsureMain();
            return make();
        });
    };
    // One application object per process: created by identifier, it is the one already in front.
    add("clsApplication", [] { return rt::ObjectPtr(Clientbook::modGlobals::Application()); });
    add("clsOperations", [] { return rt::ObjectPtr(Clientbook::clsOperations::create()); });
    add("clsEditComm", [] { return rt::ObjectPtr(Clientbook::clsEditComm::create()); });
    add("clsEditSale", [] { return rt::ObjectPtr(Clientbook::clsEditSale::create()); });
    add("clsEditSaleItem", [] { return rt::ObjectPtr(Clientbook::clsEditSaleItem::create()); });
    // The customer editor asks about possible duplicates in the record picker window.
    Clientbook::ISelectRecord::Install([] { return Clientbook::frmSelectRecord::CreatePicker(); });
    QX_SessionEvents::OnDatabaseOpened(QStringLiteral("Clientbook"), [] { Clientbook::modGlobals::Main(); });
}
