// Journeys of the arrow keys in the program's grids: in a list just opened and in a list whose marked
// row was just deleted, the keys move from the row the marker stands on, and the row menu opened by
// key then stands on, and acts on, the row the keys reached (the customer list, a report's list and a
// sale's items); Ctrl+Shift+End and Ctrl+Shift+Home mark through the last and first records, never the
// new-record line. A sale's items typed by keys alone are stored as the user leaves each new row by
// Return or Down, as the database file says, and the fresh new row is current; so are the rows typed
// into the lists users add records in, with the details window's defaults, or a required value asked for.
#include "journeys/StepsFixture.h"
#include "support/FreeCustomers.h"
#include "support/ListColumn.h"
#include "support/MarkedRows.h"

#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QMdiSubWindow>
#include <QKeySequence>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

using journeys::StepsFixture;

class GridKeysJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        // The row menu as the list opens it: the rows marked and the marker's row at that moment, then
        // the entry named by popupChoice (none when it is blank).
        KGUI_PopupMenu::setPopper([this](const QStringList& captions) {
            menuMarked = marked(menuGrid);
            menuCurrent = menuGrid ? menuGrid->control().currentRow() : -2;
            ++menusShown;
            for (int i = 0; i < captions.size(); ++i)
                if (!popupChoice.isEmpty() && plain(captions[i]) == plain(popupChoice))
                    return i;
            return -1;
        });
    }

    // The rows a grid shows marked, in order.
    static QList<int> marked(SSDBGridWidget* grid) { return testsupport::MarkedRows(grid); }
    // The focus in the grid, as it is when the grid's window opens.
    static void focusIn(SSDBGridWidget* grid)
    {
        waitForFocus();
        if (!grid->containsFocus()) {
            grid->setFocus(Qt::OtherFocusReason);
            settle();
        }
        ASSERT_TRUE(grid->containsFocus());
    }
    // The row menu opened by the menu key with nothing chosen in it: it must show once, at the row
    // the keys reached, with that row alone marked.
    void menuKeyAt(SSDBGridWidget* grid, int row, bool listHasMenu = true)
    {
        menuGrid = grid;
        popupChoice.clear();
        menusShown = 0;
        pressKey(Qt::Key_F10, Qt::ShiftModifier);
        settle(100);
        if (listHasMenu) {
            EXPECT_EQ(menusShown, 1) << "the row menu did not open";
            EXPECT_EQ(menuMarked, QList<int>{row}) << "the rows marked as the menu opened";
            EXPECT_EQ(menuCurrent, row) << "the marker's row as the menu opened";
        }
        EXPECT_EQ(marked(grid), QList<int>{row});
        EXPECT_EQ(grid->control().currentRow(), row);
    }
    frmResults* maximized(frmResults* list)
    {
        if (list)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
                sub->showMaximized();
        settle(100);
        return list;
    }
    frmResults* openList(const QString& menu)
    {
        const auto before = windows<frmResults>();
        choose(menu);
        return maximized(opened(before));
    }

    // The list a home screen's button opens, maximized.
    SSDBGridWidget* openHome(const QString& department, const QString& tag) { return openBy(homeButton(department, tag)); }
    SSDBGridWidget* openBy(QPushButton* button)
    {
        if (!button)
            return nullptr;
        const auto before = windows<frmResults>();
        click(button);
        settle(300);
        frmResults* list = maximized(opened(before));
        return list ? list->Grid() : nullptr;
    }
    // The one row a statement gives on the database file, read by a connection of its own: its
    // columns' values joined by "|".
    QString inFile(const QString& sql) const
    {
        auto db = dao::DBEngine::instance().OpenDatabase(dbFile);
        const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        QStringList cells;
        if (!rs->Eof())
            for (int i = 0; i < rs->Fields()->Count(); ++i)
                cells << (rs->value(i).isNull() ? QStringLiteral("<null>") : rs->value(i).toInvariantString());
        rs->Close();
        db->Close();
        return cells.join(QLatin1Char('|'));
    }
    // Today, as the program's clock has it, as a stored date reads.
    static QString today()
    {
        return rt::Variant::date(std::floor(rt::HostServices::clock().now().serial)).toInvariantString();
    }
    // The signed-in user's name.
    static QString user()
    {
        const rt::ObjectPtr id = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString());
        return id ? id->defaultValue().toString() : QString();
    }
    QString userHeading() const { return scalar("SELECT Field_Name FROM ZuRez_Fields WHERE Field = 'UserId'").toString(); }

    QString dbFile;  // the database file the program runs on
    SSDBGridWidget* menuGrid = nullptr;
    QList<int> menuMarked;
    int menuCurrent = -2;
    int menusShown = 0;
};

// Customers, Sales by Salesperson and a sale's items, each just opened: the marker stands on the first
// row, and Down four times reaches the fifth row (fewer in a shorter list: the last), which is marked,
// and which the row menu opened by key stands on.
TEST_F(GridKeysJourney, InAGridJustShownTheArrowKeysStartAtTheMarker)
{
    startOnDemo();
    const struct {
        const char* name;
        std::function<SSDBGridWidget*()> open;
        bool hasMenu;
    } grids[] = {
        {"the customer list", [this] {
             frmResults* list = openList(QStringLiteral("Customers"));
             return list ? list->Grid() : nullptr;
         }, true},
        {"the report Sales by Salesperson", [this] {
             frmResults* list = openList(QStringLiteral("Sales by &Salesperson"));
             return list ? list->Grid() : nullptr;
         }, false},
        {"the items of a sale's details", [this]() -> SSDBGridWidget* {
             frmResults* sales = openList(QStringLiteral("Sales"));
             if (!sales)
                 return nullptr;
             // The sale with the most items, opened by a double click on its row.
             const QString sale = scalar(QStringLiteral("SELECT Sale FROM SaleItem GROUP BY Sale ORDER BY COUNT(*) DESC, Sale")).toString();
             SSDBGridWidget* grid = sales->Grid();
             const int keyColumn = columnHeaded(grid, QStringLiteral("Sale"));
             const int row = rowShowing(grid, keyColumn, sale);
             if (row < 0)
                 return nullptr;
             const auto before = windows<frmDetails2>();
             clickCell(grid, row, keyColumn, true);
             settle(300);
             frmDetails2* details = opened(before);
             if (!details)
                 return nullptr;
             for (SSDBGridWidget* g : details->findChildren<SSDBGridWidget*>())
                 if (g->isVisible() && columnHeaded(g, QStringLiteral("Product")) >= 0) {
                     g->setFocus(Qt::OtherFocusReason);
                     settle();
                     return g;
                 }
             return nullptr;
         }, false},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.name);
        closeWindows();
        SSDBGridWidget* grid = g.open();
        ASSERT_TRUE(grid) << windowTitles().join(" | ").toStdString();
        focusIn(grid);
        const int rows = grid->control().Rows();
        ASSERT_GE(rows, 2);
        EXPECT_EQ(grid->control().currentRow(), 0) << "the marker on the first row";
        const int downs = std::min(4, rows - 1);
        for (int i = 0; i < downs; ++i)
            pressKey(Qt::Key_Down);
        EXPECT_EQ(grid->control().currentRow(), downs);
        EXPECT_EQ(marked(grid), QList<int>{downs});
        menuKeyAt(grid, downs, g.hasMenu);
        // Up goes back one row from there, not to the first.
        pressKey(Qt::Key_Up);
        EXPECT_EQ(grid->control().currentRow(), downs - 1);
        EXPECT_EQ(marked(grid), QList<int>{downs - 1});
    }
}

// A customer reached by the keys and deleted by Shift+F10 > Delete Selected: the marker stands on the
// next customer; Down goes on from there, and Shift+F10 marks and stands on the row Down reached, so
// that a second Delete Selected deletes that customer, not the first one.
TEST_F(GridKeysJourney, AfterDeleteSelectedTheKeysGoOnFromTheMarker)
{
    const QString path = startOnDemo();
    frmResults* list = openList(QStringLiteral("Customers"));
    ASSERT_TRUE(list);
    SSDBGridWidget* grid = list->Grid();
    QStringList keys = testsupport::ListColumn(list, QStringLiteral("Customer"), 8);
    ASSERT_EQ(keys.size(), 8);
    // The customers near the top freed of the records that hold them, so that they may be deleted.
    testsupport::FreeCustomers(path, keys);
    auto inFile = [&](const QString& key) {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer = %1").arg(key), dao::dbOpenSnapshot);
        const long n = rs->value(0).toLong();
        rs->Close();
        db->Close();
        return n;
    };
    focusIn(grid);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    ASSERT_EQ(grid->control().currentRow(), 2);

    // Shift+F10 > Delete Selected, the question answered.
    const auto deleteByMenuKey = [&] {
        popupChoice = QStringLiteral("Delete Selected");
        menusShown = 0;
        host.messageBox->answers.enqueue(rt::vbOK);
        pressKey(Qt::Key_F10, Qt::ShiftModifier);
        settle(300);
    };
    menuGrid = grid;
    deleteByMenuKey();
    ASSERT_EQ(menusShown, 1);
    EXPECT_EQ(menuMarked, QList<int>{2});
    EXPECT_EQ(inFile(keys[2]), 0) << "the customer marked is deleted";
    EXPECT_EQ(inFile(keys[1]), 1);
    EXPECT_EQ(inFile(keys[0]), 1);
    grid = list->Grid();
    ASSERT_TRUE(grid);
    const QStringList now = testsupport::ListColumn(list, QStringLiteral("Customer"), 6);
    ASSERT_EQ(now.value(2), keys[3]) << "the next customer moved up";
    EXPECT_EQ(grid->control().currentRow(), 2) << "the marker on the next customer";
    picture(QStringLiteral("grid-keys-after-delete"));

    // Down goes on from the marker, and the menu key stands on the row it reached.
    if (!grid->containsFocus())
        focusIn(grid);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(grid->control().currentRow(), 3);
    EXPECT_EQ(marked(grid), QList<int>{3});
    picture(QStringLiteral("grid-keys-after-delete-down"));
    menuKeyAt(grid, 3);

    // A second Delete Selected deletes the customer Down reached, and only that one.
    deleteByMenuKey();
    ASSERT_EQ(menusShown, 1);
    EXPECT_EQ(inFile(keys[4]), 0) << "the customer Down reached is deleted";
    for (int i : {0, 1, 3, 5})
        EXPECT_EQ(inFile(keys[i]), 1) << "customer " << keys[i].toStdString() << " was not marked";
    EXPECT_EQ(grid->control().currentRow(), 3) << "the marker on the next customer again";
}

// The customers, the communications and all sale items (lists with the new-record line below their
// records) and a report (without it): a row near the end clicked, Ctrl+Shift+End marks from it through
// the last record, which becomes current, and begins no new record; Shift+Down there goes no further.
// Ctrl+Home, Down twice and Ctrl+Shift+Home mark through the first record. Each time Delete Selected
// (the customers' row command, the Delete key in the others) deletes exactly the records marked, as the
// database file says.
TEST_F(GridKeysJourney, TheEndKeysMarkThroughTheLastAndFirstRecords)
{
    const QString path = startOnDemo();
    enum Deleting { None, RowCommand, DeleteKey };
    const struct {
        const char* name;
        const char* menu;
        const char* table;  // the key column and its table; none for the report
        Deleting deleting;
    } lists[] = {
        {"the customer list", "Customers", "Customer", RowCommand},
        {"the communications list", "Communications", "Communication", DeleteKey},
        {"the sale items", "Sale Items", "SaleItem", DeleteKey},
        {"the report Sales by Customer", "Sales by &Customer", nullptr, None},
    };
    auto inFile = [&](const QString& table, const QStringList& keys) {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 IN (%2)").arg(table, keys.join(QLatin1Char(','))),
                                          dao::dbOpenSnapshot);
        const long n = rs->value(0).toLong();
        rs->Close();
        db->Close();
        return n;
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        closeWindows();
        frmResults* list = openList(QLatin1String(l.menu));
        ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
        SSDBGridWidget* grid = list->Grid();
        SSDBGridControl& rows = grid->control();
        EXPECT_EQ(rows.AllowAddNew(), l.table != nullptr) << "the new-record line";
        const QString table = QLatin1String(l.table);
        QStringList keys;
        if (l.table) {
            keys = testsupport::ListColumn(list, table == QLatin1String("SaleItem") ? QStringLiteral("SaleItem") : table);
            ASSERT_EQ(keys.size(), rows.Rows());
        }
        const int records = rows.Rows();
        ASSERT_GE(records, 8);
        int column = 0;
        while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
            ++column;
        menuGrid = grid;
        auto deleteMarked = [&](const QStringList& marked) {
            if (l.deleting == RowCommand) {
                testsupport::FreeCustomers(path, marked);
                popupChoice = QStringLiteral("Delete Selected");
                host.messageBox->answers.enqueue(rt::vbOK);
                pressKey(Qt::Key_F10, Qt::ShiftModifier);
            } else {
                host.messageBox->answers.enqueue(rt::vbYes);
                pressKey(Qt::Key_Delete);
            }
            settle(300);
            EXPECT_EQ(inFile(table, marked), 0) << "the records marked are deleted: " << marked.join(QLatin1Char(',')).toStdString();
        };

        // Through the last record.
        clickCell(grid, records - 3, column);
        focusIn(grid);
        ASSERT_EQ(rows.currentRow(), records - 3);
        pressKey(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(rows.currentRow(), records - 1) << "the last record is current";
        EXPECT_FALSE(rows.IsAddRow()) << "no new record begun";
        EXPECT_EQ(marked(grid), (QList<int>{records - 3, records - 2, records - 1}));
        pressKey(Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(rows.currentRow(), records - 1);
        EXPECT_FALSE(rows.IsAddRow());
        EXPECT_EQ(marked(grid), (QList<int>{records - 3, records - 2, records - 1}));
        picture(QStringLiteral("grid-keys-marked-to-the-end-") + QString::number(int(&l - lists)));
        if (l.deleting != None) {
            deleteMarked(keys.mid(records - 3));
            EXPECT_EQ(inFile(table, {keys[records - 4]}), 1) << "the record before them stays";
            grid = list->Grid();
            focusIn(grid);
        }

        // Through the first record.
        SSDBGridControl& now = grid->control();
        pressKey(Qt::Key_Home, Qt::ControlModifier);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        ASSERT_EQ(now.currentRow(), 2);
        pressKey(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(now.currentRow(), 0);
        EXPECT_EQ(marked(grid), (QList<int>{0, 1, 2}));
        if (l.deleting != None) {
            deleteMarked(keys.mid(0, 3));
            EXPECT_EQ(inFile(table, {keys[3]}), 1) << "the record after them stays";
            EXPECT_EQ(inFile(table, keys), records - 6) << "nothing else is deleted, nothing added";
        }
        EXPECT_TRUE(host.messageBox->prompts.filter(QStringLiteral("ERROR")).isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
    }
}

// A sale's details (Sales, a double click on the sale), two new items typed by keys alone: the start of
// a product's name, Tab on to the quantity, the quantity, then Return (on along the row's cells and past
// its last one) or Down leaves the new row. Each row is stored as it is left, without Save, as the
// database file says; the fresh new row is current, also once the window has shown the items again
// after the store, so the second item goes where the first went; and the sale's totals are its items'.
TEST_F(GridKeysJourney, SaleItemsTypedByKeysAreStoredAsTheirNewRowsAreLeft)
{
    const struct {
        const char* name;
        Qt::Key first;
        Qt::Key second;
    } cases[] = {
        {"Return then Down", Qt::Key_Return, Qt::Key_Down},
        {"Down then Return", Qt::Key_Down, Qt::Key_Return},
        {"Enter then Enter", Qt::Key_Enter, Qt::Key_Enter},
    };
    // The items typed: the start of the product's name, the quantity, and what is stored.
    const struct {
        const char* typed;
        const char* quantity;
        const char* stored;
    } items[] = {
        {"Mossway W", "2", "5x2"},
        {"Brackenfold W", "3", "4x3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindows();
        const QString path = startOnDemo();
        frmResults* sales = openList(QStringLiteral("Sales"));
        ASSERT_TRUE(sales) << windowTitles().join(" | ").toStdString();
        const QString sale = QStringLiteral("644");
        const long itemsBefore = scalar("SELECT MAX(SaleItem) FROM SaleItem").toLong();
        SSDBGridWidget* salesGrid = sales->Grid();
        const int keyColumn = columnHeaded(salesGrid, QStringLiteral("Sale"));
        const int saleRow = rowShowing(salesGrid, keyColumn, sale);
        ASSERT_GE(saleRow, 0);
        const auto before = windows<frmDetails2>();
        clickCell(salesGrid, saleRow, keyColumn, true);
        settle(300);
        frmDetails2* details = opened(before);
        ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(details->parentWidget()))
            sub->showMaximized();
        settle();
        SSDBGridWidget* lines = nullptr;
        for (SSDBGridWidget* g : details->findChildren<SSDBGridWidget*>())
            if (g->isVisible() && columnHeaded(g, QStringLiteral("Product")) >= 0)
                lines = g;
        ASSERT_TRUE(lines) << "the sale's window shows its items";
        const int product = columnHeaded(lines, QStringLiteral("Product"));
        const int qty = columnHeaded(lines, QStringLiteral("Quantity"));
        ASSERT_GE(qty, 0) << headings(lines).join(" | ").toStdString();

        // Into the new row's product cell once; from there on, keys only.
        clickCell(lines, lines->model()->rowCount() - 1, product);
        const Qt::Key leaves[] = {c.first, c.second};
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n == 0 ? "the first item" : "the second item");
            const int rowsBefore = lines->control().Rows();
            ASSERT_TRUE(lines->control().IsAddRow());
            ASSERT_EQ(lines->control().Col(), product);
            typeText(QString::fromLatin1(items[n].typed));
            settle(100);
            for (int i = 0; i < 8 && lines->control().Col() != qty; ++i)
                pressKey(Qt::Key_Tab);
            ASSERT_EQ(lines->control().Col(), qty);
            ASSERT_TRUE(lines->control().IsAddRow());
            typeText(QString::fromLatin1(items[n].quantity));
            // Return moves along the row's cells and leaves it past its last one; Down leaves it at once.
            for (int i = 0; i < 8 && lines->control().Rows() == rowsBefore; ++i)
                pressKey(leaves[n]);
            settle(300);
            EXPECT_EQ(lines->control().Rows(), rowsBefore + 1) << "the row is stored as it is left";
            EXPECT_TRUE(lines->control().IsAddRow()) << "the keys go on in the fresh new row";
            EXPECT_EQ(lines->control().Col(), product) << "in its first cell";
            EXPECT_TRUE(lines->containsFocus()) << "the keys stay in the items";
            EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
        }
        picture(QStringLiteral("grid-keys-sale-items-") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));

        // The database file, read by a connection of its own, holds both items, and the sale's totals
        // are its items' sums.
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT Product, Qty FROM SaleItem WHERE Sale = %1 AND SaleItem > %2 ORDER BY SaleItem")
                                              .arg(sale)
                                              .arg(itemsBefore),
                                          dao::dbOpenSnapshot);
        QStringList stored;
        for (; !rs->Eof(); rs->MoveNext())
            stored << QStringLiteral("%1x%2").arg(rs->value(0).toLong()).arg(rs->value(1).toLong());
        rs->Close();
        const auto totals = db->OpenRecordset(
            QStringLiteral("SELECT s.Itm_Amount, s.Itm_Tax_Amount, SUM(i.Itm_Amount), SUM(i.Itm_Tax_Amount), COUNT(*) "
                           "FROM Sale s JOIN SaleItem i ON i.Sale = s.Sale WHERE s.Sale = %1 GROUP BY s.Sale")
                .arg(sale),
            dao::dbOpenSnapshot);
        ASSERT_FALSE(totals->Eof());
        EXPECT_EQ(totals->value(4).toLong(), 4) << "the sale's two items and the two typed";
        EXPECT_NEAR(totals->value(0).toDouble(), totals->value(2).toDouble(), 0.005) << "the items' amount";
        EXPECT_NEAR(totals->value(1).toDouble(), totals->value(3).toDouble(), 0.005) << "the items' tax";
        totals->Close();
        db->Close();
        EXPECT_EQ(stored, (QStringList{QLatin1String(items[0].stored), QLatin1String(items[1].stored)}));
    }
}

// The lists whose new row users type into, each with three rows typed by keys alone and left by
// Return (on along the row past its last cell that takes input), Tab and Down: each row is stored as it
// is left, with the values the details window's Add gives a new record, also in the columns the list
// does not show (the customer's creation date, creator and price level, the user's filter, the item's
// amount), as the database file says; the keys go on in the fresh new row. A row whose required value is
// left blank (a name, the staff code the user types, the item's sale) gets that field's message when it
// is left: nothing is written and the row keeps what was typed.
TEST_F(GridKeysJourney, ListRowsTypedByKeysAreStoredAsTheDetailsWindowStoresThem)
{
    using Cells = QList<QPair<QString, QString>>;  // heading, text
    const struct {
        const char* name;
        bool protect;
        std::function<SSDBGridWidget*()> open;
        const char* table;
        std::function<Cells(int)> typed;                   // the cells of the row n typed, left to right
        std::function<QString(int)> stored;                // a statement the row n stored makes give one row
        std::function<QString(int)> storedAs;              // its columns' values, "|" between them
        Cells blank;                                       // a row whose required value is left blank
        const char* message;
    } lists[] = {
        {"the customer list", false, [this]() -> SSDBGridWidget* {
             frmResults* list = openList(QStringLiteral("Customers"));
             return list ? list->Grid() : nullptr;
         },
         "Customer", [](int n) { return Cells{{"Name", QStringLiteral("Zed Keyrow %1").arg(n)}}; },
         [](int n) { return QStringLiteral("SELECT CRDate, CreatedBy, Salesperson, PriceLevel FROM Customer WHERE Customer_Name = 'Zed Keyrow %1'").arg(n); },
         [this](int) { return today() + "|" + user() + "|" + user() + "|1"; },
         {{"Company", "Keyrow Holdings"}}, "Please enter value in mandatory field Name"},
        {"Set-up > Staff", false, [this]() -> SSDBGridWidget* { return openHome(QStringLiteral("Set-up"), QStringLiteral("SwbStaff")); },
         "Staff", [](int n) { return Cells{{"Staff Name", QStringLiteral("Probe Four %1").arg(n)}, {"Staff", QStringLiteral("PF%1").arg(n)}}; },
         [](int n) { return QStringLiteral("SELECT Staff_Name FROM Staff WHERE Staff = 'PF%1'").arg(n); },
         [](int n) { return QStringLiteral("Probe Four %1").arg(n); },
         {{"Staff Name", "Probe Five"}}, "Please enter value in mandatory field Staff"},
        {"the products", false, [this]() -> SSDBGridWidget* { return openHome(QStringLiteral("Sales"), QStringLiteral("SwbProducts")); },
         "Product", [](int n) { return Cells{{"Product Name", QStringLiteral("Probe Rake %1").arg(n)}, {"Price 1", QStringLiteral("%1.5").arg(n + 4)}}; },
         [](int n) { return QStringLiteral("SELECT Price1 FROM Product WHERE Product_Name = 'Probe Rake %1'").arg(n); },
         [](int n) { return QStringLiteral("%1.5").arg(n + 4); },
         {{"Price 1", "7.25"}}, "Please enter value in mandatory field Product Name"},
        {"the sale items", false, [this]() -> SSDBGridWidget* {
             frmResults* list = openList(QStringLiteral("Sale Items"));
             return list ? list->Grid() : nullptr;
         },
         "SaleItem", [](int n) { return Cells{{"Sale", "644"}, {"Product", "Mossway W"}, {"Quantity", QString::number(n + 1)}}; },
         [](int n) { return QStringLiteral("SELECT Product, Taxable <> 0, Abs(Amount - Itm_Amount - Itm_Tax_Amount) < 0.005 FROM SaleItem "
                                           "WHERE Sale = 644 AND Qty = %1 AND SaleItem > 9000").arg(n + 1); },
         [](int) { return QStringLiteral("5|-1|-1"); },
         {{"Product", "Mossway W"}, {"Quantity", "9"}}, "Please enter value in mandatory field Sale"},
        {"Set-up > Lists of values > Salutation", false, [this]() -> SSDBGridWidget* {
             return openBy(moreButton(QStringLiteral("Set-up"), QStringLiteral("MF"), QStringLiteral("Maint_CNSalutation")));
         },
         "Q_ListOf_CNSalutation", [](int n) { return Cells{{"Salutation", QStringLiteral("Capt%1").arg(n)}}; },
         [](int n) { return QStringLiteral("SELECT COUNT(*) FROM Q_ListOf_CNSalutation WHERE CNSalutation = 'Capt%1'").arg(n); },
         [](int) { return QStringLiteral("1"); },
         {}, nullptr},
        {"Set-up > Users", true, [this]() -> SSDBGridWidget* { return openHome(QStringLiteral("Set-up"), QStringLiteral("UserList")); },
         "ZuRez_Users", [this](int n) { return Cells{{userHeading(), QStringLiteral("probe%1").arg(n)}}; },
         [](int n) { return QStringLiteral("SELECT UserFilter FROM ZuRez_Users WHERE UserId = 'probe%1'").arg(n); },
         [](int) { return QStringLiteral("()"); },
         {}, nullptr},
    };
    const Qt::Key leaves[] = {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down};
    dbFile = startOnDemo({"UPDATE EntityMaxId SET MaxId = 9000 WHERE Entity = 'SaleItem'"});
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        closeWindows();
        if (l.protect) {
            enableProtection(QStringLiteral("Admin-Pw1"));
            if (HasFatalFailure())
                return;
        }
        SSDBGridWidget* grid = l.open();
        ASSERT_TRUE(grid) << windowTitles().join(" | ").toStdString();
        const int first = columnHeaded(grid, l.typed(0).first().first);
        ASSERT_GE(first, 0) << headings(grid).join(" | ").toStdString();
        clickCell(grid, grid->model()->rowCount() - 1, first);
        focusIn(grid);
        host.messageBox->prompts.clear();  // those of switching protection on
        // Types the cells of a row on the new row, from its first typed cell on, Tab between them.
        auto typeRow = [&](const Cells& cells) {
            for (const auto& [heading, text] : cells) {
                const int column = columnHeaded(grid, heading);
                ASSERT_GE(column, 0) << heading.toStdString() << ": " << headings(grid).join(" | ").toStdString();
                for (int i = 0; i < 8 && grid->control().Col() != column; ++i)
                    pressKey(Qt::Key_Tab);
                ASSERT_EQ(grid->control().Col(), column) << heading.toStdString();
                typeText(text);
                settle(100);
            }
        };
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(QStringLiteral("a row left by ") + QKeySequence(leaves[n]).toString());
            const int rowsBefore = grid->control().Rows();
            ASSERT_TRUE(grid->control().IsAddRow());
            // In the row's first typed cell as it stands on the screen (the staff's name stands before
            // their code).
            ASSERT_EQ(grid->control().Col(), first);
            typeRow(l.typed(n));
            if (HasFatalFailure())
                return;
            for (int i = 0; i < 12 && grid->control().Rows() == rowsBefore; ++i)
                pressKey(leaves[n]);
            settle(300);
            EXPECT_EQ(grid->control().Rows(), rowsBefore + 1) << "the row is stored as it is left";
            EXPECT_TRUE(grid->control().IsAddRow()) << "the keys go on in the fresh new row";
            EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
            EXPECT_EQ(inFile(l.stored(n)), l.storedAs(n));
        }
        picture(QStringLiteral("grid-keys-typed-rows-") + QString::number(int(&l - lists)));
        if (!l.message)
            continue;

        // A required value left blank: its field's message, nothing written, the typing kept.
        SCOPED_TRACE("a required value left blank");
        const int rowsBefore = grid->control().Rows();
        const QString counted = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(l.table);
        const QString countBefore = inFile(counted);
        typeRow(l.blank);
        if (HasFatalFailure())
            return;
        const int typedColumn = grid->control().Col();
        pressKey(Qt::Key_Down);
        settle(300);
        EXPECT_TRUE(host.messageBox->prompts.filter(QLatin1String(l.message)).size() > 0) << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_TRUE(host.messageBox->prompts.filter(QStringLiteral("SYSTEM ERROR")).isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(grid->control().Rows(), rowsBefore) << "nothing stored";
        EXPECT_EQ(inFile(counted), countBefore) << "nothing written";
        EXPECT_TRUE(grid->control().IsAddRow()) << "the row stays to be completed";
        EXPECT_EQ(grid->model()->index(grid->control().currentRow(), typedColumn).data().toString(), l.blank.last().second)
            << "with what was typed";
        picture(QStringLiteral("grid-keys-required-") + QString::number(int(&l - lists)));
        pressKey(Qt::Key_Escape);
        pressKey(Qt::Key_Escape);
        EXPECT_EQ(inFile(counted), countBefore);
    }
}

}  // namespace
