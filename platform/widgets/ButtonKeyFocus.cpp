#include "platform/widgets/ButtonKeyFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QShortcutEvent>

void ButtonKeyFocus::Install()
{
    static QPointer<ButtonKeyFocus> installed;
    if (installed || !qApp)
        return;
    installed = new ButtonKeyFocus;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

bool ButtonKeyFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    // An ambiguous key only moves the focus among the buttons that share it; the button does that itself.
    if (static_cast<QShortcutEvent*>(event)->isAmbiguous())
        return false;
    return !TakeFocus(button);
}

bool ButtonKeyFocus::TakeFocus(QAbstractButton* button)
{
    if (!button)
        return false;
    if (button->focusPolicy() == Qt::NoFocus || button->window()->focusWidget() == button)
        return true;
    QPointer<QAbstractButton> guard(button);
    button->setFocus(Qt::ShortcutFocusReason);
    // The field left behind may answer its leaving with events of its own (a check, a message).
    QCoreApplication::sendPostedEvents();
    // A field that took the focus back keeps it; the key does not press the button.
    return guard && guard->window()->focusWidget() == guard;
}
