// The multi-tab details window over the demonstration database (offscreen): a customer's details
// opened from the customer list, with a control per field and tabs of contacts, communications and
// sales; pages keyed by their enquiry; the saved layout; the geometry applied at odd sizes.
#include "detailtabs/Details2Fixture.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/views/KGUI_FormPage.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/KGUI_QtFormHost.h"
#include "framework/views/frmDetails2Layout.h"
#include "framework/views/frmResults.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

using namespace details2test;

namespace {

const char* const kCustomerDetails =
    "get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, "
    "CPostCode, Country, Phone, Mphone, Fax, email, CRDate, Salesperson, PriceLevel, Notes)) @(Customer=1)";

rt::ObjectPtr pageAt(frmDetails2* w, int i) { return w->formPages->Item(rt::Variant(i)).toObject(); }
std::shared_ptr<KGUI_FormPage> page(frmDetails2* w, int i) { return std::dynamic_pointer_cast<KGUI_FormPage>(pageAt(w, i)); }

long rowsOf(frmDetails2* w, const QString& gridName)
{
    const auto view = w->ctlObject();
    const auto list = view ? std::dynamic_pointer_cast<KGUI_ListEdit>(view->SubView(gridName)) : nullptr;
    return list ? list->RecordCount() : -1;
}

// The user double-clicks the third row of a grid.
void doubleClickThirdRow(QTableView* grid)
{
    const QRect cell = grid->visualRect(grid->model()->index(2, 1));
    QWidget* vp = grid->viewport();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(cell.center()), vp->mapToGlobal(QPointF(cell.center())), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
}

}  // namespace

TEST_F(Details2Test, ACustomersDetailsOpenFromTheListWithTabsOfContactsCommunicationsAndSales)
{
    // The database's AutoExec row opened the customer list; a double click on a customer runs the
    // first row of its pop-up menu: "Customer Details", a details window.
    frmResults* list = nullptr;
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* l = qobject_cast<frmResults*>(sub->widget()))
            list = l;
    ASSERT_TRUE(list) << Journal().join('\n').toStdString();
    settle();
    ASSERT_GT(list->ctlObject()->RecordCount(), 0);
    screen->activateWindow();
    QApplication::processEvents();
    screen->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
    doubleClickThirdRow(list->Grid());
    settle();
    if (detailsWindows().isEmpty()) {
        // Offscreen, a synthetic click may not select the row: select it as the click does.
        list->Grid()->grid()->SelBookmarks().Add(rt::Variant(3));
        list->ctlObject()->DblClick();
        settle();
    }
    ASSERT_EQ(detailsWindows().size(), 1) << host.messageBox->prompts.join('\n').toStdString();
    frmDetails2* w = detailsWindows().first();
    // The release that ends the double click went to the list: bring the new window forward, as the
    // window system does on screen.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        screen->mdiArea()->setActiveSubWindow(sub);
    settle();
    EXPECT_EQ(w->menuName(), "MnuCustDetails");
    EXPECT_TRUE(w->editable());
    EXPECT_EQ(w->entityField()->Name(), "Customer");

    // A labelled control per field, of the kind its type asks for.
    const QStringList names = w->dataControlNames();
    for (const char* name : {"Customer", "Customer_Name", "City", "email", "CRDate", "Notes"}) {
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name << " in " << names.join(',').toStdString();
        EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("lbl_") + QLatin1String(name))) << name;
    }
    const auto host2 = w->host();
    EXPECT_EQ(host2->ControlType("Phone"), "TextBox");
    EXPECT_EQ(host2->ControlType("City"), "SSDBCombo");  // a selectable field of an editable window
    EXPECT_EQ(host2->ControlType("Customer_Name"), "TextBox1");  // 100 characters: several lines
    EXPECT_EQ(host2->ControlType("Customer"), "TextBox");         // the entity itself is never a drop-down
    auto* nameBox = w->findChild<QLineEdit*>("Phone");
    ASSERT_TRUE(nameBox);
    EXPECT_FALSE(nameBox->text().isEmpty());  // the record is shown
    auto* customerBox = w->findChild<QLineEdit*>("Customer");
    ASSERT_TRUE(customerBox);
    EXPECT_EQ(customerBox->text(), "3");  // the customer that was double-clicked

    // The tab rows of the menu: a page and a grid each, filled with the customer's records.
    QTabWidget* tabs = w->tabControl();
    ASSERT_TRUE(tabs);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(captions, QStringList({"Contacts", "Communications", "Sales"}));
    EXPECT_EQ(w->pageGrids(), QStringList({"Grid_1", "Grid_2", "Grid_3"}));
    ASSERT_EQ(w->formPages->Count(), 4);
    EXPECT_EQ(w->formPages->KeyAt(1), "Common Area");
    EXPECT_EQ(page(w, 2)->MenuName, "TabMnuCustDetails_Contacts");
    EXPECT_TRUE(page(w, 1)->HasControl("Customer_Name"));
    EXPECT_TRUE(page(w, 1)->HasControl("lbl_Customer_Name"));
    for (int i = 0; i < 3; ++i) {
        tabs->setCurrentIndex(i);
        settle();
        const QString grid = w->pageGrids()[i];
        EXPECT_TRUE(page(w, i + 2)->HasControl(grid));
        EXPECT_GT(rowsOf(w, grid), 0) << grid.toStdString();
        auto* gridWidget = w->findChild<QWidget*>(grid);
        ASSERT_TRUE(gridWidget);
        EXPECT_TRUE(gridWidget->isVisible());
        EXPECT_GT(gridWidget->width(), 100);
        EXPECT_GT(gridWidget->height(), 20);
    }
    tabs->setCurrentIndex(0);
    settle();

    // The button bar: the editing buttons, then Close.
    for (const char* b : {"cmdAdd", "cmdDelete", "cmdUndo", "cmdSave", "cmdClose", "cmdFirst", "cmdEditLayout"})
        EXPECT_TRUE(w->findChild<QPushButton*>(QLatin1String(b))) << b;
    EXPECT_EQ(w->windowTitle().size() <= 50, true);

    const QImage shot = screen->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/details2.png")));
}

TEST_F(Details2Test, TwoNestedEnquiriesOnOneEntityKeepAPageAndAGridEach)
{
    // Nested enquiries among the Details items: two lists of the same customer's contacts.
    auto desc = enquiry("get (Customer Details (Customer_Name, City)) @(Customer=1)");
    const auto details = desc->Data()->item(1);
    details->Arguments()->Add(enquiry("get (Contact Details (Contact_Name, Position)) @(Customer=?)"));
    details->Arguments()->Add(enquiry("get (Contact Details (Contact_Name, email)) @(Customer=?)"));
    FrameworkState::instance().CurrentMenuItem.clear();
    auto handle2 = open(desc);
    ASSERT_TRUE(handle2);
    frmDetails2* w = handle2->form();

    ASSERT_EQ(w->formPages->Count(), 3);
    EXPECT_EQ(page(w, 2)->Caption, page(w, 3)->Caption);  // same caption, separate pages
    EXPECT_EQ(w->formPages->KeyAt(2), "Grid_1");
    EXPECT_EQ(w->formPages->KeyAt(3), "Grid_2");
    EXPECT_TRUE(page(w, 2)->HasControl("Grid_1"));
    EXPECT_FALSE(page(w, 2)->HasControl("Grid_2"));
    EXPECT_TRUE(page(w, 3)->HasControl("Grid_2"));
    ASSERT_TRUE(w->tabControl());
    EXPECT_EQ(w->tabControl()->count(), 2);
    const QString tag1 = w->findChild<QWidget*>("Grid_1")->property("Tag").toString();
    const QString tag2 = w->findChild<QWidget*>("Grid_2")->property("Tag").toString();
    EXPECT_TRUE(tag1.contains("Position")) << tag1.toStdString();
    EXPECT_TRUE(tag2.contains("email")) << tag2.toStdString();
    // The layout's name is the Data clause as requested, nested enquiries and all.
    EXPECT_TRUE(w->layoutName().startsWith("Details2: ")) << w->layoutName().toStdString();
    EXPECT_LE(w->layoutName().size(), 255);

    // Both grids are shown the customer's contacts when their page is current.
    for (int i = 0; i < 2; ++i) {
        w->tabControl()->setCurrentIndex(i);
        settle();
        EXPECT_GT(rowsOf(w, QStringLiteral("Grid_%1").arg(i + 1)), 0) << i;
    }

    // One nested enquiry: a grid below the common area, without a tab control.
    auto one = enquiry("get (Customer Details (Customer_Name)) @(Customer=2)");
    one->Data()->item(1)->Arguments()->Add(enquiry("get (Sale Details (Sale_Date, Amount)) @(Customer=?)"));
    auto single = open(one, false);
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->form()->tabControl());
    EXPECT_EQ(single->form()->pageGrids(), QStringList{"Grid_1"});
    EXPECT_EQ(single->form()->host()->ControlType("Customer_Name"), "TextBox1");
}

TEST_F(Details2Test, TheLayoutIsSavedUnderTheEnquiryAndRestoredAtTheNextOpening)
{
    FrameworkState::instance().CurrentMenuItem = "MnuCustDetails";
    auto first = open(enquiry(kCustomerDetails));
    ASSERT_TRUE(first);
    frmDetails2* w = first->form();
    EXPECT_EQ(w->columnCount(), 2);
    EXPECT_DOUBLE_EQ(w->commonAreaShare(), 0.5);
    EXPECT_TRUE(w->layoutName().startsWith("Details2: Customer Details (Customer_Name")) << w->layoutName().toStdString();

    // The dialog: the user picks 3 columns and 40 % and saves.
    frmDetails2::setDialogRunner([](frmDetails2Layout& d) {
        EXPECT_EQ(d.cmbColumns()->count(), 5);
        EXPECT_EQ(d.cmbSplit()->count(), 18);
        EXPECT_EQ(d.cmbSplit()->currentText(), "50%");
        EXPECT_TRUE(d.cmbSplit()->isEnabled());
        d.cmbColumns()->setEditText("3");
        d.cmbSplit()->setEditText("40%");
        d.cmdOK()->click();
    });
    ASSERT_TRUE(first->Execute("cmdEditLayout", QString()));
    EXPECT_EQ(w->columnCount(), 3);
    EXPECT_DOUBLE_EQ(w->commonAreaShare(), 0.4);
    // Three columns of fields: three different left edges.
    QSet<int> lefts;
    for (const auto& p : w->lastFields().fields)
        if (p.visible)
            lefts << p.label.Left;
    EXPECT_EQ(lefts.size(), 3);

    // "5%" is not a share: the share stays; Cancel changes nothing.
    w->ApplyLayoutChoice("3", "5%");
    EXPECT_DOUBLE_EQ(w->commonAreaShare(), 0.4);
    frmDetails2::setDialogRunner([](frmDetails2Layout& d) {
        d.cmbColumns()->setEditText("1");
        d.cmdCancel()->click();
    });
    first->Execute("cmdEditLayout", QString());
    EXPECT_EQ(w->columnCount(), 3);

    KGUI_Layouts layouts(profile.db);
    const KGUI_Layouts::Settings s = layouts.Read(w->layoutName());
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.hdrHeight.toLong(), 3);
    EXPECT_DOUBLE_EQ(s.rowHeight.toDouble(), 40);

    // A field hidden and a width saved in the layout's columns are kept at the next opening.
    layouts.ReplaceColumns(s.code, {KGUI_Layouts::Column{"Fax", false, 10, false, {}, {}},
                                    KGUI_Layouts::Column{"City", false, 12, true, {}, {}}});
    auto second = open(enquiry(kCustomerDetails));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->form()->columnCount(), 3);
    EXPECT_DOUBLE_EQ(second->form()->commonAreaShare(), 0.4);
    EXPECT_FALSE(second->form()->dataControlNames().contains("Fax"));
    const int city = second->form()->dataControlNames().indexOf("City");
    ASSERT_GE(city, 0);
    EXPECT_EQ(second->form()->fieldWidths()[city], 12);

    // An enquiry whose text is longer than the name column is stored and found by its first characters.
    auto longDesc = [] {
        auto d = enquiry(kCustomerDetails);
        d->Data()->item(1)->Arguments()->Add(enquiry("get (Contact Details (Contact_Name, Position, Phone, Mphone, email)) @(Customer=?)"));
        return d;
    };
    auto third = open(longDesc());
    ASSERT_TRUE(third);
    ASSERT_GT(KGUI_Layouts::DetailsName(longDesc()).size(), 255);
    third->form()->ApplyLayoutChoice("4", "60%");
    auto fourth = open(longDesc());
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->form()->columnCount(), 4);
    EXPECT_DOUBLE_EQ(fourth->form()->commonAreaShare(), 0.6);
}

TEST_F(Details2Test, TheGeometryHoldsAtNarrowAndTinySizesAndManyColumns)
{
    // A window of its own, outside the document area, so that any size can be given to it.
    FrameworkState::instance().CurrentMenuItem = "MnuCustDetails";
    auto handle2 = KGUI_Details2Window::create();
    const auto desc = enquiry(kCustomerDetails);
    handle2->SetObjectToEdit(KGUI_EnquiryData::GetAppObject(desc));
    handle2->Show(desc);
    frmDetails2* w = handle2->form();
    struct Unloader {
        std::shared_ptr<KGUI_Details2Window> h;
        ~Unloader() { rt::tryRun([&] { h->Unload(); }); }
    } unloader{handle2};

    struct Case {
        QSize size;
        const char* columns;
    };
    for (const Case& c : {Case{{900, 600}, "2"}, Case{{120, 90}, "2"}, Case{{40, 30}, "1"}, Case{{500, 400}, "32"},
                          Case{{1, 1}, "5"}}) {
        w->resize(c.size);
        w->ApplyLayoutChoice(c.columns, "50%");
        w->ArrangeWindow();
        const auto& layout = w->lastFields();
        EXPECT_GE(layout.metrics.rowH, 1);
        EXPECT_GE(layout.metrics.charW, 1);
        for (const auto& p : layout.fields) {
            EXPECT_GE(p.data.Width, 0) << c.size.width() << "x" << c.size.height();
            EXPECT_GE(p.data.Height, 0) << c.size.width() << "x" << c.size.height();
            EXPECT_GE(p.label.Width, 0);
            EXPECT_GE(p.label.Height, 0);
        }
        EXPECT_GE(layout.tab.Width, 0);
        EXPECT_GE(layout.tab.Height, 0);
        EXPECT_GE(layout.page.Width, 0);
        EXPECT_GE(layout.page.Height, 0);
    }
    // At a usual size the controls stand right of their labels, inside the window.
    w->resize(900, 620);
    w->ApplyLayoutChoice("2", "50%");
    w->ArrangeWindow();
    int shown = 0;
    for (const auto& p : w->lastFields().fields) {
        if (!p.visible)
            continue;
        ++shown;
        EXPECT_GE(p.data.Left, p.label.Left + p.label.Width);
        EXPECT_LE(p.data.Left + p.data.Width, 900 * 15);
    }
    EXPECT_GE(shown, 10);
}

TEST_F(Details2Test, HideDetailsDropsTheNestedEnquiriesAndKeepsTheTabRows)
{
    auto desc = enquiry(kCustomerDetails);
    desc->Data()->item(1)->Arguments()->Add(enquiry("get (Contact Details (Contact_Name)) @(Customer=?)"));
    FrameworkState::instance().CurrentMenuItem = "MnuCustDetails";
    auto h = open(desc);
    ASSERT_TRUE(h);
    frmDetails2* w = h->form();
    EXPECT_EQ(w->pageGrids().size(), 4);
    EXPECT_EQ(w->tabControl()->tabText(0), "Contacts");
    EXPECT_FALSE(h->Execute("cmdListHide", QString()));
    settle();
    EXPECT_EQ(w->pageGrids(), QStringList({"Grid_1", "Grid_2", "Grid_3"}));
    ASSERT_TRUE(w->tabControl());
    EXPECT_EQ(w->tabControl()->tabText(1), "Communications");
    EXPECT_GT(rowsOf(w, "Grid_1"), 0);

    // "cmdAdd" opens a new record and puts the focus on the first data control.
    w->activateWindow();
    h->Execute("cmdAdd", QString());
    settle();
    EXPECT_EQ(w->findChild<QLabel*>("RecIndex")->text(), "New");
}

TEST_F(Details2Test, WithoutStandardButtonsTheWindowHasOnlyCloseAndItsMenusButtons)
{
    // "frmDetails1": the same window without the navigation bar and the editing buttons.
    FrameworkState::instance().CurrentMenuItem = "MnuCustDetails";
    KGUI_IEnquiryRoad::Current()->LoadQuery(enquiry(kCustomerDetails), false, "Customer", "frmDetails1");
    settle();
    ASSERT_EQ(detailsWindows().size(), 1);
    frmDetails2* w = detailsWindows().first();
    EXPECT_FALSE(w->IncStdButtons);
    EXPECT_FALSE(w->findChild<QWidget*>("NavigationBar")->isVisible());
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdAdd"));
    auto* close = w->findChild<QPushButton*>("cmdClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible());
    // Close unloads the window through its details view.
    close->click();
    settle();
    EXPECT_TRUE(detailsWindows().isEmpty());
}

class Details2PopupTest : public Details2Test {
protected:
    Details2PopupTest()
    {
        extraSql << "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES "
                    "('D2Contacts', 'Menu_Dynamic_Details2_Customer', 10, 'Contacts', '&Contacts', 'cmdListEdit', "
                    "'get (Contact Details (Contact_Name)) @(), (Customer=?)')";
    }
};

TEST_F(Details2PopupTest, TheRightClickMenuOffersHideDetailsAndTheEntitysRows)
{
    FrameworkState::instance().CurrentMenuItem = "MnuCustDetails";
    auto h = open(enquiry(kCustomerDetails));
    ASSERT_TRUE(h);
    QStringList seen;
    KGUI_PopupMenu::setPopper([&](const QStringList& captions) {
        seen = captions;
        return -1;
    });
    EXPECT_TRUE(h->Execute("cmdMore", QString()));
    KGUI_PopupMenu::setPopper(nullptr);
    EXPECT_EQ(seen, QStringList({"Hide Details", "&Contacts"}));
}

class Details2DictionaryTest : public Details2Test {
protected:
    Details2DictionaryTest() { extraSql << "UPDATE ZuRez_Fields SET Visible = 0 WHERE Field = 'HPhone'"; }
};

// "Customer Details ()" names no fields: the window shows the visible dictionary fields of the
// customer table in the table's order, the key once, neither the edit stamps nor a hidden field.
TEST_F(Details2DictionaryTest, ADetailsEnquiryWithoutFieldsShowsTheEntitysDictionaryFields)
{
    FrameworkState::instance().CurrentMenuItem = "MnuCustDetails";
    KGUI_IEnquiryRoad::Current()->LoadQuery(enquiry("get (Customer Details ()) @(Customer=1)"), false, "Customer", "frmDetails2");
    settle();
    ASSERT_EQ(detailsWindows().size(), 1) << host.messageBox->prompts.join('\n').toStdString();
    frmDetails2* w = detailsWindows().first();
    QStringList controls;
    for (const rt::Variant& name : *page(w, 1)->ControlNames)
        if (!name.toString().startsWith(QLatin1String("lbl_")))
            controls << name.toString();
    ASSERT_GE(controls.size(), 4) << controls.join(", ").toStdString();
    EXPECT_EQ(controls.mid(0, 4), QStringList({"Customer", "Customer_Name", "CNSalutation", "CNFirstName"}));
    EXPECT_EQ(controls.last(), "Pref_Com_Type");
    EXPECT_EQ(controls.count("Customer"), 1);
    for (const char* shown : {"CreatedBy", "Notes", "PriceLevel", "BPhone"})
        EXPECT_TRUE(controls.contains(QLatin1String(shown))) << shown;
    for (const char* left : {"HPhone", "User_Modified", "When_Modified"})
        EXPECT_FALSE(controls.contains(QLatin1String(left))) << left;
}
