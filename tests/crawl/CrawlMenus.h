// Clicks on the main window's menus of the program started by crawl::Program, as a user makes them:
// the menu is opened under its title and the item clicked with the mouse.
#pragma once

#include "crawl/CrawlProgram.h"

#include <QTest>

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

}  // namespace crawl
