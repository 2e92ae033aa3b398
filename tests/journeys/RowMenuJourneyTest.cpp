// Journeys of the customer list's row menu: whichever way the user points at rows (a right click on an
// unmarked row, a right click inside a marking, the arrow keys with or without Shift and Ctrl, then
// the menu key or Shift+F10), the menu's commands act on exactly the rows the user sees marked, and the
// menu stands at one of them. Customer Details opens those customers; Delete Selected deletes those
// customers and no other, as the database file says afterwards.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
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
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        const QString in = QStringLiteral(" IN (%1)").arg(keys.join(QLatin1Char(',')));
        for (const char* table : {"Contact", "Communication", "Equipment"})
            db->Execute(QStringLiteral("DELETE FROM %1 WHERE Customer").arg(QLatin1String(table)) + in);
        db->Execute(QStringLiteral("DELETE FROM SaleItem WHERE Sale IN (SELECT Sale FROM Sale WHERE Customer") + in + ')');
        db->Execute(QStringLiteral("DELETE FROM Sale WHERE Customer") + in);
        db->Execute(QStringLiteral("DELETE FROM ListToContact WHERE Contact") + in);
        db->Close();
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
    QList<int> marked() const
    {
        QList<int> rows;
        if (grid)
            for (const rt::Variant& bookmark : grid->control().SelBookmarks().items())
                rows << int(bookmark.toLong()) - 1;
        std::sort(rows.begin(), rows.end());
        return rows;
    }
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
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    }

    static constexpr int kFreed = 20;
    QString path;
    frmResults* list = nullptr;
    SSDBGridWidget* grid = nullptr;
    QStringList keys;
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
