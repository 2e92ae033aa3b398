// Journeys on the keyboard alone: Alt and a letter opens one menu of the menu bar, and the same one
// every time; in a parameter window Alt+R runs (its own "&Run" before the menu bar's Reports), Return
// in a field runs and Escape cancels; Shift+F10 and the menu key open a list row's menu at the row,
// and its Details entry opens that row's details; every kind of child window closes by Ctrl+F4 and
// by the key of its own Close button.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"

#include "contacts/app/frmCalendar.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResultsGen.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/runtime/AccessKeys.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <functional>

#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {

using journeys::StepsFixture;

// The helper takes its expected menus from the menu bar itself, so a new or renamed menu is
// checked without a change here, as long as it has a key.
class KeysJourney : public StepsFixture {
protected:
    // The menus of the menu bar that Alt and each of its letters open, twice each: one menu per key.
    void expectOneMenuPerKey(const char* where)
    {
        // Names the place in failures from inside the helper, which one test calls twice.
        SCOPED_TRACE(where);
        for (QAction* menu : screen->menuBar()->actions()) {
            if (!menu->isVisible())
                continue;
            // The mnemonic is the letter after the ampersand, so "&Reports" gives Alt+R. A text
            // without one gives an empty sequence; the assert stops there, before key[0] is read.
            // It leaves only this helper, and the calling test goes on.
            const QKeySequence key = QKeySequence::mnemonic(menu->text());
            ASSERT_FALSE(key.isEmpty()) << menu->text().toStdString();
            // Two presses, because menus that share a letter can take turns: the first press might
            // show the right one and the second the other.
            for (int press = 1; press <= 2; ++press) {
                pressKey(key[0].key(), Qt::AltModifier);
                QWidget* shown = QApplication::activePopupWidget();
                auto* shownMenu = qobject_cast<QMenu*>(shown);
                // The pointers are compared, not the titles, so a different menu with the same
                // title fails too. With no pop-up at all, shown is null and the message says "no
                // menu".
                EXPECT_EQ(shown, menu->menu()) << "Alt+" << key.toString().toStdString() << " press " << press << ": "
                                               << (shownMenu ? shownMenu->title().toStdString() : std::string("no menu"))
                                               << " instead of " << menu->text().toStdString();
                // An open pop-up would take the next Alt and letter for itself instead of leaving
                // it to the menu bar.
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
    // The menu bar's actions are read again here, so whatever it holds with a list open is what
    // gets checked.
    expectOneMenuPerKey("on a list");
}

TEST_F(KeysJourney, AParameterWindowRunsOnAltROrReturnAndCancelsOnEscape)
{
    startOnDemo();
    // The number comes from the data, so the search has at least one match. NULL and blank phones
    // are left out because the value is typed into the field, and the ordering picks the same
    // customer on each run with the same data.
    const QString phone =
        scalar("SELECT Phone FROM Customer WHERE Phone IS NOT NULL AND Phone <> '' ORDER BY Customer").toString();
    ASSERT_FALSE(phone.isEmpty());
    // Qt reports the keypad's Enter as a key of its own, Key_Enter with the keypad modifier, so
    // handling Return alone would not cover it. In this table only Escape must leave no list
    // behind.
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
        // Opened anew for each key, since each of them is expected to close the window.
        choose(QStringLiteral("Find by &Phone..."));
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        Edit_FixedClause* filter = filterIn(ask);
        ASSERT_TRUE(filter && filter->Txt(1));
        journeys::typeInto(filter->Txt(1), phone);
        // Return and Escape are sent to the widget with the focus, so the round means something
        // only if that is the field just filled.
        ASSERT_TRUE(filter->Txt(1)->hasFocus());
        // One picture, in the Alt+R round and before the key closes the window. It is for looking
        // at: no check reads it, and a failed save does not fail the test.
        if (c.key == Qt::Key_R)
            ask->grab().save(QStringLiteral("/tmp/journey-keys-parameters.png"));
        pressKey(c.key, c.modifiers);
        settle(300);
        // Has to be read before closeMenus, which would remove the evidence that the menu bar took
        // the key.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        closeMenus();
        const auto results = windows<frmResults>();
        if (c.runs) {
            ASSERT_EQ(results.size(), 1) << windowTitles().join(" | ").toStdString() << " / "
                                         << host.messageBox->prompts.join(" | ").toStdString();
            // The phone need only be among the rows: several customers may share it, and their
            // order does not matter here.
            const QStringList phones = testsupport::ListColumn(results.first(), QStringLiteral("Phone"));
            EXPECT_TRUE(phones.contains(phone)) << phones.join(" | ").toStdString();
        } else {
            EXPECT_TRUE(results.isEmpty()) << windowTitles().join(" | ").toStdString();
            // An empty result alone would also pass if Escape did nothing, so the parameter window
            // must be gone as well.
            EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();
        }
        // The next round expects exactly one list, which holds only if this round's list is
        // closed.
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
    // Index 2 is the third row: a menu or details window that went to the first row instead would
    // be caught.
    const int row = 2;
    // Three values are asked for, indexes 0 to 2, and the assert on the size makes keys.at(row)
    // valid further down.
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
        // A key press carries no mouse position, so the current cell is what tells which row is
        // meant.
        ASSERT_EQ(grid->currentIndex().row(), row);
        settle(100);
        const QRect rows(grid->viewport()->mapToGlobal(QPoint(0, 0)), grid->viewport()->size());
        QPoint rowBottom;
        // The menu as it shows: where it is, what it offers; then its Details entry, chosen by keys.
        QPoint shownAt;
        QStringList offered;
        bool pictured = false;
        // Set before the key press, because a menu that runs its own event loop would hold
        // pressKey until it closes. The callback writes to this round's locals by reference, so it
        // has to fire before the round ends.
        QTimer::singleShot(300, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Nothing is recorded then, and the empty list of entries fails the round after the
            // key press.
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
            // Return on the active entry chooses it as a keyboard user would. Without that entry
            // the menu is closed so that it cannot block the rest, and the texts collected appear
            // in the message when no details window is found.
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
        // With a row bottom at 200 and a row height of 20, a menu top from 197 to 223 passes; the
        // 3 pixels allow for frames and rounding.
        EXPECT_TRUE(shownAt.y() >= rowBottom.y() - 3 && shownAt.y() <= rowBottom.y() + rowHeight + 3)
            << "the menu opens below the row: " << shownAt.y() << " for " << rowBottom.y() << ", row " << grid->currentIndex().row();
        EXPECT_TRUE(shownAt.x() >= rows.left() && shownAt.x() <= rows.right()) << "the menu opens over the list";
        const auto details = windows<frmDetails2>();
        ASSERT_EQ(details.size(), 1) << offered.join(" | ").toStdString() << " / " << windowTitles().join(" | ").toStdString();
        QStringList shown;
        // The fields come in the order of the form's child objects, not by their place on the
        // screen, so the check on the first one depends on that order.
        for (QLineEdit* box : details.first()->findChildren<QLineEdit*>())
            shown << box->text();
        // The details of the row's customer: its key is the first field.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), keys.at(row)) << shown.join(" | ").toStdString();
        // The second key also expects exactly one details window, so this one must be gone first.
        if (auto h = KGUI_Interface::instance().HandleFor(details.first()))
            rt::tryRun([&] { h->Unload(); });
        settle(100);
    }
}

// Every kind of child window, opened afresh for each way: Ctrl+F4 closes it, as does Alt and the key
// of its Close button, whichever of its widgets has the focus; the calendar also closes on Escape,
// unless Escape closes the pop-up of its month calendar first.
TEST_F(KeysJourney, EveryKindOfChildWindowClosesByCtrlF4AndByItsOwnCloseKey)
{
    startOnDemo();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // Returns null when no list opened. The openers below pass that on, and the assert on the form
    // then stops the test with the window titles.
    const auto customers = [this]() -> frmResults* {
        choose(QStringLiteral("Customers"));
        frmResults* list = windows<frmResults>().value(0);
        if (list)
            clickCell(list->Grid(), 0, 1);
        return list;
    };
    // Finds a window without naming its class, which the pivot needs. It relies on the earlier
    // rounds having closed their windows, or an old one could be returned.
    const auto active = [this]() -> QWidget* {
        QMdiSubWindow* sub = screen->mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    };
    // Functions instead of windows, because each way of closing uses one up: the list is opened
    // twice, the calendar four times.
    const struct {
        const char* kind;
        std::function<QWidget*()> open;
    } kinds[] = {
        {"list", [&]() -> QWidget* { return customers(); }},
        {"details", [&]() -> QWidget* {
             frmResults* list = customers();
             return list ? openDetails(list->Grid(), 0, 1) : nullptr;
         }},
        {"overview", [&]() -> QWidget* {
             frmResults* list = customers();
             if (!list)
                 return nullptr;
             // The row clicked is marked: its overview opens at once.
             rightClickCell(list->Grid(), 0, 1, QStringLiteral("Customer Overview"));
             settle(300);
             return windows<frmResultsGen>().value(0);
         }},
        {"calendar", [&]() -> QWidget* {
             clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
             return windows<Clientbook::frmCalendar>().value(0);
         }},
        {"enquiry editor", [&]() -> QWidget* {
             if (!customers())
                 return nullptr;
             Commands::create()->ExecCommand(QStringLiteral("cmdEditQuery"), QString());
             settle(200);
             return windows<frmEditQuery>().value(0);
         }},
        {"pivot", [&]() -> QWidget* {
             choose(QStringLiteral("Sales by C&ustomer and Date"));
             settle(200);
             return active();
         }},
    };
    enum class Way { CtrlF4, CloseKey, Escape, EscapeAfterPopup };
    const auto wayName = [](Way w) {
        switch (w) {
        case Way::CtrlF4:
            return "Ctrl+F4";
        case Way::CloseKey:
            return "the Close button's key";
        case Way::Escape:
            return "Escape";
        case Way::EscapeAfterPopup:
            return "Escape twice, the month calendar's pop-up first";
        }
        return "";
    };
    for (const auto& k : kinds) {
        QList<Way> ways{Way::CtrlF4, Way::CloseKey};
        // Only the calendar may get these: the branch for Escape after the pop-up uses the
        // calendar pointer unchecked, and it is null for the other kinds. With six kinds this
        // makes 5 x 2 + 4 = 14 rounds.
        if (QLatin1String(k.kind) == QLatin1String("calendar"))
            ways << Way::Escape << Way::EscapeAfterPopup;
        for (const Way way : ways) {
            SCOPED_TRACE(std::string(k.kind) + ", " + wayName(way));
            QWidget* form = k.open();
            ASSERT_TRUE(form) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
            // Closing may delete the sub-window. The QPointer then turns null, so the later checks
            // can tell "deleted" from "still there" without touching freed memory.
            QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
            ASSERT_TRUE(sub);
            // Details, overview and editor open with a list already there, so the new window must
            // be the active one or the key would close the list.
            ASSERT_EQ(screen->mdiArea()->activeSubWindow(), sub.data()) << windowTitles().join(" | ").toStdString();
            waitForFocus();
            // A window may open without taking the focus; it is then moved along the focus chain,
            // and the assert below confirms that it landed inside.
            if (!sub->isAncestorOf(QApplication::focusWidget()))
                if (QWidget* next = form->nextInFocusChain())
                    next->setFocus(Qt::TabFocusReason);
            auto* calendar = qobject_cast<Clientbook::frmCalendar*>(form);
            if (calendar) {
                // The month calendar has the focus, where keys with a character open its date pop-up.
                calendar->Calendar->setFocus(Qt::TabFocusReason);
                settle();
            }
            ASSERT_TRUE(sub->isAncestorOf(QApplication::focusWidget()));
            switch (way) {
            case Way::CtrlF4:
                pressKey(Qt::Key_F4, Qt::ControlModifier);
                break;
            case Way::CloseKey: {
                QAbstractButton* close = form->findChild<QAbstractButton*>(QStringLiteral("cmdClose"));
                ASSERT_TRUE(close && close->isVisible());
                // The key is read from the caption, so the test follows a changed letter. Qt's
                // codes for Latin letters equal those of the capitals: 'c' becomes 'C', 0x43,
                // which is Qt::Key_C.
                const QChar key = rt::AccessKeys::Of(close->text());
                ASSERT_FALSE(key.isNull()) << "the Close button \"" << close->text().toStdString() << "\" has no key";
                pressKey(Qt::Key(key.toUpper().unicode()), Qt::AltModifier);
                break;
            }
            case Way::Escape:
                pressKey(Qt::Key_Escape);
                break;
            case Way::EscapeAfterPopup: {
                // A digit typed into the month calendar opens its date box; Escape closes that box only.
                const QList<QWidget*> shownBefore = calendar->Calendar->findChildren<QWidget*>();
                pressKey(Qt::Key_1);
                // The date box is an internal widget of QCalendarWidget, so it is recognised as a
                // visible child that was not there before the digit.
                QStringList popups;
                for (QWidget* w : calendar->Calendar->findChildren<QWidget*>())
                    if (!shownBefore.contains(w) && w->isVisible())
                        popups << QString::fromLatin1(w->metaObject()->className());
                EXPECT_FALSE(popups.isEmpty()) << "the date box shows";
                pressKey(Qt::Key_Escape);
                QTest::qWait(100);
                settle(100);
                EXPECT_TRUE(sub && sub->isVisible()) << "Escape closed the date box, not the window";
                // The check above has already failed by then; a second Escape would go to some
                // other window.
                if (!sub)
                    break;
                // The second Escape must reach the calendar window, so the focus has to settle
                // after the pop-up is gone.
                waitForFocus();
                pressKey(Qt::Key_Escape);
                break;
            }
            }
            QTest::qWait(150);  // a pressed button comes up again
            settle(200);
            // Closed means either deleted or merely hidden; both count.
            EXPECT_TRUE(!sub || !sub->isVisible()) << "still open: " << windowTitles().join(" | ").toStdString() << " / "
                                                   << host.messageBox->prompts.join(" | ").toStdString();
            // Catches an Alt key that opened a menu as well as closing the window.
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            closeMenus();
            // Removes the list that lies under some kinds, so the next opener starts with no
            // window left over.
            closeWindows();
        }
    }
}

}  // namespace
