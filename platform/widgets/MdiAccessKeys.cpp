#include "platform/widgets/MdiAccessKeys.h"

#include "platform/widgets/ButtonKeyFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>

void MdiAccessKeys::Manage(QMdiArea* area)
{
    if (area)
        new MdiAccessKeys(area);
}

MdiAccessKeys::MdiAccessKeys(QMdiArea* area) : QObject(area), area_(area)
{
    // The key reaches the focused widget as a shortcut override first: the whole application is watched.
    qApp->installEventFilter(this);
}

QMdiSubWindow* MdiAccessKeys::WindowFor(const QMdiArea* area, const QKeyEvent* event, QKeySequence& wanted)
{
    if (!area || !event)
        return nullptr;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier)
        return nullptr;
    const int key = event->key();
    if (!((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
        return nullptr;
    QMdiSubWindow* active = area->activeSubWindow();
    QWidget* focus = QApplication::focusWidget();
    if (!active || !focus || !active->isAncestorOf(focus))
        return nullptr;
    wanted = QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    return active;
}

QAbstractButton* MdiAccessKeys::ButtonFor(const QMdiArea* area, const QKeyEvent* event)
{
    QKeySequence wanted;
    QMdiSubWindow* active = WindowFor(area, event, wanted);
    if (!active)
        return nullptr;
    for (QAbstractButton* b : active->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == wanted)
            return b;
    return nullptr;
}

QTabBar* MdiAccessKeys::TabFor(const QMdiArea* area, const QKeyEvent* event, int& index)
{
    index = -1;
    QKeySequence wanted;
    QMdiSubWindow* active = WindowFor(area, event, wanted);
    if (!active)
        return nullptr;
    for (QTabBar* bar : active->findChildren<QTabBar*>()) {
        if (!bar->isVisible() || !bar->isEnabled())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabEnabled(i) && bar->isTabVisible(i) && QKeySequence::mnemonic(bar->tabText(i)) == wanted) {
                index = i;
                return bar;
            }
    }
    return nullptr;
}

bool MdiAccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && area_ && watched == QApplication::focusWidget()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (QAbstractButton* button = ButtonFor(area_, ke)) {
            if (type == QEvent::ShortcutOverride) {
                // Taken from the shortcuts (the menu bar's among them): the key comes as a key press.
                ke->accept();
                return true;
            }
            // As the button's own access key does: the focus to the button, so that the field being
            // edited gives up its edit, then a click; a field that keeps the focus drops the press.
            QPointer<QAbstractButton> guard(button);
            if (ButtonKeyFocus::TakeFocus(button) && guard) {
                guard->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                guard->animateClick();
            }
            return true;
        }
        // A tab of the window's tab strips: it comes to the front, as its own access key brings it.
        int index = -1;
        if (QTabBar* bar = TabFor(area_, ke, index)) {
            ke->accept();
            if (type == QEvent::KeyPress)
                bar->setCurrentIndex(index);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
