// Journeys through the records of the day's work: a communication and a customer added from another
// one's window (the caption then names the record saved), the equipment of a sale chosen by name among
// its customer's, a new sale of a customer with its lines, a sale's discount typed as a percentage, and
// products added to a sale from the catalogue.
#include "journeys/JourneyFixture.h"

#include "contacts/records/clsEditSale.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/QtHostServices.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QTimer>

namespace {

using journeys::JourneyFixture;

class SalesAndCommsJourney : public JourneyFixture {
protected:
    // Sales, right click on sale 644 > "Add products from the catalogue", a product highlighted in the
    // catalogue and "Add to sale" (on a database whose row asks for its parameters, they are confirmed).
    void addFromTheCatalogue(bool oldRow)
    {
        startOnDemo(oldRow ? QStringList{QStringLiteral("UPDATE ZuRez_Menus SET Params='(Sale=?), (Product=?)' WHERE MenuItem='CatItemToSale'")}
                           : QStringList{});
        const QString sale = QStringLiteral("644");
        const long items = scalar("SELECT COUNT(*) FROM SaleItem WHERE Sale=" + sale).toLong();
        SSDBGridWidget* sales = listOf(QStringLiteral("Sales"));
        ASSERT_TRUE(sales) << windowTitles().join(" | ").toStdString();
        const int keyColumn = columnHeaded(sales, QStringLiteral("Sale"));
        const int row = rowShowing(sales, keyColumn, sale);
        ASSERT_GE(row, 0);
        clickCell(sales, row, keyColumn);
        selectRow(sales, row);
        rightClickCell(sales, row, keyColumn, QStringLiteral("Add products from the catalogue"));
        settle(300);
        frmResults* catalogue = nullptr;
        for (frmResults* r : windows<frmResults>())
            if (r->MenuName() == QLatin1String("ShowCatalog"))
                catalogue = r;
        ASSERT_TRUE(catalogue) << windowTitles().join(" | ").toStdString();
        SSDBGridWidget* products = catalogue->Grid();
        const int nameColumn = columnHeaded(products, QStringLiteral("Product Name"));
        const int chosen = rowShowing(products, nameColumn, QStringLiteral("Mossway Watering Can 10 l"));
        ASSERT_GE(chosen, 0);
        selectRow(products, chosen);
        QPushButton* add = nullptr;
        for (QPushButton* b : catalogue->findChildren<QPushButton*>())
            if (plain(b->text()) == QLatin1String("Add to sale") && b->isVisible())
                add = b;
        ASSERT_TRUE(add);
        picture(QStringLiteral("catalogue"));
        click(add);
        settle(300);
        const auto prompts = windows<frmSpecifyParams>();
        if (oldRow) {
            ASSERT_EQ(prompts.size(), 1) << "an older row still asks";
            QPointer<frmSpecifyParams> prompt = prompts.first();
            prompt->grab().save(QStringLiteral("/tmp/journey-catalogue-old-row-prompt.png"));
            for (int step = 0; step < 3 && prompt && prompt->isVisible(); ++step) {
                click(prompt->cmdOK);
                settle(200);
            }
        } else {
            EXPECT_TRUE(prompts.isEmpty()) << "nothing is asked: " << windowTitles().join(" | ").toStdString();
        }
        settle(300);
        picture(oldRow ? QStringLiteral("catalogue-added-old-row") : QStringLiteral("catalogue-added"));
        // The sales list the catalogue was opened from is in front again, as large as the catalogue was.
        auto* area = screen->findChild<QMdiArea*>();
        QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
        ASSERT_TRUE(active) << windowTitles().join(" | ").toStdString();
        EXPECT_TRUE(active->windowTitle().startsWith(QStringLiteral("Sales"))) << active->windowTitle().toStdString();
        EXPECT_TRUE(active->isMaximized());
        bool open = false;
        for (frmResults* r : windows<frmResults>())
            open = open || r->MenuName() == QLatin1String("ShowCatalog");
        EXPECT_FALSE(open) << windowTitles().join(" | ").toStdString();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SaleItem WHERE Sale=" + sale).toLong(), items + 1) << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(scalar("SELECT Product FROM SaleItem WHERE Sale=" + sale + " ORDER BY SaleItem DESC").toLong(), 5);
    }
    // The text a control of a details window shows (a box of one line or of several).
    static QString shownText(QWidget* window, const QString& name)
    {
        QWidget* control = window->findChild<QWidget*>(name);
        if (!control)
            return QStringLiteral("(no control ") + name + QLatin1Char(')');
        if (auto* lines = qobject_cast<QPlainTextEdit*>(control) ? qobject_cast<QPlainTextEdit*>(control) : control->findChild<QPlainTextEdit*>())
            return lines->toPlainText();
        QLineEdit* box = boxOf(window, name);
        return box ? box->text() : QString();
    }
    // The text of a details window's title label.
    static QString titleOf(QWidget* window)
    {
        auto* title = window->findChild<QLabel*>(QStringLiteral("Title"));
        return title ? title->text() : QStringLiteral("(no title)");
    }
    static QPushButton* buttonOf(QWidget* window, const QString& name)
    {
        auto* b = window->findChild<QPushButton*>(name);
        return b && b->isVisible() ? b : nullptr;
    }
};

// Records > Communications, one opened, Add: the new record takes a customer chosen in its window and
// the designed default status; typed and saved, it is a communication of that customer.
TEST_F(SalesAndCommsJourney, AddInACommunicationsWindowGivesAUsableRecord)
{
    startOnDemo();
    SSDBGridWidget* grid = listOf(QStringLiteral("Communications"));
    ASSERT_TRUE(grid) << windowTitles().join(" | ").toStdString();
    const int subject = columnHeaded(grid, QStringLiteral("Subject"));
    ASSERT_GE(subject, 0) << headings(grid).join(" | ").toStdString();
    frmDetails2* details = openDetails(grid, 0, subject);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    const long last = scalar("SELECT MAX(Communication) FROM Communication").toLong();
    const QString opened = details->windowTitle();

    QPushButton* add = buttonOf(details, QStringLiteral("cmdAdd"));
    ASSERT_TRUE(add);
    click(add);
    settle(200);
    picture(QStringLiteral("comm-added"));
    QWidget* customer = details->findChild<QWidget*>(QStringLiteral("Customer"));
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->isEnabled()) << "the new record's customer can be chosen";
    QLineEdit* status = boxOf(details, QStringLiteral("Com_Status"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("TO DO")) << "the designed default";

    const QString name = scalar("SELECT Customer_Name FROM Customer WHERE Customer = 7").toString();
    typeIntoField(details, QStringLiteral("Customer"), name);
    typeIntoField(details, QStringLiteral("Com_Type"), QStringLiteral("Call"));
    typeIntoField(details, QStringLiteral("Subject"), QStringLiteral("Price list for the spring"));
    picture(QStringLiteral("comm-typed"));
    QPushButton* save = buttonOf(details, QStringLiteral("cmdSave"));
    ASSERT_TRUE(save);
    click(save);
    settle(200);
    picture(QStringLiteral("comm-saved"));

    const rt::Variant made = scalar(QStringLiteral("SELECT MAX(Communication) FROM Communication WHERE Communication > %1").arg(last));
    ASSERT_FALSE(made.isNull()) << host.messageBox->prompts.join(" | ").toStdString();
    const QString at = QStringLiteral(" FROM Communication WHERE Communication=%1").arg(made.toLong());
    EXPECT_EQ(scalar("SELECT Customer" + at).toLong(), 7);
    EXPECT_EQ(scalar("SELECT Com_Status" + at).toString(), QStringLiteral("TO DO"));
    EXPECT_EQ(scalar("SELECT Com_Type" + at).toString(), QStringLiteral("Call"));
    EXPECT_EQ(scalar("SELECT Subject" + at).toString(), QStringLiteral("Price list for the spring"));
    EXPECT_FALSE(scalar("SELECT Com_Date" + at).isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication WHERE Communication > ?", {rt::Variant(qint32(last))}).toLong(), 1);
    // Saved, the record's customer is protected again.
    EXPECT_FALSE(details->findChild<QWidget*>(QStringLiteral("Customer"))->isEnabled());
    // The window and the main window name the saved record, not the one shown before Add.
    EXPECT_TRUE(details->windowTitle().endsWith(QStringLiteral(": ") + made.toString())) << details->windowTitle().toStdString();
    EXPECT_NE(details->windowTitle(), opened);
    EXPECT_TRUE(titleOf(details).startsWith(details->windowTitle())) << titleOf(details).toStdString();
    EXPECT_TRUE(screen->windowTitle().contains(details->windowTitle())) << screen->windowTitle().toStdString();
}

// Customers, one opened, Add, a name typed and Save: the window's title and caption and the main
// window's caption name the new customer; while the new one is typed they name no customer.
TEST_F(SalesAndCommsJourney, AfterAddAndSaveTheCaptionNamesTheSavedCustomer)
{
    startOnDemo();
    SSDBGridWidget* grid = listOf(QStringLiteral("Customers"));
    ASSERT_TRUE(grid) << windowTitles().join(" | ").toStdString();
    const int nameColumn = columnHeaded(grid, QStringLiteral("Name"));
    ASSERT_GE(nameColumn, 0) << headings(grid).join(" | ").toStdString();
    const QString first = grid->model()->index(0, nameColumn).data().toString();
    frmDetails2* details = openDetails(grid, 0, nameColumn);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    const QString opened = details->windowTitle();
    EXPECT_TRUE(opened.endsWith(QStringLiteral(": ") + first)) << opened.toStdString();
    const long last = scalar("SELECT MAX(Customer) FROM Customer").toLong();

    click(buttonOf(details, QStringLiteral("cmdAdd")));
    settle(200);
    EXPECT_FALSE(details->windowTitle().contains(first)) << "a new record is not the one shown before: " << details->windowTitle().toStdString();
    picture(QStringLiteral("records-customer-added"));
    const QString name = QStringLiteral("Mrs Ottoline Brackenridge");
    typeIntoField(details, QStringLiteral("Customer_Name"), name);
    click(buttonOf(details, QStringLiteral("cmdSave")));
    settle(300);
    picture(QStringLiteral("records-customer-saved"));

    const rt::Variant made = scalar(QStringLiteral("SELECT MAX(Customer) FROM Customer WHERE Customer > %1").arg(last));
    ASSERT_FALSE(made.isNull()) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer = %1").arg(made.toLong())).toString(), name);
    EXPECT_TRUE(details->windowTitle().endsWith(QStringLiteral(": ") + name)) << details->windowTitle().toStdString();
    EXPECT_FALSE(details->windowTitle().contains(first));
    EXPECT_TRUE(titleOf(details).startsWith(details->windowTitle())) << titleOf(details).toStdString();
    EXPECT_TRUE(screen->windowTitle().contains(details->windowTitle())) << screen->windowTitle().toStdString();

    // Back to the first record: the caption follows again.
    QPushButton* firstButton = details->findChild<QPushButton*>(QStringLiteral("cmdFirst"));
    ASSERT_TRUE(firstButton);
    click(firstButton);
    settle(200);
    EXPECT_EQ(details->windowTitle(), opened);
}

// Sales, a sale without discount opened: "10" typed into Discount is refused (it would be 1000 %) and
// nothing is saved; "10%" is a tenth, and the amounts follow it.
TEST_F(SalesAndCommsJourney, ADiscountTypedAsAWholeNumberIsRefused)
{
    startOnDemo();
    const long sale = scalar("SELECT MIN(Sale) FROM Sale WHERE TaxSubject=1 AND DiscLevel=0 AND Itm_Amount>100 AND Itm_Tax_Amount>0").toLong();
    ASSERT_GT(sale, 0);
    const QString at = QStringLiteral(" FROM Sale WHERE Sale=%1").arg(sale);
    const double goods = scalar("SELECT Itm_Amount" + at).toDouble();
    const double goodsTax = scalar("SELECT Itm_Tax_Amount" + at).toDouble();
    const double total = scalar("SELECT Ttl_Amount" + at).toDouble();
    SSDBGridWidget* sales = listOf(QStringLiteral("Sales"));
    ASSERT_TRUE(sales) << windowTitles().join(" | ").toStdString();
    const int keyColumn = columnHeaded(sales, QStringLiteral("Sale"));
    frmDetails2* details = openDetails(sales, rowShowing(sales, keyColumn, QString::number(sale)), keyColumn);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();

    // The program's own message boxes, seen as the user sees them and answered with OK.
    useRealService(RealService::MessageBox);
    QStringList boxes;
    QTimer answering;
    answerRealBoxes(answering, boxes, QStringLiteral("records-discount-refused"));

    typeIntoField(details, QStringLiteral("DiscLevel"), QStringLiteral("10"));
    const QString refusal = QStringLiteral("Field Discount must have values between 0% and 100%");
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_EQ(boxes.first(), refusal);
    EXPECT_EQ(boxOf(details, QStringLiteral("DiscLevel"))->text(), QStringLiteral("10")) << "the typing stays to be mended";
    click(buttonOf(details, QStringLiteral("cmdSave")));
    settle(200);
    EXPECT_DOUBLE_EQ(scalar("SELECT DiscLevel" + at).toDouble(), 0) << "nothing is saved";
    EXPECT_DOUBLE_EQ(scalar("SELECT Ttl_Amount" + at).toDouble(), total);

    // A user types again a moment later (a box left again within the second of its refusal shows the
    // stored value again instead of asking twice): the program's clock moves on.
    host.clock->current = rt::DateValue{host.clock->current.serial + 2.0 / 86400.0};
    boxes.clear();
    typeIntoField(details, QStringLiteral("DiscLevel"), QStringLiteral("10%"));
    click(buttonOf(details, QStringLiteral("cmdSave")));
    settle(200);
    picture(QStringLiteral("records-discount-tenth"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(scalar("SELECT DiscLevel" + at).toDouble(), 0.1);
    const double amount = Clientbook::clsEditSale::RoundAmount(0.9 * goods);
    EXPECT_NEAR(scalar("SELECT Amount" + at).toDouble(), amount, 0.00005);
    EXPECT_NEAR(scalar("SELECT Disc_Amount" + at).toDouble(), Clientbook::clsEditSale::RoundAmount(goods - amount), 0.00005);
    const double tax = Clientbook::clsEditSale::RoundAmount(goodsTax * amount / goods);
    EXPECT_NEAR(scalar("SELECT Tax_Amount" + at).toDouble(), tax, 0.00005);
    EXPECT_NEAR(scalar("SELECT Ttl_Amount" + at).toDouble(), Clientbook::clsEditSale::RoundAmount(tax + amount), 0.00005);
    EXPECT_EQ(boxOf(details, QStringLiteral("DiscLevel"))->text(), QStringLiteral("10%"));
}

// Sales, a sale of a customer with two pieces of equipment opened: the equipment is chosen among that
// customer's own, shown by name; the choice fills the equipment name and is saved with the sale.
TEST_F(SalesAndCommsJourney, TheEquipmentIsChosenAmongTheCustomersByName)
{
    startOnDemo();
    const QString sale = QStringLiteral("644");
    ASSERT_EQ(scalar("SELECT Customer FROM Sale WHERE Sale=" + sale).toLong(), 7);
    SSDBGridWidget* sales = listOf(QStringLiteral("Sales"));
    ASSERT_TRUE(sales) << windowTitles().join(" | ").toStdString();
    const int keyColumn = columnHeaded(sales, QStringLiteral("Sale"));
    frmDetails2* details = openDetails(sales, rowShowing(sales, keyColumn, sale), keyColumn);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();

    auto* equipment = details->findChild<SSDBComboWidget*>(QStringLiteral("Equipment"));
    ASSERT_TRUE(equipment);
    QTest::mouseClick(equipment, Qt::LeftButton);
    equipment->showPopup();
    settle(200);
    QAbstractItemView* list = equipment->view();
    ASSERT_TRUE(list);
    list->window()->grab().save(QStringLiteral("/tmp/journey-sale-equipment-list.png"));
    // Every row offered is one of the customer's, by number and name.
    QStringList offered;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            cells << list->model()->index(r, c).data().toString();
        offered << cells.join(QLatin1Char('/'));
    }
    EXPECT_EQ(offered, QStringList({QStringLiteral("2/Garden Shredder"), QStringLiteral("3/Ride-on Mower")}))
        << offered.join(" | ").toStdString();
    const int mower = offered.indexOf(QStringLiteral("3/Ride-on Mower"));
    ASSERT_GE(mower, 0);
    const QModelIndex at = list->model()->index(mower, 0);
    list->scrollTo(at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
    settle(200);
    EXPECT_EQ(shownText(details, QStringLiteral("Equip_Name")), QStringLiteral("Ride-on Mower")) << "the name follows the choice";
    picture(QStringLiteral("sale-equipment-chosen"));
    click(buttonOf(details, QStringLiteral("cmdSave")));
    settle(200);
    EXPECT_EQ(scalar("SELECT Equipment FROM Sale WHERE Sale=" + sale).toLong(), 3) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(scalar("SELECT Equip_Name FROM Sale WHERE Sale=" + sale).toString(), QStringLiteral("Ride-on Mower"));
    EXPECT_EQ(scalar("SELECT Customer FROM Sale WHERE Sale=" + sale).toLong(), 7);
}

// Customers, right click on a customer > "New Sale": the new sale's window shows its items, as the same
// sale opened from the list of sales does; a product line typed into them is saved with the sale, and
// the sale's totals follow it.
TEST_F(SalesAndCommsJourney, ANewSaleFromTheCustomerListTakesItsLines)
{
    startOnDemo();
    SSDBGridWidget* customers = listOf(QStringLiteral("Customers"));
    ASSERT_TRUE(customers) << windowTitles().join(" | ").toStdString();
    const int keyColumn = columnHeaded(customers, QStringLiteral("Customer"));
    ASSERT_GE(keyColumn, 0) << headings(customers).join(" | ").toStdString();
    const long customer = customers->model()->index(0, keyColumn).data().toString().toLong();
    ASSERT_GT(customer, 0);
    const long lastSale = scalar("SELECT MAX(Sale) FROM Sale").toLong();
    const long lastItem = scalar("SELECT MAX(SaleItem) FROM SaleItem").toLong();
    clickCell(customers, 0, keyColumn);
    selectRow(customers, 0);
    rightClickCell(customers, 0, keyColumn, QStringLiteral("New Sale"));
    settle(300);

    const rt::Variant sale = scalar(QStringLiteral("SELECT MAX(Sale) FROM Sale WHERE Sale > %1").arg(lastSale));
    ASSERT_FALSE(sale.isNull()) << host.messageBox->prompts.join(" | ").toStdString();
    const QString at = QStringLiteral(" FROM Sale WHERE Sale=%1").arg(sale.toLong());
    EXPECT_EQ(scalar("SELECT Customer" + at).toLong(), customer);
    const auto details = windows<frmDetails2>();
    ASSERT_EQ(details.size(), 1) << windowTitles().join(" | ").toStdString();
    auto* sub = qobject_cast<QMdiSubWindow*>(details.first()->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Sale: ") + sale.toString());
    sub->showMaximized();
    settle();
    QTableView* lines = nullptr;
    for (QTableView* t : details.first()->findChildren<QTableView*>())
        if (t->isVisible() && columnHeaded(t, QStringLiteral("Product")) >= 0)
            lines = t;
    ASSERT_TRUE(lines) << "the new sale's window shows its items";
    picture(QStringLiteral("menus-new-sale"));

    // A line: the start of a product's name, Tab, a quantity, Return; then the sale's Save.
    const int product = columnHeaded(lines, QStringLiteral("Product"));
    const int qty = columnHeaded(lines, QStringLiteral("Quantity"));
    ASSERT_GE(qty, 0) << headings(lines).join(" | ").toStdString();
    const int newRow = lines->model()->rowCount() - 1;
    clickCell(lines, newRow, product);
    typeText(QStringLiteral("Mossway W"));
    settle(100);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    clickCell(lines, newRow, qty);
    typeText(QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    QPushButton* save = buttonOf(details.first(), QStringLiteral("cmdSave"));
    ASSERT_TRUE(save);
    click(save);
    settle(300);
    picture(QStringLiteral("menus-new-sale-line"));

    const rt::Variant item = scalar(QStringLiteral("SELECT MAX(SaleItem) FROM SaleItem WHERE SaleItem > %1").arg(lastItem));
    ASSERT_FALSE(item.isNull()) << host.messageBox->prompts.join(" | ").toStdString();
    const QString line = QStringLiteral(" FROM SaleItem WHERE SaleItem=%1").arg(item.toLong());
    EXPECT_EQ(scalar("SELECT Sale" + line).toLong(), sale.toLong());
    EXPECT_EQ(scalar("SELECT Product" + line).toLong(), 5);
    EXPECT_EQ(scalar("SELECT Qty" + line).toLong(), 2);
    const double unitPrice = scalar("SELECT Unit_Price" + line).toDouble();
    EXPECT_GT(unitPrice, 0);
    EXPECT_NEAR(scalar("SELECT Itm_Amount" + line).toDouble(), 2 * unitPrice, 0.00005);
    // The sale's totals are those of its one line.
    EXPECT_NEAR(scalar("SELECT Itm_Amount" + at).toDouble(), 2 * unitPrice, 0.00005);
    EXPECT_NEAR(scalar("SELECT Itm_Tax_Amount" + at).toDouble(), scalar("SELECT Itm_Tax_Amount" + line).toDouble(), 0.00005);
    EXPECT_NEAR(scalar("SELECT Ttl_Amount" + at).toDouble(),
                scalar("SELECT Amount" + at).toDouble() + scalar("SELECT Nz(Tax_Amount, 0)" + at).toDouble(), 0.00005);
    EXPECT_GT(scalar("SELECT Ttl_Amount" + at).toDouble(), 0);
    // The window shows the totals saved.
    for (const char* total : {"Itm_Amount", "Tax_Amount", "Ttl_Amount"})
        EXPECT_EQ(shownText(details.first(), QLatin1String(total)),
                  QString::number(scalar(QStringLiteral("SELECT %1").arg(QLatin1String(total)) + at).toDouble(), 'f', 2))
            << total;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sale WHERE Sale > ?", {rt::Variant(qint32(lastSale))}).toLong(), 1);
}

// Sales, right click on a sale > "Add products from the catalogue": the catalogue of the sale; a
// product highlighted and "Add to sale" adds it to the sale at once and closes the catalogue.
TEST_F(SalesAndCommsJourney, AddToSaleAddsTheProductAndClosesTheCatalogue) { addFromTheCatalogue(false); }

// A database whose menu row still asks for the sale and the products asks; its Run adds the product and
// closes the catalogue too, not only the question.
TEST_F(SalesAndCommsJourney, AddToSaleOfAnOlderDatabaseClosesTheCatalogueAfterItsQuestion) { addFromTheCatalogue(true); }

}  // namespace
