// Holds back a menu bar's layout while many of its menus change at once: a window that is disabled or
// enabled changes each of its menus in turn, and the bar would lay all its items out again for each
// one. While a holder lives, the bar takes those changes in silently; when it goes, the bar lays its
// items out and repaints once. A native menu bar is left alone: it follows each change itself.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;

class MenuBarChanges : public QObject {
public:
    explicit MenuBarChanges(QMenuBar* bar);
    ~MenuBarChanges() override;
    MenuBarChanges(const MenuBarChanges&) = delete;
    MenuBarChanges& operator=(const MenuBarChanges&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMenuBar> bar_;
    QPointer<QAction> changed_;  // the last changed item held back
    bool held_ = false;          // a change was held back
};
