// The contacts library's registration entry: its public classes by identifier ("Clientbook.<Class>").
// Creating the first object of the library runs its main procedure; every database the framework's
// session opens runs it again, so that the library's application object is in front for that database
// and the library state belongs to it.
#include "contacts/app/clsApplication.h"
#include "contacts/app/Lists.h"
#include "contacts/app/clsOperations.h"
#include "contacts/app/clsReports.h"
#include "contacts/app/frmSelectContact.h"
#include "contacts/app/frmSelectRecord.h"
#include "contacts/app/modBulkUpdate.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modMendDatabase.h"
#include "contacts/app/modOlderMenus.h"
#include "contacts/records/ImpExp.h"
#include "contacts/records/IntOutlook.h"
#include "contacts/records/RS_OutlookContact.h"
#include "contacts/records/clsEditComm.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "contacts/rules/QX_QR_ByLeadTime.h"
#include "contacts/rules/QX_QR_ByPhone.h"
#include "contacts/rules/QX_QR_Duplicates.h"
#include "contacts/rules/QX_QR_FieldMap.h"
#include "contacts/rules/QX_QR_GenTable.h"
#include "contacts/rules/QX_QR_ListOfHas.h"
#include "contacts/rules/QX_QR_NoMonth.h"
#include "contacts/rules/QX_QR_hasIt.h"
#include "datalib/engine/QX_Relations.h"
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
    add("ImpExp", [] { return rt::ObjectPtr(Clientbook::ImpExp::create()); });
    add("IntOutlook", [] { return rt::ObjectPtr(Clientbook::IntOutlook::create()); });
    add("RS_OutlookContact", [] { return rt::ObjectPtr(Clientbook::RS_OutlookContact::create()); });
    add("Lists", [] { return rt::ObjectPtr(Clientbook::Lists::create()); });
    add("clsReports", [] { return rt::ObjectPtr(Clientbook::clsReports::create()); });
    add("clsEditComm", [] { return rt::ObjectPtr(Clientbook::clsEditComm::create()); });
    add("clsEditSale", [] { return rt::ObjectPtr(Clientbook::clsEditSale::create()); });
    add("clsEditSaleItem", [] { return rt::ObjectPtr(Clientbook::clsEditSaleItem::create()); });
    // The application's query rules, made by the dictionary load from their rows. They are engine
    // objects without windows: making one does not start the library.
    auto addRule = [&](const char* name, std::function<rt::ObjectPtr()> make) {
        registry.registerClass(QStringLiteral("Clientbook.") + QLatin1String(name), std::move(make));
    };
    addRule("QX_QR_Duplicates", [] { return rt::ObjectPtr(Clientbook::QX_QR_Duplicates::create()); });
    addRule("QX_QR_NoMonth", [] { return rt::ObjectPtr(Clientbook::QX_QR_NoMonth::create()); });
    addRule("QX_QR_GenTable", [] { return rt::ObjectPtr(Clientbook::QX_QR_GenTable::create()); });
    addRule("QX_QR_ByPhone", [] { return rt::ObjectPtr(Clientbook::QX_QR_ByPhone::create()); });
    addRule("QX_QR_ListOfHas", [] { return rt::ObjectPtr(Clientbook::QX_QR_ListOfHas::create()); });
    addRule("QX_QR_hasIt", [] { return rt::ObjectPtr(Clientbook::QX_QR_hasIt::create()); });
    addRule("QX_QR_ByLeadTime", [] { return rt::ObjectPtr(Clientbook::QX_QR_ByLeadTime::create()); });
    addRule("QX_QR_FieldMap", [] { return rt::ObjectPtr(Clientbook::QX_QR_FieldMap::create()); });
    // The customer editor asks about possible duplicates in the record picker window; the command that
    // makes a communication for one of several records asks for it in the contact picker.
    Clientbook::ISelectRecord::Install([] { return Clientbook::frmSelectRecord::CreatePicker(); });
    Clientbook::ISelectContact::Install([] { return Clientbook::frmSelectContact::CreatePicker(); });
    // The members of contact lists are records of the main entity: a record in a list is in use.
    QX_Relations::SetLinkRule(&Clientbook::modBulkUpdate::ListMembersColumn);
    // Every database opened: the library's state for it, then what an older version left mended (the
    // dictionary's and the system objects' rows, the menu rows).
    QX_SessionEvents::OnDatabaseOpened(QStringLiteral("Clientbook"), [] {
        Clientbook::modGlobals::Main();
        Clientbook::modMendDatabase::MendOnOpen();
        Clientbook::modOlderMenus::MendOpenDatabase();
    });
}
