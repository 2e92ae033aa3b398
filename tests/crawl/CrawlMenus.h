// Clicks on the main window's menus of the program started by crawl::Program, as a user makes them:
// the menu is opened under its title and the item clicked with the mouse; the same for the buttons of
// the home screen's sub-menu window, and typing into a box.
#pragma once

#include "crawl/CrawlProgram.h"
#include "contacts/app/frmSwitchboard.h"
#include "contacts/app/frmSwitchboard2.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace crawl {

inline void ClickMenuItem(Program& program, QAction* top, QAction* item)
{
    MainScreen& screen = program.screen();
    QMenu* menu = top->menu();
    program.answerer.ownMenu = menu;
    menu->popup(screen.mapToGlobal(screen.menuBar()->actionGeometry(top).bottomLeft()));
    QTest::qWait(10);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    program.answerer.ownMenu = nullptr;
    program.settle();
}

// A rectangle as "x,y wxh", for messages.
inline QString RectText(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// A picture of the whole screen into the file, painted first: a busy machine paints late.
inline void ScreenPicture(const QString& file)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QTest::qWait(400);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(file);
}

// Clicks the main menu's item whose menu row is `tag`, or whose name is `tag` (Window menu).
inline void ClickMenuTagged(Program& program, const QString& tag)
{
    for (QAction* top : program.screen().menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                if ((item->property("Tag").toString() == tag || item->objectName() == tag) && item->isVisible()) {
                    ClickMenuItem(program, top, item);
                    return;
                }
    ADD_FAILURE() << "no menu item " << tag.toStdString();
}

// Chooses the home screen's department and clicks its button of the menu row `tag`; false when the
// department has no such button.
inline bool ClickHomeButtonIn(Program& program, int department, const QString& tag)
{
    Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
    if (!home || !home->Picture[department]->isVisible())
        return false;
    QTest::mouseClick(home->Picture[department], Qt::LeftButton);
    program.settle(50);
    for (QPushButton* b : home->Command)
        if (b->isVisible() && b->property("Tag").toString() == tag) {
            QTest::mouseClick(b, Qt::LeftButton);
            program.settle();
            return true;
        }
    return false;
}

// Clicks the button of the home screen's sub-menu window that runs the menu row `tag`.
inline void ClickSubMenuButton(Program& program, const QString& tag)
{
    Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
    Clientbook::frmSwitchboard2* popup = home ? home->Switchboard2() : nullptr;
    ASSERT_TRUE(popup && popup->isVisible()) << "no sub-menu window for " << tag.toStdString();
    for (QPushButton* b : popup->Command)
        if (b->isVisible() && b->property("Tag").toString() == tag) {
            QTest::mouseClick(b, Qt::LeftButton);
            program.settle();
            return;
        }
    ADD_FAILURE() << "no sub-menu button " << tag.toStdString();
}

// Clicks into a text box and types over what it holds. The box shows its value again as the focus
// arrives, which the window manager hands over a moment later: typing waits for it.
inline void TypeOver(QLineEdit* box, const QString& text)
{
    if (!box->window()->isActiveWindow()) {
        box->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(box->window(), 3000);
    }
    QTest::mouseClick(box, Qt::LeftButton);
    (void)QTest::qWaitFor([box] { return box->hasFocus(); }, 3000);
    QTest::qWait(50);
    box->selectAll();
    QTest::keyClicks(box, text);
}

}  // namespace crawl
