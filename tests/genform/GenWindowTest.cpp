// The generated detail window over the demonstration database (offscreen): the enquiries it refuses,
// its pages from the "Tab_" and "Split_" rows of the menu item that opened it, the bars of its pages,
// page commands, the layout dialog and its saved choice, and printing the common area alone.
#include "genform/GenFormFixture.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_FormPage.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/KGUI_QtFormHost.h"
#include "framework/views/KGUI_TextControl.h"
#include "framework/views/frmDetails2Layout.h"
#include "platform/widgets/PrintDocument.h"
#include "framework/views/modPrint.h"
#include "framework/core/modRefreshData.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace genformtest;

namespace {

const char* const kCustomerFields =
    "get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson, Notes)) @(Customer=3)";

QString menuRow(const QString& item, const QString& menu, int seq, const QString& caption, const QString& command,
                const QString& params)
{
    return QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES "
                          "('%1', '%2', %3, '%4', '%4', '%5', '%6')")
        .arg(item, menu, QString::number(seq), caption, command, QString(params).replace("'", "''"));
}

const char* const kAllCustomers = "get (Customer Details (Customer_Name, Company, City, Phone)) @()";

const QString kContactsList = "get (Contact Details (Contact_Name, Position, Phone)) @(Customer=?), ()";
const QString kCommsList = "get (Communication Details (Com_Date, Com_Type, Subject)) @(Customer=?), ()";

QStringList genControlNames(const std::shared_ptr<KGUI_FormPage>& page)
{
    QStringList names;
    for (int i = 1; page && page->ControlNames && i <= page->ControlNames->Count(); ++i)
        names << page->ControlNames->Item(rt::Variant(i)).toString();
    return names;
}

// The text a field control shows.
QString shownText(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* text = qobject_cast<KGUI_TextControl*>(w))
        return text->Text();
    return QString();
}

QStringList buttonsOf(QWidget* bar)
{
    QStringList names;
    if (!bar)
        return names;
    QList<QPushButton*> buttons = bar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    for (QPushButton* b : buttons)
        names << b->objectName();
    return names;
}

// A control object that records the commands it is given.
class RecordingView : public rt::Object, public QX_ICommandHandler {
public:
    QStringList calls;
    int Assess(const QString& c, const QString&) override
    {
        calls << "Assess " + c;
        return 1;
    }
    bool Execute(const QString& c, const QString& t) override
    {
        calls << c + "|" + t;
        return true;
    }
    QString className() const override { return QStringLiteral("RecordingView"); }
};

// The menu rows of the tests, each test under a menu item of its own.
class GenWindowTest : public GenFormTest {
protected:
    GenWindowTest()
    {
        extraSql << menuRow("GenShareContacts", "Tab_GenShare", 10, "Contacts", "cmdListEdit", kContactsList);
        extraSql << menuRow("GenOncePhones", "Split_GenOnce", 10, "Phones", "cmdView",
            "get (Customer_Name, Mphone, Fax) @(Customer=?), ()");
        extraSql << menuRow("GenEmptyPage", "Tab_GenEmpty", 10, "Nothing", "cmdListEdit", kContactsList)
            << "UPDATE ZuRez_Menus SET frmType = 'frmDetails1', ReadOnly = 1 WHERE MenuItem = 'GenEmptyPage'"
            << menuRow("GenEmptyButton", "Menu_GenEmptyPage", 10, "Lists", "cmdListView", kContactsList);
        extraSql << menuRow("GenPagesContacts", "Tab_GenPages", 10, "Contacts", "cmdListEdit", kContactsList)
            << menuRow("GenPagesComms", "Tab_GenPages", 20, "Communications", "cmdListEdit", kCommsList);
        extraSql << menuRow("GenBareTab", "Tab_", 10, "Contacts", "cmdListEdit", kContactsList)
            << menuRow("GenBareButton", "Menu_", 10, "Contacts", "cmdListView", kContactsList);
        extraSql << menuRow("GenMixSplit", "Split_GenMix", 10, "Communications", "cmdListEdit", kCommsList)
            << menuRow("GenMixContacts", "Tab_GenMix", 20, "Contacts", "cmdListEdit", kContactsList)
            << menuRow("GenMixMore", "Tab_GenMix", 30, "More Contacts", "cmdListEdit", kContactsList);
        extraSql << menuRow("GenTwiceA", "Tab_GenTwice", 10, "Contacts", "cmdListEdit", kContactsList)
            << menuRow("GenTwiceB", "Tab_GenTwice", 20, "contacts", "cmdListEdit", kCommsList)
            << menuRow("GenTwiceC", "Split_GenTwice", 30, "Common area", "cmdListEdit", kCommsList);
        extraSql << menuRow("GenPrintContacts", "Split_GenPrint", 10, "Contacts", "cmdListEdit", kContactsList);
        for (int i = 1; i <= 95; ++i)
            extraSql << menuRow(QStringLiteral("GenMany%1").arg(i, 2, 10, QLatin1Char('0')), "Menu_GenMany", i,
                                QStringLiteral("B%1").arg(i), "cmdListView", kContactsList);
        // Menu rows reach the user through the modules' objects.
        extraSql << "INSERT OR IGNORE INTO ZuRez_Modules_Objects (Module, Object) SELECT 1, MenuItem FROM ZuRez_Menus";
    }
};

}  // namespace

// Enquiries the window refuses, with the numbered errors and their texts.
TEST_F(GenWindowTest, EnquiriesThatAreNotOneDetailsOfAnEntityAreRefused)
{
    struct Case {
        const char* text;
        int error;
    };
    for (const Case& c : {Case{"get (Customer_Name, City) @(Customer=3)", 9877},
                          Case{"get (Phone Details (City)) @()", 9871}}) {
        SCOPED_TRACE(c.text);
        int error = 0;
        EXPECT_EQ(openGen(c.text, false, "", &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(genWindows().isEmpty());
}

// The shipped row opens a customer with a tab page of contacts (a list), one of sales (a pivot table
// by product and salesperson) and a split page of communications; the further pages fill from the
// refresh queue after the window appears.
TEST_F(GenWindowTest, TheShippedRowOpensACustomerWithTabAndSplitPages)
{
    const QString params =
        "get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, "
        "CPostCode, Country, Phone, Mphone, Fax, email, CRDate, Salesperson, PriceLevel, Notes)) @(Customer=3)";
    ASSERT_TRUE(KGUI_ICommandRunner::Current().View_Command("MnuCustGen", params, nullptr))
        << host.messageBox->prompts.join('\n').toStdString();
    ASSERT_EQ(genWindows().size(), 1) << host.messageBox->prompts.join('\n').toStdString();
    frmResultsGen* w = genWindows().first();
    EXPECT_EQ(w->menuItem(), "MnuCustGen");
    EXPECT_TRUE(w->editable());
    EXPECT_EQ(w->entityField()->Name(), "Customer");

    // The further pages wait in the refresh queue until the window has appeared.
    const auto queue = std::dynamic_pointer_cast<modRefreshData>(KGUI_IRefreshQueue::Current());
    ASSERT_TRUE(queue);
    const QString queued = queue->Requests().join('\n');
    for (const char* container : {"PictureBox_Container_2", "PictureBox_Container_4"})
        EXPECT_TRUE(queued.contains(QLatin1String(container))) << queued.toStdString();
    EXPECT_TRUE(queued.contains("Customer = 3") || queued.contains("Customer=3")) << queued.toStdString();

    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        screen->mdiArea()->setActiveSubWindow(sub);
    settle();

    ASSERT_EQ(w->pageCount(), 4);
    QStringList keys;
    for (int i = 1; i <= 4; ++i)
        keys << w->formPages->KeyAt(i);
    // The rows come in the menu table's order: the split row's menu sorts before the tab rows'.
    EXPECT_EQ(keys, QStringList({"Common Area", "Communications", "Contacts", "Sales by Product and Salesperson"}));
    QTabWidget* tabs = w->tabControl();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Sales by Product and Salesperson");
    EXPECT_EQ(w->pageOfTab(0), 3);
    EXPECT_EQ(w->pageOfTab(1), 4);
    EXPECT_TRUE(w->hasTabs());

    // The common area: a labelled control per field, the record shown.
    auto* phone = w->findChild<QLineEdit*>("Phone");
    ASSERT_TRUE(phone);
    EXPECT_FALSE(phone->text().isEmpty());
    EXPECT_EQ(w->host()->ControlType("Customer"), "TextBox1");  // shown decoded: the name's width
    EXPECT_FALSE(shownText(w->control("Customer")).isEmpty());
    EXPECT_TRUE(w->page(1)->HasControl("lbl_Phone"));
    EXPECT_EQ(w->page(1)->TitleName, "lbl_Title1");
    EXPECT_FALSE(w->findChild<QLabel*>("lbl_Title1")->text().isEmpty());
    EXPECT_EQ(w->host()->ControlType("City"), "SSDBCombo");
    EXPECT_EQ(w->host()->ControlType("Notes"), "TextBox1");

    // Control objects: the common area's details view, the split page's list, the contacts list and the
    // sales pivot handler.
    ASSERT_EQ(w->ctlObjects->Count(), 4);
    EXPECT_EQ(w->ctlObjects->KeyAt(3), "PictureBox_Container_3");
    EXPECT_EQ(w->ctlObjects->Item(rt::Variant(1)).toObject(), rt::ObjectPtr(w->ctlObject()));
    const auto comms = w->ctlObjects->Item(rt::Variant(2)).as<KGUI_ListEdit>();
    const auto contacts = w->ctlObjects->Item(rt::Variant(3)).as<KGUI_ListEdit>();
    const auto sales = w->ctlObjects->Item(rt::Variant(4)).as<KGUI_PivotGraph>();
    ASSERT_TRUE(contacts && sales && comms);
    EXPECT_GT(contacts->RecordCount(), 0);
    EXPECT_GT(comms->RecordCount(), 0);
    // The split page lies on the window below the common area; the tab pages inside the tab control.
    QWidget* split = w->control("PictureBox_Container_2");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->parentWidget(), w);
    EXPECT_GE(split->y(), w->control("PictureBox_Container_1")->height() - 1);
    EXPECT_TRUE(tabs->isAncestorOf(w->control("PictureBox_Container_3")));

    // The sales tab: laid out and filled when chosen.
    EXPECT_FALSE(sales->DataValid);
    const int runs = w->layoutRuns(4);
    tabs->setCurrentIndex(1);
    settle();
    EXPECT_GT(w->layoutRuns(4), runs);
    EXPECT_TRUE(sales->DataValid);
    EXPECT_TRUE(w->findChild<DCubeWidget*>());
    EXPECT_EQ(w->page(4)->ControlNames->Count(), 1);

    // Bars: the common area's with its page buttons and the menu's rows; the split page's bar, built
    // later, takes the window's one layout and close buttons; the contacts page's has its own row; the
    // pivot page has no buttons and no bar.
    EXPECT_EQ(buttonsOf(w->control(w->page(1)->ButtonBarName)),
              QStringList({"Page1_cmdFirst", "Page1_cmdPrev", "Page1_cmdNext", "Page1_cmdLast", "Page1_cmdAdd",
                           "Page1_cmdDelete", "Page1_cmdUndo", "Page1_cmdSave", "RightClickGenCustSales"}));
    EXPECT_EQ(buttonsOf(w->control(w->page(2)->ButtonBarName)),
              QStringList({"cmdEditLayout", "RightClickGenCustCommsToDo", "cmdClose"}));
    EXPECT_EQ(buttonsOf(w->control(w->page(3)->ButtonBarName)), QStringList({"RightClickGenCustContactComms"}));
    EXPECT_EQ(w->page(4)->ButtonBarName, "");

    tabs->setCurrentIndex(0);
    settle();
    w->resize(1100, 800);
    settle();
    EXPECT_TRUE(w->grab().save("/tmp/genform-customer.png"));
    tabs->setCurrentIndex(1);
    settle();
    EXPECT_TRUE(w->grab().save("/tmp/genform-sales.png"));
}

// The shipped read-only row: the same pages, navigation but no editing buttons, plain text boxes.
TEST_F(GenWindowTest, TheShippedReadOnlyRowOpensTheSamePagesWithoutEditing)
{
    ASSERT_TRUE(KGUI_ICommandRunner::Current().View_Command(
        "MnuCustGenView", "get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson)) @(Customer=3)",
        nullptr))
        << host.messageBox->prompts.join('\n').toStdString();
    ASSERT_EQ(genWindows().size(), 1);
    frmResultsGen* w = genWindows().first();
    settle();
    EXPECT_EQ(w->menuItem(), "MnuCustGenView");
    EXPECT_FALSE(w->editable());
    EXPECT_EQ(w->pageCount(), 4);
    EXPECT_EQ(w->host()->ControlType("City"), "TextBox");  // no drop-down in a read-only window
    const QStringList common = buttonsOf(w->control(w->page(1)->ButtonBarName));
    EXPECT_TRUE(common.contains("Page1_cmdNext")) << common.join(',').toStdString();
    EXPECT_FALSE(common.contains("Page1_cmdAdd")) << common.join(',').toStdString();
    EXPECT_TRUE(common.contains("RightClickGenCustViewSales")) << common.join(',').toStdString();
    // Its contacts page has no bar: no menu rows are shipped for it.
    EXPECT_EQ(w->page(3)->ButtonBarName, "");
}

// Without "Tab_" or "Split_" rows the window is the common area alone and the share cannot be chosen;
// the layout dialog's columns are kept for the enquiry after closing and opening again.
TEST_F(GenWindowTest, TheCommonAreaAloneAndTheLayoutKeptForTheEnquiry)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenNothing");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pageCount(), 1);
    EXPECT_FALSE(w->tabControl());
    EXPECT_EQ(w->columnCount(), 2);
    EXPECT_EQ(w->layoutKey().left(10), "Details2: ");

    QStringList offered;
    bool splitEnabled = true;
    frmResultsGen::setDialogRunner([&](frmDetails2Layout& d) {
        for (int i = 0; i < d.cmbSplit()->count(); ++i)
            offered << d.cmbSplit()->itemText(i);
        splitEnabled = d.cmbSplit()->isEnabled();
        EXPECT_EQ(d.cmbColumns()->currentText(), "2");
        EXPECT_EQ(d.cmbSplit()->currentText(), "50%");
        d.cmbColumns()->setEditText("3");
        d.cmdOK()->click();
    });
    EXPECT_TRUE(w->Execute("cmdEditLayout", ""));
    EXPECT_EQ(offered, QStringList({"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%"}));
    EXPECT_FALSE(splitEnabled);
    EXPECT_EQ(w->columnCount(), 3);
    EXPECT_EQ(w->lastLayout(1).columns, 3);

    // The cancelled dialog changes nothing.
    frmResultsGen::setDialogRunner([](frmDetails2Layout& d) {
        d.cmbColumns()->setEditText("5");
        d.cmdCancel()->click();
    });
    w->Execute("cmdEditLayout", "");
    EXPECT_EQ(w->columnCount(), 3);

    if (auto h = KGUI_Interface::instance().HandleFor(w))
        h->Unload();
    settle();
    frmResultsGen* again = openGen(kCustomerFields, false, "GenNothing");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->columnCount(), 3);
    EXPECT_DOUBLE_EQ(again->commonShare(), 0.5);
}

// The share typed in the layout dialog: only the offered 10 % to 90 % count; the choice is kept.
TEST_F(GenWindowTest, TheShareIsTakenOnlyFromTheOfferedPercentages)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenShare");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->menuItem(), "GenShare");
    ASSERT_TRUE(w->hasTabs());
    struct Case {
        const char* text;
        double share;
    };
    for (const Case& c : {Case{"30%", 0.3}, Case{"5%", 0.3}, Case{"100%", 0.3}, Case{"70%", 0.7}}) {
        SCOPED_TRACE(c.text);
        w->ApplyLayoutChoice("2", c.text);
        EXPECT_DOUBLE_EQ(w->commonShare(), c.share);
    }
    if (auto h = KGUI_Interface::instance().HandleFor(w))
        h->Unload();
    settle();
    frmResultsGen* again = openGen(kCustomerFields, false, "GenShare");
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->commonShare(), 0.7);
}

// A field of the common area gets no second control on a later page; the page shows its other fields.
TEST_F(GenWindowTest, AFieldIsShownOnceOnTheFirstPageThatHasIt)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenOnce");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pageCount(), 2);
    const QStringList names = genControlNames(w->page(2));
    EXPECT_EQ(names, QStringList({"Mphone", "lbl_Mphone", "Fax", "lbl_Fax"}));
    EXPECT_EQ(w->findChildren<QWidget*>("Customer_Name").size(), 1);
    EXPECT_TRUE(w->page(1)->HasControl("Customer_Name"));
    // A field form with no Details call has no navigation buttons; a split page has the layout and close
    // buttons (the last bar built takes them).
    EXPECT_EQ(buttonsOf(w->control(w->page(2)->ButtonBarName)), QStringList({"cmdEditLayout", "cmdClose"}));
}

// A page whose form type yields no controls still gets a container, a bar when it has buttons, and a
// details view over no controls.
TEST_F(GenWindowTest, APageWithoutControlsHasAContainerABarAndADetailsView)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenEmpty");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pageCount(), 2);
    const auto p = w->page(2);
    EXPECT_EQ(p->ContainerName, "PictureBox_Container_2");
    EXPECT_TRUE(w->control("PictureBox_Container_2"));
    EXPECT_TRUE(genControlNames(p).isEmpty());
    EXPECT_EQ(buttonsOf(w->control(p->ButtonBarName)), QStringList({"RightClickGenEmptyButton"}));
    EXPECT_TRUE(w->ctlObjects->Item(rt::Variant(2)).as<KGUI_DetailsView>());
    w->ShowTab(0);
    EXPECT_EQ(w->lastLayout(2).places.size(), 0);
}

// Read-only windows have the navigation buttons only; editable ones the edit buttons too, their tips
// naming the entity.
TEST_F(GenWindowTest, NavigationButtonsAlwaysEditButtonsWhenEditable)
{
    struct Case {
        bool editable;
        QStringList buttons;
    };
    const QStringList navigation = {"cmdEditLayout", "Page1_cmdFirst", "Page1_cmdPrev", "Page1_cmdNext", "Page1_cmdLast"};
    for (const Case& c : {Case{false, navigation + QStringList{"cmdClose"}},
                          Case{true, navigation + QStringList{"Page1_cmdAdd", "Page1_cmdDelete", "Page1_cmdUndo",
                                                              "Page1_cmdSave", "cmdClose"}}}) {
        SCOPED_TRACE(c.editable);
        frmResultsGen* w = openGen(kCustomerFields, c.editable, "GenButtons");
        ASSERT_TRUE(w);
        EXPECT_EQ(w->editable(), c.editable);
        EXPECT_EQ(buttonsOf(w->control(w->page(1)->ButtonBarName)), c.buttons);
        EXPECT_EQ(w->page(1)->ButtonBarName, "picButtonBar1");
        if (c.editable) {
            const QString entity = w->entityField()->Caption();
            const std::pair<const char*, const char*> tips[] = {{"Page1_cmdAdd", "Add another "},
                                                                {"Page1_cmdDelete", "Delete current "},
                                                                {"Page1_cmdUndo", "Undo changes to "},
                                                                {"Page1_cmdSave", "Save current "}};
            for (const auto& [name, tip] : tips)
                EXPECT_EQ(w->control(name)->toolTip(), QLatin1String(tip) + entity) << name;
            EXPECT_EQ(w->control("Page1_cmdAdd")->property("text").toString(), "A&dd");
        }
        if (auto h = KGUI_Interface::instance().HandleFor(w))
            h->Unload();
        settle();
    }
}

// "Page" + n + "_" + command goes to page n's control object as the command; a page number out of range
// or not a number sends the command unchanged to the common area.
TEST_F(GenWindowTest, PageCommandsReachTheirPage)
{
    frmResultsGen* w = openGen(kAllCustomers, false, "GenPages");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->ctlObjects->Count(), 3);
    // Page 2's control object is replaced by one that records.
    auto recorder = std::make_shared<RecordingView>();
    QVector<std::pair<QString, rt::Variant>> items;
    for (int i = 1; i <= w->ctlObjects->Count(); ++i)
        items << std::pair{w->ctlObjects->KeyAt(i), w->ctlObjects->Item(rt::Variant(i))};
    w->ctlObjects->Clear();
    for (int i = 0; i < items.size(); ++i)
        w->ctlObjects->Add(i == 1 ? rt::Variant(rt::ObjectPtr(recorder)) : items[i].second, items[i].first);

    struct Case {
        const char* command;
        int page;
    };
    for (const Case& c : {Case{"Page2_cmdNext", 2}, Case{"page2_cmdNext", 2}, Case{"Page9_cmdNext", 0},
                          Case{"PageX_cmdNext", 0}, Case{"Page0_cmdNext", 0}, Case{"Page_cmdNext", 0},
                          Case{"Page2cmdNext", 0}, Case{"Page1_cmdNext", 1}, Case{"Page3_cmd_Next", 3}}) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(w->PageOfCommand(c.command), c.page);
    }
    EXPECT_TRUE(w->Execute("Page2_cmdNext", "tag"));
    EXPECT_EQ(w->Assess("Page2_cmdNext", ""), 1);
    EXPECT_EQ(w->Assess("Page9_cmdNext", ""), 0);
    w->Execute("Page9_cmdNext", "");
    w->Execute("PageX_cmdNext", "");
    QStringList executed;
    for (const QString& call : recorder->calls)
        if (!call.startsWith("Assess "))
            executed << call;
    EXPECT_EQ(executed, QStringList({"cmdNext|tag"}));
    EXPECT_TRUE(recorder->calls.contains("Assess cmdNext"));

    // The common area's page command moves its record.
    auto* phone = w->findChild<QLineEdit*>("Phone");
    ASSERT_TRUE(phone);
    const QString before = phone->text();
    EXPECT_TRUE(w->Execute("Page1_cmdLast", ""));
    EXPECT_NE(phone->text(), before);
}

// A window opened other than from a menu row takes its pages from "Tab_" and "Split_" and its common
// area's buttons from "Menu_".
TEST_F(GenWindowTest, AnEmptyCurrentMenuItemUsesTheBareMenus)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->menuItem(), "");
    EXPECT_EQ(w->pageCount(), 2);
    EXPECT_TRUE(buttonsOf(w->control(w->page(1)->ButtonBarName)).contains("RightClickGenBareButton"));
}

// A split row before the tab rows: each tab still shows its own page, and choosing the second tab lays
// out the page it shows.
TEST_F(GenWindowTest, TabsShowTheirOwnPagesWhateverTheOrderOfTheRows)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenMix");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pageCount(), 4);
    EXPECT_EQ(w->pageOfTab(0), 3);
    EXPECT_EQ(w->pageOfTab(1), 4);
    QTabWidget* tabs = w->tabControl();
    ASSERT_TRUE(tabs);
    const int runs3 = w->layoutRuns(3);
    const int runs4 = w->layoutRuns(4);
    tabs->setCurrentIndex(1);
    settle();
    EXPECT_GT(w->layoutRuns(4), runs4);
    EXPECT_EQ(w->layoutRuns(3), runs3);
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(w->control("PictureBox_Container_4")));
}

// Rows repeating a caption each make a page and a container of their own; only the common area's row
// finds page 1.
TEST_F(GenWindowTest, RepeatedCaptionsMakePagesOfTheirOwn)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenTwice");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pageCount(), 4);
    QStringList keys, captions, containers;
    for (int i = 1; i <= 4; ++i) {
        keys << w->formPages->KeyAt(i);
        captions << w->page(i)->Caption;
        containers << w->page(i)->ContainerName;
    }
    // In the menu table's order: the split row, then the tab rows.
    EXPECT_EQ(keys, QStringList({"Common Area", "Common area (2)", "Contacts", "contacts (2)"}));
    EXPECT_EQ(captions, QStringList({"Common Area", "Common area", "Contacts", "contacts"}));
    EXPECT_EQ(containers, QStringList({"PictureBox_Container_1", "PictureBox_Container_2", "PictureBox_Container_3",
                                       "PictureBox_Container_4"}));
    EXPECT_EQ(w->page(1)->TitleName, "lbl_Title1");
    EXPECT_EQ(w->page(2)->TitleName, "");
    EXPECT_EQ(w->tabControl()->tabText(1), "contacts");
}

// More than 91 menu rows: the bar lists rows up to 91 entries in all, then the standard buttons.
TEST_F(GenWindowTest, ABarHoldsMenuRowsUpTo91EntriesThenTheStandardButtons)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenMany");
    ASSERT_TRUE(w);
    const QStringList buttons = buttonsOf(w->control(w->page(1)->ButtonBarName));
    ASSERT_EQ(buttons.size(), 92);  // layout and navigation 5, menu rows 86, Close
    EXPECT_EQ(buttons[5], "RightClickGenMany01");
    EXPECT_EQ(buttons[90], "RightClickGenMany86");
    EXPECT_EQ(buttons.last(), "cmdClose");
    EXPECT_FALSE(w->control("RightClickGenMany87"));
}

// A page whose parameter neither the record nor the filter of the common area fills (the common area
// shows no record) stays empty instead of showing every row.
TEST_F(GenWindowTest, APageWithAnOpenParameterStaysEmpty)
{
    frmResultsGen* w = openGen("get (Customer Details (Customer_Name, City)) @(City=\"Nowhere at all\")", false, "GenShare",
                               nullptr, false);
    ASSERT_TRUE(w);
    const auto queue = std::dynamic_pointer_cast<modRefreshData>(KGUI_IRefreshQueue::Current());
    ASSERT_TRUE(queue);
    EXPECT_FALSE(queue->Requests().join('\n').contains("PictureBox_Container_2")) << queue->Requests().join('\n').toStdString();
    settle();
    ASSERT_EQ(w->pageCount(), 2);
    const auto contacts = w->ctlObjects->Item(rt::Variant(2)).as<KGUI_ListEdit>();
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->RecordCount(), 0);

    // With a record, the same page is queued for that customer.
    frmResultsGen* shown = openGen(kCustomerFields, false, "GenShare", nullptr, false);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(queue->Requests().join('\n').contains("PictureBox_Container_2"));
}

// A right-click button whose tag names no menu row goes to the common area as a command, unanswered.
TEST_F(GenWindowTest, ARightClickWithoutItsMenuRowIsNotHandled)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenShare");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Execute("RightClickNoSuchRow", ""));
    EXPECT_FALSE(w->Execute("cmdListHide", ""));
    EXPECT_EQ(w->Assess("cmdClose", ""), 0);

    // Close, from the common area's bar.
    auto* close = qobject_cast<QPushButton*>(w->control("cmdClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), "  &Close ");
    close->click();
    settle();
    EXPECT_TRUE(genWindows().isEmpty());
}

// Print preview with only the common area ticked prints the common area's controls alone.
TEST_F(GenWindowTest, PrintPreviewOfTheCommonAreaAlone)
{
    frmResultsGen* w = openGen(kCustomerFields, false, "GenPrint");
    ASSERT_TRUE(w);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        screen->mdiArea()->setActiveSubWindow(sub);
    settle();
    const auto print = modPrint::instance();
    int previews = 0;
    int offered = 0;
    print->ShowPreview = [&] { ++previews; };
    print->ChoosePages = [&](const rt::CollectionPtr& pages, QVector<int>& ticked) {
        offered = pages->Count();
        ticked = {1};
        return true;
    };
    EXPECT_TRUE(w->Execute("cmdPrintPreview", ""));
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(print->PrintFilter.contains("customer_name"));
    const QString grid = genControlNames(w->page(2)).value(0);
    ASSERT_FALSE(grid.isEmpty());
    EXPECT_FALSE(print->PrintFilter.contains(grid.toLower()));
    const QString name = w->findChild<QLineEdit*>("Phone")->text();
    bool printedName = false;
    for (int p = 1; p <= print->Document().PageCount(); ++p)
        for (const auto& it : print->Document().PageItems(p))
            printedName = printedName || (it.kind == PrintDocument::Item::Text && !name.isEmpty() && it.text.contains(name.left(8)));
    EXPECT_TRUE(printedName) << name.toStdString();
    // The module outlives the test: it lets go of the window.
    print->ShowPreview = nullptr;
    print->ChoosePages = nullptr;
    print->PrintWindow.reset();
    print->PrintForm.reset();
    print->PrintControl.reset();
    print->PrintListObject.reset();
}

// The common area of an editable window adds a record as a details window does: after Add its Save is
// there, and Save or Ctrl+S stores the new record once; Close on a new record the user typed into asks
// whether to save it, and No goes back to the record shown before, unchanged, with the buttons back.
TEST_F(GenWindowTest, ANewRecordIsSavedByButtonOrCtrlSAndAskedAboutOnClose)
{
    auto value = [](const QString& sql) {
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        const QString v = rs->Eof() ? QStringLiteral("<none>") : rs->value(0).toInvariantString();
        rs->Close();
        return v;
    };
    frmResultsGen* w = openGen(kAllCustomers, true, "GenAdd");
    ASSERT_TRUE(w);
    auto button = [&](const char* name) { return qobject_cast<QPushButton*>(w->control(QLatin1String(name))); };
    // The name's box: a box of one line, or of several for a long text.
    QWidget* nameBox = w->control("Customer_Name");
    if (nameBox && !qobject_cast<QLineEdit*>(nameBox))
        nameBox = nameBox->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(nameBox && button("Page1_cmdAdd") && button("Page1_cmdSave"));
    const QString shownBefore = value("SELECT Customer_Name FROM Customer WHERE Customer=1");
    const int customers = value("SELECT COUNT(*) FROM Customer").toInt();
    auto addAndType = [&](const QString& name) {
        QTest::mouseClick(button("Page1_cmdAdd"), Qt::LeftButton);
        settle();
        EXPECT_TRUE(button("Page1_cmdSave")->isEnabled());
        EXPECT_FALSE(button("Page1_cmdAdd")->isEnabled());
        nameBox->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(nameBox))
            line->selectAll();
        else
            qobject_cast<QPlainTextEdit*>(nameBox)->selectAll();
        QTest::keyClicks(nameBox, name);
    };
    auto editingButtonsBack = [&] {
        for (const char* b : {"Page1_cmdAdd", "Page1_cmdDelete", "Page1_cmdSave", "Page1_cmdFirst"})
            EXPECT_TRUE(button(b)->isVisible() && button(b)->isEnabled()) << b;
    };

    for (const bool byKey : {false, true}) {
        const QString name = byKey ? QStringLiteral("Added By Ctrl S") : QStringLiteral("Added By Save");
        SCOPED_TRACE(name.toStdString());
        addAndType(name);
        if (byKey)
            QTest::keyClick(nameBox, Qt::Key_S, Qt::ControlModifier);
        else
            QTest::mouseClick(button("Page1_cmdSave"), Qt::LeftButton);
        settle();
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer_Name='%1'").arg(name)), "1")
            << host.messageBox->prompts.join('\n').toStdString();
        editingButtonsBack();
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM Customer").toInt(), customers + 2);

    addAndType(QStringLiteral("Never Saved"));
    host.messageBox->prompts.clear();
    host.messageBox->answers.enqueue(rt::vbNo);
    QTest::mouseClick(button("cmdClose"), Qt::LeftButton);
    settle();
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Would you like to save the new record ?"});
    ASSERT_EQ(genWindows().size(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Customer").toInt(), customers + 2);
    EXPECT_EQ(value("SELECT Customer_Name FROM Customer WHERE Customer=1"), shownBefore);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE '%Never Saved%'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Customer WHERE Customer_Name='Added By Ctrl S'"), "1");
    editingButtonsBack();
}
