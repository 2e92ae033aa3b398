/*
 * Turns Ctrl+S into a click on a named button of a window, provided that button is visible,
 * enabled and obtains the focus.
 */
#include "platform/widgets/SaveKey.h"
#include "platform/widgets/ButtonKeyFocus.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

void SaveKey::Install(QWidget* window, const QString& buttonName)
{
    if (!window)
        return;
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), window);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QPointer<QWidget> owner(window);
    QObject::connect(key, &QShortcut::activated, window, [owner, buttonName] {
        QPointer<QAbstractButton> save = owner ? owner->findChild<QAbstractButton*>(buttonName) : nullptr;
        if (!save || !save->isVisible() || !save->isEnabled())
            return;
        // Moving the focus runs other handlers, which may delete the button, so the guarded
        // pointer is tested again before the click.
        if (ButtonKeyFocus::TakeFocus(save) && save)
            save->click();
    });
}
