// The contacts application object: record editors by entity for "GetAppObject", the calendar name,
// everything else passed on, the locking connection string, and the framework's object put back.
#include "contacts/ContactsFixture.h"
#include "contacts/app/clsApplication.h"
#include "contacts/records/clsEditComm.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsEditField.h"
#include "contacts/records/clsEditFieldMap.h"
#include "contacts/records/clsEditMenuItem.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/zant_gui/KGUI_Window.h"

namespace {

using Clientbook::clsApplication;

// A Details enquiry on an entity, with the given variables as group-by constraints.
OP_DescriptionPtr details(const QString& entity, const QStringList& constraints = {}, const QString& function = "Details")
{
    // The function's name is the first argument, followed by the entity and its name column: for
    // Customer the call stands for Details (Customer, Customer_Name).
    auto call = OP_Operation::create(OP_Function, {OP_Variable::create(function), OP_Variable::create(entity),
                                                   OP_Variable::create(entity + "_Name")});
    auto data = OP_Expressions::create();
    data->Add(call);
    auto breakBy = OP_Expressions::create();
    // Each constraint is stored under its own name as key, so it can be looked up by name.
    for (const QString& c : constraints)
        breakBy->Add(OP_Variable::create(c), c);
    auto desc = OP_Description::create();
    desc->setData(data);
    // The enquiry has an empty list of fixed restrictions, not a null one.
    desc->setFixed(OP_Expressions::create());
    desc->setBreakBy(breakBy);
    return desc;
}

// Can be created by the registry but is no editor, which the type mismatch case below needs.
class NotAnEditor : public rt::Object {};

class ContactsApplicationTest : public ContactsFixture {
protected:
    // Opening the copy is what puts the library's application object in front, so the cast can
    // succeed only after openCopy. The assertion ends the set-up if another object is installed.
    void SetUp() override
    {
        ContactsFixture::SetUp();
        openCopy("application.mdb");
        installed = std::dynamic_pointer_cast<clsApplication>(QX_LibGlobals::QX_Application());
        ASSERT_NE(installed, nullptr);
    }
    // Asks whichever application object is in front at that moment, and not the one kept in
    // installed.
    rt::ObjectPtr appObject(const OP_DescriptionPtr& desc, const QString& name = "GetAppObject")
    {
        return QX_LibGlobals::QX_Application()->CreateObject(name, desc);
    }
    std::shared_ptr<clsApplication> installed;
};

TEST_F(ContactsApplicationTest, EachEntityGetsItsEditor)
{
    // One row is one enquiry with the table and key its editor must hold. The three Field rows
    // differ only in their constraints: Map with Entity leads to SetMapping, Entity alone to
    // SetFields, and none to no editor.
    struct Case {
        const char* entity;
        QStringList constraints;
        const char* table;  // nullptr: no editor
        const char* key;
    };
    const Case cases[] = {
        {"1Field", {}, "SetFields", "Field"},
        {"Product_Id", {}, "Product", "Product_Id"},
        {"Communication", {}, "Communication", "Communication"},
        {"Customer", {}, "Customer", "Customer"},
        {"prospect", {}, "Prospect", "Prospect"},
        {"Contact", {}, "Contact", "Contact"},
        {"Organisation", {}, "Organisation", "Organisation"},
        {"MenuItem", {}, "ZuRez_Menus", "MenuItem"},  // the user reports' editor
        {"UserId", {}, "ZuRez_Users", "UserId"},
        {"Sale", {}, "Sale", "Sale"},
        {"SaleItem", {}, "SaleItem", "SaleItem"},
        {"Field", {"Map", "Entity"}, "SetMapping", ""},  // a map row by its map, entity and field: the table's key
        {"Field", {"Entity"}, "SetFields", ""},  // the designed fields' editor: the key from the table
        {"Field", {}, nullptr, nullptr},
        {"Equipment", {}, "Equipment", "Equipment"},
    };
    for (const Case& c : cases) {
        const rt::ObjectPtr made = appObject(details(c.entity, c.constraints));
        // A business entity's record editor holds the generic editor; the entity editors hold both.
        std::shared_ptr<Clientbook::clsObjGeneral> record = std::dynamic_pointer_cast<Clientbook::clsObjGeneral>(made);
        // The casts try the wrapping classes one after another, and the first that fits supplies
        // the inner record editor. For Customer the way runs from clsEditCustomer through mObj and
        // Inner() to the generic editor whose tableName is Customer.
        if (const auto person = std::dynamic_pointer_cast<Clientbook::clsEditCustomer>(made))
            record = person->mObj;
        else if (const auto comm = std::dynamic_pointer_cast<Clientbook::clsEditComm>(made))
            record = comm->mObj;
        else if (const auto sale = std::dynamic_pointer_cast<Clientbook::clsEditSale>(made))
            record = sale->mObj;
        else if (const auto item = std::dynamic_pointer_cast<Clientbook::clsEditSaleItem>(made))
            record = item->mObj;
        // The set-up tables' editors hold the generic editor itself.
        std::shared_ptr<ObjGeneral> editor = record ? record->Inner() : std::dynamic_pointer_cast<ObjGeneral>(made);
        // These classes keep the generic editor directly in mObj, so the step through Inner() does
        // not apply and the value found above is replaced.
        if (const auto field = std::dynamic_pointer_cast<Clientbook::clsEditField>(made))
            editor = field->mObj;
        else if (const auto map = std::dynamic_pointer_cast<Clientbook::clsEditFieldMap>(made))
            editor = map->mObj;
        else if (const auto menu = std::dynamic_pointer_cast<Clientbook::clsEditMenuItem>(made))
            editor = menu->mObj;
        if (!c.table) {
            EXPECT_EQ(editor, nullptr) << c.entity;
            // The row without an editor ends here, as the checks below read fields of the editor.
            continue;
        }
        // An assertion, because the next lines dereference the pointer; a failure also ends the
        // test for the rows that follow.
        ASSERT_NE(editor, nullptr) << c.entity;
        EXPECT_EQ(editor->tableName, QString::fromUtf8(c.table)) << c.entity;
        EXPECT_EQ(editor->entName, QString::fromUtf8(c.key)) << c.entity;
        // Protected may be null, so it is tested before it is searched.
        const bool protectsFilter = editor->Protected && editor->Protected->Exists("UserFilter");
        // Comparing two truth values checks both directions: the UserId editor must protect
        // UserFilter and no other editor in the table may.
        EXPECT_EQ(protectsFilter, QLatin1String(c.entity) == QLatin1String("UserId")) << c.entity;
    }
}

TEST_F(ContactsApplicationTest, NamesAreRecognisedInAnyCase)
{
    EXPECT_NE(appObject(details("Customer"), "getappOBJECT"), nullptr);
    EXPECT_EQ(appObject(details("Customer", {}, "List")), nullptr) << "not a Details enquiry";
    // An enquiry that is null gives no object and raises no error.
    EXPECT_EQ(appObject(nullptr), nullptr);
    // The calendar window is the library's own.
    const auto calendar = std::dynamic_pointer_cast<KGUI_Window>(QX_LibGlobals::QX_Application()->CreateObject("FRMcalendar", nullptr));
    ASSERT_NE(calendar, nullptr);
    // The window reports its own spelling of the name, whatever case it was asked for in.
    EXPECT_EQ(calendar->TypeName(), "frmCalendar");
    EXPECT_NE(calendar->ShowResults(), nullptr);
    calendar->Unload();
    // Qt destroys an object passed to deleteLater when this event is delivered. Sending the
    // waiting events here lets such objects go within the test, without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Other names go to the framework's factory.
    EXPECT_NE(std::dynamic_pointer_cast<OP_Description>(QX_LibGlobals::QX_Application()->CreateObject("OP_Description", nullptr)),
              nullptr);
}

TEST_F(ContactsApplicationTest, AnEditClassGlobalNamesTheEditor)
{
    auto& registry = rt::ComponentRegistry::instance();
    registry.registerClass("ContactsTest.GadgetEditor", [] {
        // The table name marks the object, so the test can tell that this factory made the editor
        // it gets back.
        auto editor = ObjGeneral::create();
        editor->tableName = "GadgetTable";
        return rt::ObjectPtr(editor);
    });
    registry.registerClass("ContactsTest.NotAnEditor", [] { return rt::ObjectPtr(std::make_shared<NotAnEditor>()); });
    // The global's name is EditClass_ followed by the entity, and its value is the identifier of
    // the class to create.
    publish("EditClass_Gadget", "ContactsTest.GadgetEditor");
    const auto editor = std::dynamic_pointer_cast<ObjGeneral>(appObject(details("Gadget")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->tableName, "GadgetTable");

    struct Case {
        const char* progId;
        int error;
    };
    // The two failures come at different stages: the first identifier is not registered, so
    // nothing can be created, while the second gives an object that turns out not to be an editor.
    const Case cases[] = {{"ContactsTest.NoSuchClass", rt::errCannotCreate}, {"ContactsTest.NotAnEditor", rt::errTypeMismatch}};
    for (const Case& c : cases) {
        publish("EditClass_Gadget", c.progId);
        EXPECT_EQ(dbtest::raisedBy([&] { appObject(details("Gadget")); }).number, c.error) << c.progId;
    }
    // Globals and registered classes outlast the test within the process, so both are taken back
    // for the tests that follow.
    QX_LibGlobals2::QX_SetGlobal("EditClass_Gadget", nullptr);
    registry.unregisterLibrary("ContactsTest");
}

TEST_F(ContactsApplicationTest, CallsArePassedOnToTheFrameworksObject)
{
    // Nothing is compared for these three calls; they have to return without raising an error.
    installed->ReportStatus("Working", false);
    installed->ReportStatus("", false);
    installed->CheckEvents();
    EXPECT_EQ(installed->PreviousApplication(), std::static_pointer_cast<QX_IApplication>(app));
}

TEST_F(ContactsApplicationTest, DisconnectRestoresTheFrameworksObject)
{
    // Disconnect is reached by name here and called directly below. The fixture's own pointer
    // keeps the object alive after it is no longer in front.
    rt::CallByName(installed, "Disconnect");
    EXPECT_EQ(QX_LibGlobals::QX_Application(), std::static_pointer_cast<QX_IApplication>(app));
    // A second disconnect leaves whatever is installed alone.
    auto other = std::make_shared<clsApplication>();
    // With another object in front, the second Disconnect must not put the framework's object over
    // it.
    QX_LibGlobals::setQX_Application(other);
    installed->Disconnect();
    EXPECT_EQ(QX_LibGlobals::QX_Application(), std::static_pointer_cast<QX_IApplication>(other));
    // Puts the framework's object back, so the extra one is not still installed when the fixture
    // closes down.
    QX_LibGlobals::setQX_Application(app);
}

TEST_F(ContactsApplicationTest, ClosingTheDatabaseAndReopeningPutsTheLibraryInFrontAgain)
{
    // Closing the session is enough to bring the framework's object back; the test does not call
    // Disconnect.
    session->CloseSession();
    EXPECT_EQ(QX_LibGlobals::QX_Application(), std::static_pointer_cast<QX_IApplication>(app));
    openCopy("again.mdb");
    const auto again = std::dynamic_pointer_cast<clsApplication>(QX_LibGlobals::QX_Application());
    ASSERT_NE(again, nullptr);
    // The new object must remember the framework's object as the previous one. Had it remembered
    // the closed library object, each reopening would add a link to the chain.
    EXPECT_EQ(again->PreviousApplication(), std::static_pointer_cast<QX_IApplication>(app)) << "no chain of our own objects";
    EXPECT_TRUE(logLines().contains("Terminate"));
}

TEST_F(ContactsApplicationTest, TheLockingDatabaseIsTheSharedOne)
{
    EXPECT_EQ(installed->LockingDatabase(), QX_LibGlobals::QX_DB());
}

TEST(ContactsConnectStringTest, KeepsOnlyTheConnectionItems)
{
    struct Case {
        const char *ini, *expected;
    };
    // The first row loses APP, keeps the order of the rest and gets braces round the driver name.
    // A missing DSN is added empty at the end, and a missing ODBC at the front. A semicolon inside
    // quotes does not split an item: PWD="a;b" keeps its quotes, while quotes round a whole item
    // are removed, leaving DSN=a;b.
    const Case cases[] = {
        {"ODBC;DSN=Sales;UID=sa;PWD=;APP=x;Driver=SQL Server", "ODBC;DSN=Sales;UID=sa;PWD=;Driver={SQL Server}"},
        {"ODBC;Driver=SQL Server;Server=db1;Database=crm", "ODBC;Driver={SQL Server};Server=db1;Database=crm;DSN="},
        {"ODBC;DSN=x;PWD=\"a;b\"", "ODBC;DSN=x;PWD=\"a;b\""},
        {"\"DSN=a;b\";UID=u", "ODBC;DSN=a;b;UID=u"},
        {"", "ODBC;DSN="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clsApplication::LockingConnectString(c.ini), QString::fromUtf8(c.expected)) << c.ini;
}

}  // namespace

namespace {

// Derives straight from ContactsFixture, so no database is open until the test opens its own copy.
class ContactsApplicationIdentityTest : public ContactsFixture {};

TEST_F(ContactsApplicationIdentityTest, TheIdentifierGivesTheOneObjectInFront)
{
    openCopy("identity.mdb");
    // Creating by identifier must hand back the object already in front; a second instance would
    // fail the pointer comparison.
    const rt::ObjectPtr byName = rt::ComponentRegistry::instance().create("Clientbook.clsApplication");
    EXPECT_EQ(std::dynamic_pointer_cast<QX_IApplication>(byName), QX_LibGlobals::QX_Application());
}

}  // namespace
