/*
 * Filters the bar's ActionChanged events while the object lives, remembering the last item
 * changed, and sends a single such event on destruction if any were held; a null or native bar
 * gets no filter.
 */
#include "shell/desktop/MenuBarChanges.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QMenuBar>

MenuBarChanges::MenuBarChanges(QMenuBar* bar)
{
    if (bar && !bar->isNativeMenuBar()) {
        bar_ = bar;
        bar->installEventFilter(this);
    }
}

MenuBarChanges::~MenuBarChanges()
{
    if (!bar_)
        return;
    // The filter must go first, or it would swallow the event sent below.
    bar_->removeEventFilter(this);
    if (!held_)
        return;
    // One change stands for all: the bar marks its items for layout, lays them out and repaints.
    QAction* action = changed_ ? changed_.data() : bar_->actions().value(0);
    if (action) {
        QActionEvent changed(QEvent::ActionChanged, action);
        QCoreApplication::sendEvent(bar_, &changed);
    }
}

bool MenuBarChanges::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_ && event->type() == QEvent::ActionChanged) {
        changed_ = static_cast<QActionEvent*>(event)->action();
        held_ = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}
