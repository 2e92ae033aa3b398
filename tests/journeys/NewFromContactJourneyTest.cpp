// Journeys of the contacts list's row menu that make a new record: a right click on a contact row, then
// "New Contact" or "New Sale", writes the new row for that contact's customer at once (no parameter
// window asks for the customer) and opens it, as the database file and the windows show afterwards.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLabel>
#include <QMdiSubWindow>

namespace {

using journeys::StepsFixture;

class NewFromContactJourney : public StepsFixture {
protected:
    void TearDown() override
    {
        KGUI_PopupMenu::setPopper({});
        StepsFixture::TearDown();
    }
    // A value read from the database file by a connection of its own; -1 when there is no row.
    long inFile(const QString& sql) const
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const long n = rs->Eof() || rs->value(0).isNull() ? -1 : rs->value(0).toLong();
        rs->Close();
        db->Close();
        return n;
    }
    // Home > Customers > List of contacts; the list, maximised.
    frmResults* openContacts()
    {
        clickHome(QStringLiteral("Customers"), QStringLiteral("SwbContList"));
        const auto lists = windows<frmResults>();
        frmResults* list = lists.size() == 1 ? lists.first() : nullptr;
        if (list)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
                sub->showMaximized();
        settle(100);
        return list;
    }
    // A right press and release on a row's first shown cell, the menu answered with the caption.
    void rightClickRow(SSDBGridWidget* grid, int row, const QString& caption)
    {
        QStringList shown;
        KGUI_PopupMenu::setPopper([&](const QStringList& captions) {
            shown = captions;
            for (int i = 0; i < captions.size(); ++i)
                if (plain(captions[i]) == plain(caption))
                    return i;
            return -1;
        });
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        settle(300);
        EXPECT_TRUE(shown.contains(caption)) << shown.join(" | ").toStdString();
    }

    QString path;
};

// A menu entry of the contact row and the table its new row goes to (its key is named like it).
struct NewRecordCase {
    const char* caption;
    const char* table;
};

TEST_F(NewFromContactJourney, ANewRecordFromAContactRowIsMadeForThatContactsCustomerAndOpens)
{
    static const NewRecordCase cases[] = {{"Ne&w Contact", "Contact"}, {"&New Sale", "Sale"}};
    path = startOnDemo();
    for (const NewRecordCase& c : cases) {
        SCOPED_TRACE(c.caption);
        frmResults* list = openContacts();
        ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
        // The contact pointed at: the list's second row, after a left click on the first (the right
        // click moves the marking to the row under the pointer).
        const QStringList contacts = testsupport::ListColumn(list, QStringLiteral("Contact"), 2);
        ASSERT_EQ(contacts.size(), 2);
        const long customer = inFile(QStringLiteral("SELECT Customer FROM Contact WHERE Contact = %1").arg(contacts[1]));
        ASSERT_GT(customer, 0);
        ASSERT_NE(customer, inFile(QStringLiteral("SELECT Customer FROM Contact WHERE Contact = %1").arg(contacts[0])))
            << "the first two contacts belong to different customers";
        const QString table = QLatin1String(c.table);
        const long last = inFile(QStringLiteral("SELECT MAX(%1) FROM %1").arg(table));
        clickCell(list->Grid(), 0, 1);
        settle(100);

        rightClickRow(list->Grid(), 1, QLatin1String(c.caption));

        EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << "a parameter window asked for the customer";
        EXPECT_EQ(inFile(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 > %2").arg(table).arg(last)), 1) << "one new row";
        const long made = inFile(QStringLiteral("SELECT MAX(%1) FROM %1").arg(table));
        ASSERT_EQ(made, last + 1) << windowTitles().join(" | ").toStdString();
        EXPECT_EQ(inFile(QStringLiteral("SELECT Customer FROM %1 WHERE %1 = %2").arg(table).arg(made)), customer);
        // The new record opens at once in its details window, on that record and customer.
        const auto details = windows<frmDetails2>();
        ASSERT_EQ(details.size(), 1) << windowTitles().join(" | ").toStdString();
        const auto rs = details.first()->ctlObject()->DataRs;
        ASSERT_TRUE(rs && rs->Fields() && rs->Fields()->item(table) && rs->Fields()->item(QStringLiteral("Customer")));
        EXPECT_EQ(rs->Fields()->item(table)->Value().toLong(), made);
        EXPECT_EQ(rs->Fields()->item(QStringLiteral("Customer"))->Value().toLong(), customer);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(details.first()->parentWidget()))
            sub->showMaximized();
        settle(100);
        // Its title and captions show its key as a known one: a record not named yet is no unknown code.
        QStringList captions{details.first()->windowTitle()};
        captions << windowTitles();
        for (const QLabel* label : details.first()->findChildren<QLabel*>())
            if (label->isVisible())
                captions << label->text();
        EXPECT_FALSE(captions.join(QLatin1Char('|')).contains(QStringLiteral("**"))) << captions.join(" | ").toStdString();
        screen->grab().save(QStringLiteral("/tmp/journey-new-%1-from-contact.png").arg(table));
        closeWindows();
    }
}

}  // namespace
