// On the demonstration database, from its menus as a user reaches them: the customer list's right-click
// "New Sale" writes a sale of the selected customer and opens its details; "New To-do" adds an item the
// "To Do" list shows; the set-up row "Fields" lists an entity's designed fields with the field editor,
// which refuses a reserved name. The new sale's window is saved as a picture for a look.
#include "detailtabs/Details2Fixture.h"

#include "contacts/app/modGlobals.h"
#include "contacts/records/clsEditField.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/frmResults.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/dao/JetDate.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QLineEdit>
#include <cmath>

namespace {

// Runs the application's own menus on a database and compares what they did in the tables, read by
// SQL through scalar(), with what the open windows and fields show. The tests that create records
// share one path: listOf() finds and activates a list, the highest record number is noted,
// rightClickFirstRow() chooses a caption, and the number is read again. The noted numbers and
// window counts are the baseline, so they have to be taken before the click. The test of the
// set-up row opens its list by command instead and sets a value through the editor bound to it.
class DemoNewRecordsTest : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        // The base part comes first. A fatal assertion inside it only leaves that function, so its
        // failure has to be asked for here before the library is set up on top.
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        UseContactsLibrary();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        // The popper is static and still holds the lambda of the last right-click, whose captured
        // locals are gone by now; emptying it keeps it from the next test.
        KGUI_PopupMenu::setPopper({});
        Details2Test::TearDown();
        RunRegistrationEntryOf("libClientbook.so");
    }
    // Answers the first column of the first row, or Null when the query finds no row, so a test
    // can tell a missing record from a value with isNull().
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    // Matches open lists by menu item, not by title, and makes the one found the active window.
    // Null means no such list is open, which one test below expects.
    frmResults* listOf(const QString& menuItem)
    {
        // Windows still being opened have to be there before the list of subwindows is read.
        settle();
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()); l && l->MenuName() == menuItem) {
                screen->mdiArea()->setActiveSubWindow(sub);
                return l;
            }
        return nullptr;
    }
    // Right-click on the list's first row and choose the caption.
    void rightClickFirstRow(frmResults* list, const QString& caption)
    {
        // Clearing the selection first leaves row 1 as the only one the menu command can act on.
        list->Grid()->grid()->SelBookmarks().RemoveAll();
        list->Grid()->grid()->SelBookmarks().Add(rt::Variant(1));
        QStringList shown;
        // Stands in for the user at the menu: it gets the captions offered and returns the index
        // of the chosen one, or -1 when it is not among them. The caption must match exactly, with
        // its "&".
        KGUI_PopupMenu::setPopper([&](const QStringList& captions) {
            shown = captions;
            return int(captions.indexOf(caption));
        });
        KGUI_PopupMenu::ShowPopupMenu(false, list->ctlObject()->Entity, list->ctlObject(), false);
        // Not fatal: a missing caption is reported together with the captions that were offered,
        // and the test runs on to its own checks.
        EXPECT_TRUE(shown.contains(caption)) << shown.join(QStringLiteral(" | ")).toStdString();
        settle();
    }
};

TEST_F(DemoNewRecordsTest, NewSaleFromTheCustomerListOpensTheNewSale)
{
    frmResults* customers = listOf(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers) << "the customer list opens with the database";
    const int lastSale = scalar("SELECT MAX(Sale) FROM Sale").toLong();
    const int windows = detailsWindows().size();
    rightClickFirstRow(customers, QStringLiteral("&New Sale"));

    const int sale = scalar("SELECT MAX(Sale) FROM Sale").toLong();
    // With 120 as the highest number before, the new sale has to be 121; still 120 would mean that
    // nothing was written.
    ASSERT_EQ(sale, lastSale + 1);
    const rt::Variant customer = scalar(QStringLiteral("SELECT Customer FROM Sale WHERE Sale=%1").arg(sale));
    ASSERT_FALSE(customer.isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer=%1").arg(customer.toLong())).toLong(), 1);
    // A date serial counts days, with the time as its fraction, so floor() turns a clock at
    // 45000.75 into 45000. The sale has to carry the day alone, without the time.
    EXPECT_EQ(dao::JetDate::toCanonical(scalar(QStringLiteral("SELECT Sale_Date FROM Sale WHERE Sale=%1").arg(sale)).toDate().serial),
              dao::JetDate::toCanonical(std::floor(host.clock->current.serial)));

    const QList<frmDetails2*> opened = detailsWindows();
    ASSERT_EQ(opened.size(), windows + 1) << "the new sale's details";
    frmDetails2* details = opened.last();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(details->parentWidget()))
        sub->showMaximized();
    // Lets the maximized window finish its layout before the picture is taken.
    settle();
    // Only the saving is checked; the picture is not compared with anything.
    EXPECT_TRUE(screen->grab().save(QStringLiteral("/tmp/i43-new-sale.png")));
    // The input box is found by its object name, which is the name of the database field.
    auto* date = details->findChild<QLineEdit*>(QStringLiteral("Sale_Date"));
    ASSERT_TRUE(date);
    EXPECT_FALSE(date->text().isEmpty());
}

TEST_F(DemoNewRecordsTest, NewToDoFromTheCustomerListIsListedInToDo)
{
    frmResults* customers = listOf(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers);
    const int last = scalar("SELECT MAX(Communication) FROM Communication").toLong();
    rightClickFirstRow(customers, QStringLiteral("New &To-do"));
    const int made = scalar("SELECT MAX(Communication) FROM Communication").toLong();
    ASSERT_EQ(made, last + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Com_Status FROM Communication WHERE Communication=%1").arg(made)).toString(),
              QStringLiteral("TO DO"));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT Customer FROM Communication WHERE Communication=%1").arg(made)).isNull());

    // The "To Do" list's own enquiry shows it.
    QString params = scalar("SELECT Params FROM ZuRez_Menus WHERE MenuItem='MnuToDoList'").toString();
    // Params holds the enquiry and then a further bracketed part. Cutting after the bracket that
    // closes the enquiry turns "get (A) @() by (B), ()" into "get (A) @() by (B)". Without a "),
    // (" the result would be empty.
    params = params.left(params.lastIndexOf(QStringLiteral("), (")) + 1);
    std::shared_ptr<DB_Object> dbo;
    QX_Lib::QX_ExtractData(enquiry(params), QStringLiteral("QX_RecordSet"), OP_Expressions::create(), dbo, true);
    // The extraction hands back a general object; the cast gives null when it is not a recordset,
    // hence the fatal check before the loop.
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(dbo);
    ASSERT_TRUE(rows);
    bool listed = false;
    for (; !rows->Eof(); rows->MoveNext())
        listed = listed || rows->Fields()->item(QStringLiteral("Communication"))->Value().toLong() == made;
    EXPECT_TRUE(listed);
}

TEST_F(DemoNewRecordsTest, TheFieldsRowEditsAnEntitysFieldsAndRefusesAReservedName)
{
    ASSERT_TRUE(app->Execute(QStringLiteral("cmdExec"), QStringLiteral("SwbFields, (Entity=\"Customer\")")));
    frmResults* fields = listOf(QStringLiteral("SwbFields"));
    ASSERT_TRUE(fields);
    // The cast succeeds only when the list is bound to the field editor, so it also proves which
    // editor the menu row brought up.
    const auto editor = std::dynamic_pointer_cast<Clientbook::clsEditField>(fields->ctlObject()->AppObj);
    ASSERT_TRUE(editor) << "the designed fields' editor";
    EXPECT_EQ(editor->EntityName, QStringLiteral("Customer"));
    ASSERT_TRUE(editor->Fields());
    const auto name = editor->Fields()->item("Field");
    ASSERT_TRUE(name);
    // Emptied so that the comparison below demands exactly one message, the refusal of this name.
    host.messageBox->prompts.clear();
    name->setValue(rt::Variant(QStringLiteral("Tom")));
    name->RefreshData();
    EXPECT_EQ(host.messageBox->prompts, QStringList{QStringLiteral("A field may not be called 'Tom'. Please enter another name.")});
    EXPECT_TRUE(name->isError());
}

}  // namespace

namespace {

TEST_F(DemoNewRecordsTest, NewCommunicationFromTheContactListLinksTheContactAndItsCustomer)
{
    ASSERT_TRUE(app->Execute(QStringLiteral("cmdExec"), QStringLiteral("MnuContList")));
    frmResults* contacts = listOf(QStringLiteral("MnuContList"));
    ASSERT_TRUE(contacts);
    const int last = scalar("SELECT MAX(Communication) FROM Communication").toLong();
    const int windows = detailsWindows().size();
    // Earlier messages are dropped, so that an empty list after the click means the command itself
    // asked nothing.
    host.messageBox->prompts.clear();
    rightClickFirstRow(contacts, QStringLiteral("New Comm&unication"));
    EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << "the row names the customer: no question";
    const int made = scalar("SELECT MAX(Communication) FROM Communication").toLong();
    ASSERT_EQ(made, last + 1);
    const rt::Variant contact = scalar(QStringLiteral("SELECT Contact FROM Communication WHERE Communication=%1").arg(made));
    const rt::Variant customer = scalar(QStringLiteral("SELECT Customer FROM Communication WHERE Communication=%1").arg(made));
    ASSERT_FALSE(contact.isNull());
    // The customer is not taken from the screen but looked up through the linked contact, so the
    // two links of the new item have to agree.
    EXPECT_EQ(customer.toLong(), scalar(QStringLiteral("SELECT Customer FROM Contact WHERE Contact=%1").arg(contact.toLong())).toLong());
    EXPECT_EQ(detailsWindows().size(), windows + 1) << "the new item's details";
}

}  // namespace

// A new contact opens in its own details window, of its customer, for the user to fill in.
TEST_F(DemoNewRecordsTest, NewContactFromTheCustomerListOpensTheNewContact)
{
    frmResults* customers = listOf(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers);
    const int last = scalar("SELECT MAX(Contact) FROM Contact").toLong();
    const int windows = detailsWindows().size();
    rightClickFirstRow(customers, QStringLiteral("Ne&w Contact"));
    const int made = scalar("SELECT MAX(Contact) FROM Contact").toLong();
    ASSERT_EQ(made, last + 1);
    const long customer = scalar(QStringLiteral("SELECT Customer FROM Contact WHERE Contact=%1").arg(made)).toLong();
    // listOf() settles first, so a list opened late by the command would still be found here.
    EXPECT_FALSE(listOf(QStringLiteral("MnuEditContacts"))) << "no list of customers instead of the contact";
    const QList<frmDetails2*> opened = detailsWindows();
    ASSERT_EQ(opened.size(), windows + 1) << "the new contact's details";
    const auto rs = opened.last()->ctlObject()->DataRs;
    // Tested from left to right, each part guards the next, and the fatal check protects the two
    // reads below.
    ASSERT_TRUE(rs && rs->Fields() && rs->Fields()->item(QStringLiteral("Contact")) && rs->Fields()->item(QStringLiteral("Customer")));
    // A further window alone could show another record; its number and customer have to be those
    // of the row just stored.
    EXPECT_EQ(rs->Fields()->item(QStringLiteral("Contact"))->Value().toLong(), made);
    EXPECT_EQ(rs->Fields()->item(QStringLiteral("Customer"))->Value().toLong(), customer);
}
