#include "platform/widgets/MdiAccessKeys.h"

#include "platform/runtime/AccessKeys.h"
#include "platform/widgets/ButtonKeyFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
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

QWidget* MdiAccessKeys::TargetFor(const QMdiArea* area, const QKeyEvent* event, int* tab)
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
    const QChar wanted(key);  // Qt::Key_A .. Key_Z and Key_0 .. Key_9 are their characters
    for (QAbstractButton* b : active->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && rt::AccessKeys::Of(b->text()) == wanted)
            return b;
    for (QTabBar* bar : active->findChildren<QTabBar*>()) {
        if (!bar->isVisible() || !bar->isEnabled())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i) && bar->isTabEnabled(i) && rt::AccessKeys::Of(bar->tabText(i)) == wanted) {
                if (tab)
                    *tab = i;
                return bar;
            }
    }
    for (QLabel* label : active->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (label->isVisible() && buddy && buddy->isVisible() && buddy->isEnabled() && label->textFormat() != Qt::RichText &&
            rt::AccessKeys::Of(label->text()) == wanted)
            return label;
    }
    return nullptr;
}

QAbstractButton* MdiAccessKeys::ButtonFor(const QMdiArea* area, const QKeyEvent* event)
{
    return qobject_cast<QAbstractButton*>(TargetFor(area, event));
}

bool MdiAccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && area_ && watched == QApplication::focusWidget()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        int tab = -1;
        QWidget* target = TargetFor(area_, ke, &tab);
        if (!target)
            return QObject::eventFilter(watched, event);
        if (type == QEvent::ShortcutOverride) {
            // Taken from the shortcuts (the menu bar's among them): the key comes as a key press.
            ke->accept();
            return true;
        }
        if (auto* bar = qobject_cast<QTabBar*>(target)) {
            bar->setCurrentIndex(tab);
            return true;
        }
        QAbstractButton* button = qobject_cast<QAbstractButton*>(target);
        if (auto* label = qobject_cast<QLabel*>(target)) {
            // As the label's own key does: to its field, and a button there is pressed.
            button = qobject_cast<QAbstractButton*>(label->buddy());
            if (!button) {
                label->buddy()->setFocus(Qt::ShortcutFocusReason);
                label->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                return true;
            }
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
    return QObject::eventFilter(watched, event);
}
