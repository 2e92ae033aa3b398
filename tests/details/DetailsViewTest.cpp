// The details view on a fake form over the fixture database: showing, moving, adding, editing,
// saving, undoing and deleting records through the generic record editor, the states of the
// buttons, sub-views through the refresh queue, closing, the configuration commands, the clipboard,
// and the safety rules (a refused delete, a record deleted elsewhere, an empty nested view).
#include "details/DetailsFixture.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Constant.h"

using namespace detailstest;

namespace {

const char* const kCustomers = "get (Customer Details (Customer_Name, City))";

class DetailsViewTest : public DetailsTest {
protected:
    QString scalarOf(const QString& sql) { return scalar(sql); }
    // The button states the view reports for the moving commands, in the order first, prev, next, last.
    static QList<int> moveStates(const std::shared_ptr<KGUI_DetailsView>& v)
    {
        return {v->Assess("cmdFirst", ""), v->Assess("cmdPrev", ""), v->Assess("cmdNext", ""), v->Assess("cmdLast", "")};
    }
};

TEST_F(DetailsViewTest, ShowsTheFirstRecordAndMovesWithButtonStates)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    EXPECT_EQ(shown(form), "1|Harbour Supplies|Leeds");
    EXPECT_EQ(form->ctl("RecIndex")->caption, "1");
    EXPECT_EQ(moveStates(view), QList<int>({1, 1, 0, 0}));
    EXPECT_FALSE(form->ctl("cmdPrev")->enabled);
    EXPECT_TRUE(form->ctl("cmdNext")->enabled);
    EXPECT_EQ(form->ctl("cmdClose")->caption, "&Close");
    // The key is a coded field with its name beside it: its control shows the code.
    EXPECT_EQ(form->ctl("Customer")->tag, "Code");
    // Unbound controls stay unbound; the list of contacts is a sub-view.
    EXPECT_FALSE(view->ctlObjects->Exists("lbl_City"));
    EXPECT_EQ(view->SubViewNames(), QStringList{"Contacts"});

    // The buttons move (the user's clicks go through the view's own button handlers).
    ASSERT_TRUE(form->click("cmdNext"));
    EXPECT_EQ(shown(form), "2|Brook Farm|York");
    EXPECT_EQ(moveStates(view), QList<int>({0, 0, 0, 0}));
    ASSERT_TRUE(form->click("cmdLast"));
    EXPECT_EQ(shown(form), "3|Castle Mills|Hull");
    EXPECT_EQ(form->ctl("RecIndex")->caption, "3");
    EXPECT_EQ(moveStates(view), QList<int>({0, 0, 1, 1}));
    // Never past the last record.
    EXPECT_TRUE(view->Execute("cmdNext", ""));
    EXPECT_EQ(shown(form), "3|Castle Mills|Hull");
    ASSERT_TRUE(form->click("cmdFirst"));
    EXPECT_EQ(shown(form), "1|Harbour Supplies|Leeds");
    EXPECT_TRUE(gui->reported.isEmpty()) << gui->reportedTexts.join(", ").toStdString();
}

TEST_F(DetailsViewTest, SubViewsAreShownTheirRecordsThroughTheQueue)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    ASSERT_FALSE(queue->requests.isEmpty());
    EXPECT_EQ(queue->requests.last(), "Contacts\tcmdShow\tget (Contact_Name) @(Customer=1)");
    form->click("cmdNext");
    EXPECT_EQ(queue->requests.last(), "Contacts\tcmdShow\tget (Contact_Name) @(Customer=2)");
    // A new record has no related records.
    form->click("cmdAdd");
    EXPECT_EQ(queue->requests.last(), "Contacts\tcmdShow\t");

    // Without a queue that takes requests the sub-view is shown at once.
    KGUI_IRefreshQueue::Install(nullptr);
    form->click("cmdClose");
    ASSERT_EQ(gui->lists.size(), 1);
    EXPECT_EQ(gui->lists[0]->shown.last(), "get (Contact_Name) @(Customer=2)");
    // The sub-view got its control and the editor the window has for it.
    EXPECT_EQ(gui->lists[0]->boundTo, form->ctl("Contacts"));
}

TEST_F(DetailsViewTest, EditSaveAndTheViewIgnoresItsOwnRequery)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    EXPECT_FALSE(view->Dirty());
    type(form, "City", "Bradford");
    EXPECT_TRUE(view->Dirty());
    EXPECT_TRUE(view->HasUnsavedEdits());

    // The save tells the other windows; a requery reaching this view meanwhile is ignored.
    QList<bool> requeryAnswers;
    commands->onRefreshEntity = [&](const QString&) { requeryAnswers << view->Execute("cmdRequery", ""); };
    service->statements.clear();
    ASSERT_TRUE(form->click("cmdSave"));
    EXPECT_EQ(service->statements, QStringList{"UPDATE Customer SET City='Bradford' WHERE Customer=1"});
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer=1"), "Bradford");
    EXPECT_EQ(queue->entities, QStringList{"Customer"});
    EXPECT_EQ(requeryAnswers, QList<bool>{false});
    EXPECT_FALSE(view->NoRequery);
    EXPECT_FALSE(view->Dirty());
    // The in-memory copy keeps the saved value when the user comes back to the record.
    form->click("cmdNext");
    form->click("cmdPrev");
    EXPECT_EQ(shown(form), "1|Harbour Supplies|Bradford");
    // Nothing changed: nothing written.
    service->statements.clear();
    form->click("cmdSave");
    EXPECT_TRUE(service->statements.isEmpty());
}

TEST_F(DetailsViewTest, MovingSavesAndThePromptCanCancel)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    type(form, "City", "Ripon");
    form->click("cmdNext");
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer=1"), "Ripon");
    EXPECT_TRUE(hostServices.messageBox->prompts.isEmpty());

    view->PromptBeforeSave = true;
    type(form, "City", "Whitby");
    answer(rt::vbCancel);
    EXPECT_FALSE(view->Execute("cmdNext", ""));
    EXPECT_EQ(hostServices.messageBox->prompts.last(), "The data has changed. Would you like to save it ?");
    EXPECT_EQ(gui->reported, QList<int>{18000});
    EXPECT_EQ(shown(form), "2|Brook Farm|Whitby");  // still there, still changed
    EXPECT_TRUE(view->Dirty());
    // No: the changes stay in the members, the record is left unsaved.
    answer(rt::vbNo);
    EXPECT_TRUE(view->Execute("cmdNext", ""));
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer=2"), "York");
}

TEST_F(DetailsViewTest, UndoAsksBeforeDiscarding)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    type(form, "Customer_Name", "Harbour Ltd");
    answer(rt::vbNo);
    EXPECT_FALSE(view->Execute("cmdUndo", ""));
    EXPECT_EQ(hostServices.messageBox->prompts.last(), "Would you like to discard the changes you've made ?");
    EXPECT_EQ(value(view, "Customer_Name"), "Harbour Ltd");
    answer(rt::vbYes);
    EXPECT_TRUE(view->Execute("cmdUndo", ""));
    EXPECT_EQ(shown(form), "1|Harbour Supplies|Leeds");
    EXPECT_FALSE(view->Dirty());
    // Nothing to discard: no question.
    const int asked = hostServices.messageBox->prompts.size();
    EXPECT_TRUE(view->Execute("cmdUndo", ""));
    EXPECT_EQ(hostServices.messageBox->prompts.size(), asked);
}

TEST_F(DetailsViewTest, AddingARecordThenSavingIt)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    form->click("cmdLast");
    ASSERT_TRUE(form->click("cmdAdd"));
    EXPECT_EQ(form->ctl("RecIndex")->caption, "New");
    for (const char* b : {"cmdFirst", "cmdPrev", "cmdNext", "cmdLast"}) {
        EXPECT_FALSE(form->ctl(b)->visible) << b;
        EXPECT_EQ(view->Assess(b, ""), 1) << b;
    }
    EXPECT_EQ(form->ctl("cmdClose")->caption, "Cancel");
    EXPECT_TRUE(form->ctl("cmdClose")->cancel);
    EXPECT_FALSE(form->ctl("cmdDelete")->enabled);
    EXPECT_EQ(shown(form), "||");
    EXPECT_TRUE(view->Dirty());

    type(form, "Customer", "4");
    type(form, "Customer_Name", "Dale Farm");
    type(form, "City", "Ripon");
    service->statements.clear();
    ASSERT_TRUE(form->click("cmdSave"));
    ASSERT_EQ(service->statements.size(), 1);
    EXPECT_TRUE(service->statements[0].startsWith("INSERT INTO Customer")) << service->statements[0].toStdString();
    EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer=4"), "Dale Farm");
    EXPECT_EQ(view->rsEdit->RecordCount(), 4);
    EXPECT_EQ(form->ctl("RecIndex")->caption, "4");
    EXPECT_EQ(shown(form), "4|Dale Farm|Ripon");
    EXPECT_EQ(form->ctl("cmdClose")->caption, "&Close");
    EXPECT_TRUE(form->ctl("cmdNext")->visible);
}

// The enquiry that names the record shown: the requested one with its filter on the entity following
// the current record (moved to, added, saved), its other filter items kept; the view tells each time.
TEST_F(DetailsViewTest, TheRecordShownIsNamedInTheEnquiryAndToldEachTime)
{
    auto form = customerForm();
    auto view = KGUI_DetailsView::create();
    views << view;
    view->Initialise(form);
    view->SetObjectToEdit(editorOf("Customer"));
    int told = 0;
    rt::ScopedConnection listening = view->RecordShown.connect([&] { ++told; });
    const OP_DescriptionPtr requested = enquiry("get (Customer Details (Customer_Name, City)) @(Customer=1, Contact=10)");
    // The filter items of the enquiry that names the record shown: "variable=value" each.
    auto named = [&] {
        QStringList items;
        const OP_DescriptionPtr shown = view->ShownRecord(requested);
        for (const OP_ExpressionPtr& item : *shown->Fixed()) {
            const auto value = std::dynamic_pointer_cast<OP_Constant>(item->Arguments()->item(2));
            items << OP_Expression::textOf(item->Arguments()->item(1)) + QLatin1Char('=') +
                         (value ? value->Value().toString() : OP_Expression::textOf(item->Arguments()->item(2)));
        }
        return items.join(QLatin1Char(','));
    };
    view->Show(enquiry(kCustomers));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(named(), "Customer=1,Contact=10");
    ASSERT_TRUE(form->click("cmdNext"));
    EXPECT_EQ(told, 2);
    EXPECT_EQ(named(), "Customer=2,Contact=10");
    // A new record names no customer yet; saved, it is named.
    ASSERT_TRUE(form->click("cmdAdd"));
    EXPECT_EQ(named(), "Contact=10");
    type(form, "Customer", "4");
    type(form, "Customer_Name", "Dale Farm");
    const int before = told;
    ASSERT_TRUE(form->click("cmdSave"));
    EXPECT_GT(told, before);
    EXPECT_EQ(named(), "Customer=4,Contact=10");
    EXPECT_EQ(view->ShownRecord(nullptr), nullptr);
    // An enquiry that names no customer still names none.
    for (const char* text : {"get (Customer Details (Customer_Name, City)) @(Contact=10)",
                             "get (Customer Details (Customer_Name, City)) @(Contact=10, Customer=?)"}) {
        const OP_DescriptionPtr unnamed = enquiry(text);
        EXPECT_EQ(view->ShownRecord(unnamed)->toString(), unnamed->toString()) << text;
    }
    // The requested enquiry itself is left as it was.
    EXPECT_EQ(requested->toString(), enquiry("get (Customer Details (Customer_Name, City)) @(Customer=1, Contact=10)")->toString());
}

TEST_F(DetailsViewTest, MandatoryAndErrorMembersStopTheSave)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    EXPECT_TRUE(view->Execute("cmdEditMandatoryFields", "City"));
    form->click("cmdAdd");
    type(form, "Customer", "5");
    EXPECT_FALSE(view->Execute("cmdSave", ""));
    EXPECT_EQ(gui->reportedTexts.value(0), "Please enter values in mandatory field City");
    view->Fields->item("Customer_Name")->setIsError(true);
    EXPECT_FALSE(view->Execute("cmdSave", ""));
    EXPECT_EQ(gui->reportedTexts.value(1), "Please correct Customer Name");
    EXPECT_EQ(gui->reported, QList<int>({18700, 18600}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer"), "3");
}

// Closing on a new record: one the user typed into is asked about ("Would you like to save the new
// record ?"): Yes saves it and closes, No gives it up, Cancel keeps it with what was typed. No, or a
// new record left untouched (no question), goes back to the record shown before, the window staying
// open with its buttons back; a window opened on a new record alone closes. Save is available
// throughout.
TEST_F(DetailsViewTest, CloseWhileAddingAsksAboutWhatWasTypedAndKeepsOrGivesItUp)
{
    struct Case {
        const char* name;
        bool onNewOnly;  // opened on a new record (Add_New), no record behind it
        const char* typed;  // into Customer_Name; empty: nothing typed
        int answer;  // 0: no question expected
        bool closes;
        const char* shownAfter;  // what the form shows when it stays open
        int customers;  // rows in the file afterwards
    };
    const Case cases[] = {
        {"untouched", false, "", 0, false, "2|Brook Farm|York", 3},
        {"typed, No", false, "Never saved", rt::vbNo, false, "2|Brook Farm|York", 3},
        {"typed, Cancel", false, "Kept typed", rt::vbCancel, false, "4|Kept typed|", 3},
        {"typed, Yes", false, "Saved on close", rt::vbYes, true, "", 4},
        {"new only, untouched", true, "", 0, true, "", 3},
        {"new only, typed, No", true, "Never saved", rt::vbNo, true, "", 3},
        {"new only, typed, Yes", true, "Saved on close", rt::vbYes, true, "", 4},
    };
    // The pseudo-variable of a window opened on a new record (the parser wants it in the dictionary).
    auto addNew = QX_Field::create();
    addNew->setName("Add_New");
    addNew->setDataType(1);
    QX_LibGlobals::QX_Fields()->Add(addNew, "Add_New");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dicttest::runSql(db, "DELETE FROM Customer WHERE Customer > 3");
        auto form = customerForm();
        auto view = open(form, c.onNewOnly ? "get (Customer Details (Customer_Name, City)) @(Add_New=True)" : kCustomers,
                         editorOf("Customer"));
        if (!c.onNewOnly) {
            form->click("cmdNext");
            ASSERT_TRUE(form->click("cmdAdd"));
        }
        EXPECT_EQ(view->Assess("cmdSave", ""), 0);
        if (*c.typed) {
            type(form, "Customer", "4");
            type(form, "Customer_Name", QLatin1String(c.typed));
        }
        hostServices.messageBox->prompts.clear();
        answer(c.answer ? c.answer : rt::vbOK);
        EXPECT_FALSE(view->Execute("cmdClose", ""));
        EXPECT_EQ(hostServices.messageBox->prompts,
                  c.answer ? QStringList{"Would you like to save the new record ?"} : QStringList{});
        EXPECT_EQ(form->window->unloaded, c.closes);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer"), QString::number(c.customers));
        if (c.answer == rt::vbYes)
            EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer=4"), QLatin1String(c.typed));
        EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer=2"), "Brook Farm");
        if (c.closes)
            continue;
        EXPECT_EQ(shown(form), QLatin1String(c.shownAfter));
        const bool stillNew = c.answer == rt::vbCancel;
        EXPECT_EQ(form->ctl("cmdClose")->caption, stillNew ? "Cancel" : "&Close");
        EXPECT_EQ(form->ctl("cmdAdd")->enabled, !stillNew);
        EXPECT_EQ(form->ctl("cmdDelete")->enabled, !stillNew);
        EXPECT_EQ(view->Assess("cmdSave", ""), 0);
        // A second Close of the record shown before closes the window.
        if (!stillNew) {
            EXPECT_FALSE(view->Execute("cmdClose", ""));
            EXPECT_TRUE(form->window->unloaded);
        }
    }
}

TEST_F(DetailsViewTest, ClosingSavesAndAFailedSaveAsksToDiscard)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    type(form, "City", "Selby");
    EXPECT_FALSE(view->Execute("cmdClose", ""));
    EXPECT_TRUE(form->window->unloaded);
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer=1"), "Selby");

    // The user's close of a window whose record cannot be saved: keep it open or discard.
    auto form2 = customerForm();
    auto view2 = open(form2, kCustomers, editorOf("Customer"));
    view2->Execute("cmdEditMandatoryFields", "Customer_Name");
    type(form2, "Customer_Name", "");
    type(form2, "City", "Goole");
    answer(rt::vbCancel);
    EXPECT_FALSE(form2->window->userClose());
    EXPECT_EQ(hostServices.messageBox->prompts.last(),
              "The changes cannot be saved at this time. Would you like to discard them and proceed ?");
    answer(rt::vbOK);
    EXPECT_TRUE(form2->window->userClose());
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer=1"), "Selby");

    // Closing inside a deeper command is left to the idle routine.
    auto form3 = customerForm();
    auto view3 = open(form3, kCustomers, editorOf("Customer"));
    TraceStack::instance().setTraceDepth(3);
    EXPECT_FALSE(view3->Execute("cmdClose", ""));
    TraceStack::instance().setTraceDepth(0);
    EXPECT_FALSE(form3->window->unloaded);
    EXPECT_EQ(FrameworkState::instance().DelayedCommand, "cmdClose");
}

TEST_F(DetailsViewTest, DeleteAsksThenShowsTheNextRecord)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    form->click("cmdNext");
    answer(rt::vbCancel);
    EXPECT_FALSE(view->Execute("cmdDelete", ""));
    EXPECT_EQ(hostServices.messageBox->prompts.last(), "Would you like to delete this record ?");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer"), "3");

    // A customer a contact points at stays, shown, and no other window is told of a deletion.
    answer(rt::vbOK);
    EXPECT_FALSE(view->Execute("cmdDelete", ""));
    EXPECT_EQ(gui->reportedTexts.value(0), "Customer not deleted, please check related records");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer=2"), "1");
    EXPECT_EQ(shown(form), "2|Brook Farm|York");
    EXPECT_EQ(view->rsEdit->RecordCount(), 3);
    EXPECT_TRUE(queue->entities.isEmpty());
    // Nobody points at the customers any more.
    dicttest::runSql(db, "DELETE FROM Contact; DELETE FROM Sale;");

    answer(rt::vbOK);
    EXPECT_TRUE(view->Execute("cmdDelete", ""));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer=2"), "0");
    EXPECT_EQ(shown(form), "3|Castle Mills|Hull");
    EXPECT_EQ(view->rsEdit->RecordCount(), 2);
    EXPECT_EQ(queue->entities, QStringList{"Customer"});
    // Deleting the last record shows the one before it.
    answer(rt::vbOK);
    EXPECT_TRUE(view->Execute("cmdDelete", ""));
    EXPECT_EQ(shown(form), "1|Harbour Supplies|Leeds");
    // Deleting the only record closes the window.
    answer(rt::vbOK);
    view->Execute("cmdDelete", "");
    EXPECT_TRUE(form->window->unloaded);
}

// A delete the editor refuses (the row is locked) is not done: the record stays shown and no other
// window is told of a deletion.
TEST_F(DetailsViewTest, ALockedRecordIsNotReportedAsDeleted)
{
    dicttest::runSql(db, "CREATE TABLE Locked (Id INTEGER PRIMARY KEY, Name TEXT(20), DataLock TEXT(10));"
                         "INSERT INTO Locked VALUES (1, 'a', 'x'); INSERT INTO Locked VALUES (2, 'b', NULL);");
    dicttest::registerTable("Locked", {{"Id", 4}, {"Name", 10}, {"DataLock", 10}}, "Id, Name, DataLock", "(Id)");

    auto form = std::make_shared<DetailsFakeHost>();
    form->add("Id", "TextBox");
    form->add("Name", "TextBox");
    form->add("cmdDelete", "CommandButton");
    form->add("cmdNext", "CommandButton");
    auto editor = editorOf("Locked");
    editor->entName = "Id";
    auto view = open(form, "get (Id Details (Name, DataLock))", editor);
    ASSERT_EQ(value(view, "Id"), "1");
    service->statements.clear();
    answer(rt::vbOK);
    EXPECT_FALSE(view->Execute("cmdDelete", ""));
    EXPECT_TRUE(service->statements.isEmpty());
    EXPECT_EQ(value(view, "Id"), "1");
    EXPECT_EQ(view->rsEdit->RecordCount(), 2);
    EXPECT_TRUE(queue->entities.isEmpty());
    EXPECT_EQ(gui->statuses.last(), "The record is locked and was not deleted");
    EXPECT_TRUE(form->ctl("Name")->locked);  // a locked row cannot be changed either
    // The unlocked record next to it deletes.
    EXPECT_TRUE(view->Execute("cmdNext", ""));
    ASSERT_EQ(value(view, "Id"), "2");
    answer(rt::vbOK);
    EXPECT_TRUE(view->Execute("cmdDelete", ""));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Locked"), "1");
}

// A record deleted in another window: the window showing it is told to re-read and never keeps a
// view that could save the old values.
TEST_F(DetailsViewTest, ARecordDeletedElsewhereLeavesAClearState)
{
    // A window on one customer closes when its customer goes.
    auto one = customerForm();
    auto single = open(one, "get (Customer Details (Customer_Name, City)) @(Customer=2)", editorOf("Customer"));
    // A window on all customers shows the next one.
    auto all = customerForm();
    auto list = open(all, kCustomers, editorOf("Customer"));
    list->Execute("cmdNext", "");
    type(all, "City", "Stale");  // an edit the other window never saved

    dicttest::runSql(db, "DELETE FROM Contact WHERE Customer=2");
    auto deleter = open(customerForm(), "get (Customer Details (Customer_Name, City)) @(Customer=2)", editorOf("Customer"));
    answer(rt::vbOK);
    deleter->Execute("cmdDelete", "");
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer=2"), "0");

    // The refresh queue sends "cmdRequery" to both; the single window declines a new record.
    answer(rt::vbCancel);
    EXPECT_TRUE(single->Execute("cmdRequery", ""));
    EXPECT_EQ(hostServices.messageBox->prompts.last(), "No records found. Would you like to create a new one?");
    EXPECT_TRUE(one->window->unloaded);
    EXPECT_FALSE(single->Fields);
    service->statements.clear();
    single->Save();
    single->CheckAndSave();
    EXPECT_TRUE(service->statements.isEmpty());

    EXPECT_TRUE(list->Execute("cmdRequery", ""));
    EXPECT_FALSE(all->window->unloaded);
    EXPECT_EQ(shown(all), "3|Castle Mills|Hull");
    EXPECT_EQ(all->ctl("RecIndex")->caption, "2");
    EXPECT_FALSE(list->Dirty());
    EXPECT_TRUE(service->statements.isEmpty());
}

TEST_F(DetailsViewTest, AddNewAndAddConfirmOpenANewRecord)
{
    // The pseudo-variables are read from the Fixed clause (the parser wants them in the dictionary).
    for (const char* name : {"Add_New", "Add_Confirm"}) {
        auto fld = QX_Field::create();
        fld->setName(name);
        fld->setDataType(1);
        QX_LibGlobals::QX_Fields()->Add(fld, name);
    }
    // Add_New: a new record without reading any.
    auto form = customerForm();
    auto view = open(form, "get (Customer Details (Customer_Name, City)) @(Add_New=True)", editorOf("Customer"));
    EXPECT_TRUE(view->AddItem);
    EXPECT_EQ(form->ctl("RecIndex")->caption, "New");
    EXPECT_TRUE(opened.last().contains("Customer=")) << opened.last().toStdString();
    EXPECT_EQ(view->rsEdit->RecordCount(), 0);

    // Add_New with an editor that may not add.
    auto noAdd = editorOf("Customer");
    noAdd->CanAddNew = false;
    auto f = failure([&] { open(customerForm(), "get (Customer Details (Customer_Name, City)) @(Add_New=True)", noAdd); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18503);
    EXPECT_EQ(f->description, "Adding records not allowed");

    // Nothing found: the user is asked; Add_Confirm=False creates without asking; Cancel is silent 18000.
    const QString none = "get (Customer Details (Customer_Name, City)) @(Customer=99";
    answer(rt::vbOK);
    auto asked = open(customerForm(), none + ")", editorOf("Customer"));
    EXPECT_EQ(hostServices.messageBox->prompts.last(), "No records found. Would you like to create a new one?");
    EXPECT_TRUE(std::dynamic_pointer_cast<ObjGeneral>(asked->AppObj())->InsertMode());
    const int prompts = hostServices.messageBox->prompts.size();
    auto quiet = open(customerForm(), none + ", Add_Confirm=False)", editorOf("Customer"));
    EXPECT_EQ(hostServices.messageBox->prompts.size(), prompts);
    EXPECT_TRUE(std::dynamic_pointer_cast<ObjGeneral>(quiet->AppObj())->InsertMode());
    answer(rt::vbCancel);
    f = failure([&] { open(customerForm(), none + ")", editorOf("Customer")); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18000);
    EXPECT_EQ(f->description, "Request cancelled");
    // Without an editor nothing found is an error.
    f = failure([&] { open(customerForm(), none + ")", nullptr); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18500);
}

TEST_F(DetailsViewTest, WithoutAnEditorEverythingIsLockedAndEditButtonsHidden)
{
    auto form = customerForm();
    form->add("Region", "SSDBCombo");
    auto view = open(form, kCustomers, nullptr);
    EXPECT_TRUE(view->ReadOnly());
    for (const char* c : {"Customer", "Customer_Name", "City"})
        EXPECT_TRUE(form->ctl(c)->locked) << c;
    for (const char* b : {"cmdUndo", "cmdAdd", "cmdDelete", "cmdSave"}) {
        EXPECT_FALSE(form->ctl(b)->visible) << b;
        EXPECT_EQ(view->Assess(b, ""), 2) << b;
    }
    EXPECT_FALSE(view->Dirty());
    EXPECT_TRUE(view->CanClose());
    EXPECT_EQ(shown(form), "1|Harbour Supplies|Leeds");
}

TEST_F(DetailsViewTest, AFormRequestBecomesADetailsItemOnItsEntity)
{
    auto form = customerForm(true, false);
    auto view = open(form, "get (Form(\"frmCustomer\", Customer))", editorOf("Customer"));
    EXPECT_EQ(view->descript()->toString(), "get (Customer Details (Customer, Customer_Name, City)) @()");
    EXPECT_EQ(shown(form), "1|Harbour Supplies|Leeds");
    auto f = failure([&] { view->Show(enquiry("get (Customer_Name, City)")); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9990);
    EXPECT_EQ(f->description, "Requests of this form are not supported");
    f = failure([&] { KGUI_DetailsView::create()->Initialise(rt::Collection::create()); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9654);
}

TEST_F(DetailsViewTest, ControlsNeedExpressionsOfTheirKind)
{
    auto form = customerForm(true, false);
    form->add("Notes", "SSDBGrid", "Customer_Name");  // a list needs an enquiry
    auto f = failure([&] { open(form, kCustomers, nullptr); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9832);
    EXPECT_EQ(f->description, "OP_Description not found for control Notes");
    // A control object the window supplies still needs an expression.
    auto form2 = customerForm(true, false);
    form2->add("Memo", "TextBox");
    auto supplied = rt::Collection::create();
    supplied->Add(rt::Variant(KGUI_CtlObjGeneral::create()), "Memo");
    form2->setMember("ctlObjects", rt::Variant(supplied));
    f = failure([&] { open(form2, kCustomers, nullptr); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9833);
    EXPECT_EQ(f->description, "Expression not defined for control Memo");
}

TEST_F(DetailsViewTest, GoToFindsTheFirstMatchingRecordOrStays)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    EXPECT_TRUE(view->Execute("cmdGoTo", "(City=Hull)"));
    EXPECT_EQ(shown(form), "3|Castle Mills|Hull");
    // Items on variables the records lack are ignored; no match leaves the record as it was.
    EXPECT_FALSE(view->Execute("cmdGoTo", "(Customer=2, City=Leeds, Contact_Name=Nobody)"));
    EXPECT_EQ(shown(form), "3|Castle Mills|Hull");
    EXPECT_TRUE(view->Execute("cmdGoTo", "(Customer_Name=\"Brook Farm\", Contact_Name=Nobody)"));
    EXPECT_EQ(shown(form), "2|Brook Farm|York");
    EXPECT_FALSE(view->Execute("cmdGoTo", "(("));
    EXPECT_EQ(gui->reported, QList<int>{9766});
    EXPECT_EQ(gui->reportedTexts.last(), "Fixed clause expected for cmdGoTo");
    EXPECT_EQ(shown(form), "2|Brook Farm|York");
}

TEST_F(DetailsViewTest, ConfigurationCommands)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    EXPECT_TRUE(view->Execute("cmdEditLockFields", "City"));
    EXPECT_FALSE(view->Fields->item("City")->isUpdateable());
    EXPECT_TRUE(form->ctl("City")->locked);
    EXPECT_TRUE(view->Fields->item("Customer_Name")->isUpdateable());

    // Only editing allowed: the Add and Delete buttons go at the next refresh.
    EXPECT_TRUE(view->Execute("cmdEditCommands", "\"Edit\""));
    view->Execute("cmdNext", "");
    EXPECT_FALSE(form->ctl("cmdAdd")->visible);
    EXPECT_FALSE(form->ctl("cmdDelete")->visible);
    EXPECT_TRUE(form->ctl("cmdSave")->visible);
    EXPECT_EQ(view->Assess("cmdAdd", ""), 2);

    // A value list for a field, set before Show, reaches its member.
    auto form2 = customerForm();
    auto view2 = KGUI_DetailsView::create();
    views << view2;
    view2->Initialise(form2);
    view2->SetObjectToEdit(editorOf("Customer"));
    EXPECT_TRUE(view2->Execute("ListOfValues", "City, get (City)")) << gui->reportedTexts.join(", ").toStdString();
    view2->Show(enquiry(kCustomers));
    ASSERT_TRUE(view2->Fields->item("City")->SelectDesc());
    EXPECT_EQ(view2->Fields->item("City")->SelectDesc()->toString(), "get (City) @()");
    EXPECT_FALSE(view2->Execute("ListOfValues", "City get (City)"));
    EXPECT_TRUE(gui->reportedTexts.last().contains("Expected comma in ListOfValues command"));

    // A custom editor by class name.
    gui->factories.insert("myeditor", [] { return rt::ObjectPtr(editorOf("Customer")); });
    EXPECT_TRUE(view2->Execute("SetCustomEditor", "MyEditor"));
    EXPECT_TRUE(std::dynamic_pointer_cast<ObjGeneral>(view2->AppObj()));
    EXPECT_EQ(form2->Member("AppObj").toObject(), view2->AppObj());
}

TEST_F(DetailsViewTest, ClipboardCommands)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    auto city = form->ctl("City");
    form->active = "City";
    city->selStart = 0;
    city->selLength = 3;
    EXPECT_TRUE(view->Execute("cmdEditCopy", ""));
    EXPECT_EQ(hostServices.clipboard->content, "Lee");
    hostServices.clipboard->content = "Hul";
    EXPECT_TRUE(view->Execute("cmdEditPaste", ""));
    EXPECT_EQ(city->text, "Hulds");
    EXPECT_EQ(form->active, "City");
    // A label takes no paste.
    form->active = "lbl_City";
    EXPECT_TRUE(view->Execute("cmdEditPaste", ""));
    EXPECT_EQ(gui->reported, QList<int>{18601});
    EXPECT_EQ(gui->reportedTexts.last(), "Cannot paste into this area on the screen (Name=lbl_City)\r\n"
                                         "Select a text field, a drop-down field, table, etc and try again");
    // The focus on a sub-view: the sub-view does the clipboard and its own commands.
    form->active = "Contacts";
    EXPECT_TRUE(view->Execute("cmdEditCopySpecial", ""));
    EXPECT_FALSE(view->Execute("cmdSort", "x"));
    ASSERT_EQ(gui->lists.size(), 1);
    EXPECT_EQ(gui->lists[0]->commands, QStringList({"ToClipboard|True", "cmdSort|x"}));
}

TEST_F(DetailsViewTest, DirtyComparesAsTheUserSeesIt)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    struct Case {
        const char* stored;
        rt::Variant typed;
        bool boolean;
        bool dirty;
    } cases[] = {
        {"", rt::Variant(), false, false},            // both blank
        {"", rt::Variant("x"), false, true},          // blank to x
        {"Leeds", rt::Variant("Leeds"), false, false},
        {"Leeds", rt::Variant("York"), false, true},
        {"False", rt::Variant(0), true, false},       // a Boolean 0 is False
        {"True", rt::Variant(-1), true, false},
        {"True", rt::Variant(0), true, true},
    };
    const auto stored = view->DataRs->Fields()->item("City");
    const auto member = view->Fields->item("City");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto field = QX_Field::create();
        field->setName("City");
        field->setDataType(c.boolean ? 1 : 10);
        member->setField(field);
        stored->setValue(c.boolean ? rt::Variant(QString(c.stored) == "True") : rt::Variant(QString(c.stored)));
        member->setValue(c.typed);
        EXPECT_EQ(view->Dirty(), c.dirty);
    }
}

// A nested details view (a container of the window) with no records shows an empty record; the
// window that holds it stays.
TEST_F(DetailsViewTest, AnEmptyNestedViewRefreshesOnlyItself)
{
    auto form = customerForm(true, false);
    form->add("ContactBox", "PictureBox", "get (Contact Details (Contact_Name)) @(Customer=?)");
    form->add("Contact_Name", "TextBox", QString(), "ContactBox");
    form->members.insert("appobjects", rt::Variant([&] {
        auto c = rt::Collection::create();
        c->Add(rt::Variant(editorOf("Contact")), "ContactBox");
        return c;
    }()));
    KGUI_IRefreshQueue::Install(nullptr);  // the nested view is shown at once
    auto view = open(form, kCustomers, editorOf("Customer"));
    auto nested = std::dynamic_pointer_cast<KGUI_DetailsView>(view->SubView("ContactBox"));
    ASSERT_TRUE(nested);
    EXPECT_TRUE(nested->Nested());
    EXPECT_EQ(form->ctl("Contact_Name")->text, "Ann Shaw");

    view->Execute("cmdLast", "");  // customer 3 has no contacts
    EXPECT_FALSE(form->window->unloaded);
    EXPECT_EQ(shown(form), "3|Castle Mills|Hull");
    EXPECT_EQ(form->ctl("Contact_Name")->text, "");
    EXPECT_TRUE(form->ctl("Contact_Name")->locked);
    EXPECT_EQ(nested->Assess("cmdDelete", ""), 1);
    service->statements.clear();
    nested->CheckAndSave();
    EXPECT_TRUE(service->statements.isEmpty());
    EXPECT_TRUE(gui->reported.isEmpty()) << gui->reportedTexts.join(", ").toStdString();

    view->Execute("cmdFirst", "");
    EXPECT_EQ(form->ctl("Contact_Name")->text, "Ann Shaw");
    EXPECT_FALSE(form->ctl("Contact_Name")->locked);
}

TEST_F(DetailsViewTest, SelectedGivesTheRecordWithTheSubViewsSelectionFirst)
{
    auto form = customerForm();
    auto view = open(form, kCustomers, editorOf("Customer"));
    EXPECT_EQ(view->selected()->toString(), "Customer=1, Customer_Name=\"Harbour Supplies\", City=\"Leeds\"");
    ASSERT_EQ(gui->lists.size(), 1);
    auto picked = OP_Expressions::create();
    picked->Add(OP_Lib::OP_ReadDescription("get (City) @(Customer=7)")->Arguments()->item(2)->Arguments()->item(1));
    gui->lists[0]->picked = picked;
    form->active = "Contacts";
    EXPECT_TRUE(view->selected()->toString().startsWith("Customer=7, Customer_Name=")) << view->selected()->toString().toStdString();
}

}  // namespace
