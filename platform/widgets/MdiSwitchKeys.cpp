#include "platform/widgets/MdiSwitchKeys.h"

#include "platform/widgets/MdiChildWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A box of several lines in which Tab is a character.
bool takesTab(const QWidget* w)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly() && !plain->tabChangesFocus();
    if (const auto* rich = qobject_cast<const QTextEdit*>(w))
        return !rich->isReadOnly() && !rich->tabChangesFocus();
    return false;
}

}  // namespace

void MdiSwitchKeys::Manage(QMdiArea* area)
{
    static const char* const kProperty = "MdiSwitchKeys";
    if (!area || area->property(kProperty).toBool())
        return;
    area->setProperty(kProperty, true);
    new MdiSwitchKeys(area);
}

MdiSwitchKeys::MdiSwitchKeys(QMdiArea* area) : QObject(area), area_(area)
{
    // The key reaches the focused widget as a shortcut override first: the whole application is watched.
    qApp->installEventFilter(this);
}

int MdiSwitchKeys::StepOf(const QKeyEvent* event)
{
    if (!event)
        return 0;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_F6:
        return mods == Qt::ControlModifier ? 1 : mods == (Qt::ControlModifier | Qt::ShiftModifier) ? -1 : 0;
    case Qt::Key_Backtab:
        return mods == (Qt::ControlModifier | Qt::ShiftModifier) ? -1 : 0;
    default:
        return 0;
    }
}

QMdiSubWindow* MdiSwitchKeys::Next(QMdiArea* area, int step)
{
    if (!area || step == 0)
        return nullptr;
    const QList<QMdiSubWindow*> listed = MdiChildWindow::Listed(area);
    if (listed.size() < 2)
        return nullptr;
    QMdiSubWindow* active = area->activeSubWindow() ? area->activeSubWindow() : area->currentSubWindow();
    const qsizetype at = listed.indexOf(active);
    if (at < 0)
        return step > 0 ? listed.first() : listed.last();
    const qsizetype n = listed.size();
    return listed.at(((at + step) % n + n) % n);
}

bool MdiSwitchKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !area_ || watched != QApplication::focusWidget())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int step = StepOf(key);
    // Only in the main window of the area (a dialog keeps its own keys). A box of several lines that
    // takes Tab as a character is left by Ctrl+Tab, as before; Ctrl+F6 goes on from there too.
    auto* focus = static_cast<QWidget*>(watched);
    if (step == 0 || focus->window() != area_->window() || (key->key() != Qt::Key_F6 && takesTab(focus)))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Taken from the shortcuts and from the widget: the key comes as a key press, here.
        key->accept();
        return true;
    }
    if (QMdiSubWindow* next = Next(area_, step))
        MdiChildWindow::Choose(next);
    return true;
}
