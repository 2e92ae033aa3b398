// A record other records point at is never deleted, whichever way the user deletes it: the Delete key
// in a list of the set-up (products, staff, a list of values), Del in Customer Details, Delete Selected
// on the customers list. The user is told of the related records and nothing is deleted; a record
// nobody points at is deleted as before.
#include "journeys/JourneyFixture.h"

#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"

#include <QPushButton>

namespace journeys {
namespace {

// How the user deletes the row.
enum class Road { DeleteKey, DetailsDel, DeleteSelected };

struct Case {
    const char* what;
    const char* list;  // the menu row of the list, or "Set-up>" and the sub-menu button's caption
    const char* column;  // the heading of the column the row is found by
    QString shown;  // the row's text in that column
    Road road;
    QString rows;  // the table and condition of the record in the file
    const char* refusal;  // the start of the message; empty: deleted
};

class RecordsInUseJourney : public JourneyFixture {
protected:
    SSDBGridWidget* openList(const QString& list)
    {
        closeWindows();
        if (!list.startsWith(QLatin1String("Set-up>")))
            return listOf(list);
        clickSubMenu(QStringLiteral("Set-up"), QStringLiteral("MF"), list.mid(7));
        const auto lists = windows<frmResults>();
        return lists.size() == 1 ? lists.first()->Grid() : nullptr;
    }
};

TEST_F(RecordsInUseJourney, ARecordInUseIsRefusedOnEveryRoadAndOneNotInUseGoes)
{
    startOnDemo({QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1) VALUES (990, 'Zz Never Sold', 1)"),
                 QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (99990, 'Zz Nobody Points At')")});
    const QString product = scalar("SELECT Product_Name FROM Product WHERE Product = 3").toString();
    const QString staff = scalar("SELECT Staff_Name FROM Staff WHERE Staff IN (SELECT Staff FROM Communication) ORDER BY Staff").toString();
    const QString staffCode = scalar("SELECT Staff FROM Staff WHERE Staff_Name = ?", {rt::Variant(staff)}).toString();
    const QString salutation = scalar("SELECT MIN(CNSalutation) FROM Q_ListOf_CNSalutation WHERE CNSalutation IN (SELECT CNSalutation FROM Customer)").toString();
    const long buyer = scalar("SELECT MIN(Customer) FROM Sale").toLong();
    const QString buyerName = scalar("SELECT Customer_Name FROM Customer WHERE Customer = ?", {rt::Variant(qint32(buyer))}).toString();
    ASSERT_GT(scalar("SELECT COUNT(*) FROM SaleItem WHERE Product = 3").toLong(), 0);
    ASSERT_FALSE(salutation.isEmpty());

    const Case cases[] = {
        {"a product with sale items", "Products", "Product Name", product, Road::DeleteKey, "Product WHERE Product = 3",
         "Product not deleted, please check related records"},
        {"a staff code on communications", "Staff", "Staff Name", staff, Road::DeleteKey,
         QStringLiteral("Staff WHERE Staff = '%1'").arg(staffCode), "Staff not deleted, please check related records"},
        {"a salutation customers have", "Set-up>Maintain Salutation", "Salutation", salutation, Road::DeleteKey,
         QStringLiteral("Q_ListOf_CNSalutation WHERE CNSalutation = '%1'").arg(salutation), "Salutation not deleted, please check related records"},
        {"a customer with sales, by Del", "Customers", "Name", buyerName, Road::DetailsDel,
         QStringLiteral("Customer WHERE Customer = %1").arg(buyer), "Customer not deleted, please check related records"},
        {"a customer with sales, by Delete Selected", "Customers", "Name", buyerName, Road::DeleteSelected,
         QStringLiteral("Customer WHERE Customer = %1").arg(buyer), "The records cannot be deleted: table "},
        {"a product nobody bought", "Products", "Product Name", QStringLiteral("Zz Never Sold"), Road::DeleteKey,
         "Product WHERE Product = 990", ""},
        {"a customer nobody points at", "Customers", "Name", QStringLiteral("Zz Nobody Points At"), Road::DetailsDel,
         "Customer WHERE Customer = 99990", ""},
    };
    // The rows that point at the records, and the customers: none of them go with a refusal.
    const auto related = [] {
        QStringList counts;
        for (const char* table : {"SaleItem", "Sale", "Communication", "Contact", "Customer", "ListToContact"})
            counts << scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toString();
        return counts.join(QLatin1Char(' '));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SSDBGridWidget* grid = openList(QLatin1String(c.list));
        ASSERT_TRUE(grid) << windowTitles().join(" | ").toStdString();
        const int column = columnHeaded(grid, QLatin1String(c.column));
        ASSERT_GE(column, 0) << headings(grid).join(" | ").toStdString();
        const int row = rowShowing(grid, column, c.shown);
        ASSERT_GE(row, 0) << c.shown.toStdString();
        const long before = scalar(QStringLiteral("SELECT COUNT(*) FROM ") + c.rows).toLong();
        ASSERT_EQ(before, 1);
        const QString heldBefore = related();
        host.messageBox->prompts.clear();
        host.messageBox->answers.clear();
        if (c.road == Road::DeleteKey) {
            clickCell(grid, row, column);
            selectRow(grid, row);
            host.messageBox->answers.enqueue(rt::vbYes);
            QTest::keyClick(grid, Qt::Key_Delete);
        } else if (c.road == Road::DeleteSelected) {
            clickCell(grid, row, column);
            host.messageBox->answers.enqueue(rt::vbOK);
            rightClickCell(grid, row, column, QStringLiteral("Delete Selected"));
        } else {
            frmDetails2* details = openDetails(grid, row, column);
            ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
            host.messageBox->answers.enqueue(rt::vbOK);
            click(details->findChild<QPushButton*>(QStringLiteral("cmdDelete")));
        }
        settle(300);
        const QString told = host.messageBox->prompts.join(QStringLiteral(" | "));
        if (*c.refusal) {
            EXPECT_TRUE(told.contains(QLatin1String(c.refusal))) << told.toStdString();
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + c.rows).toLong(), 1);
            EXPECT_EQ(related(), heldBefore);
        } else {
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + c.rows).toLong(), 0) << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("related records"))) << told.toStdString();
        }
        if (c.road == Road::DeleteKey && *c.refusal && QLatin1String(c.list) == QLatin1String("Products"))
            picture(QStringLiteral("in-use-product"));
    }
}

}  // namespace
}  // namespace journeys
