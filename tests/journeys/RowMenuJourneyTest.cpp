// Journeys of the customer list's row menu: whichever way the user points at rows (a right click on an
// unmarked row, a right click inside a marking, the arrow keys with or without Shift and Ctrl, then
// the menu key or Shift+F10), the menu's commands act on exactly the rows the user sees marked, and the
// menu stands at one of them. Customer Details opens those customers; Delete Selected deletes those
// customers and no other, as the database file says afterwards. The same holds on every grid whose rows
// have a menu: a main list, the lists of a Customer Details window's tabs, the lists of a Customer
// Overview's pages and a saved report's list; each row command there opens the records marked in that
// grid, whichever grid of the window holds the focus.
#include "journeys/StepsFixture.h"
#include "support/FreeCustomers.h"
#include "support/ListColumn.h"
#include "support/MarkedRows.h"

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResultsGen.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

using journeys::StepsFixture;

// How the user points at rows before the menu opens; the rows (from 0) the commands must act on.
struct Gesture {
    const char* name;
    std::function<void(SSDBGridWidget*)> act;
    QList<int> rows;
};

class RowMenuJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        // The menu as the list opens it: the rows marked and the row marker at that moment, then the
        // entry the journey names, as a click on it.
        KGUI_PopupMenu::setPopper([this](const QStringList& captions) {
            menuMarked = marked();
            menuCurrent = grid ? grid->control().currentRow() : -2;
            menuKeys = rowKeys(menuMarked);
            ++menusShown;
            for (int i = 0; i < captions.size(); ++i)
                if (plain(captions[i]) == plain(popupChoice))
                    return i;
            return -1;
        });
    }

    // The program on a fresh copy of the demonstration database, with the customers of the list's
    // first rows freed of the records that hold them (contacts, communications, sales, equipment,
    // list memberships), so that deleting them is allowed.
    void start()
    {
        path = startOnDemo();
        openList();
        ASSERT_TRUE(grid);
        keys = testsupport::ListColumn(list, QStringLiteral("Customer"), kFreed);
        ASSERT_EQ(keys.size(), kFreed);
        testsupport::FreeCustomers(path, keys);
    }
    void openList()
    {
        choose(QStringLiteral("Customers"));
        const auto lists = windows<frmResults>();
        list = lists.size() == 1 ? lists.first() : nullptr;
        grid = list ? list->Grid() : nullptr;
        ASSERT_TRUE(grid) << windowTitles().join(" | ").toStdString();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
            sub->showMaximized();
        settle(100);
    }
    // Unloads the windows of the area but the home screen.
    void closeWindows()
    {
        grid = nullptr;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (!qobject_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                    rt::tryRun([&] { h->Unload(); });
        settle(100);
    }
    // The rows the list shows marked, in order.
    QList<int> marked() const { return testsupport::MarkedRows(grid); }
    QStringList keysOf(const QList<int>& rows) const
    {
        QStringList out;
        for (int row : rows)
            out << keys.value(row);
        return out;
    }
    // A count read from the database file by a connection of its own.
    long countInFile(const QString& sql) const
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const long n = rs->Eof() ? -1 : rs->value(0).toLong();
        rs->Close();
        db->Close();
        return n;
    }
    // Points at rows as the gesture does, with the menu's entry to choose; the menu must have shown
    // once, with the gesture's rows marked and the row marker on one of them.
    void point(const Gesture& g, const QString& choice)
    {
        ASSERT_TRUE(grid);
        popupChoice = choice;
        menusShown = 0;
        g.act(grid);
        settle(300);
        ASSERT_EQ(menusShown, 1) << "the row menu did not open";
        EXPECT_EQ(menuMarked, g.rows) << "the rows marked as the menu opened";
        EXPECT_TRUE(g.rows.contains(menuCurrent)) << "the row marker on row " << menuCurrent;
    }

    static const QList<Gesture>& gestures()
    {
        static const QList<Gesture> all = {
            {"a right click on an unmarked row",
             [](SSDBGridWidget* grid) {
                 clickCell(grid, 1, 1);
                 rightClick(grid, 3);
             },
             {3}},
            {"a right click inside a marking of two",
             [](SSDBGridWidget* grid) {
                 markRows(grid, {1, 3});
                 rightClick(grid, 1);
             },
             {1, 3}},
            {"the arrow keys alone, then the menu key",
             [](SSDBGridWidget* grid) {
                 // The list takes the focus as it opens: the keys go to it.
                 waitForFocus();
                 EXPECT_EQ(QApplication::focusWidget(), grid);
                 // The list opens with the marker on the first row: Down goes on from it.
                 for (int i = 0; i < 4; ++i)
                     pressKey(Qt::Key_Down);
                 pressKey(Qt::Key_Menu);
             },
             {4}},
            {"a click, then Down and Shift+F10",
             [](SSDBGridWidget* grid) {
                 clickCell(grid, 2, 1);
                 pressKey(Qt::Key_Down);
                 pressKey(Qt::Key_F10, Qt::ShiftModifier);
             },
             {3}},
            {"a click, then Shift+Down and the menu key",
             [](SSDBGridWidget* grid) {
                 clickCell(grid, 1, 1);
                 pressKey(Qt::Key_Down, Qt::ShiftModifier);
                 pressKey(Qt::Key_Menu);
             },
             {1, 2}},
            {"a click, then Shift+Down and Shift+F10",
             [](SSDBGridWidget* grid) {
                 clickCell(grid, 2, 1);
                 pressKey(Qt::Key_Down, Qt::ShiftModifier);
                 pressKey(Qt::Key_F10, Qt::ShiftModifier);
             },
             {2, 3}},
            {"a click, Ctrl+Down twice (the marking stays), then the menu key at the unmarked row",
             [](SSDBGridWidget* grid) {
                 clickCell(grid, 1, 1);
                 pressKey(Qt::Key_Down, Qt::ControlModifier);
                 pressKey(Qt::Key_Down, Qt::ControlModifier);
                 pressKey(Qt::Key_Menu);
             },
             {3}},
            {"a click, Ctrl+Down and Ctrl+Space, then the menu key",
             [](SSDBGridWidget* grid) {
                 clickCell(grid, 1, 1);
                 pressKey(Qt::Key_Down, Qt::ControlModifier);
                 pressKey(Qt::Key_Down, Qt::ControlModifier);
                 pressKey(Qt::Key_Space, Qt::ControlModifier);
                 pressKey(Qt::Key_Menu);
             },
             {1, 3}},
        };
        return all;
    }
    // A right press and release in the middle of a row's first shown cell.
    static void rightClick(SSDBGridWidget* grid, int row)
    {
        grid->scrollTo(grid->model()->index(row, 1));
        QApplication::processEvents();
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    }

    // ---- Every grid kind ------------------------------------------------------------------------

    // A grid whose rows have a menu, opened afresh for each case: the records of its rows, the window
    // that holds it, and the row command that opens the records marked.
    enum class Kind { CustomerList, SavedReport, DetailsContacts, DetailsComms, DetailsSales, OverviewContacts, OverviewComms };
    struct GridKind {
        Kind kind;
        const char* name;
        const char* entity;
        const char* command;  // the row command that opens the marked records' details
        bool deletes;         // the row menu offers Delete Selected
    };
    static const QList<GridKind>& gridKinds()
    {
        static const QList<GridKind> all = {
            // The lists of one customer's records first: the lists of customers free and delete some.
            {Kind::DetailsContacts, "Customer Details, tab Contacts", "Contact", "Contact Details", false},
            {Kind::DetailsComms, "Customer Details, tab Communications", "Communication", "Communication Details", false},
            {Kind::DetailsSales, "Customer Details, tab Sales", "Sale", "Sale Details", false},
            {Kind::OverviewContacts, "Customer Overview, tab Contacts", "Contact", "Contact Details", false},
            {Kind::OverviewComms, "Customer Overview, page Communications", "Communication", "Communication Details", false},
            {Kind::CustomerList, "the customers list", "Customer", "Customer Details", true},
            {Kind::SavedReport, "a saved report's list", "Customer", "Customer Details", true},
        };
        return all;
    }
    // How the user points at rows of a grid before its menu opens; gives the rows (from 0) the
    // command must act on.
    struct Pointing {
        const char* name;
        bool afterDelete;  // only where the menu offers Delete Selected
        std::function<QList<int>(RowMenuJourney&, SSDBGridWidget*)> act;
    };
    static const QList<Pointing>& pointings()
    {
        static const QList<Pointing> all = {
            {"a click on row 1, then a right click off the marking, on row 3", false,
             [](RowMenuJourney&, SSDBGridWidget* g) {
                 clickCell(g, 1, firstShown(g));
                 rightClick(g, 3);
                 return QList<int>{3};
             }},
            {"a right click inside a marking of rows 1 and 3", false,
             [](RowMenuJourney&, SSDBGridWidget* g) {
                 markRows(g, {1, 3});
                 rightClick(g, 1);
                 return QList<int>{1, 3};
             }},
            {"the arrow keys from the list as it opened, then the menu key", false,
             [](RowMenuJourney&, SSDBGridWidget* g) {
                 // The keyboard reaches the list (a list of a tab page is tabbed into); no row was chosen.
                 if (!g->hasFocus())
                     g->setFocus(Qt::TabFocusReason);
                 waitForFocus();
                 EXPECT_EQ(QApplication::focusWidget(), g);
                 // The keys go on from the row the marker shows; with no marker the first Down reaches
                 // the first row.
                 const int marker = g->control().currentRow();
                 for (int i = 0; i < 3; ++i)
                     pressKey(Qt::Key_Down);
                 pressKey(Qt::Key_Menu);
                 return QList<int>{marker < 0 ? 2 : marker + 3};
             }},
            {"a click on row 2, Down, then Shift+F10", false,
             [](RowMenuJourney&, SSDBGridWidget* g) {
                 clickCell(g, 2, firstShown(g));
                 pressKey(Qt::Key_Down);
                 pressKey(Qt::Key_F10, Qt::ShiftModifier);
                 return QList<int>{3};
             }},
            {"a click on row 1, Shift+Down, then the menu key", false,
             [](RowMenuJourney&, SSDBGridWidget* g) {
                 clickCell(g, 1, firstShown(g));
                 pressKey(Qt::Key_Down, Qt::ShiftModifier);
                 pressKey(Qt::Key_Menu);
                 return QList<int>{1, 2};
             }},
            {"Delete Selected on row 1, then the arrow keys from the row marker and the menu key", true,
             [](RowMenuJourney& j, SSDBGridWidget* g) {
                 const QString command = j.popupChoice;
                 j.host.messageBox->answers.enqueue(rt::vbOK);
                 j.popupChoice = QStringLiteral("Delete Selected");
                 clickCell(g, 1, firstShown(g));
                 rightClick(g, 1);
                 settle(300);
                 EXPECT_EQ(j.menusShown, 1) << "the menu for the deletion";
                 j.menusShown = 0;
                 j.popupChoice = command;
                 j.host.messageBox->prompts.clear();
                 // The keys go on from the row the marker shows; with no marker the first Down reaches
                 // the first row.
                 const int marker = g->control().currentRow();
                 pressKey(Qt::Key_Down);
                 pressKey(Qt::Key_Down);
                 pressKey(Qt::Key_Menu);
                 return QList<int>{marker < 0 ? 1 : marker + 2};
             }},
        };
        return all;
    }

    static int firstShown(QTableView* g)
    {
        int c = 0;
        while (c < g->model()->columnCount() && g->isColumnHidden(c))
            ++c;
        return c;
    }
    // The list view behind a grid of any window of the area.
    std::shared_ptr<KGUI_ListEdit> listViewOf(SSDBGridWidget* g) const
    {
        if (!g)
            return nullptr;
        QList<std::shared_ptr<KGUI_ListEdit>> candidates;
        for (frmResults* w : windows<frmResults>())
            candidates << w->ctlObject();
        for (frmDetails2* w : windows<frmDetails2>())
            if (const auto view = w->ctlObject())
                for (const QString& name : view->SubViewNames())
                    candidates << std::dynamic_pointer_cast<KGUI_ListEdit>(view->SubView(name));
        for (frmResultsGen* w : windows<frmResultsGen>())
            for (int i = 1; w->ctlObjects && i <= w->ctlObjects->Count(); ++i)
                candidates << std::dynamic_pointer_cast<KGUI_ListEdit>(w->ctlObjects->Item(rt::Variant(i)).toObject());
        for (const auto& l : candidates)
            if (l && l->grid() && l->grid() == g->grid())
                return l;
        return nullptr;
    }
    // The keys of the grid's rows (from 0), as its list holds them.
    QStringList rowKeys(const QList<int>& rows) const
    {
        QStringList out;
        const auto l = listViewOf(grid);
        if (!l || !l->Entity)
            return keysOf(rows);
        l->CompleteFill();
        const auto rs = l->DataRs;
        if (!rs)
            return out;
        // The list's own position is left as it was.
        long was = -1;
        rt::tryRun([&] { was = rs->AbsolutePosition(); });
        for (int row : rows) {
            QString key;
            rt::tryRun([&] {
                rs->setAbsolutePosition(row + 1);
                const auto m = rs->Fields()->item(l->Entity->Name());
                key = m ? m->Value().toString() : QString();
            });
            out << key;
        }
        if (was > 0)
            rt::tryRun([&] { rs->setAbsolutePosition(was); });
        return out;
    }
    // The first rows of the grid are customers freed of the records that hold them, so that
    // deleting them is allowed.
    void freeCustomers(const QStringList& customers) const
    {
        testsupport::FreeCustomers(path, customers);
    }
    QString textInFile(const QString& sql) const
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const QString v = rs->Eof() ? QString() : rs->value(0).toString();
        rs->Close();
        db->Close();
        return v;
    }
    // The grid of the window whose rows are of the entity, on the tab captioned so (shown first).
    SSDBGridWidget* gridIn(QWidget* window, QTabWidget* tabs, const QString& tab, const QString& entity)
    {
        for (int i = 0; tabs && !tab.isEmpty() && i < tabs->count(); ++i)
            if (plain(tabs->tabText(i)) == tab && tabs->currentIndex() != i) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                settle(200);
            }
        for (SSDBGridWidget* g : window->findChildren<SSDBGridWidget*>())
            if (const auto l = listViewOf(g); g->isVisible() && l && l->Entity && l->Entity->Name().compare(entity, Qt::CaseInsensitive) == 0)
                return g;
        return nullptr;
    }
    // Every window closed, then the grid of the kind opened afresh, as a user opens it.
    void openKind(const GridKind& k)
    {
        closeWindows();
        list = nullptr;
        grid = nullptr;
        if (k.kind == Kind::CustomerList || k.kind == Kind::SavedReport) {
            const QList<frmResults*> before = windows<frmResults>();
            choose(k.kind == Kind::CustomerList ? QStringLiteral("Customers") : QString::fromLatin1(kReport));
            list = opened(before);
            ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
                sub->showMaximized();
            settle(100);
            grid = list->Grid();
            keys = rowKeys({0, 1, 2, 3, 4, 5, 6, 7});
            freeCustomers(keys);
            return;
        }
        // A customer with enough contacts, communications and sales, from the customers list's row
        // menu.
        openList();
        ASSERT_TRUE(grid);
        const QStringList all = testsupport::ListColumn(list, QStringLiteral("Customer"));
        const int row = int(all.indexOf(busyCustomer));
        ASSERT_GE(row, 0) << busyCustomer.toStdString();
        const bool overview = k.kind == Kind::OverviewContacts || k.kind == Kind::OverviewComms;
        const QList<frmDetails2*> detailsBefore = windows<frmDetails2>();
        const QList<frmResultsGen*> overviewsBefore = windows<frmResultsGen>();
        grid->scrollTo(grid->model()->index(row, firstShown(grid)));
        QApplication::processEvents();
        popupChoice = overview ? QStringLiteral("Customer Overview") : QStringLiteral("Customer Details");
        rightClick(grid, row);
        settle(300);
        grid = nullptr;
        QWidget* window = overview ? static_cast<QWidget*>(opened(overviewsBefore)) : static_cast<QWidget*>(opened(detailsBefore));
        ASSERT_TRUE(window) << windowTitles().join(" | ").toStdString();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->showMaximized();
        settle(200);
        QTabWidget* tabs = overview ? qobject_cast<frmResultsGen*>(window)->tabControl() : qobject_cast<frmDetails2*>(window)->tabControl();
        static const QMap<Kind, QString> tabOf = {
            {Kind::DetailsContacts, QStringLiteral("Contacts")}, {Kind::DetailsComms, QStringLiteral("Communications")},
            {Kind::DetailsSales, QStringLiteral("Sales")}, {Kind::OverviewContacts, QStringLiteral("Contacts")}};
        grid = gridIn(window, tabs, tabOf.value(k.kind), QLatin1String(k.entity));
        ASSERT_TRUE(grid) << k.name;
        ASSERT_GE(grid->model()->rowCount(), 4);
        list = nullptr;
    }

    // One case of the table: the grid opened afresh, the rows pointed at, the command chosen on the
    // menu, and what it did.
    void runCase(const GridKind& k, const Pointing& p, const QString& command)
    {
        openKind(k);
        ASSERT_TRUE(grid);
        const QList<frmDetails2*> before = windows<frmDetails2>();
        const long customers = countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer"));
        const bool deleting = command == QLatin1String("Delete Selected");
        host.messageBox->prompts.clear();
        host.messageBox->answers.clear();
        if (deleting)
            host.messageBox->answers.enqueue(rt::vbOK);
        popupChoice = command;
        menusShown = 0;
        menuKeys.clear();
        menuMarked.clear();
        const QList<int> rows = p.act(*this, grid);
        settle(300);
        ASSERT_EQ(menusShown, 1) << "the row menu did not open";
        EXPECT_EQ(menuMarked, rows) << "the rows marked as the menu opened";
        EXPECT_TRUE(rows.contains(menuCurrent)) << "the row marker on row " << menuCurrent;
        EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << "a parameter window asked for the record";
        QStringList expected = menuKeys;
        expected.removeAll(QString());
        ASSERT_EQ(expected.size(), menuMarked.size()) << "the keys of the rows marked";
        std::sort(expected.begin(), expected.end());
        if (deleting) {
            // The file holds every customer but those marked (and the one the pointing deleted).
            EXPECT_EQ(countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer")),
                      customers - long(expected.size()) - (p.afterDelete ? 1 : 0));
            for (const QString& key : expected)
                EXPECT_EQ(countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer = %1").arg(key)), 0)
                    << "customer " << key.toStdString() << " was marked";
            return;
        }
        // The window opened shows the records marked.
        frmDetails2* details = opened(before);
        ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
        const auto rs = details->ctlObject()->DataRs;
        ASSERT_TRUE(rs && rs->Fields() && rs->Fields()->item(QLatin1String(k.entity)));
        QStringList shown;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            shown << rs->Fields()->item(QLatin1String(k.entity))->Value().toString();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected);
    }

    static constexpr int kFreed = 20;
    static constexpr const char* kReport = "Customers by City, Last First";
    QString path;
    frmResults* list = nullptr;
    SSDBGridWidget* grid = nullptr;
    QStringList keys;
    QString busyCustomer;
    QStringList menuKeys;
    QList<int> menuMarked;
    int menuCurrent = -2;
    int menusShown = 0;
};

TEST_F(RowMenuJourney, CustomerDetailsOpensTheCustomersMarkedWhereTheMenuOpened)
{
    start();
    for (const Gesture& g : gestures()) {
        SCOPED_TRACE(g.name);
        if (!grid)
            openList();
        point(g, QStringLiteral("Customer Details"));
        EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << "a parameter window asked for the customer";
        const auto details = windows<frmDetails2>();
        ASSERT_EQ(details.size(), 1) << windowTitles().join(" | ").toStdString();
        // The window's records are the marked customers; the one shown is among them.
        const QStringList expected = keysOf(g.rows);
        QStringList shown;
        const auto rs = details.first()->ctlObject()->DataRs;
        ASSERT_TRUE(rs && rs->Fields() && rs->Fields()->item(QStringLiteral("Customer")));
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            shown << rs->Fields()->item(QStringLiteral("Customer"))->Value().toString();
        std::sort(shown.begin(), shown.end());
        QStringList sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(shown, sortedExpected);
        QStringList boxes;
        for (QLineEdit* box : details.first()->findChildren<QLineEdit*>())
            boxes << box->text();
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(expected.contains(boxes.first())) << boxes.join(" | ").toStdString();
        closeWindows();
    }
}

TEST_F(RowMenuJourney, DeleteSelectedDeletesExactlyTheCustomersMarked)
{
    start();
    long remaining = countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer"));
    ASSERT_GT(remaining, kFreed);
    for (const Gesture& g : gestures()) {
        SCOPED_TRACE(g.name);
        if (!grid)
            openList();
        // The rows the gestures reach are customers freed at the start.
        keys = testsupport::ListColumn(list, QStringLiteral("Customer"), 6);
        ASSERT_EQ(countInFile(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Customer IN (%1)").arg(keys.join(','))), 0);
        const QStringList expected = keysOf(g.rows);
        host.messageBox->prompts.clear();
        host.messageBox->answers.clear();
        host.messageBox->answers.enqueue(rt::vbOK);
        point(g, QStringLiteral("Delete Selected"));
        const QString question = QStringLiteral("You are about to delete %1 customer%2\r\nDo you wish to proceed ?")
                                     .arg(expected.size())
                                     .arg(expected.size() > 1 ? QStringLiteral("s") : QString());
        EXPECT_EQ(host.messageBox->prompts, QStringList{question});
        // The file holds every customer but those marked.
        const long now = countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer"));
        EXPECT_EQ(now, remaining - expected.size());
        for (const QString& key : keys)
            EXPECT_EQ(countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer = %1").arg(key)),
                      expected.contains(key) ? 0 : 1)
                << "customer " << key.toStdString() << (expected.contains(key) ? " was marked" : " was not marked");
        remaining = now;
        closeWindows();
    }
}

// More than a thousand customers marked by keys alone (Shift+Page Down from the first row), then the
// menu key: Delete Selected deletes exactly the customers marked, and Export... of a new marking writes
// exactly the customers marked, as the database file and the file written say afterwards.
TEST_F(RowMenuJourney, RowCommandsActOnMoreThanAThousandRowsMarkedByKeys)
{
    // The demonstration customers freed of every record that holds them, and twice as many more.
    path = startOnDemo({QStringLiteral("DELETE FROM SaleItem"), QStringLiteral("DELETE FROM Sale"), QStringLiteral("DELETE FROM Contact"),
                        QStringLiteral("DELETE FROM Communication"), QStringLiteral("DELETE FROM Equipment"),
                        QStringLiteral("DELETE FROM ListToContact"),
                        QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) SELECT Customer + 10000, Customer_Name & ' B' FROM Customer"),
                        QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) SELECT Customer + 20000, Customer_Name & ' C' FROM Customer")});
    openList();
    waitForFocus();
    if (!grid->containsFocus()) {
        grid->setFocus(Qt::OtherFocusReason);
        settle();
    }
    // Shift+Page Down from the marker on the first row until more than a thousand rows are marked.
    auto markByKeys = [&] {
        for (int press = 0; press < 200 && marked().size() <= 1000; ++press)
            pressKey(Qt::Key_PageDown, Qt::ShiftModifier);
        settle(100);
    };
    const long all = countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer"));
    keys = testsupport::ListColumn(list, QStringLiteral("Customer"));
    ASSERT_EQ(keys.size(), all);
    markByKeys();
    const QList<int> first = marked();
    ASSERT_GT(first.size(), 1000);
    picture(QStringLiteral("marked-by-keys"));
    const QStringList deleted = keysOf(first);

    host.messageBox->prompts.clear();
    host.messageBox->answers.enqueue(rt::vbOK);
    popupChoice = QStringLiteral("Delete Selected");
    pressKey(Qt::Key_F10, Qt::ShiftModifier);
    settle(300);
    EXPECT_EQ(host.messageBox->prompts,
              QStringList{QStringLiteral("You are about to delete %1 customers\r\nDo you wish to proceed ?").arg(deleted.size())});
    EXPECT_EQ(countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer")), all - deleted.size());
    EXPECT_EQ(countInFile(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer IN (%1)").arg(deleted.join(','))), 0);
    picture(QStringLiteral("marked-by-keys-deleted"));

    // The list without them, a new marking by keys from the marker, Export... to a file.
    grid = list->Grid();
    ASSERT_TRUE(grid);
    keys = testsupport::ListColumn(list, QStringLiteral("Customer_Name"));
    ASSERT_EQ(keys.size(), all - deleted.size());
    if (!grid->containsFocus()) {
        grid->setFocus(Qt::OtherFocusReason);
        settle();
    }
    pressKey(Qt::Key_Home, Qt::ControlModifier);
    markByKeys();
    const QList<int> second = marked();
    ASSERT_GT(second.size(), 1000);
    QStringList expected = keysOf(second);
    const QString file = dir.filePath(QStringLiteral("marked.txt"));
    host.fileDialog->answers.enqueue(QStringList{file});
    host.messageBox->prompts.clear();
    popupChoice = QStringLiteral("Export...");
    pressKey(Qt::Key_F10, Qt::ShiftModifier);
    settle(300);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << host.messageBox->prompts.join(" | ").toStdString();
    const QStringList lines = QString::fromUtf8(written.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const int nameColumn = int(lines.value(0).split(QLatin1Char('\t')).indexOf(QStringLiteral("Name")));
    ASSERT_GE(nameColumn, 0) << lines.value(0).toStdString();
    QStringList exported;
    for (int i = 1; i < lines.size(); ++i)
        exported << lines[i].split(QLatin1Char('\t')).value(nameColumn);
    std::sort(exported.begin(), exported.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(exported.size(), expected.size());
    EXPECT_TRUE(exported == expected) << "first exported " << exported.value(0).toStdString() << ", first marked "
                                      << expected.value(0).toStdString();
}

// Every grid kind × every way of pointing at rows × the grid's row commands: the command opens the
// records marked as the menu opened (no window asks which), and Delete Selected deletes exactly those
// customers, as the database file says.
TEST_F(RowMenuJourney, EveryGridsRowCommandsActOnTheRowsMarked)
{
    // A report the user saved: the customers of every city, by city.
    path = startOnDemo({QStringLiteral(
        "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport) VALUES "
        "('MnuReportCustomer900', 'Menu_Dynamic_Database', 900, '%1', '%1', 'cmdView', "
        "'get (Customer Details (Customer_Name, City, Phone)) @() Sort by (City DESC), ()', 1)").arg(QLatin1String(kReport))});
    busyCustomer = textInFile(QStringLiteral(
        "SELECT TOP 1 k.Customer FROM Customer AS k WHERE (SELECT COUNT(*) FROM Contact AS c WHERE c.Customer = k.Customer) >= 4 "
        "AND (SELECT COUNT(*) FROM Communication AS m WHERE m.Customer = k.Customer) >= 4 "
        "AND (SELECT COUNT(*) FROM Sale AS s WHERE s.Customer = k.Customer) >= 4 ORDER BY k.Customer DESC"));
    ASSERT_FALSE(busyCustomer.isEmpty());
    for (const GridKind& k : gridKinds()) {
        QStringList commands{QString::fromLatin1(k.command)};
        if (k.deletes)
            commands << QStringLiteral("Delete Selected");
        for (const QString& command : commands)
            for (const Pointing& p : pointings())
                if (!p.afterDelete || k.deletes) {
                    SCOPED_TRACE(QStringLiteral("%1; %2; %3").arg(QLatin1String(k.name), QLatin1String(p.name), command).toStdString());
                    runCase(k, p, command);
                }
    }
}

// The row menu of the Customer Overview's list of contacts, as users have it, opened by a right click
// on a row other than the one marked: the row clicked alone is marked, and its Contact Details opens
// that contact at once; the button of the contacts' page asks with that contact filled in (a button
// always asks), though the click gave the button the focus, and lists that contact's communications.
// The picture goes to /tmp/journey-overview-row-menu.png.
TEST_F(RowMenuJourney, TheOverviewsContactMenuOpensOnTheRowClicked)
{
    path = startOnDemo();
    busyCustomer = textInFile(QStringLiteral(
        "SELECT TOP 1 k.Customer FROM Customer AS k WHERE (SELECT COUNT(*) FROM Contact AS c WHERE c.Customer = k.Customer) >= 4 "
        "ORDER BY k.Customer DESC"));
    ASSERT_FALSE(busyCustomer.isEmpty());
    const auto overview = std::find_if(gridKinds().begin(), gridKinds().end(), [](const GridKind& k) { return k.kind == Kind::OverviewContacts; });
    ASSERT_NE(overview, gridKinds().end());
    openKind(*overview);
    ASSERT_TRUE(grid);
    KGUI_ViewWidgets::Install();
    clickCell(grid, 0, firstShown(grid));
    const QStringList contacts = rowKeys({2});
    QStringList offered;
    QList<int> markedThen;
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        markedThen = marked();
        for (QAction* a : menu->actions())
            offered << plain(a->text());
        (void)QTest::qWaitForWindowExposed(menu, 2000);
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/journey-overview-row-menu.png"));
        // Contact Details, as a click on it.
        for (QAction* a : menu->actions())
            if (plain(a->text()) == QLatin1String("Contact Details")) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    const QList<frmDetails2*> before = windows<frmDetails2>();
    // The pointer stands where the user clicks, and the menu opens there.
    grid->scrollTo(grid->model()->index(2, firstShown(grid)));
    QCursor::setPos(grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(2, firstShown(grid))).center()));
    rightClick(grid, 2);
    settle(500);
    EXPECT_TRUE(offered.contains(QStringLiteral("Contact Details"))) << offered.join(" | ").toStdString();
    EXPECT_EQ(markedThen, QList<int>{2});
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << "a parameter window asked for the contact";
    frmDetails2* details = opened(before);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    const auto rs = details->ctlObject()->DataRs;
    ASSERT_TRUE(rs && rs->Fields() && rs->Fields()->item(QStringLiteral("Contact")));
    rs->MoveFirst();
    EXPECT_EQ(QStringList{rs->Fields()->item(QStringLiteral("Contact"))->Value().toString()}, contacts);

    // The page's button "Communications", with the contact still marked.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(details->parentWidget()))
        sub->close();
    settle(200);
    auto* overviewWindow = windows<frmResultsGen>().value(0);
    ASSERT_TRUE(overviewWindow);
    auto* button = overviewWindow->findChild<QPushButton*>(QStringLiteral("RightClickGenCustContactComms"));
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(marked(), QList<int>{2});
    const QList<frmResults*> listsBefore = windows<frmResults>();
    click(button);
    settle(300);
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString();
    click(ask->cmdOK);
    settle(300);
    frmResults* comms = opened(listsBefore);
    ASSERT_TRUE(comms) << windowTitles().join(" | ").toStdString();
    // The list's enquiry is about that contact alone.
    const auto shown = comms->ctlObject()->descript();
    ASSERT_TRUE(shown && shown->Fixed());
    EXPECT_EQ(shown->Fixed()->toString().remove(QLatin1Char(' ')), QStringLiteral("Contact=") + contacts.value(0));
}

// The row menu opened by keys stands below the current row, with the rows Shift+Down marked, as the
// picture shows.
TEST_F(RowMenuJourney, TheMenuOpenedByKeysStandsAtTheMarkedRows)
{
    start();
    // The program's own pop-up menu, as users have it.
    KGUI_ViewWidgets::Install();
    clickCell(grid, 1, 1);
    pressKey(Qt::Key_Down, Qt::ShiftModifier);
    QRect menuAt;
    QRect currentRow;
    QStringList offered;
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuAt = menu->geometry();
        const QRect cell = grid->visualRect(grid->model()->index(grid->control().currentRow(), 1));
        currentRow = QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        for (QAction* a : menu->actions())
            offered << plain(a->text());
        (void)QTest::qWaitForWindowExposed(menu, 2000);
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/journey-row-menu-marked.png"));
        menu->close();
    });
    pressKey(Qt::Key_Menu);
    settle(300);
    ASSERT_TRUE(offered.contains(QStringLiteral("Delete Selected"))) << offered.join(" | ").toStdString();
    EXPECT_EQ(marked(), (QList<int>{1, 2}));
    EXPECT_EQ(grid->control().currentRow(), 2);
    EXPECT_NEAR(menuAt.top(), currentRow.bottom(), currentRow.height() + 3) << "the menu opens below the current row";
    EXPECT_TRUE(windows<frmDetails2>().isEmpty());
}

}  // namespace
