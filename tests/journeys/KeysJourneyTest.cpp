// Journeys on the keyboard alone: Alt and a letter opens one menu of the menu bar, and the same one
// every time; in a parameter window Alt+R runs (its own "&Run" before the menu bar's Reports), Return
// in a field runs and Escape cancels; Shift+F10 and the menu key open a list row's menu at the row,
// and its Details entry opens that row's details.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"

#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {

using journeys::StepsFixture;

class KeysJourney : public StepsFixture {
protected:
    // The menus of the menu bar that Alt and each of its letters open, twice each: one menu per key.
    void expectOneMenuPerKey(const char* where)
    {
        SCOPED_TRACE(where);
        for (QAction* menu : screen->menuBar()->actions()) {
            if (!menu->isVisible())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(menu->text());
            ASSERT_FALSE(key.isEmpty()) << menu->text().toStdString();
            for (int press = 1; press <= 2; ++press) {
                pressKey(key[0].key(), Qt::AltModifier);
                QWidget* shown = QApplication::activePopupWidget();
                auto* shownMenu = qobject_cast<QMenu*>(shown);
                EXPECT_EQ(shown, menu->menu()) << "Alt+" << key.toString().toStdString() << " press " << press << ": "
                                               << (shownMenu ? shownMenu->title().toStdString() : std::string("no menu"))
                                               << " instead of " << menu->text().toStdString();
                closeMenus();
            }
        }
    }
};

TEST_F(KeysJourney, AltAndALetterOpensOneMenuOfTheMenuBar)
{
    startOnDemo();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    expectOneMenuPerKey("on the home screen");
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    clickCell(lists.first()->Grid(), 0, 1);
    expectOneMenuPerKey("on a list");
}

TEST_F(KeysJourney, AParameterWindowRunsOnAltROrReturnAndCancelsOnEscape)
{
    startOnDemo();
    const QString phone =
        scalar("SELECT Phone FROM Customer WHERE Phone IS NOT NULL AND Phone <> '' ORDER BY Customer").toString();
    ASSERT_FALSE(phone.isEmpty());
    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool runs;
    } cases[] = {
        {"Alt+R", Qt::Key_R, Qt::AltModifier, true},
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        choose(QStringLiteral("Find by &Phone..."));
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        Edit_FixedClause* filter = filterIn(ask);
        ASSERT_TRUE(filter && filter->Txt(1));
        journeys::typeInto(filter->Txt(1), phone);
        ASSERT_TRUE(filter->Txt(1)->hasFocus());
        if (c.key == Qt::Key_R)
            ask->grab().save(QStringLiteral("/tmp/journey-keys-parameters.png"));
        pressKey(c.key, c.modifiers);
        settle(300);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        closeMenus();
        const auto results = windows<frmResults>();
        if (c.runs) {
            ASSERT_EQ(results.size(), 1) << windowTitles().join(" | ").toStdString() << " / "
                                         << host.messageBox->prompts.join(" | ").toStdString();
            const QStringList phones = testsupport::ListColumn(results.first(), QStringLiteral("Phone"));
            EXPECT_TRUE(phones.contains(phone)) << phones.join(" | ").toStdString();
        } else {
            EXPECT_TRUE(results.isEmpty()) << windowTitles().join(" | ").toStdString();
            EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();
        }
        closeWindows();
    }
}

TEST_F(KeysJourney, ShiftF10AndTheMenuKeyOpenTheRowsMenuAtTheRow)
{
    startOnDemo();
    // The program's own pop-up menu, as users have it.
    KGUI_ViewWidgets::Install();
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    const int row = 2;
    const QStringList keys = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), row + 1);
    ASSERT_EQ(keys.size(), row + 1);
    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}, {"menu key", Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        clickCell(grid, row, 1);
        ASSERT_EQ(grid->currentIndex().row(), row);
        settle(100);
        const QRect rows(grid->viewport()->mapToGlobal(QPoint(0, 0)), grid->viewport()->size());
        QPoint rowBottom;
        // The menu as it shows: where it is, what it offers; then its Details entry, chosen by keys.
        QPoint shownAt;
        QStringList offered;
        bool pictured = false;
        QTimer::singleShot(300, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shownAt = menu->geometry().topLeft();
            // The current cell as the list shows it under the menu.
            rowBottom = grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).bottomLeft());
            QAction* details = nullptr;
            for (QAction* a : menu->actions()) {
                offered << a->text();
                if (plain(a->text()) == QLatin1String("Customer Details"))
                    details = a;
            }
            if (!pictured && QGuiApplication::primaryScreen()) {
                QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/journey-keys-row-menu.png"));
                pictured = true;
            }
            if (details) {
                menu->setActiveAction(details);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        pressKey(c.key, c.modifiers);
        settle(300);
        ASSERT_FALSE(offered.isEmpty()) << "no menu";
        // Below the row, within a row's height.
        const int rowHeight = grid->rowHeight(row);
        EXPECT_TRUE(shownAt.y() >= rowBottom.y() - 3 && shownAt.y() <= rowBottom.y() + rowHeight + 3)
            << "the menu opens below the row: " << shownAt.y() << " for " << rowBottom.y() << ", row " << grid->currentIndex().row();
        EXPECT_TRUE(shownAt.x() >= rows.left() && shownAt.x() <= rows.right()) << "the menu opens over the list";
        const auto details = windows<frmDetails2>();
        ASSERT_EQ(details.size(), 1) << offered.join(" | ").toStdString() << " / " << windowTitles().join(" | ").toStdString();
        QStringList shown;
        for (QLineEdit* box : details.first()->findChildren<QLineEdit*>())
            shown << box->text();
        // The details of the row's customer: its key is the first field.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), keys.at(row)) << shown.join(" | ").toStdString();
        if (auto h = KGUI_Interface::instance().HandleFor(details.first()))
            rt::tryRun([&] { h->Unload(); });
        settle(100);
    }
}

}  // namespace
